// SendMobSms over a real pseudo-terminal against the simulated modem: what arrives for plain, Chinese
// and mixed texts, and how every way a modem can fail ends the call within its time-out.

#include "tools/modem-sim/ModemSimulator.h"
#include "platform/sms/SmsDll.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
// The COM number the tests pass to SendMobSms; SetUp maps it to the simulator's pseudo-terminal
// and TearDown clears that mapping, so each test starts from the default device.
constexpr int kPort = 4;

// A modem on COM4.
class SendMobSmsTest : public ::testing::Test {
protected:
    // start() must succeed before devicePath() names a usable device; mapping kPort to it sends
    // every SendMobSms call on COM4 to this simulator.
    void SetUp() override {
        ASSERT_TRUE(modem.start());
        SmsSetPortDevice(kPort, modem.devicePath().c_str());
    }
    void TearDown() override { SmsSetPortDevice(kPort, nullptr); }

    // Wraps the exported call, which returns nonzero on success, at 9600 baud; the time-out
    // defaults to 10, and the failure tests pass 1.
    bool send(const std::string& mobile, const std::string& cp936, int timeout = 10) {
        return SendMobSms(mobile.c_str(), cp936.c_str(), kPort, 9600, timeout) != 0;
    }

    modem::ModemSimulator modem;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

const std::string kZhong = "\xD6\xD0"; // 中 in CP936
// The same character as the simulator reports it: messages() returns received text in this
// encoding, so expected texts are built from this constant and not from kZhong.
const std::string kZhongUtf8 = "\xE4\xB8\xAD";

} // namespace

TEST_F(SendMobSmsTest, PlainTextGoesAsOneSevenBitMessage) {
    // 140 digits fit one message because the 7-bit alphabet allows 160 characters; the expected
    // AT+CMGS length is 13 octets plus the 123 that 140 seven-bit characters pack into (140 × 7 /
    // 8 = 122.5, rounded up).
    const std::string text = repeat("0123456789", 14); // 140 bytes
    ASSERT_TRUE(send("13800138000", text)) << sms::lastError();
    auto subs = modem.submissions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_TRUE(subs[0].accepted) << subs[0].error;
    EXPECT_EQ(subs[0].coding, sms::Coding::Gsm7);
    EXPECT_EQ(subs[0].number, "13800138000");
    auto msgs = modem.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, text);
    EXPECT_EQ(modem.commands(), (std::vector<std::string>{"AT", "AT+CMGF=0", "AT+CMGS=" + std::to_string(13 + 123)}));
}

TEST_F(SendMobSmsTest, SeventyChineseCharactersGoAsOneUcs2Message) {
    // 70 is the most UCS-2 characters one message holds (140 octets at two each), so this text
    // must go unsplit.
    ASSERT_TRUE(send("13800138000", repeat(kZhong, 70))) << sms::lastError();
    auto subs = modem.submissions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].coding, sms::Coding::Ucs2);
    EXPECT_FALSE(subs[0].concatenated);
    ASSERT_EQ(modem.messages().size(), 1u);
    EXPECT_EQ(modem.messages()[0].text, repeat(kZhongUtf8, 70));
}

TEST_F(SendMobSmsTest, MixedTextTooLongForOneMessageIsReassembled) {
    // 60 Chinese characters and 20 letters: 140 bytes, 80 characters, more than 70 in UCS-2.
    const std::string text = repeat(kZhong, 30) + "0123456789" + repeat(kZhong, 30) + "abcdefghij";
    // One character outside the 7-bit alphabet puts the whole text in UCS-2, where 80 characters
    // need two parts; both must carry the same reference, or the simulator cannot join them into
    // one message.
    ASSERT_TRUE(send("13800138000", text)) << sms::lastError();
    auto subs = modem.submissions();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_TRUE(subs[0].concatenated);
    EXPECT_EQ(subs[0].reference, subs[1].reference);
    auto msgs = modem.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].parts, 2);
    EXPECT_EQ(msgs[0].text, repeat(kZhongUtf8, 30) + "0123456789" + repeat(kZhongUtf8, 30) + "abcdefghij");
}

TEST_F(SendMobSmsTest, WorksWithoutEcho) {
    modem.setEcho(false);
    // Without echo the reply carries no copy of the command; the CR LF inside the text must still
    // arrive unchanged.
    ASSERT_TRUE(send("+8613800138000", "report\r\nline two")) << sms::lastError();
    ASSERT_EQ(modem.messages().size(), 1u);
    EXPECT_EQ(modem.messages()[0].number, "+8613800138000");
    EXPECT_EQ(modem.messages()[0].text, "report\r\nline two");
}

TEST_F(SendMobSmsTest, NumberThatIsNoNumberSendsNothing) {
    // The number is checked before the port is opened, so the simulator records no command at all.
    EXPECT_FALSE(send("1380013800x", "hello"));
    EXPECT_FALSE(sms::lastError().empty());
    EXPECT_TRUE(modem.commands().empty());
}

TEST_F(SendMobSmsTest, RefusedSecondPartFailsTheCall) {
    // The second submission gets +CMS ERROR 38; the first was accepted, but without its partner no
    // message is assembled, and the modem's error text must reach lastError.
    modem.failSubmission(2, {modem::FaultKind::CmsError, 38});
    const std::string text = repeat(kZhong, 71); // two parts
    EXPECT_FALSE(send("13800138000", text));
    EXPECT_NE(sms::lastError().find("+CMS ERROR: 38"), std::string::npos) << sms::lastError();
    EXPECT_EQ(modem.submissions().size(), 2u);
    EXPECT_TRUE(modem.messages().empty());
}

TEST_F(SendMobSmsTest, FailingModemsFailWithinTheTimeOut) {
    struct Case {
        const char* name;
        bool standing; // every answer, or only the answer to the first message
        modem::Fault fault;
    } cases[] = {
        {"stall from the start", true, {modem::FaultKind::Stall}},
        {"stall after the message", false, {modem::FaultKind::Stall}},
        {"ERROR", true, {modem::FaultKind::Error}},
        {"+CMS ERROR", false, {modem::FaultKind::CmsError, 500}},
        {"garbage", true, {modem::FaultKind::Garbage}},
        {"garbage after the message", false, {modem::FaultKind::Garbage}},
        {"vanish", true, {modem::FaultKind::Vanish}},
        {"vanish after the message", false, {modem::FaultKind::Vanish}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own simulator, so a fault cannot carry over; it takes over COM4 from
        // the fixture's modem for that case.
        modem::ModemSimulator m;
        ASSERT_TRUE(m.start());
        SmsSetPortDevice(kPort, m.devicePath().c_str());
        // A standing fault spoils every answer from the start; otherwise only the answer to the
        // first message submission fails.
        if (c.standing) m.setFault(c.fault);
        else m.failSubmission(1, c.fault);
        const auto t0 = Clock::now();
        // With a time-out of 1 and a 1500 ms bound, every kind of failure must end close to the
        // time-out instead of hanging.
        EXPECT_FALSE(send("13800138000", "hello", 1));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        EXPECT_LT(ms, 1500);
        EXPECT_FALSE(sms::lastError().empty());
        EXPECT_TRUE(m.messages().empty());
    }
}

TEST_F(SendMobSmsTest, MissingDeviceFailsAtOnce) {
    // Opening a path that does not exist fails at once, without waiting out the default time-out
    // of 10, and the error names the path.
    SmsSetPortDevice(kPort, "/dev/nonexistent-modem");
    const auto t0 = Clock::now();
    EXPECT_FALSE(send("13800138000", "hello"));
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_NE(sms::lastError().find("/dev/nonexistent-modem"), std::string::npos);
}

// Without a mapping, COM n maps to /dev/ttyS(n-1), as COM1 and COM4 show here; an empty path
// removes the mapping again.
TEST_F(SendMobSmsTest, PortNumbersMapToDevices) {
    EXPECT_EQ(sms::portDevice(1), "/dev/ttyS0");
    EXPECT_EQ(sms::portDevice(kPort), modem.devicePath());
    SmsSetPortDevice(kPort, "");
    EXPECT_EQ(sms::portDevice(kPort), "/dev/ttyS3");
}
