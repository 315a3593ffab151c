// The reports as the main window runs them: the send-all buttons and the scheduler at the report minute,
// against a real SMTP server on loopback and the simulated modem on a pseudo-terminal; the log rows,
// panes and memos they leave; and that the password shows up nowhere.

#include "tests/reports/SmtpTestServer.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Waits.h"
#include "tests/support/Widgets.h"
#include "tools/modem-sim/ModemSimulator.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"

#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QJsonArray>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Every EMailSet password and the default SMTP server share this value. everythingShown searches
// for this exact string, so the leak checks follow whatever is written here.
const QString kPassword = QStringLiteral("s3cret-Pass");

// Messages of every type land here as bare text once collect is installed. Anything the window
// logs during a test is then searched for the password along with the panes.
QStringList gDebug; // every debug, warning and error line while a test runs
void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    gDebug << text;
}

class ReportsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installs the collector and keeps the old handler so TearDown can restore it. gDebug is
        // cleared so that each test sees only the lines logged since its own SetUp.
        previous = qInstallMessageHandler(collect);
        gDebug.clear();
        // One department with two employees and two report receivers. One receiver is for '全体部门'.
        // The other's department is ' 行政部 ' with blanks on both sides. The send-all test expects
        // that receiver to get the 行政部 report, so the blanks must not stop the match.
        home.sql({
            seed::department(QStringLiteral("1001"), QStringLiteral("行政部")),
            seed::employee(QStringLiteral("0001"), QStringLiteral("王小东"), QStringLiteral("0000012345"),
                           QStringLiteral("1001"), QStringLiteral("行政部")),
            seed::employee(QStringLiteral("0002"), QStringLiteral("李明"), QStringLiteral("0000012346"),
                           QStringLiteral("1001"), QStringLiteral("行政部")),
            QStringLiteral("insert into MH_EMail(Empl_Name,Dept_Name,Mobile,EMail) values"
                           "('张经理','全体部门','13800000001','boss@corp.example'),"
                           "('赵主任',' 行政部 ','13800000002','office@corp.example')"),
        });
        // Only 李明 swipes, at 08:00 on Monday 2006-01-09. The on-duty report therefore has 王小东
        // absent and nobody late, which the send-all test reads as "王小东 缺勤" and "无迟到人员".
        home.swipes({[] {
            seed::Swipe s;
            s.name = QStringLiteral("李明");
            s.dept = QStringLiteral("行政部");
            s.date = QStringLiteral("2006-01-09 08:00:00");
            return seed::swipe(s);
        }()});
        // The simulator has to be started before its device path can be written under Ports/SMS1.
        ASSERT_TRUE(modem.start());
        home.set(QStringLiteral("Ports"), QStringLiteral("SMS1"), QString::fromStdString(modem.devicePath()));
        // AbMail and AbSms switch both deliveries on. The settings test turns both off to show
        // that the scheduler stops.
        home.set(QStringLiteral("SysSet"), QStringLiteral("AbMail"), QStringLiteral("Y"));
        home.set(QStringLiteral("SysSet"), QStringLiteral("AbSms"), QStringLiteral("Y"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("EMail"), QStringLiteral("desk@corp.example"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("Smtp"), QStringLiteral("127.0.0.1"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("UserName"), QStringLiteral("desk"));
        home.set(QStringLiteral("EMailSet"), QStringLiteral("Password"), kPassword);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    // The server accepts only the given password, while the window keeps kPassword. Passing
    // another value therefore makes authentication fail. The port is written only after the server
    // is running because the server chooses it.
    void startServer(const QString& password = kPassword) {
        SmtpTestServer::Options o;
        o.password = password;
        server = std::make_unique<SmtpTestServer>(out.path(), o);
        ASSERT_TRUE(server->running()) << server->error().toStdString();
        home.set(QStringLiteral("EMailSet"), QStringLiteral("Port"), QString::number(server->port()));
    }

    // A window that asks to terminate during construction fails the test and prints the prompts it
    // raised. Entries are cleared after show so that later checks see only prompts caused by the
    // test's own clicks.
    std::unique_ptr<TfrmMain> open() {
        auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock);
        EXPECT_FALSE(w->terminateRequested()) << prompter.texts().join(u'|').toStdString();
        w->show();
        prompter.entries.clear();
        return w;
    }

    // Each call opens its own SQLite connection under a fresh UUID name, so it never collides with
    // the window's connection. The inner block destroys db and q before removeDatabase, as Qt
    // requires. Every value is returned as a string, in column order.
    std::vector<QStringList> rows(const QString& sql) const {
        std::vector<QStringList> result;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(home.home().databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                result.push_back(row);
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }

    // Everything the window shows or logs, to look for the password in.
    QString everythingShown(const TfrmMain& w) const {
        QString all;
        for (const char* name : {"Memo1", "Memo2", "RichEdit2", "RichEdit4", "MailBodyMemo", "SmsBodyMemo"})
            all += child<QPlainTextEdit>(&w, name)->toPlainText();
        all += child<QLabel>(&w, "HitLab2")->text();
        for (int i = 0; i < 6; ++i)
            all += const_cast<TfrmMain&>(w).statusPanels().panelText(i);
        for (const auto& r : rows(QStringLiteral("select * from MH_SendMail")))
            all += r.join(u'|');
        for (const auto& r : rows(QStringLiteral("select * from MH_SmsRecord")))
            all += r.join(u'|');
        // Debug output and message-box texts are included, so a password written to the log or
        // shown in a box is caught as well.
        all += gDebug.join(u'\n');
        all += prompter.texts().join(u'|');
        return all;
    }

    QtMessageHandler previous = nullptr;
    TestHome home;
    QTemporaryDir out;
    std::unique_ptr<SmtpTestServer> server;
    modem::ModemSimulator modem;
    ScriptedPrompter prompter;
    // A Monday (in the default SendWeeks "23456") at the default on-duty report time 10:15.
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(9, 0, 0))};
};

// BitBtn1 sends every report to every receiver. The mail count is asserted right after the click,
// and the memo is printed if it is wrong.
TEST_F(ReportsWindowTest, SendAllReachesEveryReceiverByMailAndSms) {
    startServer();
    auto w = open();
    child<QPushButton>(&*w, "BitBtn1")->click();

    ASSERT_EQ(server->messageCount(), 2) << child<QPlainTextEdit>(&*w, "Memo2")->toPlainText().toStdString();
    const QString subject = QStringLiteral("060109上班迟到缺勤报告");
    // Messages are numbered from 1 in arrival order. The '全体部门' receiver comes first and gets the
    // on-duty subject built from the clock's date, 060109.
    EXPECT_EQ(server->message(1).value(QStringLiteral("subject")).toString(), subject);
    EXPECT_EQ(server->message(1).value(QStringLiteral("rcpt_tos")).toArray().first().toString(),
              QStringLiteral("boss@corp.example"));
    // The department receiver hears about its department: the absent one and the normal one.
    const QString text = server->message(2).value(QStringLiteral("text")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("王小东 缺勤"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("无迟到人员"))) << text.toStdString();

    // Waits up to 5000 ms for two modem submissions before reading them. The numbers arrive in
    // receiver order.
    ASSERT_TRUE(modem.waitForSubmissions(2, 5000));
    const auto messages = modem.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].number, "13800000001");
    EXPECT_EQ(messages[1].number, "13800000002");

    // Each log table holds one row per receiver, flagged Y, in SDID order.
    EXPECT_EQ(rows(QStringLiteral("select Rec_Man,Rec_Mail,Send_Flag from MH_SendMail order by SDID")),
              (std::vector<QStringList>{{"张经理", "boss@corp.example", "Y"}, {"赵主任", "office@corp.example", "Y"}}));
    EXPECT_EQ(rows(QStringLiteral("select Rec_Man,Mobile,Send_Flag from MH_SmsRecord order by SDID")),
              (std::vector<QStringList>{{"张经理", "13800000001", "Y"}, {"赵主任", "13800000002", "Y"}}));

    // One pane line per attempt, as the refresh of the tab would write it.
    const QStringList mailPane = child<QPlainTextEdit>(&*w, "RichEdit2")->toPlainText().split(u'\n');
    ASSERT_EQ(mailPane.size(), 2);
    // A pane line holds the receiver, the address, the subject, the FixedClock time 2006.01.09
    // 09:00:00 and the result 成功.
    EXPECT_EQ(mailPane[0], QStringLiteral("发送到：    张经理        boss@corp.example ") +
                               QStringLiteral("  060109上班迟到缺勤报告 2006.01.09 09:00:00 成功"));
    const QStringList smsPane = child<QPlainTextEdit>(&*w, "RichEdit4")->toPlainText().split(u'\n');
    ASSERT_EQ(smsPane.size(), 2);
    EXPECT_TRUE(smsPane[1].startsWith(QStringLiteral("发送到：    赵主任    13800000002"))) << smsPane[1].toStdString();
    // Refreshing the tab must rebuild exactly the lines written during sending, so the live lines
    // and the log-derived lines match.
    w->SpeedButton3Click();
    EXPECT_EQ(child<QPlainTextEdit>(&*w, "RichEdit2")->toPlainText().split(u'\n'), mailPane);

    const QString memo = child<QPlainTextEdit>(&*w, "Memo2")->toPlainText();
    // Memo2 and Memo1 each show 发送完成 once per receiver. Panel25 must be hidden once the run ends.
    EXPECT_EQ(memo.count(QStringLiteral("发送完成")), 2) << memo.toStdString();
    EXPECT_EQ(child<QPlainTextEdit>(&*w, "Memo1")->toPlainText().count(QStringLiteral("发送完成")), 2);
    EXPECT_FALSE(child<QFrame>(&*w, "Panel25")->isVisible());
    EXPECT_FALSE(everythingShown(*w).contains(kPassword));
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(u'|').toStdString();
}

// BitBtn7 sends the off-duty report (subject 下班早退缺勤报告). With the server expecting another
// password, both mails end in 验证未通过. Their two MH_SendMail rows stay N, no SMS is submitted or
// logged, and every pane line ends in 失败.
TEST_F(ReportsWindowTest, WrongPasswordFailsTheMailSendsNoSmsAndShowsNoPassword) {
    startServer(QStringLiteral("another-one"));
    auto w = open();
    child<QPushButton>(&*w, "BitBtn7")->click();

    EXPECT_EQ(server->messageCount(), 0);
    EXPECT_EQ(child<QPlainTextEdit>(&*w, "Memo2")->toPlainText().count(QStringLiteral("验证未通过")), 2);
    EXPECT_TRUE(modem.submissions().empty());
    EXPECT_EQ(rows(QStringLiteral("select Send_Flag from MH_SendMail")), (std::vector<QStringList>{{"N"}, {"N"}}));
    EXPECT_TRUE(rows(QStringLiteral("select * from MH_SmsRecord")).empty());
    for (const QString& line : child<QPlainTextEdit>(&*w, "RichEdit2")->toPlainText().split(u'\n'))
        EXPECT_TRUE(line.endsWith(QStringLiteral("下班早退缺勤报告 2006.01.09 09:00:00 失败"))) << line.toStdString();
    EXPECT_FALSE(everythingShown(*w).contains(kPassword));
}

// At 09:00 the scheduler timer is already running and cell 5 reads 启动定时.
TEST_F(ReportsWindowTest, SchedulerSendsTheOnDutyReportAtItsMinuteAndRearms) {
    startServer();
    auto w = open();
    ASSERT_TRUE(w->Timer2->isActive());
    EXPECT_EQ(w->statusPanels().panelText(5), QStringLiteral("启动定时"));

    // Moving the clock to 10:15:30 puts it inside the 10:15 report minute. The test then waits up
    // to 20 s for both deliveries and up to 5 s more for sendBusy to clear.
    clock.set(QDateTime(QDate(2006, 1, 9), QTime(10, 15, 30)));
    ASSERT_TRUE(waitFor([&] { return server->messageCount() == 2 && modem.messages().size() == 2; }, 20000))
        << child<QPlainTextEdit>(&*w, "Memo2")->toPlainText().toStdString();
    ASSERT_TRUE(waitFor([&] { return !w->sendBusy(); }, 5000));
    // The run is over within the hold-off: the timer runs again and the cell says so.
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_TRUE(w->Timer3->isActive());
    EXPECT_EQ(w->statusPanels().panelText(5), QStringLiteral("发完等待..."));
    // The rest of the minute does not send again.
    w->Timer2Timer();
    EXPECT_EQ(server->messageCount(), 2);
}

TEST_F(ReportsWindowTest, SettingsSwitchesWeekdaysAndPickList) {
    startServer();
    auto w = open();
    // Save writes the port and the security beside the six fields.
    child<QLineEdit>(&*w, "EditPort")->setText(QStringLiteral("2525"));
    child<QComboBox>(&*w, "ComboSecurity")->setCurrentText(QStringLiteral("STARTTLS"));
    child<QPushButton>(&*w, "BitBtn8")->click();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("Port")), QStringLiteral("2525"));
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("Security")), QStringLiteral("STARTTLS"));
    // The defaults go to the file without a box.
    child<QPushButton>(&*w, "BitBtn9")->click();
    EXPECT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("Password")), QStringLiteral("3141502729"));
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("Port")), QStringLiteral("25"));

    // Weekdays are written in the order 1 to 7.
    child<QCheckBox>(&*w, "RB1")->click();
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("SendWeeks")), QStringLiteral("123456"));
    EXPECT_EQ(w->sendWeeks(), QStringLiteral("123456"));
    child<QCheckBox>(&*w, "AbSdAttend")->click();
    EXPECT_EQ(home.get(QStringLiteral("EMailSet"), QStringLiteral("AbSdAttend")), QStringLiteral("Y"));

    // Both deliveries off: the scheduler stops and the cell empties.
    child<QCheckBox>(&*w, "CheckBox1")->click();
    EXPECT_TRUE(w->Timer2->isActive());
    child<QCheckBox>(&*w, "CheckBox4")->click();
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_EQ(w->statusPanels().panelText(5), QString());
    EXPECT_EQ(home.get(QStringLiteral("SysSet"), QStringLiteral("AbSms")), QStringLiteral("N"));

    // The department column offers the departments of the roster reload.
    auto* grid = child<QTableView>(&*w, "DBGrid5");
    // Opening the editor on row 0, column 1 of DBGrid5 creates a combo box as a child of the grid.
    // It offers the one seeded department and is editable.
    const QModelIndex dept = grid->model()->index(0, 1);
    grid->setCurrentIndex(dept);
    grid->edit(dept);
    auto* box = grid->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("行政部"));
    EXPECT_TRUE(box->isEditable());
}

} // namespace
