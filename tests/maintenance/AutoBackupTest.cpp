/*
 * Drives AutoBackup with a fixed clock over a prepared home. It must make one checked, dated copy
 * of the database per day and keep only the BackupKeep newest dated copies. Other files in the
 * backup folder must be left alone, and every run is logged. On failure it must report the
 * failure, log it, and stay due.
 */
#include "tests/maintenance/MaintenanceFixture.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/SqliteCopy.h"

#include <QFileInfo>

namespace {

using maintenance::AutoBackup;

class AutoBackupTest : public HomeFixture {};

TEST_F(AutoBackupTest, OneCheckedCopyADayAndOnlyTheNewestKept) {
    IniFile(home.iniPath()).writeString(QStringLiteral("SysSet"), QStringLiteral("BackupKeep"), QStringLiteral("3"));
    // These names are not dated copies, so the pruning must pass them by.
    putFile(home.file(QStringLiteral("Backup/Oravik.mdb")), "the manual backup stays");
    putFile(home.file(QStringLiteral("Backup/Oravik-notes.mdb")), "so does anything else");
    FixedClock clock(QDateTime(QDate(2026, 1, 1), QTime(7, 0)));
    AutoBackup autoBackup(home, db, clock);
    ASSERT_TRUE(autoBackup.enabled());
    EXPECT_EQ(autoBackup.keep(), 3);

    for (int day = 0; day < 6; ++day) {
        addSwipes(5);
        const auto r = autoBackup.runIfDue();
        ASSERT_TRUE(r.ran && r.ok) << r.statusText.toStdString();
        EXPECT_EQ(r.statusText, QStringLiteral("自动备份完成：Oravik-%1.mdb").arg(clock.today().toString(QStringLiteral("yyyyMMdd"))));
        EXPECT_TRUE(maintenance::checkDatabaseFile(r.file, true).ok);
        EXPECT_FALSE(autoBackup.runIfDue().ran); // once a day
        clock.advance(24 * 3600 * 1000);
    }
    // The pattern matches only the dated copies, so the two hand-made files are not counted. With
    // a keep of 3, the last three of the six days remain.
    const QStringList dated =
        QDir(home.backupDir()).entryList({QStringLiteral("Oravik-2*")}, QDir::Files, QDir::Name);
    EXPECT_EQ(dated, (QStringList{QStringLiteral("Oravik-20260104.mdb"), QStringLiteral("Oravik-20260105.mdb"),
                                  QStringLiteral("Oravik-20260106.mdb")}));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("Backup/Oravik.mdb"))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("Backup/Oravik-notes.mdb"))));
    const QList<QByteArray> lines = contents(autoBackup.logPath()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("2026-01-01 07:00:00 OK "));
    EXPECT_TRUE(lines[3].contains("removed")); // the fourth day removed the first copy

    // The setting is written after construction, so the expectation below shows it is read again
    // when due() is asked.
    IniFile(home.iniPath()).writeString(QStringLiteral("SysSet"), QStringLiteral("AutoBackup"), QStringLiteral("N"));
    clock.advance(24 * 3600 * 1000);
    EXPECT_FALSE(autoBackup.due());
}

TEST_F(AutoBackupTest, FailureIsToldAndLogged) {
    // The backup folder is taken by a file.
    IniFile(home.iniPath()).writeString(QStringLiteral("SysSet"), QStringLiteral("BackPath"),
                                        home.file(QStringLiteral("blocked/sub/Oravik.mdb")));
    putFile(home.file(QStringLiteral("blocked")), "a file, not a folder");
    FixedClock clock(QDateTime(QDate(2026, 1, 1), QTime(7, 0)));
    AutoBackup autoBackup(home, db, clock);
    const auto r = autoBackup.runIfDue();
    // The run counts as made even though it failed, which separates a failed run from one that was
    // not due.
    EXPECT_TRUE(r.ran);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.statusText.startsWith(QStringLiteral("自动备份失败："))) << r.statusText.toStdString();
    EXPECT_TRUE(contents(autoBackup.logPath()).contains(" FAILED "));
    EXPECT_TRUE(autoBackup.due()); // tried again next time
}

} // namespace
