// Port, address, clock, modes, passwords and realtime swipes of the console against the simulated
// terminal.

#include "tests/console/ConsoleFixture.h"

#include "tervox/tervox.h"

#include <QLocale>

using nv820::FaultKind;
using nv820::TerminalState;

namespace {

// Drives the console object against the simulated terminal and checks, for each command, both what
// the terminal received and the log lines or message boxes the console produced. Most tests use
// the ConsoleTest fixture's simulator, console, prompter and clock. The port test builds its own
// console over a settings file it writes, so that port names resolve through that file. The time
// test builds one over a counting prompter, so the order of boxes and requests can be seen. Log
// lines pile up across calls within a test, so every check on log().last() depends on the calls
// made before it.
TEST(ConsolePort, OpeningTwiceAndPortNamesThroughTheSettings) {
    nv820::Nv820Simulator sim;
    ASSERT_TRUE(sim.start());
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Oravik.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The settings use CRLF line ends. [Comm] names COM3 as the port, and [Ports] maps COM3 to the
    // simulator's pseudo-terminal path, which openPort resolves below.
    f.write("[Comm]\r\nCommPort=COM3\r\n[Ports]\r\nCOM3=" + QByteArray::fromStdString(sim.devicePath()) + "\r\n");
    f.close();
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime::currentDateTime()};
    console::Nv820Console c{prompter, clock, ini};
    // COM2 has no entry in the written [Ports] section, yet it still resolves to a device path.
    EXPECT_EQ(c.portDevice(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"));
    // openPort gives 1 for a fresh open and 2 when the port is already open. closePort mirrors
    // this with 1 and 2, and each outcome adds its own log line, checked in order below.
    EXPECT_EQ(c.openPort(QStringLiteral("COM3")), 1);
    EXPECT_EQ(c.openPort(QStringLiteral("COM3")), 2);
    EXPECT_TRUE(c.callTerminal(QStringLiteral("1")).has_value());
    EXPECT_EQ(c.closePort(), 1);
    EXPECT_EQ(c.closePort(), 2);
    // Commands with the port closed fail at the write and log their failure line.
    EXPECT_FALSE(c.callTerminal(QStringLiteral("1")));
    EXPECT_EQ(c.log(), (QStringList{"串口打开成功！", "串口已打开！", "点名成功！感应机版本号:1.3", "串口关闭成功！",
                                    "串口已关闭！", "点名失败！"}));
    // A device that is not there: result 0 and no line.
    EXPECT_EQ(c.openPort(QStringLiteral("/dev/no-such-line")), 0);
    // Still six lines, because the failed open added none.
    EXPECT_EQ(c.log().size(), 6);
}

TEST_F(ConsoleTest, CallShowsTheVersionFromBytesSixAndSeven) {
    // Three version bytes go in, and the log shows the last two in decimal joined by a dot, so
    // {0x33, 2, 15} reads 2.15.
    sim.update([](TerminalState& s) { s.version = {0x33, 2, 15}; });
    auto v = console.callTerminal(QStringLiteral("1"));
    ASSERT_TRUE(v);
    EXPECT_EQ(console.log(), QStringList{QStringLiteral("点名成功！感应机版本号:2.15")});
}

TEST_F(ConsoleTest, AddressBoxesAreCheckedBeforeAnythingIsSent) {
    // With both boxes empty, only the empty-machine-number message is shown, under the prompter's
    // title, and nothing is logged or sent.
    EXPECT_FALSE(console.setAddress(QString(), QString()));
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("感应机号不为能空！"));
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示框"));
    // With the new number given but the current one empty, the box shows the integer conversion
    // error for the empty text.
    EXPECT_FALSE(console.setAddress(QString(), QStringLiteral("5")));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("'' is not a valid integer value"));
    // Each bad text is rejected before anything goes out. deleteNameCodeOf keeps a valid machine
    // number and gets the bad card text '12x', so the card text is checked before sending as well.
    for (const char* bad : {"x", "1.5", ""}) {
        EXPECT_FALSE(console.openService(QString::fromLatin1(bad)));
        EXPECT_FALSE(console.deleteNameCodeOf(QStringLiteral("1"), 1, QStringLiteral("12x")));
        EXPECT_FALSE(console.readRedRecord(QStringLiteral("1"), QString::fromLatin1(bad)));
    }
    // None of the rejected calls reached the terminal or wrote a log line.
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_TRUE(console.log().isEmpty());

    // setAddress takes the current number first, then the new one; after it the terminal answers
    // to 6.
    ASSERT_TRUE(console.setAddress(QStringLiteral("1"), QStringLiteral("6")));
    EXPECT_EQ(console.log().last(), QStringLiteral("感应机设置成功！当前感应机号为6号机"));
    EXPECT_EQ(sim.state().address, 6);
    EXPECT_EQ(console.getAddress(QStringLiteral("6")), 6);
    EXPECT_EQ(console.log().last(), QStringLiteral("取感应机号成功！，此感应机号为6号机"));
}

TEST_F(ConsoleTest, ModeReadGivesTwoLinesAndALeadingBlankStaysInTheLines) {
    sim.update([](TerminalState& s) {
        s.address = 2;
        s.modeByte = 0x10;
    });
    // ' 2' parses to 2 for the request's address byte at index 3, but the logged lines keep the
    // text as typed, leading blank included.
    EXPECT_EQ(console.getMode(QStringLiteral(" 2")), 2);
    EXPECT_EQ(console.log(), (QStringList{"取 2号感应机工作模式成功！", " 2号感应机现为读卡模式成功！"}));
    EXPECT_EQ(sim.lastRequest()[3], 2);
    sim.update([](TerminalState& s) { s.modeByte = 0x02; }); // unknown: shown as mode 0
    EXPECT_EQ(console.getMode(QStringLiteral("2")), 0);
    EXPECT_EQ(console.log().last(), QStringLiteral("2号感应机现为无红名单考勤模式成功！"));
    console.clearLog();
    // setRedListMode leaves modeByte at 0x01, checked at the end of the test.
    EXPECT_TRUE(console.setRedListMode(QStringLiteral(" 2")));
    EXPECT_TRUE(console.openService(QStringLiteral(" 2")));
    EXPECT_FALSE(console.closeService(QStringLiteral("3"))); // nobody there
    EXPECT_EQ(console.log(), (QStringList{"设置 2号感应机为有红名单考勤模式成功！", " 2号感应机服务已开启！",
                                          "3号感应机服务关闭失败！"}));
    EXPECT_EQ(sim.state().modeByte, 0x01);
}

// Records, at the moment a message box is shown, how many requests the terminal has had.
class CountingPrompter : public ScriptedPrompter {
public:
    // Holds a reference to the simulator, so the simulator must outlive this prompter.
    explicit CountingPrompter(const nv820::Nv820Simulator& s) : sim(s) {}
    // Notes the request count before passing the box on, so a count of 0 proves the box came
    // before any send.
    void message(const QString& text, const QString& title, Icon icon) override {
        requestsAtMessage.push_back(sim.requestCount());
        ScriptedPrompter::message(text, title, icon);
    }
    const nv820::Nv820Simulator& sim;
    // One entry per message box, in the order the boxes were shown.
    std::vector<std::size_t> requestsAtMessage;
};

// Builds its own console over CountingPrompter, so the box with the formatted value can be checked
// against the request count.
TEST_F(ConsoleTest, SettingTheTimeShowsTheValueFirstAndSendsSecondsAndTheWeekday) {
    CountingPrompter boxes(sim);
    console::Nv820Console c{boxes, clock, ini};
    // 2026-03-08 is a Sunday.
    ASSERT_TRUE(c.setDateTime(QStringLiteral("1"), QDate(2026, 3, 8), QTime(7, 6, 59)));
    ASSERT_EQ(boxes.entries.size(), 1u);
    EXPECT_EQ(boxes.entries[0].text, QStringLiteral("2026-03-08 07:06:59"));
    // The box appeared before any request, so the value is shown before anything is sent.
    EXPECT_EQ(boxes.requestsAtMessage[0], 0u);
    EXPECT_EQ(c.log(), QStringList{QStringLiteral("感应机时间设置成功！")});
    const auto q = sim.lastRequest();
    // Byte 6 is expected to be 7, which matches both the Sunday and the hour. Byte 11 shows that
    // seconds go out BCD-coded, so 59 is sent as 0x59.
    EXPECT_EQ(q[6], 7);
    EXPECT_EQ(q[11], 0x59);
    auto got = c.getDateTime(QStringLiteral("1"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->date(), QDate(2026, 3, 8));
    EXPECT_EQ(c.log().last(), QStringLiteral("取时间成功"));
    // The machine number is read after the box, so a bad one still shows the value first.
    EXPECT_FALSE(c.setDateTime(QStringLiteral("one"), QDate(2026, 3, 9), QTime(1, 2, 3)));
    // mid(1) skips the first call's box; the bad number's error follows the value box.
    EXPECT_EQ(boxes.texts().mid(1), (QStringList{"2026-03-09 01:02:03", "'one' is not a valid integer value"}));
}

TEST_F(ConsoleTest, PasswordsAndInitialisation) {
    // A seven-character password is refused without sending: the failure is logged and the request
    // count stays 0.
    EXPECT_FALSE(console.setFactoryPassword(QStringLiteral("1"), QStringLiteral("1234567")));
    EXPECT_EQ(console.log().last(), QStringLiteral("1号感应机出厂密码设置失败！"));
    EXPECT_EQ(sim.requestCount(), 0u);
    ASSERT_TRUE(console.setFactoryPassword(QStringLiteral("1"), QStringLiteral("87654321")));
    // The maker password read back is the one just set as the factory password.
    EXPECT_EQ(console.readMakerPassword(QStringLiteral("1")), QStringLiteral("87654321"));
    EXPECT_EQ(console.log().last(), QStringLiteral("1号感应机厂家密码读取成功！"));

    // A red list is seeded so the test can see initialisation empty it.
    sim.update([](TerminalState& s) { s.redList = {5, 6}; });
    auto init = console.initialize(QStringLiteral("1"), QStringLiteral("old"));
    ASSERT_TRUE(init);
    EXPECT_TRUE(init->ok);
    EXPECT_EQ(init->makerPassword, QStringLiteral("87654321"));
    EXPECT_EQ(init->factoryPassword, QStringLiteral("87654321"));
    EXPECT_EQ(console.log().last(), QStringLiteral("1号感应机初始化成功！"));
    // The password is held as one byte per digit, so "87654321" is stored as 8, 7, 6, 5, 4, 3, 2,
    // 1.
    const TerminalState s = sim.state();
    EXPECT_EQ(s.initialisations, 1);
    EXPECT_TRUE(s.redList.empty());
    // The password survived the initialisation.
    EXPECT_EQ(s.password, (std::array<uint8_t, 8>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(ConsoleTest, RealtimeSwipesThroughTheTimer) {
    // In QLocale day 7 is Sunday, the weekday of the fixture clock. The tick's text is date,
    // weekday name and time.
    const QString dayName = QLocale::system().dayName(7, QLocale::LongFormat);
    // The arguments are the box's checked state, its enabled state and the machine number. With
    // realtime reporting still off, the tick polls once and shows card 0.
    auto t = console.tick(true, true, QStringLiteral("1"));
    EXPECT_EQ(t.systemDateTime, QStringLiteral("2026-03-08 ") + dayName + QStringLiteral(" 09:30:15"));
    EXPECT_EQ(t.card, 0u); // reporting off: nothing to report, and a card 0 is shown too
    EXPECT_EQ(sim.requestCount(), 1u);

    EXPECT_TRUE(console.realtimeOn(QStringLiteral("1")));
    sim.swipe(4000000001u);
    // The swipe stays queued on the terminal, because neither of these ticks polls.
    EXPECT_FALSE(console.tick(true, false, QStringLiteral("1")).card); // box not ticked: no poll
    EXPECT_FALSE(console.tick(false, true, QStringLiteral("1")).card); // box disabled: no poll
    // A checked and enabled tick delivers the queued swipe once; the next poll finds none and
    // shows 0.
    EXPECT_EQ(console.tick(true, true, QStringLiteral("1")).card, 4000000001u);
    EXPECT_EQ(console.tick(true, true, QStringLiteral("1")).card, 0u);
    EXPECT_FALSE(console.tick(true, true, QStringLiteral("x")).card); // no number: no poll, no box
    sim.swipe(77);
    // scoutInfo fetches the queued swipe directly, without the timer.
    EXPECT_EQ(console.scoutInfo(QStringLiteral("1")), 77u);
    // realtimeOff returns whether the box should stay enabled: false after a success, true after a
    // failure.
    EXPECT_FALSE(console.realtimeOff(QStringLiteral("1"), true));
    EXPECT_TRUE(console.realtimeOff(QStringLiteral("9"), true)); // failed: the box stays enabled
    // Neither the polls nor the failed switch-off showed a message box.
    EXPECT_TRUE(prompter.entries.empty());
    // Only the switch-on, the direct query and the two switch-offs logged anything; ticks write no
    // line.
    EXPECT_EQ(console.log(), (QStringList{"打开1号感应机实时查询考勤信息模式成功！", "1号感应机实时查询考勤信息成功！",
                                          "关闭1号感应机实时查询考勤信息模式成功！", "关闭9号感应机实时查询考勤信息模式失败！"}));
}

TEST_F(ConsoleTest, BeepVoiceAndRestart) {
    EXPECT_TRUE(console.beep(QStringLiteral("1"), 3));
    EXPECT_TRUE(console.voiceOff(QStringLiteral("1")));
    EXPECT_TRUE(console.restart(QStringLiteral("1")));
    EXPECT_EQ(console.log(), (QStringList{"1号感应机响3声成功！", "关闭1号感应机语音提示模式成功！", "1号感应机重启成功！"}));
    // Waits until the simulator has counted three requests, up to 1000 ms, before reading its
    // state.
    ASSERT_TRUE(sim.waitForRequests(3, 1000));
    EXPECT_EQ(sim.state().beeps, 3);
    EXPECT_FALSE(sim.state().voice);
}

} // namespace
