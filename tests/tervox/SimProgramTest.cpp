// The nv820-sim program as the demo and other tests start it: its device line, preloads, timed swipes,
// faults and its ending.

#include "tervox/tervox.h"
#include "tests/support/ProgramProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A started nv820-sim with its standard output on a pipe.
struct SimProcess : ProgramProcess {
    // Hands the NV820_SIM executable and these arguments to ProgramProcess. The tests read the
    // device line, the rest of standard output and the exit status through that base.
    explicit SimProcess(std::vector<std::string> args) : ProgramProcess(NV820_SIM, std::move(args)) {}
};

// rest() collects the whole help text before wait(). The exit status must then be 0 and the text
// must mention each option the other tests pass.
TEST(SimProgram, HelpNamesTheOptions) {
    SimProcess p({"--help"});
    std::string text = p.rest();
    EXPECT_EQ(p.wait(), 0);
    for (const char* option : {"--swipe-every", "--cards", "--records", "--red-names", "--pace", "--fault"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(SimProgram, RefusesBadOptions) {
    // Exit status 2 is expected for each kind of refusal: an unknown option, a card count with
    // trailing letters, a swipe interval with no cards to swipe, and an unknown fault name.
    EXPECT_EQ(SimProcess({"--bogus"}).wait(), 2);
    EXPECT_EQ(SimProcess({"--cards", "12x"}).wait(), 2);
    EXPECT_EQ(SimProcess({"--swipe-every", "1"}).wait(), 2); // no cards to swipe
    EXPECT_EQ(SimProcess({"--fault", "sometimes"}).wait(), 2);
}

TEST(SimProgram, ServesPreloadedListsUntilTerminated) {
    // Each entry in --records is a card with an optional "@" date and time. Each entry in
    // --name-codes is a card and a name joined by "=".
    SimProcess p({"--records", "100,4000000000@2010-05-06T07:08", "--red-names", "5,6,7", "--name-codes",
                  "42=Bob,43=LongerThanEight"});
    std::string dev = p.device();
    ASSERT_FALSE(dev.empty());
    ASSERT_EQ(OpenPort(dev.c_str()), 1);
    int32_t count = 0;
    EXPECT_EQ(GetRecordCount(1, &count), 1);
    EXPECT_EQ(count, 2);
    // The array has six elements but the capacity passed is five. The third element staying 0
    // shows that only the two preloaded records were written.
    TerminalRecord recs[6] = {};
    ASSERT_EQ(GetRecord(1, 1, recs, 5), 1);
    EXPECT_EQ(recs[0].card, 100u);
    EXPECT_EQ(recs[1].card, 4000000000u);
    // The day count is fractional. 07:08 is 428 minutes, so the expected value is 40304 whole days
    // plus 428/1440 ≈ 0.2972 of a day.
    EXPECT_NEAR(recs[1].dateTime, 40304.0 + (7 * 60 + 8) / 1440.0, 1e-9); // 2010-05-06 07:08
    EXPECT_EQ(recs[2].card, 0u);
    EXPECT_EQ(GetRedNamesCount(1, &count), 1);
    EXPECT_EQ(count, 3);
    int32_t lead = 0;
    uint32_t card = 0;
    char name[10] = {};
    char* pn = name;
    // For these arguments the entry for card 43 comes back. Its name is cut to its first eight
    // characters.
    ASSERT_EQ(GetNameCode(1, 3, 2, &lead, &card, &pn), 1);
    EXPECT_EQ(card, 43u);
    EXPECT_STREQ(name, "LongerTh");
    EXPECT_EQ(ClosePort(), 1);
    // A status of 0 shows that the program ends normally when it is terminated while serving.
    EXPECT_EQ(p.terminate(), 0);
}

TEST(SimProgram, SwipesEveryFewTenthsWhileReportingIsOn) {
    // The link name carries this process's id so that runs at the same time do not share one path.
    const std::string link = ::testing::TempDir() + "nv820-link-" + std::to_string(::getpid());
    SimProcess p({"--address", "3", "--link", link, "--cards", "0000012345,777", "--swipe-every", "0.15"});
    ASSERT_FALSE(p.device().empty());
    ASSERT_EQ(OpenPort(link.c_str()), 1);
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(Call(1, &a, &b, &c), 0);
    // The simulator answers only at --address 3, so the call to address 1 fails. A card given as
    // "0000012345" is reported as 12345.
    ASSERT_EQ(Call(3, &a, &b, &c), 1);
    ASSERT_EQ(ScoutInfoOnOff(3, 1), 1);
    std::vector<uint32_t> cards;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    // The loop polls until three non-zero cards arrive, or for at most four seconds. With a swipe
    // every 0.15 s, three reports need roughly 0.45 s.
    while (cards.size() < 3 && std::chrono::steady_clock::now() < until) {
        uint32_t card = 0;
        if (ScoutInfo(3, &card) == 1 && card != 0) cards.push_back(card);
    }
    ASSERT_GE(cards.size(), 3u);
    // Consecutive reports alternate between the two cards, whichever came first.
    EXPECT_NE(cards[0], cards[1]);
    EXPECT_EQ(cards[0], cards[2]);
    for (uint32_t card : cards)
        EXPECT_TRUE(card == 12345u || card == 777u) << card;
    EXPECT_EQ(ClosePort(), 1);
    EXPECT_EQ(p.terminate(), 0);
    struct stat st {};
    // lstat failing after terminate() means the program removed its --link symlink when it ended.
    EXPECT_NE(::lstat(link.c_str(), &st), 0); // the link went with it
}

TEST(SimProgram, StandingFaultFromTheCommandLine) {
    SimProcess p({"--fault", "no-answer", "--pace"});
    std::string dev = p.device();
    ASSERT_EQ(OpenPort(dev.c_str()), 1);
    int32_t a = 0, b = 0, c = 0;
    // With the standing no-answer fault, Call gets no reply and returns 0. The port still closes
    // normally.
    EXPECT_EQ(Call(1, &a, &b, &c), 0);
    EXPECT_EQ(ClosePort(), 1);
}

TEST(SimProgram, ScriptedLateRepliesAreNeverTakenForLaterCommands) {
    // The first two replies come 150 ms late, then the terminal answers at once.
    SimProcess p({"--fault", "late:150", "--fault-count", "2", "--red-names", "11,22,33,44,55,66"});
    // Both late replies fall within the first commands. Each red-name pair k is (11k, 11(k+1)), so
    // k = 3 must give 33 and 44 whenever a call succeeds.
    std::string dev = p.device();
    ASSERT_EQ(OpenPort(dev.c_str()), 1);
    uint32_t c1 = 0, c2 = 0;
    EXPECT_NE(GetRedNames(1, 1, &c1, &c2), 1);
    for (int32_t k : {3, 5, 1}) {
        c1 = c2 = 0;
        if (GetRedNames(1, k, &c1, &c2) == 1) {
            EXPECT_EQ(c1, 11u * static_cast<uint32_t>(k)) << k;
            EXPECT_EQ(c2, 11u * static_cast<uint32_t>(k + 1)) << k;
        }
    }
    // Once the late ones are past, every command is answered with its own data.
    EXPECT_EQ(GetRedNames(1, 5, &c1, &c2), 1);
    EXPECT_EQ(c1, 55u);
    EXPECT_EQ(ClosePort(), 1);
    // Exit status 2 is expected for --fault-count given without a fault, and for a delay as large
    // as 70000 ms.
    EXPECT_EQ(SimProcess({"--fault-count", "2"}).wait(), 2);
    EXPECT_EQ(SimProcess({"--fault", "late:70000"}).wait(), 2);
}

} // namespace
