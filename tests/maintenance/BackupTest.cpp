/*
 * Exercises DataBackup against a real home and its shared database connection. A scripted prompter
 * answers each question, and two callbacks record the status texts and the busy flag. The backup
 * tests cover the target chosen by prepare(), the questions asked, and the refusal of targets that
 * touch the live files. They also cover whole copies taken while another connection keeps writing,
 * and keeping an old backup when the target is full or read-only. The restore tests check that a
 * restore leaves exactly the backup's bytes, and that foreign, damaged, live or missing files
 * leave the live database untouched.
 */
#include "tests/maintenance/MaintenanceFixture.h"

#include "common/IniFile.h"
#include "maintenance/BackupTexts.h"
#include "maintenance/DataBackup.h"
#include "maintenance/SqliteCopy.h"

#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

using maintenance::DataBackup;
using A = Prompter::Answer;

// Turns the UTF-8 text constants into QString so they compare with what the prompter and status
// callback received.
QString t(const char* s) {
    return QString::fromUtf8(s);
}

namespace {
// argc lives at namespace scope because QCoreApplication keeps a reference to it for as long as
// the application object exists.
int argc = 1;
char arg0[] = "maintenance_tests";
char* argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv); // SQL driver plugins
} // namespace

class BackupTest : public HomeFixture {
protected:
    // Each backup built here reports its status texts into statuses and its busy flag into busy,
    // so a test reads both after a call.
    DataBackup makeBackup() {
        return DataBackup(home, db, prompter,
                          {[this](const QString& s) { statuses << s; }, [this](bool on) { busy = on; }});
    }
    // Everything beside the database that is no part of it: temporary and kept copies.
    QStringList strays() const {
        QStringList out;
        // Hidden files are listed too. The database itself, its companion files named with a dash
        // after the database name (such as -wal), and the auto-backup log are expected; anything
        // else is a stray.
        for (const QString& n : QDir(home.mdbDir()).entryList(QDir::Files | QDir::Hidden))
            if (n != QLatin1String("Oravik.mdb") && !n.startsWith(QLatin1String("Oravik.mdb-")) &&
                n != QLatin1String("AutoBackup.log"))
                out << n;
        return out;
    }
    // Asserts that the live database came through untouched: still open, holding rows swipes,
    // passing the integrity check, and with no leftover temporary or kept copy beside it.
    void expectLiveIntact(qint64 rows) {
        EXPECT_TRUE(db.isOpen());
        EXPECT_EQ(swipes(), rows);
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() &&
                    q.value(0).toString() == QLatin1String("ok"));
        EXPECT_TRUE(strays().isEmpty()) << strays().join(QLatin1Char(' ')).toStdString();
    }

    QStringList statuses;
    bool busy = false;
};

TEST_F(BackupTest, DefaultBackupWritesDatabaseAndSettingsIntoBackupFolder) {
    addSwipes(50);
    // Removing the folder makes prepare() create it again.
    QDir(home.backupDir()).removeRecursively();
    DataBackup b = makeBackup();
    const QString target = b.prepare();
    EXPECT_TRUE(QFileInfo(home.backupDir()).isDir());
    EXPECT_EQ(target, home.file(QStringLiteral("Backup/Oravik.mdb")));

    prompter.queue(A::Ok);
    const auto r = b.backup(target);
    EXPECT_TRUE(r.ok);
    // A fresh target asks exactly one question, the backup question with the target path filled
    // in.
    EXPECT_EQ(prompter.texts(), QStringList{t(maintenance::text::BackupAsk).arg(target)});
    EXPECT_EQ(statuses, (QStringList{t(maintenance::text::BackingUp), t(maintenance::text::CopyDone),
                                     t(maintenance::text::BackingUpSettings), t(maintenance::text::AllDone)}));
    EXPECT_FALSE(busy);

    Database copy;
    ASSERT_TRUE(copy.openFile(target)) << copy.error().toStdString();
    QSqlQuery q(copy.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from MH_AttendResourceRecord")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 50);
    // The query is finished before closing, so no statement stays active on the copy's connection.
    q.finish();
    copy.close();

    // The settings file line by line with CR LF.
    const QByteArray ini = contents(home.iniPath());
    QByteArray want = ini;
    // CR LF pairs become LF first so the second replace cannot double them: a\r\nb\n becomes
    // a\nb\n, then a\r\nb\r\n.
    want.replace("\r\n", "\n").replace("\n", "\r\n");
    EXPECT_EQ(contents(home.file(QStringLiteral("Backup/Oravik.ini"))), want);
}

TEST_F(BackupTest, SecondBackupAsksBeforeOverwriting) {
    DataBackup b = makeBackup();
    const QString target = b.prepare();
    prompter.queue(A::Ok);
    ASSERT_TRUE(b.backup(target).ok);
    const QByteArray first = contents(target);

    addSwipes(200);
    // Clearing entries lets texts() show only the questions of the next call.
    prompter.entries.clear();
    // For an existing target the first question is the overwrite question, and cancelling it must
    // leave the earlier backup's bytes in place.
    prompter.queue(A::Cancel);
    EXPECT_FALSE(b.backup(target).ok);
    EXPECT_EQ(prompter.texts(), QStringList{t(maintenance::text::OverwriteAsk).arg(target)});
    EXPECT_EQ(contents(target), first);

    prompter.entries.clear();
    // An existing target takes two answers before it is overwritten.
    prompter.queue(A::Ok);
    prompter.queue(A::Ok);
    EXPECT_TRUE(b.backup(target).ok);
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_NE(contents(target), first);
    EXPECT_TRUE(maintenance::checkDatabaseFile(target, true).ok);
}

TEST_F(BackupTest, TargetThatWouldHarmTheLiveFilesIsRefused) {
    addSwipes(10);
    const QByteArray ini = contents(home.iniPath());
    struct Case {
        QString target;
        const char* message;
    };
    const Case cases[] = {
        {home.databasePath(), maintenance::text::TargetIsLive},
        {QStringLiteral("mdb/Oravik.mdb"), maintenance::text::TargetIsLive}, // relative to the home
        {home.databasePath() + QStringLiteral("-wal"), maintenance::text::TargetIsLive},
        {home.file(QStringLiteral("Copy.mdb")), maintenance::text::TargetInHome},
        {home.file(QStringLiteral("Backup/Oravik.ini")), maintenance::text::TargetIsSettings},
        {QString(), maintenance::text::BadTarget},
        {QStringLiteral("   "), maintenance::text::BadTarget},
        {home.backupDir(), maintenance::text::BadTarget},
        {home.file(QStringLiteral("Backup/")), maintenance::text::BadTarget},
        {home.file(QStringLiteral("nowhere/Oravik.mdb")), maintenance::text::NoFolder},
    };
    // Each case must be refused with a single notice and the target field marked for focus.
    // Neither the live database nor the settings file may change.
    DataBackup b = makeBackup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        prompter.entries.clear();
        // Two answers are queued in case a question came before the refusal; the single expected
        // entry shows that none did.
        prompter.queue(A::Ok);
        prompter.queue(A::Ok);
        const auto r = b.backup(c.target);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.focusTarget);
        ASSERT_EQ(prompter.entries.size(), 1u);
        EXPECT_EQ(prompter.entries[0].text, t(c.message));
        EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示"));
        // The unused answers are dropped so they cannot answer a question of the next case.
        prompter.answers.clear();
        expectLiveIntact(10);
        EXPECT_EQ(contents(home.iniPath()), ini);
    }
    // No status text at all means every refusal came before any copy step started.
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(BackupTest, BackupTakenDuringASwipeFloodIsWhole) {
    addSwipes(20);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // The writer runs until stop is set. The main thread waits until it has written 20 rows, so it
    // is already writing when the first backup starts.
    std::thread writer([&] {
        Database other; // a connection of its own, as a second program or window would have
        // If the second connection cannot open, the writer adds nothing and the final check on
        // written fails.
        if (!other.openFile(home.databasePath())) return;
        while (!stop) {
            addSwipes(10, &other);
            written += 10;
        }
        other.close();
    });
    while (written < 20) std::this_thread::yield();

    DataBackup b = makeBackup();
    qint64 last = 0;
    for (int i = 0; i < 5; ++i) {
        const QString target = home.file(QStringLiteral("Backup/flood%1.mdb").arg(i));
        prompter.queue(A::Ok);
        ASSERT_TRUE(b.backup(target).ok) << prompter.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(maintenance::checkDatabaseFile(target, true).ok);
        Database copy;
        ASSERT_TRUE(copy.openFile(target));
        QSqlQuery q(copy.connection());
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from MH_AttendResourceRecord")) && q.next());
        const qint64 rows = q.value(0).toLongLong();
        EXPECT_EQ(rows % 10, 0) << "a transaction was copied in part"; // 20 + whole batches of 10
        // A later copy never holds fewer rows, since the writer only adds.
        EXPECT_GE(rows, last);
        last = rows;
        q.finish();
        copy.close();
    }
    stop = true;
    writer.join();
    // More than 20 rows written shows the writer was still at work while the copies were taken.
    EXPECT_GT(written.load(), 20);
}

TEST_F(BackupTest, RestoreOfASmallerBackupLeavesExactlyTheBackup) {
    addSwipes(5);
    DataBackup b = makeBackup();
    const QString target = b.prepare();
    prompter.queue(A::Ok);
    ASSERT_TRUE(b.backup(target).ok);
    const QByteArray backup = contents(target);

    addSwipes(2000);
    // The checkpoint moves the 2000 new rows into the main file so it grows larger than the
    // backup. The byte comparison after the restore then shows the file was cut down, not merely
    // written over at its start.
    ASSERT_TRUE(db.checkpoint());
    ASSERT_GT(QFileInfo(home.databasePath()).size(), backup.size());

    prompter.entries.clear();
    statuses.clear();
    prompter.queue(A::Ok);
    prompter.queue(A::Ok);
    // Two Ok answers cover the two confirmations; the expected texts show a restart notice follows
    // them.
    const auto r = b.restore(target);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(prompter.texts(), (QStringList{t(maintenance::text::RestoreAsk1), t(maintenance::text::RestoreAsk2),
                                             t(maintenance::text::RestoreRestart)}));
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("警告"));
    EXPECT_EQ(statuses, (QStringList{t(maintenance::text::Restoring), t(maintenance::text::RestoreDone)}));
    // The restore leaves the shared connection closed, and the test reopens it itself below.
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(contents(home.databasePath()), backup);
    // With no -wal or -shm left, no write-ahead log of the replaced database remains to be read
    // when the file is opened again.
    EXPECT_FALSE(QFileInfo::exists(home.databasePath() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(home.databasePath() + QStringLiteral("-shm")));
    EXPECT_TRUE(strays().isEmpty()) << strays().join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(db.openFile(home.databasePath()));
    EXPECT_EQ(swipes(), 5);
}

TEST_F(BackupTest, RestoreRefusesWhatIsNoSoundDatabaseOfOurs) {
    addSwipes(300);
    const QString dir = home.backupDir();
    // A database of another program.
    const QString foreign = QDir(dir).filePath(QStringLiteral("foreign.mdb"));
    {
        // Written through the SQLite API directly, giving a valid database that lacks this
        // program's tables.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "create table notes(a); insert into notes values (1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    // A backup of ours with damaged pages.
    DataBackup b = makeBackup();
    const QString damaged = QDir(dir).filePath(QStringLiteral("damaged.mdb"));
    prompter.queue(A::Ok);
    ASSERT_TRUE(b.backup(damaged).ok);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // More than eight 4096-byte blocks, so several of them get overwritten below.
        ASSERT_GT(size, 8 * 4096);
        // From offset 8192 on, 64 bytes are overwritten 8 bytes into every 4096-byte block. The
        // first 8192 bytes stay as they were, and this file is expected to be reported as damaged
        // rather than as not ours.
        for (qint64 at = 2 * 4096; at < size; at += 4096) {
            f.seek(at + 8);
            f.write(QByteArray(64, '\x5a'));
        }
    }
    const QString text = QDir(dir).filePath(QStringLiteral("notes.bak"));
    putFile(text, "not a database at all");

    struct Case {
        QString file;
        const char* message; // nullptr: the status label alone
    };
    // Each file is refused after both confirmations. The text file and the other program's
    // database count as not ours, the damaged copy as damaged, and the live file as live. The
    // missing file gets only the failed status.
    const Case cases[] = {
        {text, maintenance::text::RestoreNotOurs},
        {foreign, maintenance::text::RestoreNotOurs},
        {damaged, maintenance::text::RestoreDamaged},
        {home.databasePath(), maintenance::text::RestoreIsLive},
        {QDir(dir).filePath(QStringLiteral("missing.mdb")), nullptr},
    };
    const QByteArray before = contents(home.databasePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompter.entries.clear();
        statuses.clear();
        prompter.queue(A::Ok);
        prompter.queue(A::Ok);
        const auto r = b.restore(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reopened);
        EXPECT_EQ(statuses.last(), t(maintenance::text::RestoreFailed));
        QStringList want{t(maintenance::text::RestoreAsk1), t(maintenance::text::RestoreAsk2)};
        if (c.message) want << t(c.message);
        EXPECT_EQ(prompter.texts(), want);
        EXPECT_FALSE(busy);
        expectLiveIntact(300);
        addSwipes(0); // the shared connection still takes statements
    }
    // After all five refusals the live file holds the same bytes as before.
    EXPECT_EQ(contents(home.databasePath()), before);

    // Cancel at either question: nothing happens at all.
    for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
        prompter.entries.clear();
        statuses.clear();
        // cancelAt 0 cancels the first question, and cancelAt 1 answers it and cancels the second,
        // so the question count is cancelAt + 1.
        if (cancelAt == 1) prompter.queue(A::Ok);
        prompter.queue(A::Cancel);
        EXPECT_FALSE(b.restore(damaged).ok);
        EXPECT_EQ(prompter.entries.size(), size_t(cancelAt + 1));
        EXPECT_TRUE(statuses.isEmpty());
    }
}

// A small file system of its own for the target, when this machine lets a test mount one.
class MountedTarget : public BackupTest {
protected:
    // Mounts a tmpfs with the given options on mnt inside the temporary folder and records whether
    // mount exited with 0, so TearDown unmounts only what was mounted.
    bool mount(const QString& options) {
        mountPoint = tmp.filePath(QStringLiteral("mnt"));
        QDir().mkpath(mountPoint);
        mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                             QStringLiteral("-o"), options, QStringLiteral("tmpfs"),
                                                             mountPoint}) == 0;
        return mounted;
    }
    void TearDown() override {
        if (mounted) QProcess::execute(QStringLiteral("umount"), {mountPoint});
    }
    QString mountPoint;
    bool mounted = false;
};

TEST_F(MountedTarget, FullTargetKeepsTheOldBackupAndLeavesNoPart) {
    // Needs root and a working mount; otherwise the test is skipped rather than failed.
    if (::geteuid() != 0 || !mount(QStringLiteral("size=64k"))) GTEST_SKIP() << "cannot mount a small file system here";
    addSwipes(3000);
    // After the checkpoint the live file is larger than the 64 KiB file system, so the copy must
    // run out of space.
    ASSERT_TRUE(db.checkpoint());
    ASSERT_GT(QFileInfo(home.databasePath()).size(), 64 * 1024);
    const QString target = QDir(mountPoint).filePath(QStringLiteral("Oravik.mdb"));
    putFile(target, "the earlier backup");

    DataBackup b = makeBackup();
    prompter.queue(A::Ok);
    // Two answers are needed because the target already exists, so the overwrite question comes as
    // well.
    prompter.queue(A::Ok);
    EXPECT_FALSE(b.backup(target).ok);
    EXPECT_EQ(prompter.texts().last(), t(maintenance::text::TargetFull));
    EXPECT_EQ(statuses.last(), t(maintenance::text::CopyFailed));
    EXPECT_EQ(contents(target), QByteArray("the earlier backup"));
    // Only the earlier backup is left on the mount, so no partly written copy remained.
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Oravik.mdb")});
    expectLiveIntact(3000);
}

TEST_F(MountedTarget, ReadOnlyTargetIsToldAndLiveUntouched) {
    if (::geteuid() != 0 || !mount(QStringLiteral("ro,size=1m"))) GTEST_SKIP() << "cannot mount a file system here";
    addSwipes(10);
    DataBackup b = makeBackup();
    // One answer is enough, since the target does not exist and no overwrite question is asked.
    prompter.queue(A::Ok);
    EXPECT_FALSE(b.backup(QDir(mountPoint).filePath(QStringLiteral("Oravik.mdb"))).ok);
    EXPECT_EQ(prompter.texts().last(), t(maintenance::text::TargetReadOnly));
    EXPECT_TRUE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).isEmpty());
    expectLiveIntact(10);
}

} // namespace
