// The mail password kept secret through a working day of the real main window and its own window
// openers: a send-all with the right password and one with a wrong one (real SMTP server, simulated
// modem), a settings save, a backup from the backup window and the automatic daily copy. Afterwards the
// password is in no database row, no control of any open window but its own password box, no file of
// the home but the settings file and the backup's copy of it, and no debug output or stderr.

#include "tests/reports/SmtpTestServer.h"
#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Waits.h"
#include "tests/support/Widgets.h"
#include "tools/modem-sim/ModemSimulator.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "desk/app/AppWindows.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"
#include "maintenance/TfrmADataBackup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A quote in it, so that it also goes through the settings file's and the statements' quoting.
const QString kPassword = QStringLiteral("Pw-9f3Kq'x");

QStringList gDebug;
void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    gDebug << text;
}

// The forms the password could leak in: as typed, and as the SMTP login sends it.
QList<QByteArray> secretForms() {
    const QByteArray p = kPassword.toUtf8();
    return {p, p.toBase64(), (QByteArray("\0desk\0", 6) + p).toBase64()};
}

bool leaks(const QByteArray& bytes) {
    for (const QByteArray& form : secretForms())
        if (bytes.contains(form)) return true;
    return false;
}

bool leaks(const QString& text) {
    return leaks(text.toUtf8());
}

// Stderr of the whole process (libcurl, the SQLite driver, anything) into a file while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QByteArray restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    QString file_ = dir_.filePath(QStringLiteral("stderr.txt"));
    int saved_ = -1;
};

// Every text column of every row of every table of a database file: where the password is found.
QStringList databaseLeaks(const QString& path) {
    QStringList found;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) return {QStringLiteral("cannot open ") + path};
        const QStringList tables = db.tables();
        if (tables.isEmpty()) found << QStringLiteral("no tables in ") + path;
        for (const QString& table : tables) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select * from \"%1\"").arg(table))) {
                found << table + QStringLiteral(": ") + q.lastError().text();
                continue;
            }
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    if (leaks(q.value(i).toString())) found << table + u'.' + q.record().fieldName(i);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

// Every text a widget shows: its own, its items, its model's cells, its tooltip and title.
QStringList widgetTexts(QWidget* w) {
    QStringList texts{w->windowTitle(), w->toolTip(), w->statusTip(), w->accessibleName()};
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->text() << e->placeholderText();
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) texts << p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) texts << t->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        const QAbstractItemModel* m = v->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) texts << m->index(r, c).data().toString();
    }
    return texts;
}

class SecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = qInstallMessageHandler(collect);
        gDebug.clear();
        home.sql({
            seed::department(QStringLiteral("1001"), QStringLiteral("行政部")),
            seed::employee(QStringLiteral("0001"), QStringLiteral("王小东"), QStringLiteral("0000012345"),
                           QStringLiteral("1001"), QStringLiteral("行政部")),
            QStringLiteral("insert into MH_EMail(Empl_Name,Dept_Name,Mobile,EMail) values"
                           "('张经理','全体部门','13800000001','boss@corp.example')"),
        });
        ASSERT_TRUE(modem.start());
        home.set(QStringLiteral("Ports"), QStringLiteral("SMS1"), QString::fromStdString(modem.devicePath()));
        home.set(QStringLiteral("SysSet"), QStringLiteral("AbMail"), QStringLiteral("Y"));
        home.set(QStringLiteral("SysSet"), QStringLiteral("AbSms"), QStringLiteral("Y"));
        home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBackup"), QStringLiteral("Y"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("EMail"), QStringLiteral("desk@corp.example"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("Smtp"), QStringLiteral("127.0.0.1"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("UserName"), QStringLiteral("desk"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("Password"), kPassword);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    std::unique_ptr<SmtpTestServer> server(QTemporaryDir& out, const QString& password) {
        SmtpTestServer::Options o;
        o.password = password;
        auto s = std::make_unique<SmtpTestServer>(out.path(), o);
        EXPECT_TRUE(s->running()) << s->error().toStdString();
        return s;
    }

    QtMessageHandler previous = nullptr;
    TestHome home;
    modem::ModemSimulator modem;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(9, 0, 0))};
};

TEST_F(SecretsTest, MailPasswordIsShownOnlyInItsBoxAndStoredOnlyInTheSettingsFile) {
    StderrCapture err;
    QTemporaryDir goodOut, badOut;
    auto good = server(goodOut, kPassword);
    auto bad = server(badOut, QStringLiteral("another-one"));
    ASSERT_TRUE(good->running() && bad->running());
    home.set(QStringLiteral("EMailSet"), QStringLiteral("Port"), QString::number(good->port()));

    AppWindows windows(AppContext{home.home(), prompter, clock, dialogs});
    TfrmMain w(home.home(), prompter, clock, windows, dialogs);
    ASSERT_FALSE(w.terminateRequested()) << prompter.texts().join(u'|').toStdString();
    w.show();
    auto* box = child<QLineEdit>(&w, "Edit7");
    EXPECT_EQ(box->text(), kPassword);
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);

    // Send-all with the right password, then against a server that refuses it.
    child<QPushButton>(&w, "BitBtn1")->click();
    EXPECT_EQ(good->messageCount(), 1) << child<QPlainTextEdit>(&w, "Memo2")->toPlainText().toStdString();
    child<QLineEdit>(&w, "EditPort")->setText(QString::number(bad->port()));
    child<QPushButton>(&w, "BitBtn1")->click();
    EXPECT_EQ(bad->messageCount(), 0);
    EXPECT_TRUE(child<QPlainTextEdit>(&w, "Memo2")->toPlainText().contains(QStringLiteral("验证未通过")));

    // The settings saved, the backup from its window, and the day's automatic copy.
    prompter.queue(Prompter::Answer::Ok);
    child<QPushButton>(&w, "BitBtn8")->click();
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("Password")), kPassword);
    bool backedUp = false;
    QTimer::singleShot(100, &w, [&] {
        auto* dialog = qobject_cast<TfrmADataBackup*>(QApplication::activeModalWidget());
        if (!dialog) return;
        prompter.queue(Prompter::Answer::Ok);
        child<QPushButton>(dialog, "BitBtn4")->click();
        backedUp = true;
        // The texts of the open dialog are looked at too.
        for (QWidget* x : dialog->findChildren<QWidget*>())
            for (const QString& t : widgetTexts(x))
                EXPECT_FALSE(leaks(t)) << x->objectName().toStdString();
        dialog->reject();
    });
    w.B1Click();
    ASSERT_TRUE(backedUp);
    const QString backupDir = home.dir() + QStringLiteral("/Backup");
    ASSERT_TRUE(QFileInfo::exists(backupDir + QStringLiteral("/Oravik.mdb")));
    w.Timer4Timer();
    ASSERT_TRUE(QDirIterator(home.dir(), {QStringLiteral("AutoBackup.log")}, QDir::Files, QDirIterator::Subdirectories)
                    .hasNext())
        << "no automatic backup ran";

    // Every control of every window, but the password box.
    for (QWidget* x : QApplication::allWidgets()) {
        if (x == box) continue;
        if (auto* e = qobject_cast<QLineEdit*>(x); e && e->text() == kPassword)
            ADD_FAILURE() << "the password in the clear in " << x->objectName().toStdString();
        for (const QString& t : widgetTexts(x))
            EXPECT_FALSE(leaks(t)) << "widget " << x->objectName().toStdString() << ": " << t.toStdString();
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(leaks(w.statusPanels().panelText(i))) << "status panel " << i;
    EXPECT_FALSE(leaks(prompter.texts().join(u'|')));

    // Every file of the home: the password is in the settings file and its backup copy, nowhere else.
    const QString ini = home.home().iniPath();
    QFile iniFile(ini);
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    const QByteArray iniBytes = iniFile.readAll();
    EXPECT_TRUE(iniBytes.contains(kPassword.toUtf8()));
    QStringList holders, databases;
    QDirIterator it(home.dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        if (path.endsWith(QStringLiteral(".mdb"))) databases << path;
        if (leaks(bytes)) holders << QDir(home.dir()).relativeFilePath(path);
    }
    holders.sort();
    EXPECT_EQ(holders, (QStringList{QStringLiteral("Backup/Oravik.ini"), QStringLiteral("Oravik.ini")}));
    QFile copy(backupDir + QStringLiteral("/Oravik.ini"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), iniBytes) << "the backup's settings file is a copy of the settings file";

    // Every text column of the live database, the window's backup and the automatic copies.
    EXPECT_GE(databases.size(), 3) << databases.join(u' ').toStdString();
    for (const QString& db : databases)
        EXPECT_EQ(databaseLeaks(db), QStringList()) << db.toStdString();

    // Debug output and stderr.
    for (const QString& line : gDebug)
        EXPECT_FALSE(leaks(line)) << line.toStdString();
    const QByteArray errBytes = err.restore();
    EXPECT_FALSE(leaks(errBytes)) << errBytes.toStdString();
}

} // namespace
