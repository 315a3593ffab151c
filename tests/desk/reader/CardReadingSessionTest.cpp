// The card window's reading over a real pseudo-terminal, polls driven by hand.

#include "desk/reader/CardReadingSession.h"
#include "tools/reader-sim/ReaderSim.h"
#include "tests/support/Waits.h"
#include "common/Prompter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace reader;
using readersim::Bytes;

namespace {

// Records what the session's hooks report to the card window: cards delivered, clears of the input
// target and timer changes, plus the cards to treat as already registered.
struct Window {
    QStringList delivered;
    int cleared = 0;
    int timerChanges = 0;
    QStringList registered;
};

// The hooks capture the Window by reference, so the Window must outlive the session built here.
struct Session {
    Session(const QString& kind, const QString& provider, ScriptedPrompter& prompter,
            Window& w) {
        CardReadingSession::Hooks h;
        h.deliver = [&w](const QString& c) { w.delivered.push_back(c); };
        h.clearTarget = [&w] { ++w.cleared; };
        // The card is trimmed before lookup, so padded input still matches a registered entry.
        h.isRegistered = [&w](const QString& c) { return w.registered.contains(c.trimmed()); };
        h.timersChanged = [&w] { ++w.timerChanges; };
        s = std::make_unique<CardReadingSession>(kind, provider, prompter, nullptr, h);
    }
    CardReadingSession* operator->() { return s.get(); }
    std::unique_ptr<CardReadingSession> s;
};

class CardSessionTest : public ::testing::Test {
protected:
    // Every test needs the simulated reader's pseudo-terminal to be open.
    void SetUp() override { ASSERT_TRUE(sim.ok()); }

    void feed(Session& s, const Bytes& bytes) {
        // A negative waiting count is taken as zero, so the target of before plus the sent size
        // stays reachable.
        const int before = std::max(s->bytesWaiting(), 0);
        sim.send(bytes);
        ASSERT_TRUE(waitFor([&] { return s->bytesWaiting() >= before + static_cast<int>(bytes.size()); }));
    }
    QString path() const { return QString::fromStdString(sim.slavePath()); }

    readersim::ReaderSim sim;
    ScriptedPrompter prompter;
    Window w;
};

// Each case opens a new session, feeds one reading and runs one poll. Exactly one card must come
// out, formatted by kind and provider. The attempt must then end with poll, prompt and port all
// stopped and no message shown.
TEST_F(CardSessionTest, SerialCardsByProvider) {
    struct Case {
        const char* kind;
        const char* provider;
        Bytes bytes;
        const char* card;
    };
    const Bytes rs232 = {0x00, 0x00, 0x00, 0x30, 0x39, 0x69};
    const Case cases[] = {
        {"RS232", "acme", rs232, "012345"},
        {"RS232", "Lorvane", rs232, "0000012345"},
        {"RS232", "QUENMAR", rs232, "0000012345"},
        {"RS232", "hemlo", rs232, "0000012345"},
        {"RS232", "", {0x05, 0x12, 0x34, 0x56, 0x78, 0x19}, "022136"}, // bytes 3..4 only: 0x5678
        {"RS232B", "acme", readersim::rs232bText("0000070000"), "004464"},
        {"RS232B", "hemlo", readersim::rs232bText("0000070000"), "0000070000"},
    };
    for (const auto& c : cases) {
        // A fresh Window per case keeps each case's deliveries apart; the shared prompter is
        // checked once after the loop.
        Window win;
        Session s(QString::fromLatin1(c.kind), QString::fromLatin1(c.provider), prompter, win);
        s->start(path());
        // After start, both the slow poll and the prompt run until a reading arrives.
        ASSERT_TRUE(s->pollActive());
        ASSERT_TRUE(s->promptActive());
        feed(s, c.bytes);
        s->tick();
        EXPECT_EQ(win.delivered, QStringList{QString::fromLatin1(c.card)}) << c.kind << " " << c.provider;
        EXPECT_FALSE(s->pollActive()) << "one card ends the attempt";
        EXPECT_FALSE(s->promptActive());
        EXPECT_FALSE(s->hasPort());
    }
    EXPECT_TRUE(prompter.entries.empty());
}

// Two bad RS232 readings and one RS232B text with letters among its digits each end the attempt.
// The three sessions share w and the prompter, so the totals are three clears and three identical
// messages.
TEST_F(CardSessionTest, BadSerialDataEndsTheAttemptWithAMessage) {
    for (const Bytes& bad : {Bytes{0x00, 0x00, 0x00, 0x30, 0x39, 0x70}, Bytes{0x01}}) {
        Session s(QStringLiteral("RS232"), QStringLiteral("acme"), prompter, w);
        s->start(path());
        feed(s, bad);
        s->tick();
        EXPECT_FALSE(s->pollActive());
        EXPECT_FALSE(s->hasPort());
    }
    Session b(QStringLiteral("RS232B"), QStringLiteral("acme"), prompter, w);
    b->start(path());
    feed(b, readersim::rs232bText("00007OOOO0"));
    b->tick();
    EXPECT_TRUE(w.delivered.isEmpty());
    EXPECT_EQ(w.cleared, 3);
    ASSERT_EQ(prompter.entries.size(), 3u);
    for (const auto& m : prompter.entries) {
        EXPECT_EQ(m.text, "收到的数据不正确！！！");
        EXPECT_EQ(m.title, "提示");
    }
}

// A partial frame on the slow poll hands over to the assembly poll, which waits for the rest. It
// then delivers the card and acknowledges the reader at the frame's address, with letters chosen
// by the configured kind rather than the frame's format. After that the port closes.
TEST_F(CardSessionTest, FrameReadersSwitchToTheAssemblyPollAndAcknowledgeAtOnce) {
    struct Case {
        const char* kind;
        Bytes frame;
        const char* letters;
    };
    const Case cases[] = {
        {"RS485", readersim::rs485Frame(12345, 3), "AK1"},
        {"rs485", readersim::nv620Frame(12345, 3), "AK1"}, // either frame, letters by kind
        {"NV620", readersim::nv620Frame(12345, 3), "RFA"},
    };
    for (const auto& c : cases) {
        Window win;
        Session s(QString::fromLatin1(c.kind), QStringLiteral("acme"), prompter, win);
        s->start(path());
        // Split across the polls: the first part makes the slow poll hand over to the assembly poll.
        feed(s, Bytes(c.frame.begin(), c.frame.begin() + 10));
        s->tick();
        EXPECT_FALSE(s->pollActive());
        EXPECT_TRUE(s->assemblyActive());
        s->assemblyTick();
        EXPECT_TRUE(win.delivered.isEmpty());
        feed(s, Bytes(c.frame.begin() + 10, c.frame.end()));
        s->assemblyTick();
        EXPECT_EQ(win.delivered, QStringList{"0000012345"}) << c.kind; // 10 digits whatever the provider
        auto ack = sim.waitAck(2000);
        ASSERT_TRUE(ack) << c.kind;
        EXPECT_EQ(ack->letters(), c.letters);
        EXPECT_TRUE(ack->checksumOk);
        EXPECT_EQ(ack->address(), 3);
        EXPECT_FALSE(s->promptActive());
        EXPECT_FALSE(s->hasPort());
        EXPECT_TRUE(s->assemblyActive()) << "the assembly poll runs on until the window closes";
        s->close();
        EXPECT_FALSE(s->assemblyActive());
    }
    // The NV620 acknowledgement of a known frame, byte for byte.
    const Bytes expected = {0xAA, 0x00, 0x03, 0x00, 0xB7, 0x0E, 0x1F,
                            0x00, 0x00, 0x52, 0x46, 0x41, 0x6A, 0xAB};
    // An NV620 session with an empty provider, whose acknowledgement is compared whole against the
    // fixed bytes above.
    Session s(QStringLiteral("NV620"), QString(), prompter, w);
    s->start(path());
    feed(s, readersim::nv620Frame(1, 3));
    s->tick();
    s->assemblyTick();
    auto ack = sim.waitAck(2000);
    ASSERT_TRUE(ack);
    EXPECT_EQ(Bytes(ack->bytes.begin(), ack->bytes.end()), expected);
}

// A card already in the registered list is still delivered and acknowledged; the target is then
// cleared and one message shown.
TEST_F(CardSessionTest, RegisteredCardIsRefused) {
    w.registered = {"0000004242"};
    Session s(QStringLiteral("RS485"), QString(), prompter, w);
    s->start(path());
    feed(s, readersim::rs485Frame(4242, 1));
    s->tick();
    s->assemblyTick();
    EXPECT_EQ(w.delivered, QStringList{"0000004242"});
    EXPECT_EQ(w.cleared, 1);
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].text, "该卡号已经存在，请重新刷卡！");
    EXPECT_EQ(prompter.entries[0].title, "提示");
    EXPECT_TRUE(sim.waitAck(2000)) << "the reader was acknowledged before the check";
}

// A frame carrying card 0 is acknowledged but not delivered, and reading goes on with the prompt
// active and the port open.
TEST_F(CardSessionTest, ZeroCardIsAcknowledgedAndIgnored) {
    Session s(QStringLiteral("RS485"), QString(), prompter, w);
    s->start(path());
    feed(s, readersim::rs485Frame(0, 1));
    s->tick();
    s->assemblyTick();
    EXPECT_TRUE(sim.waitAck(2000));
    EXPECT_TRUE(w.delivered.isEmpty());
    EXPECT_TRUE(s->promptActive()) << "still reading";
    EXPECT_TRUE(s->hasPort());
}

// Two frames arrive together. The first assembly tick delivers card 1 and closes the port, and the
// second delivers card 2 from bytes already buffered. Only one acknowledgement reaches the
// simulator.
TEST_F(CardSessionTest, AssemblyPollWorksThroughTheBufferAfterTheStop) {
    Session s(QStringLiteral("RS485"), QString(), prompter, w);
    s->start(path());
    Bytes two = readersim::rs485Frame(1, 1);
    Bytes second = readersim::rs485Frame(2, 1);
    two.insert(two.end(), second.begin(), second.end());
    feed(s, two);
    s->tick();
    s->assemblyTick();
    EXPECT_EQ(w.delivered, QStringList{"0000000001"});
    EXPECT_FALSE(s->hasPort());
    s->assemblyTick();
    EXPECT_EQ(w.delivered, (QStringList{"0000000001", "0000000002"}));
    // Gives any further acknowledgement time to arrive before counting.
    sim.listen(150);
    EXPECT_EQ(sim.takeAcks().size(), 1u) << "a closed port sends nothing";
}

// Ticks 1 to 24 keep the prompt active with the bar showing the tick count. The 25th stops prompt,
// poll and port, hides the bars and sets the bar back to 1. A later start resets the counter to 0.
TEST_F(CardSessionTest, PromptTimesOutAfterTwentyFiveTicks) {
    Session s(QStringLiteral("RS232"), QString(), prompter, w);
    s->start(path());
    for (int i = 1; i < 25; ++i) {
        s->promptTick();
        ASSERT_TRUE(s->promptActive()) << i;
        EXPECT_TRUE(s->prompt().barsVisible());
        EXPECT_EQ(s->prompt().barValue(), i);
    }
    s->promptTick();
    EXPECT_FALSE(s->promptActive());
    EXPECT_FALSE(s->pollActive());
    EXPECT_FALSE(s->hasPort());
    EXPECT_FALSE(s->prompt().barsVisible());
    EXPECT_EQ(s->prompt().barValue(), 1);
    // A new attempt starts over.
    s->start(path());
    EXPECT_TRUE(s->pollActive());
    EXPECT_EQ(s->prompt().counter(), 0);
}

// A port that cannot be opened stops polling and prompting. The message depends on the kind: RS232
// gives one without a title, NV820 one with a title.
TEST_F(CardSessionTest, StartFailuresStopReading) {
    Session s(QStringLiteral("RS232"), QString(), prompter, w);
    s->start(QStringLiteral("/dev/does-not-exist-oravik"));
    EXPECT_FALSE(s->pollActive());
    EXPECT_FALSE(s->promptActive());
    Session t(QStringLiteral("NV820"), QString(), prompter, w);
    t->start(QStringLiteral("/dev/does-not-exist-oravik"));
    EXPECT_FALSE(t->pollActive());
    ASSERT_EQ(prompter.entries.size(), 2u);
    EXPECT_EQ(prompter.entries[0].text, "打开通信端口错误!!");
    EXPECT_EQ(prompter.entries[0].title, "");
    EXPECT_EQ(prompter.entries[1].text, "串口打开失败！不能读取！");
    EXPECT_EQ(prompter.entries[1].title, "提示");
}

} // namespace
