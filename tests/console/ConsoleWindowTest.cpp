// The console window over the simulated terminal on a real pseudo-terminal: its controls, the port
// named through the settings, the log, the record list, closing during a long read, bad machine numbers,
// the realtime poll of its timer and the saved name-code list.

#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Waits.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "console/TFrmNV820.h"
#include "tervox/tervox.h"
#include "tools/nv820-sim/Nv820Simulator.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Runs the TFrmNV820 window over the simulator's pseudo-terminal inside a temporary home. SetUp
// seeds two departments and three employees, opens a uniquely named SQLite connection to the home
// database and shows the window. TearDown destroys the window, closes the port, then drops the
// connection and stops the simulator. Tests find controls by object name, press buttons with
// click, read the log from the Memo and rows from the tree lists, and compare them with what the
// simulator received. openPort clears the simulator's request log after the open line appears, so
// later request counts cover only the test's own commands.
std::vector<nv820::StoredRecord> records(int n) {
    std::vector<nv820::StoredRecord> out;
    for (int i = 0; i < n; ++i)
        out.push_back({static_cast<uint32_t>(5000 + i), 2026, 3, 1 + i % 28, 8, i % 60});
    return out;
}

class ConsoleWindowTest : public ::testing::Test {
protected:
    // Options go straight to the simulator; SlowConsoleWindowTest passes its own.
    explicit ConsoleWindowTest(nv820::Options options = {}) : sim(options) {}

    void SetUp() override {
        ASSERT_TRUE(sim.start());
        // The terminal is on COM2 through the settings; COM1 is a port that is not there.
        home.set(QStringLiteral("Ports"), QStringLiteral("COM1"), QStringLiteral("/nonexistent/ttyS0"));
        home.set(QStringLiteral("Ports"), QStringLiteral("COM2"), QString::fromStdString(sim.devicePath()));
        // Employee cards are '123', '0000012346' and 'abc'. The last is no number and is left out
        // of the name-code list.
        home.sql({seed::department(QStringLiteral("1002"), QStringLiteral("生产部")),
                  seed::department(QStringLiteral("1001"), QStringLiteral("行政部")),
                  seed::employee(QStringLiteral("0001"), QStringLiteral("王小东"), QStringLiteral("123"),
                                 QStringLiteral("1001"), QStringLiteral("行政部")),
                  seed::employee(QStringLiteral("0002"), QStringLiteral("李明"), QStringLiteral("0000012346"),
                                 QStringLiteral("1002"), QStringLiteral("生产部")),
                  seed::employee(QStringLiteral("0003"), QStringLiteral("赵六"), QStringLiteral("abc"),
                                 QStringLiteral("1002"), QStringLiteral("生产部"))});
        // A fresh UUID name per test keeps addDatabase from reusing another test's connection.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dbName);
        db.setDatabaseName(home.home().databasePath());
        ASSERT_TRUE(db.open());
        w = std::make_unique<TFrmNV820>(TFrmNV820::Context{prompter, clock, dialogs, home.iniPath(),
                                                           home.home().downDataDir(), db});
        w->console().setNameListPause(0);
        w->show();
    }
    void TearDown() override {
        // The window goes first, then the port is closed at library level in case a test left it
        // open. Only then is the connection released and removed, since QSqlDatabase warns when a
        // named connection is removed while still in use.
        w.reset();
        ClosePort();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(dbName);
        sim.stop();
    }

    void openPort() {
        child<QComboBox>(w.get(), "cbPort")->setCurrentText(QStringLiteral("COM2"));
        click("bbOpenPort");
        // value(0) gives an empty string on an empty log, so a failed open fails here instead of
        // crashing.
        ASSERT_EQ(log().value(0), QStringLiteral("串口打开成功！"));
        sim.clearRequests();
    }
    void click(const char* name) { child<QPushButton>(w.get(), name)->click(); }
    QStringList log() const {
        // SkipEmptyParts means a cleared Memo gives an empty list.
        return child<QPlainTextEdit>(w.get(), "Memo")->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList row(const char* list, int i) const {
        // A missing item gives an empty list instead of a null dereference.
        const QTreeWidgetItem* item = child<QTreeWidget>(w.get(), list)->topLevelItem(i);
        QStringList out;
        for (int c = 0; item && c < item->columnCount(); ++c)
            out << item->text(c);
        return out;
    }
    int rows(const char* list) const { return child<QTreeWidget>(w.get(), list)->topLevelItemCount(); }

    nv820::Nv820Simulator sim;
    TestHome home;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    // The pickers and the timer's system time show this fixed moment.
    FixedClock clock{QDateTime(QDate(2026, 3, 8), QTime(9, 30, 15))};
    QString dbName = QUuid::createUuid().toString();
    QSqlDatabase db;
    std::unique_ptr<TFrmNV820> w;
};

TEST_F(ConsoleWindowTest, ShowsItsGroupsAndPagesAsLaidOut) {
    // Checks the window's size, title and flags, the group and button captions, the defaults of
    // its edits and the page layout.
    EXPECT_EQ(w->size(), QSize(781, 511));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("NV820感应机设置 Ver1.03"));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);

    const std::pair<const char*, const char*> groups[] = {
        {"GroupBox1", "串口初始化"}, {"gbAddress", "点名"}, {"gbMode", "模式"},
        {"GroupBox2", "其它设置"},   {"gbTime", "时间"},    {"gbSpecial", "特殊功能"}};
    for (const auto& [name, title] : groups)
        EXPECT_EQ(child<QGroupBox>(w.get(), name)->title(), QString::fromUtf8(title)) << name;
    const std::pair<const char*, const char*> buttons[] = {
        {"bbOpenPort", "开启端口"}, {"bbClosePort", "关闭端口"}, {"bbCall", "点名"}, {"bbGetAddress", "取地址"},
        {"bbSetAddress", "设置地址"}, {"bbGetKQModeEx", "取感应机工作模式"},
        {"bbSetRedListModeEx", "设置为有红名单刷卡模式"}, {"bbGetRedListModeEx", "设置为无红名单刷卡模式"},
        {"BitBtn3", "设置出厂密码"}, {"BitBtn4", "读取厂家密码"}, {"BitBtn5", "打开实时查询"},
        {"BitBtn6", "关闭实时查询"}, {"BitBtn9", "查询刷卡信息"}, {"BitBtn7", "响"}, {"BitBtn8", "打开语音提示"},
        {"BitBtn10", "关闭语音提示"}, {"BitBtn1", "清除"}, {"BitBtn2", "退出"},
        {"bbSetSystemDateTime", "设置为本机时间"}, {"bbSetDateTime", "设置时间"}, {"bbGetDateTime", "取时间"},
        {"bbOpenService", "开启对外服务"}, {"bbCloseService", "关闭对外服务"}, {"bbReset", "重新启动"},
        {"bbSetKQ", "设置为考勤机"}, {"bbSetReadCard", "设置为发卡器"}, {"bbInitialize", "初始化"},
        {"sbClear", "清空卡号"}, {"sbAutoGenerateBlack", "自动生成卡号"},
        {"sbCheckBlackList", "检查左右两列红名单是否一致"}, {"SpeedButton3", "读红名单条数"},
        {"sbDeleteList", "清除红名单"}, {"sbSetBlackList", "发送红名单"}, {"sbRecieveBlackList", "接收红名单"},
        {"SpeedButton1", "读取指定记录号的红名单"}, {"sbGetRecord", "读考勤记录总数"},
        {"sbSaveRecord", "读取所有考勤记录"}, {"sbDeleteRecord", "删除所有考勤记录"},
        {"SpeedButton22", "分部门查询"}, {"SpeedButton2", "下发编码名单"}, {"SpeedButton19", "修改指定编码"},
        {"SpeedButton20", "下发临时编码名单"}, {"SpeedButton21", "修改指定临时编码"},
        {"SpeedButton4", "下发指定临时姓名编号"}, {"SpeedButton10", "读指定编码"},
        {"SpeedButton7", "读指定临时编码"}, {"SpeedButton9", "读编码条数"}, {"SpeedButton16", "读临时编码条数"},
        {"SpeedButton6", "删除编码名单"}, {"SpeedButton8", "删除临时编码名单"}, {"SpeedButton17", "删除指定编码"},
        {"SpeedButton18", "删除指定临时编码"}, {"SpeedButton11", "下发个人留言信息"},
        {"SpeedButton12", "下发公共留言信息"}, {"SpeedButton13", "删除所有留言信息"},
        {"SpeedButton14", "删除个人留言信息"}, {"SpeedButton15", "删除公共留言信息"}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(child<QPushButton>(w.get(), name)->text(), QString::fromUtf8(text)) << name;

    auto* port = child<QComboBox>(w.get(), "cbPort");
    // Nine ports, COM1 to COM9. The COM2 item's tooltip shows the device path mapped in the
    // settings.
    ASSERT_EQ(port->count(), 9);
    EXPECT_EQ(port->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(port->itemText(8), QStringLiteral("COM9"));
    EXPECT_EQ(port->itemData(1, Qt::ToolTipRole).toString(), QString::fromStdString(sim.devicePath()));
    EXPECT_EQ(child<QLineEdit>(w.get(), "edtNo")->text(), QStringLiteral("1"));
    auto* pwd = child<QLineEdit>(w.get(), "EdtPWD");
    EXPECT_EQ(pwd->text(), QStringLiteral("13572468"));
    EXPECT_EQ(pwd->maxLength(), 8);
    EXPECT_EQ(child<QLineEdit>(w.get(), "Edit9")->maxLength(), 8);
    EXPECT_TRUE(child<QLineEdit>(w.get(), "Edit1")->isReadOnly());
    EXPECT_TRUE(child<QPlainTextEdit>(w.get(), "Memo")->isReadOnly());
    EXPECT_EQ(child<QSpinBox>(w.get(), "SpinEdit1")->maximum(), 3);
    EXPECT_EQ(child<QSpinBox>(w.get(), "SpinEdit1")->value(), 1);
    EXPECT_FALSE(child<QCheckBox>(w.get(), "CheckBox1")->isEnabled());
    EXPECT_FALSE(child<QDateEdit>(w.get(), "dtpGetDate")->isEnabled());
    EXPECT_EQ(child<QDateEdit>(w.get(), "dtpDate")->displayFormat(), QStringLiteral("yyyy-MM-dd dddd"));
    EXPECT_TRUE(child<QPushButton>(w.get(), "bbInitialize")->toolTip().startsWith(QStringLiteral("\n功能说明：\n1 将机号设置为 1；")));
    EXPECT_TRUE(child<QPushButton>(w.get(), "bbInitialize")->toolTip().endsWith(QStringLiteral("8 考勤机日期时间不变化。")));

    // The realtime panel covers the password panel; the red-list page's panel stays hidden.
    EXPECT_TRUE(child<QWidget>(w.get(), "Panel13")->isVisible());
    EXPECT_FALSE(child<QWidget>(w.get(), "Panel11")->isVisible());
    auto* pages = child<QTabWidget>(w.get(), "pcList");
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("红名单"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("刷卡记录"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("留言信息"));
    EXPECT_EQ(pages->currentWidget(), child<QWidget>(w.get(), "TabSheet1"));
    pages->setCurrentWidget(child<QWidget>(w.get(), "tsRed"));
    EXPECT_FALSE(child<QWidget>(w.get(), "Panel77")->isVisible());
    EXPECT_FALSE(child<QWidget>(w.get(), "Gauge2")->isVisibleTo(w.get()));

    // Shown: the pickers at the clock, the department list, the timer's system time.
    EXPECT_EQ(child<QDateEdit>(w.get(), "dtpDate")->date(), QDate(2026, 3, 8));
    EXPECT_EQ(child<QTimeEdit>(w.get(), "dtpTime")->time(), QTime(9, 30, 15));
    EXPECT_EQ(child<QDateEdit>(w.get(), "dtpLDate")->date(), QDate(2026, 3, 8));
    EXPECT_EQ(child<QTimeEdit>(w.get(), "dtpLTime")->time(), QTime(23, 59, 59));
    auto* depts = child<QComboBox>(w.get(), "ComboBox1");
    EXPECT_EQ(depts->count(), 3);
    EXPECT_EQ(depts->itemText(0), QStringLiteral("行政部"));
    EXPECT_EQ(depts->currentText(), QStringLiteral("全体部门"));
    EXPECT_TRUE(w->Timer1->isActive());
    // The system time box fills on a timer tick, so this polls for up to 2.5 s.
    EXPECT_TRUE(waitFor([&] {
        return child<QLineEdit>(w.get(), "edtSystemDateTime")->text().startsWith(QStringLiteral("2026-03-08 "));
    }, 2500));
}

TEST_F(ConsoleWindowTest, OpensThePortCallsReadsTheRecordsAndClosesThePort) {
    sim.update([](nv820::TerminalState& s) {
        s.version = {0x33, 2, 15};
        s.records = records(8);
    });
    openPort();
    click("bbCall");
    EXPECT_EQ(log().last(), QStringLiteral("点名成功！感应机版本号:2.15"));

    click("sbSaveRecord");
    ASSERT_EQ(rows("lvList"), 8);
    // Rows are numbered from 1, the card is padded to ten digits and the time is shown as yy-MM-dd
    // HH:mm.
    EXPECT_EQ(row("lvList", 0), (QStringList{"1", "0000005000", "26-03-01 08:00"}));
    EXPECT_EQ(row("lvList", 7), (QStringList{"8", "0000005007", "26-03-08 08:07"}));
    EXPECT_EQ(log().last(), QStringLiteral("共读取1号感应机共有考勤记录8条！"));
    // The window is enabled again once the read finishes.
    EXPECT_TRUE(w->isEnabled());

    // BitBtn1 empties the log; BitBtn2 hides the window.
    click("BitBtn1");
    EXPECT_TRUE(log().isEmpty());
    click("BitBtn2");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ClosePort(), 2); // the window closed it
}

class SlowConsoleWindowTest : public ConsoleWindowTest {
protected:
    SlowConsoleWindowTest() : ConsoleWindowTest(nv820::Options{1, true, 0}) {}
};

TEST_F(SlowConsoleWindowTest, ClosingDuringALongRecordReadStopsItAndLeavesThePortClosed) {
    sim.update([](nv820::TerminalState& s) { s.records = records(600); }); // 100 pages, over 12 s
    openPort();
    bool disabledMeanwhile = false;
    // This fires from the event loop while the record read is still running. It notes whether the
    // window was disabled at that moment and then closes it.
    QTimer::singleShot(400, w.get(), [&] {
        disabledMeanwhile = !w->isEnabled();
        w->close();
    });
    QElapsedTimer t;
    t.start();
    click("sbSaveRecord");
    // The read ended well short of its full length, leaving only part of the rows listed.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_FALSE(w->isVisible());
    EXPECT_GT(rows("lvList"), 0);
    EXPECT_LT(rows("lvList"), 600);
    const std::size_t asked = sim.requestCount();
    // Waits 400 ms on a condition that is never true, then checks that no request was sent after
    // the close.
    waitFor([] { return false; }, 400);
    EXPECT_EQ(sim.requestCount(), asked);
    // A result of 2 means the port was already closed by the window.
    EXPECT_EQ(ClosePort(), 2);
}

TEST_F(ConsoleWindowTest, AMachineNumberThatIsNoNumberGivesTheConversionMessageAndSendsNothing) {
    openPort();
    const std::pair<const char*, const char*> cases[] = {{"x", "'x' is not a valid integer value"},
                                                         {"1.5", "'1.5' is not a valid integer value"},
                                                         {"", "'' is not a valid integer value"}};
    for (const auto& [text, message] : cases) {
        child<QLineEdit>(w.get(), "edtNo")->setText(QString::fromUtf8(text));
        // Every one of these buttons shows just the conversion message for each bad number, with
        // no other box.
        for (const char* button : {"bbCall", "bbSetKQ", "sbSaveRecord", "BitBtn7", "SpeedButton9"}) {
            prompter.entries.clear();
            click(button);
            EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(message)}) << button << " " << text;
        }
    }
    // Nothing was sent and nothing logged past the open line, and the window stayed enabled.
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_EQ(log(), QStringList{QStringLiteral("串口打开成功！")});
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(ConsoleWindowTest, TheTimerPollsRealtimeSwipesOnceTheyAreSwitchedOn) {
    openPort();
    auto* box = child<QCheckBox>(w.get(), "CheckBox1");
    // Switching realtime on enables CheckBox1; once checked, the window's timer polls for swipes.
    click("BitBtn5");
    ASSERT_TRUE(box->isEnabled());
    box->setChecked(true);
    sim.swipe(4000000001u);
    // The timer polls on its own interval, so the card is awaited for up to 3 s.
    EXPECT_TRUE(waitFor([&] { return child<QLineEdit>(w.get(), "Edit2")->text() == QStringLiteral("4000000001"); }, 3000));
    click("BitBtn6");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(log(), (QStringList{"串口打开成功！", "打开1号感应机实时查询考勤信息模式成功！",
                                  "关闭1号感应机实时查询考勤信息模式成功！"}));
}

TEST_F(ConsoleWindowTest, NameCodesFromTheRegisterAreSentAndSavedThroughTheFileDialog) {
    openPort();
    // S1 is the action that saves the name-code list, triggered directly below.
    auto* save = w->S1;
    click("SpeedButton22");
    // With all departments selected, employees whose cards are numbers are listed, numbered from
    // 0, with cards padded to ten digits.
    ASSERT_EQ(rows("lvSendNameCode"), 2); // the card that is no number is left out
    EXPECT_EQ(row("lvSendNameCode", 0), (QStringList{"0", "0000000123", "王小东"}));
    EXPECT_EQ(row("lvSendNameCode", 1), (QStringList{"1", "0000012346", "李明"}));

    // Queues an Ok answer for the prompter's next question.
    prompter.queue(Prompter::Answer::Ok);
    click("SpeedButton2");
    EXPECT_EQ(log().last(), QStringLiteral("发送完成！其中成功：[2]条，错误：[0]条"));
    EXPECT_EQ(sim.state().nameCodes.size(), 2u);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(w.get(), "Gauge2")->isVisibleTo(w.get()));

    const QString file = home.home().downDataDir() + QStringLiteral("/list.txt");
    dialogs.queue(file);
    // The dialog is offered the download directory plus a file name built from the clock's date,
    // and it returns the queued path.
    save->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].save);
    EXPECT_EQ(dialogs.asked[0].request.dir, home.home().downDataDir() + QStringLiteral("/DownToNV820_260308.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Row 0 is left out; the one saved line is number, card and the name's encoded bytes, ended by
    // CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("1,0000012346,\xC0\xEE\xC3\xF7\r\n"));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("保存完成！"));

    // One department: one row, and nothing left to save.
    child<QComboBox>(w.get(), "ComboBox1")->setCurrentText(QStringLiteral("行政部"));
    click("SpeedButton22");
    ASSERT_EQ(rows("lvSendNameCode"), 1);
    save->trigger();
    // No second dialog: the single row is row 0, so there is nothing to save.
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

} // namespace
