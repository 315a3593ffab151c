// The backup dialog and the about box, driven through their controls on a real home.

#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "maintenance/BackupTexts.h"
#include "maintenance/TfrmADataBackup.h"
#include "maintenance/TfrmAbout.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 text constant into a QString, so expectations built from the shared texts compare
// equal to the non-ASCII texts the widgets show.
QString t(const char* s) {
    return QString::fromUtf8(s);
}

// Reads a whole file for byte-for-byte comparisons; a file that is missing or cannot be opened
// gives an empty array.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh home, a Database opened on that home's database file, and a shown backup
// dialog that puts its questions and file choices through the scripted prompter and dialogs, so
// answers are queued before the click that needs them.
class BackupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The open must succeed first, because the dialog is built on this same Database; on
        // failure the database's error text is printed.
        ASSERT_TRUE(db.openFile(th.home().databasePath())) << db.error().toStdString();
        dialog = std::make_unique<TfrmADataBackup>(th.home(), db, prompter, dialogs);
        dialog->show();
    }
    // Inserts n swipe rows with distinct card values from 1000000 upward, e.g. n = 3 gives
    // 1000000, 1000001 and 1000002; a failed insert stops the helper at once.
    void addSwipes(int n) {
        QSqlQuery q(db.connection());
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name, Brush_Date, Card_Cord) "
                                              "values ('张三', '2026-01-02 08:00:00', '%1')")
                                   .arg(1000000 + i)));
    }
    // Returns the swipe row count, or -1 when the query fails or returns no row, so a broken copy
    // is not mistaken for an empty one.
    int swipesIn(Database& d) {
        QSqlQuery q(d.connection());
        return q.exec(QStringLiteral("select count(*) from MH_AttendResourceRecord")) && q.next() ? q.value(0).toInt() : -1;
    }
    // Queues exactly one Ok, which covers a backup to a target that does not exist yet; when it
    // does exist, the caller queues an answer for the overwrite question first.
    void backupNow() {
        prompter.queue(Prompter::Answer::Ok);
        QTest::mouseClick(child<QPushButton>(dialog.get(), "BitBtn4"), Qt::LeftButton);
    }
    QString status() { return child<QLabel>(dialog.get(), "Label3")->text(); }

    TestHome th;
    Database db;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    // Declared last, so it is destroyed first, before the prompter, dialogs and Database it was
    // built with.
    std::unique_ptr<TfrmADataBackup> dialog;
};

TEST_F(BackupWindowTest, BackupToTheDefaultFolderAndTheOverwriteQuestion) {
    const QString target = th.dir() + QStringLiteral("/Backup/Oravik.mdb");
    EXPECT_EQ(dialog->windowTitle(), t(maintenance::text::Caption));
    // cleanPath folds separators and dot segments, so the default target in Edit1 can be compared
    // with the path built from the home folder.
    EXPECT_EQ(QDir::cleanPath(child<QLineEdit>(dialog.get(), "Edit1")->text()), target);
    EXPECT_EQ(status(), t(maintenance::text::Ready));
    EXPECT_EQ(th.get(QStringLiteral("SysSet"), QStringLiteral("BackPath")), QStringLiteral("<none>"));

    addSwipes(3);
    backupNow();
    // With no backup present there is only one prompt: the backup question with the target text
    // filled in.
    EXPECT_EQ(prompter.texts(), QStringList{t(maintenance::text::BackupAsk).arg(child<QLineEdit>(dialog.get(), "Edit1")->text())});
    EXPECT_EQ(status(), t(maintenance::text::AllDone));
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo::exists(th.dir() + QStringLiteral("/Backup/Oravik.ini")));
    {
        // Kept in its own block so this Database on the copy is destroyed before the file is read
        // and overwritten below.
        Database copy;
        ASSERT_TRUE(copy.openFile(target));
        EXPECT_EQ(swipesIn(copy), 3);
    }

    // A second backup asks first; Cancel leaves the old backup as it was.
    const QByteArray first = bytesOf(target);
    // Two more rows make any new backup differ from the first, so unchanged bytes at the end of
    // this step show that nothing was written.
    addSwipes(2);
    prompter.entries.clear();
    prompter.queue(Prompter::Answer::Cancel);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "BitBtn4"), Qt::LeftButton);
    // Only one prompt under Cancel: the overwrite question comes before the backup question and
    // ends the whole attempt.
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].text,
              t(maintenance::text::OverwriteAsk).arg(child<QLineEdit>(dialog.get(), "Edit1")->text()));
    EXPECT_EQ(prompter.entries[0].buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(bytesOf(target), first);

    // OK to both: the new copy replaces it.
    prompter.queue(Prompter::Answer::Ok);
    // backupNow adds its Ok after the queued one: the first answers the overwrite question, the
    // second the backup question, and the copy then holds 3 + 2 = 5 swipes.
    backupNow();
    Database copy;
    ASSERT_TRUE(copy.openFile(target));
    EXPECT_EQ(swipesIn(copy), 5);
}

TEST_F(BackupWindowTest, TypingKeepsBackPathAndUnsafeTargetsAreRefused) {
    auto* edit = child<QLineEdit>(dialog.get(), "Edit1");
    // Cleared first so the stored BackPath is exactly the typed "mdb/x" and not text added to the
    // default path.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("mdb/x"));
    EXPECT_EQ(th.get(QStringLiteral("SysSet"), QStringLiteral("BackPath")), QStringLiteral("mdb/x"));

    // The live database, and a copy that would put its settings over the live Oravik.ini.
    const QByteArray live = bytesOf(th.dir() + QStringLiteral("/Oravik.ini"));
    // Relative targets are taken against the home folder; each pair is a target and the single
    // refusal text expected for it, with no backup question asked.
    const std::pair<QString, const char*> refused[] = {{QStringLiteral("mdb/Oravik.mdb"), maintenance::text::TargetIsLive},
                                                       {QStringLiteral("copy.mdb"), maintenance::text::TargetInHome}};
    for (const auto& [target, why] : refused) {
        SCOPED_TRACE(target.toStdString());
        prompter.entries.clear();
        edit->setText(target);
        QTest::mouseClick(child<QPushButton>(dialog.get(), "BitBtn4"), Qt::LeftButton);
        EXPECT_EQ(prompter.texts(), QStringList{t(why)});
    }
    // The live settings file is unchanged byte for byte, and no copy appeared in the home folder.
    EXPECT_EQ(bytesOf(th.dir() + QStringLiteral("/Oravik.ini")), live);
    EXPECT_FALSE(QFileInfo::exists(th.dir() + QStringLiteral("/copy.mdb")));

    // A folder that does not exist.
    prompter.entries.clear();
    // The missing folder is not created: the click ends with the NoFolder message alone.
    edit->setText(QStringLiteral("nowhere/Oravik.mdb"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "BitBtn4"), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), QStringList{t(maintenance::text::NoFolder)});
}

TEST_F(BackupWindowTest, RestoreButtonAppearsOnlyWithCtrlOnTheGroup) {
    auto* restore = child<QPushButton>(dialog.get(), "BitBtn1");
    auto* group = child<QGroupBox>(dialog.get(), "GroupBox2");
    EXPECT_TRUE(restore->isHidden());
    // The click point (5, 5) lies inside the group box; without Ctrl the button stays hidden.
    QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(restore->isHidden());
    QTest::mouseClick(group, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_FALSE(restore->isHidden());
    QTest::mouseClick(group, Qt::RightButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_TRUE(restore->isHidden());
}

TEST_F(BackupWindowTest, RestoreOfASmallerBackupEndsTheProgram) {
    // The backup is taken before any swipes are added, so it is smaller than the live database
    // becomes below.
    backupNow();
    const QString backup = th.dir() + QStringLiteral("/Backup/Oravik.mdb");
    const QByteArray saved = bytesOf(backup);
    addSwipes(400); // the live database grows past the backup
    ASSERT_GT(QFileInfo(th.home().databasePath()).size(), saved.size());
    auto* restore = child<QPushButton>(dialog.get(), "BitBtn1");
    restore->show();

    // The file dialog cancelled: nothing asked, nothing touched.
    prompter.entries.clear();
    QTest::mouseClick(restore, Qt::LeftButton);
    // Nothing is queued in dialogs, so the file dialog returns cancelled; its caption, filter and
    // start folder, the Backup folder, are still recorded.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.caption, t(maintenance::text::DialogTitle));
    EXPECT_EQ(dialogs.asked[0].request.filter,
              QStringLiteral("Access文件(.mdb) (*.mdb);;备份文件(.bak) (*.bak);;所有文件(*.*) (*.*)"));
    EXPECT_EQ(QDir::cleanPath(dialogs.asked[0].request.dir), th.dir() + QStringLiteral("/Backup"));
    EXPECT_TRUE(prompter.entries.empty());

    // Cancel at the second question: the dialog stays, the database too.
    dialogs.queue(backup);
    // Two confirmations are asked in turn; Ok to the first and Cancel to the second stops before
    // the database is replaced.
    prompter.queue(Prompter::Answer::Ok);
    prompter.queue(Prompter::Answer::Cancel);
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_EQ(prompter.entries.size(), 2u);
    for (const auto& e : prompter.entries) {
        EXPECT_EQ(e.title, t(maintenance::text::WarningTitle));
        EXPECT_EQ(e.icon, Prompter::Icon::Question);
        EXPECT_EQ(e.defaultAnswer, Prompter::Answer::Cancel);
    }
    EXPECT_EQ(dialog->Tag, 0);
    EXPECT_EQ(swipesIn(db), 400);

    prompter.entries.clear();
    dialogs.queue(backup);
    prompter.queue(Prompter::Answer::Ok);
    prompter.queue(Prompter::Answer::Ok);
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), (QStringList{t(maintenance::text::RestoreAsk1), t(maintenance::text::RestoreAsk2),
                                             t(maintenance::text::RestoreRestart)}));
    EXPECT_EQ(status(), t(maintenance::text::RestoreDone));
    // A completed restore sets Tag to 1 and closes the dialog as accepted.
    EXPECT_EQ(dialog->Tag, 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(bytesOf(th.home().databasePath()), saved);
    // No -wal file is left beside the database, so no write-ahead log of the old database remains
    // to be applied over the restored file.
    EXPECT_FALSE(QFileInfo::exists(th.home().databasePath() + QStringLiteral("-wal")));
}

TEST_F(BackupWindowTest, RestoreOfAFileThatIsNoDatabaseOfOursIsRefused) {
    const QString junk = th.dir() + QStringLiteral("/Backup/junk.mdb");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' under an .mdb name, which cannot be opened as a database of this program.
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QByteArray live = bytesOf(th.home().databasePath());
    child<QPushButton>(dialog.get(), "BitBtn1")->show();
    dialogs.queue(junk);
    // Both confirmations are accepted, so the refusal comes from the check of the chosen file.
    prompter.queue(Prompter::Answer::Ok);
    prompter.queue(Prompter::Answer::Ok);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(status(), t(maintenance::text::RestoreFailed));
    EXPECT_EQ(prompter.texts().last(), t(maintenance::text::RestoreNotOurs));
    EXPECT_EQ(dialog->Tag, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(bytesOf(th.home().databasePath()), live);
}

// ---- the about box ---------------------------------------------------------------------------------

struct AboutTexts {
    // The five expected label texts as UTF-8, in the order expectAbout compares them.
    const char *company, *tel, *hotline, *web, *mail;
};

void expectAbout(TfrmAbout& a, const AboutTexts& want) {
    EXPECT_EQ(child<QLabel>(&a, "Company")->text(), QString::fromUtf8(want.company));
    EXPECT_EQ(child<QLabel>(&a, "Tel")->text(), QString::fromUtf8(want.tel));
    // The hotline text is shown in the label named Fax.
    EXPECT_EQ(child<QLabel>(&a, "Fax")->text(), QString::fromUtf8(want.hotline));
    EXPECT_EQ(child<QLabel>(&a, "WebSite")->text(), QString::fromUtf8(want.web));
    EXPECT_EQ(child<QLabel>(&a, "EMail")->text(), QString::fromUtf8(want.mail));
}

const AboutTexts kBuiltIn{"Hemlo软件有限责任公司", "010-00000000", "800-000-0000", "www.hemlo.example",
                          "support@hemlo.example"};

TEST(AboutBoxTest, SupplierDetailsFromTheSettingsOrBuiltIn) {
    TestHome th;
    {
        // A new home writes the built-in details.
        TfrmAbout a(th.home());
        EXPECT_EQ(a.windowTitle(), QStringLiteral("关于系统"));
        expectAbout(a, kBuiltIn);
    }
    {
        // A reseller's own details, and a key with nothing after "=".
        th.set(QStringLiteral("About_Info"), QStringLiteral("Apellation"), QStringLiteral("某某经销商"));
        th.set(QStringLiteral("About_Info"), QStringLiteral("Fax"), QStringLiteral("400-123-4567"));
        // A key with an empty value gives an empty label, not the built-in text; Tel and WebSite,
        // never set, keep theirs.
        th.set(QStringLiteral("About_Info"), QStringLiteral("EMail"), QString());
        TfrmAbout a(th.home());
        expectAbout(a, {"某某经销商", "010-00000000", "400-123-4567", "www.hemlo.example", ""});
    }
    {
        // No [About_Info] section at all, and no settings file: the built-in texts.
        QFile ini(th.iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only a [SysSet] section with CRLF line ends, so every About_Info key is missing.
        ini.write("[SysSet]\r\nAutoBrush=N\r\n");
        ini.close();
        TfrmAbout a(th.home());
        expectAbout(a, kBuiltIn);
        ASSERT_TRUE(QFile::remove(th.iniPath()));
        TfrmAbout b(th.home());
        expectAbout(b, kBuiltIn);
    }
}

TEST(AboutBoxTest, F2ShowsAndHidesTheHiddenLabel) {
    TestHome th;
    TfrmAbout a(th.home());
    a.show();
    auto* label = child<QLabel>(&a, "Label14");
    EXPECT_TRUE(label->isHidden());
    // Each F2 press flips the label: the first shows it, the second hides it.
    QTest::keyClick(&a, Qt::Key_F2);
    EXPECT_FALSE(label->isHidden());
    QTest::keyClick(&a, Qt::Key_F2);
    EXPECT_TRUE(label->isHidden());
}

} // namespace
