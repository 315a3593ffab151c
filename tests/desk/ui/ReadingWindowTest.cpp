// Card reading in the main window: a simulated reader on a real pseudo-terminal, the window's own
// timers, and the swipes as they land in the home's database and on the board.

#include "tests/support/QtPrint.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "desk/reader/MainReader.h"
#include "desk/ui/DeskWindows.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"
#include "tools/nv820-sim/Nv820Simulator.h"
#include "tools/reader-sim/ReaderSim.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Rows of the swipe table, as "card|address".
QStringList swipes(const TestHome& home) {
    // The connection gets a new unique name on each call, so repeated calls do not clash with one
    // another or with the window's own connection.
    QStringList out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(home.home().databasePath());
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(
            QStringLiteral("select Card_Cord, Clock_Address from MH_AttendResourceRecord order by SDID")));
        // Both values are trimmed before they are joined, so padding in the columns does not
        // affect the comparisons.
        while (q.next())
            out << q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed();
    }
    // The database object lives in the inner block, so it is destroyed before removeDatabase drops
    // the connection by name.
    QSqlDatabase::removeDatabase(name);
    return out;
}

class ReadingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two employees with cards 0000012345 and 0000012346 in one department; the tests swipe
        // these and an unregistered number.
        home.sql({
            QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('1001','行政部')"),
            QStringLiteral(
                "insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                "('0001','王小东','0000012345','1001','行政部')"),
            QStringLiteral(
                "insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                "('0002','李明','0000012346','1001','行政部')"),
        });
        // With AutoBrush off, reading starts only when a test asks for it or sets AutoBrush
        // itself.
        home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("N"));
        home.set(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("N"));
    }

    // A window on the home with the reader kind and COM1 mapped to the device.
    std::unique_ptr<TfrmMain> open(const QString& kind, const std::string& device) {
        // MachType decides how frames are read; the Ports section maps COM1 to the device path the
        // window opens.
        home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), kind);
        home.set(QStringLiteral("Ports"), QStringLiteral("COM1"), QString::fromStdString(device));
        auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock);
        EXPECT_FALSE(w->terminateRequested());
        w->show();
        return w;
    }

    // Lets the window run until an acknowledgement reached the simulated reader or the time is up.
    std::vector<readersim::Ack> acksWithin(int ms) {
        std::vector<readersim::Ack> acks;
        // Polls the simulator in 5 ms listens and collects the acknowledgements until at least one
        // has arrived or ms have passed; an empty result means nothing was answered in that time.
        waitFor(
            [&] {
                sim.listen(5);
                for (auto& a : sim.takeAcks())
                    acks.push_back(a);
                return !acks.empty();
            },
            ms);
        return acks;
    }

    // The stopped state: reading is off, SenTimer is off, and the stop button, prompt label,
    // progress bar and all four ellipses are hidden within the window.
    static void expectStopped(const TfrmMain& w) {
        EXPECT_FALSE(w.readingActive());
        EXPECT_FALSE(child<QTimer>(&w, "SenTimer")->isActive());
        EXPECT_FALSE(child<QPushButton>(&w, "BitBtn5")->isVisibleTo(&w));
        EXPECT_FALSE(child<QLabel>(&w, "HitLab")->isVisibleTo(&w));
        EXPECT_FALSE(child<QProgressBar>(&w, "SenProBar")->isVisibleTo(&w));
        for (const QWidget* s : {child<EllipseShape>(&w, "Shape1"), child<EllipseShape>(&w, "Shape2"),
                                 child<EllipseShape>(&w, "Shape3"), child<EllipseShape>(&w, "Shape4")})
            EXPECT_FALSE(s->isVisibleTo(&w));
    }

    TestHome home;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(8, 10, 0))};
    readersim::ReaderSim sim;
};

TEST_F(ReadingWindowTest, Rs485SwipeIsStoredShownAndAcknowledgedUnknownCardIsNot) {
    // sim.ok() reports whether the simulated reader's pseudo-terminal is ready; nothing below can
    // run without it.
    ASSERT_TRUE(sim.ok());
    // Reading starts at show with AutoBrush.
    home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("Y"));
    auto w = open(QStringLiteral("RS485"), sim.slavePath());
    ASSERT_TRUE(w->readingActive()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(child<QTimer>(&*w, "SenTimer")->isActive());
    EXPECT_TRUE(child<QPushButton>(&*w, "BitBtn5")->isVisibleTo(w.get()));
    EXPECT_TRUE(child<QProgressBar>(&*w, "SenProBar")->isVisibleTo(w.get()));

    // The prompt runs: dots grow and the ellipses light from the smallest.
    EXPECT_TRUE(
        waitFor([&] { return child<QLabel>(&*w, "HitLab")->text() == QStringLiteral("请刷卡.."); }, 2000));
    EXPECT_TRUE(child<EllipseShape>(&*w, "Shape3")->isVisibleTo(w.get()) ||
                child<EllipseShape>(&*w, "Shape4")->isVisibleTo(w.get()));

    // Card 12345 from address 7: the window must store it, show it padded to ten digits, and
    // answer address 7 with AK1 and a correct checksum.
    sim.send(readersim::rs485Frame(12345, 7));
    const auto acks = acksWithin(3000);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(acks[0].checksumOk);
    EXPECT_EQ(acks[0].address(), 7);
    EXPECT_EQ(acks[0].letters(), "AK1");
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000012345"));
    EXPECT_EQ(swipes(home), QStringList{QStringLiteral("0000012345|7")});
    EXPECT_TRUE(child<QPlainTextEdit>(&*w, "SignInPane")->toPlainText().contains(QStringLiteral("王小东")));
    EXPECT_EQ(w->statusPanels().panelText(1), QStringLiteral("员工刷卡签到成功！"));

    // A card nobody holds is read but not signed in, and the reader hears nothing back.
    sim.send(readersim::rs485Frame(99999, 7));
    // No acknowledgement within 800 ms shows that the unknown card was not answered; the swipe
    // table still holds only the first row.
    EXPECT_TRUE(acksWithin(800).empty());
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000099999"));
    EXPECT_EQ(w->statusPanels().panelText(1), QStringLiteral("该卡号未开户!"));
    EXPECT_EQ(swipes(home).size(), 1);

    // Closing the window stops reading and lets the port go.
    prompter.queue(Prompter::Answer::Yes);
    w->close();
    expectStopped(*w);
    // After close the reader object remains, but it no longer holds a port.
    ASSERT_NE(w->cardReader(), nullptr);
    EXPECT_FALSE(w->cardReader()->hasPort());
    // The exit question must be the only message of the whole run.
    EXPECT_TRUE(prompter.texts() == QStringList{QStringLiteral("您确定真的要退出本系统吗？")})
        << prompter.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ReadingWindowTest, SerialFramesFollowTheKindChosenWhileReading) {
    ASSERT_TRUE(sim.ok());
    // The list position names the port: the third entry is COM3.
    home.set(QStringLiteral("Ports"), QStringLiteral("COM3"), QString::fromStdString(sim.slavePath()));
    auto w = open(QStringLiteral("RS232"), "/dev/null/not-this-one");
    expectStopped(*w);
    child<QComboBox>(&*w, "ComboBox4")->setCurrentIndex(2);
    child<QPushButton>(&*w, "ReadCard")->click();
    ASSERT_TRUE(w->readingActive()) << prompter.texts().join(QLatin1Char('|')).toStdString();

    // A frame that must read as card 12345; the frame after it differs only in its last byte, and
    // that breaks the checksum.
    sim.send({0x00, 0x00, 0x00, 0x30, 0x39, 0x69});
    ASSERT_TRUE(waitFor([&] { return swipes(home).size() == 1; }));
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000012345"));

    // A wrong checksum is bad data: said in the status bar, the box cleared.
    sim.send({0x00, 0x00, 0x00, 0x30, 0x39, 0x6A});
    ASSERT_TRUE(
        waitFor([&] { return w->statusPanels().panelText(1) == QStringLiteral("收到的数据不正确！"); }));
    EXPECT_TRUE(child<QLineEdit>(&*w, "Edit3")->text().isEmpty());

    // Switching to RS232B while reading: the next frame is read as ten digits.
    for (QRadioButton* b : w->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("RS232B")) b->click();
    // Buttons are found by their text; the reader kind changes without stopping reading, and the
    // next frame is ten digits sent as text.
    ASSERT_EQ(w->readerKind(), QStringLiteral("RS232B"));
    sim.send(readersim::rs232bText("0000012346"));
    ASSERT_TRUE(waitFor([&] { return swipes(home).size() == 2; }));
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000012346"));
    EXPECT_TRUE(child<QPlainTextEdit>(&*w, "SignInPane")->toPlainText().contains(QStringLiteral("李明")));

    child<QPushButton>(&*w, "BitBtn5")->click();
    expectStopped(*w);
    // Serial readers other than RS485 are never acknowledged.
    sim.listen(50);
    // A 50 ms listen after stopping must find no acknowledgement from the whole session.
    EXPECT_TRUE(sim.takeAcks().empty());
}

TEST_F(ReadingWindowTest, PortProblemsKeepReadingStopped) {
    // The COM1 path does not exist, so starting reading shows the port-open error and leaves
    // everything stopped.
    auto w = open(QStringLiteral("RS485"), "/nonexistent/ttyS9");
    w->ReadCardClick();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("打开通信端口错误!!")});
    expectStopped(*w);

    // A second start while a port is held is refused.
    ASSERT_TRUE(sim.ok());
    home.set(QStringLiteral("Ports"), QStringLiteral("COM1"), QString::fromStdString(sim.slavePath()));
    // Once COM1 maps to the simulator, the first start holds the port; the second start is refused
    // with a message while reading goes on.
    w->ReadCardClick();
    ASSERT_TRUE(w->readingActive());
    w->ReadCardClick();
    EXPECT_EQ(prompter.texts().value(1), QStringLiteral("通信端口正在使用，不能打开!"));
    EXPECT_TRUE(w->readingActive());
    w->BitBtn5Click();
    expectStopped(*w);
}

TEST_F(ReadingWindowTest, Nv820SwipeIsSignedInAndBeeped) {
    // The simulated terminal is started and stopped by the test; starting reading puts it into
    // realtime mode and stopping reading takes it out.
    nv820::Nv820Simulator terminal;
    ASSERT_TRUE(terminal.start());
    auto w = open(QStringLiteral("NV820"), terminal.devicePath());
    w->ReadCardClick();
    ASSERT_TRUE(w->readingActive()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(terminal.state().realtime);

    terminal.swipe(12346);
    ASSERT_TRUE(waitFor([&] { return swipes(home).size() == 1; }, 5000));
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000012346"));
    EXPECT_TRUE(child<QPlainTextEdit>(&*w, "SignInPane")->toPlainText().contains(QStringLiteral("李明")));
    // A successful sign-in must make the terminal beep exactly once.
    EXPECT_TRUE(waitFor([&] { return terminal.state().beeps == 1; }, 2000));
    EXPECT_TRUE(w->readingActive()) << "the poll goes on after the sign-in";

    w->BitBtn5Click();
    expectStopped(*w);
    EXPECT_FALSE(terminal.state().realtime);
    terminal.stop();
}

// Records how the main window stands while each window is open.
class RecordingWindows : public DeskWindows {
public:
    // What record saw when a window opened: its name, whether reading was active, and whether the
    // wait cursor was set.
    struct Call {
        QString window;
        bool reading = false;
        bool hourglass = false;
    };
    // The home is held by reference, so the card window can change the database while it is open.
    explicit RecordingWindows(TestHome& home) : home_(home) {}
    // The main window is bound after construction, because TfrmMain takes this object in its own
    // constructor.
    void bind(TfrmMain* w) { w_ = w; }

    void openCardWindow(QWidget*, Database&) override {
        record(QStringLiteral("card"));
        // The operator registers an employee while the card window is up.
        home_.sql(
            {QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) "
                            "values ('0003','张三','0000012347','1001','行政部')")});
    }
    void openConsole(QWidget*, Database&) override { record(QStringLiteral("console")); }
    bool openBackup(QWidget*, Database&) override {
        record(QStringLiteral("backup"));
        // endAfterBackup decides what openBackup returns; true must make the main window close
        // without asking.
        return endAfterBackup;
    }
    void openAbout(QWidget*) override { record(QStringLiteral("about")); }
    void showVideo(QWidget*, bool shown) override {
        record(shown ? QStringLiteral("video on") : QStringLiteral("video off"));
    }

    std::vector<Call> calls;
    bool endAfterBackup = false;

private:
    void record(const QString& window) {
        // The override cursor and the reading state are read at the moment each window opens, so
        // the test can see that reading was paused under the hourglass.
        const QCursor* c = QApplication::overrideCursor();
        calls.push_back({window, w_ && w_->readingActive(), c && c->shape() == Qt::WaitCursor});
    }
    TestHome& home_;
    TfrmMain* w_ = nullptr;
};

TEST_F(ReadingWindowTest, OtherWindowsOpenWithReadingPausedAndTheRosterReloadedAfterTheCardWindow) {
    ASSERT_TRUE(sim.ok());
    home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("RS485"));
    home.set(QStringLiteral("Ports"), QStringLiteral("COM1"), QString::fromStdString(sim.slavePath()));
    home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("Y"));
    // Every window the main window opens goes to this recorder, so no real dialog appears.
    RecordingWindows windows(home);
    ScriptedFileDialogs dialogs;
    auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock, windows, dialogs);
    windows.bind(w.get());
    w->show();
    ASSERT_TRUE(w->readingActive()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    auto* list = child<QListWidget>(&*w, "EmployeeList");
    ASSERT_EQ(list->count(), 2);

    // N1 opens the card window with reading paused under the hourglass; afterwards reading
    // restarts, the list reloads with the new employee, the cursor is restored and focus returns
    // to Edit3.
    child<QAction>(&*w, "N1")->trigger();
    ASSERT_EQ(windows.calls.size(), 1u);
    EXPECT_FALSE(windows.calls[0].reading);
    EXPECT_TRUE(windows.calls[0].hourglass);
    EXPECT_TRUE(w->readingActive()) << "restarted after the card window";
    EXPECT_EQ(list->count(), 3) << "roster reloaded";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->focusWidget(), child<QLineEdit>(&*w, "Edit3"));

    // S1 opens the console with the same pause and hourglass, and reading restarts afterwards.
    child<QAction>(&*w, "S1")->trigger();
    ASSERT_EQ(windows.calls.size(), 2u);
    EXPECT_EQ(windows.calls[1].window, QStringLiteral("console"));
    EXPECT_FALSE(windows.calls[1].reading);
    EXPECT_TRUE(windows.calls[1].hourglass);
    EXPECT_TRUE(w->readingActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    child<QPushButton>(&*w, "SpeedButton8")->click();
    EXPECT_EQ(windows.calls.back().window, QStringLiteral("about"));

    // The video item shows and hides the video window and keeps the setting.
    child<QAction>(&*w, "V1")->trigger();
    EXPECT_EQ(windows.calls.back().window, QStringLiteral("video on"));
    EXPECT_EQ(home.get(QStringLiteral("VideoSet"), QStringLiteral("VideoEnb")), QStringLiteral("Y"));
    child<QAction>(&*w, "V1")->trigger();
    EXPECT_EQ(windows.calls.back().window, QStringLiteral("video off"));

    // A backup window that does not end the program leaves it as it was; one that does closes it
    // without the exit question.
    child<QAction>(&*w, "B1")->trigger();
    EXPECT_EQ(windows.calls.back().window, QStringLiteral("backup"));
    EXPECT_TRUE(w->isVisible());
    windows.endAfterBackup = true;
    // The number of messages before the second backup, so the test can show that the close it
    // causes asks nothing.
    const size_t asked = prompter.entries.size();
    child<QAction>(&*w, "B1")->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(prompter.entries.size(), asked);
    EXPECT_FALSE(w->readingActive());
}

} // namespace

// The day's database copy is the clock's business: due once a day when the maintenance time has come,
// with the report switches off.
TEST(DailyMaintenanceTest, TheDaysCopyIsAskedForOnceADayFromTheMaintenanceTime) {
    // Counts each request for the day's copy and returns the status text that panel 1 must show.
    struct CountingWindows : NoDeskWindows {
        std::optional<QString> dailyBackup(Database&) override {
            ++copies;
            return QStringLiteral("已备份");
        }
        int copies = 0;
    } windows;
    TestHome home;
    // The maintenance time is 12:00:00, and the clock starts two seconds earlier.
    home.set(QStringLiteral("SysSet"), QStringLiteral("SysTime"), QStringLiteral("12:00:00"));
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(11, 59, 58))};
    auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock, windows, dialogs);
    w->show();
    // Sets the clock and runs one tick directly, without waiting for Timer4.
    const auto tickAt = [&](QDate d, QTime t) {
        clock.set(QDateTime(d, t));
        w->Timer4Timer();
    };
    // One second before the time there is no copy and at 12:00:00 exactly one; later ticks on the
    // same day and at midnight add none, and 12:00:00 on the next day makes the second copy.
    tickAt(QDate(2006, 1, 9), QTime(11, 59, 59));
    EXPECT_EQ(windows.copies, 0);
    tickAt(QDate(2006, 1, 9), QTime(12, 0, 0));
    EXPECT_EQ(windows.copies, 1);
    EXPECT_EQ(w->statusPanels().panelText(1), QStringLiteral("已备份"));
    tickAt(QDate(2006, 1, 9), QTime(12, 0, 1));
    tickAt(QDate(2006, 1, 9), QTime(23, 59, 59));
    tickAt(QDate(2006, 1, 10), QTime(0, 0, 0));
    EXPECT_EQ(windows.copies, 1);
    tickAt(QDate(2006, 1, 10), QTime(12, 0, 0));
    EXPECT_EQ(windows.copies, 2);
}
