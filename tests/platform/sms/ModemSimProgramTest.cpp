// The modem-sim program as the demo starts it: its device line, the log of messages received, a
// scripted refusal, its help and its ending.

#include "platform/sms/SmsDll.h"
#include "tests/support/ProgramProcess.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A started modem-sim with its standard output on a pipe.
struct SimProcess : ProgramProcess {
    // Starts the program at the MODEM_SIM path with the given arguments.
    explicit SimProcess(std::vector<std::string> args) : ProgramProcess(MODEM_SIM, std::move(args)) {}
};

// Reads a whole file. A file that cannot be opened gives an empty string, which then fails the
// comparison.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(ModemSimProgram, LogsEachWholeMessageAndRefusesAsScripted) {
    // The process id in the folder name keeps concurrent runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("modemsim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto log = dir / "received.txt";
    // The scripted fault makes the simulator refuse the second message, which is why the second
    // send below is expected to fail.
    SimProcess sim({"--log", log.string(), "--fault", "cms-error:500@2"});
    const std::string device = sim.device();
    ASSERT_FALSE(device.empty());
    // Maps port 6 to the simulator's device. The mapping is cleared at the end so later tests do
    // not inherit it.
    SmsSetPortDevice(6, device.c_str());

    EXPECT_TRUE(SendMobSms("13800138000", "first\r\nline", 6, 9600, 5));
    EXPECT_FALSE(SendMobSms("13800138000", "second", 6, 9600, 5));
    // 71 Chinese characters: two parts, reassembled into one line.
    std::string zh;
    for (int i = 0; i < 71; ++i)
        zh += "\xCE\xC4";
    EXPECT_TRUE(SendMobSms("13900000000", zh.c_str(), 6, 9600, 5));
    // The simulator is ended before its log is read, so the log is complete.
    EXPECT_EQ(sim.terminate(), 0);

    std::string expectedZh;
    for (int i = 0; i < 71; ++i)
        expectedZh += "\xE6\x96\x87";
    // The refused message is absent and the CR LF is logged escaped. The third column is 1 for the
    // one-part messages and 2 for the two-part one.
    EXPECT_EQ(readFile(log), "13800138000\t1\tfirst\\r\\nline\n13900000000\t2\t" + expectedZh + "\n");
    std::filesystem::remove_all(dir);
    SmsSetPortDevice(6, nullptr);
}

TEST(ModemSimProgram, LogsToStandardOutput) {
    SimProcess sim({"--log", "-", "--no-echo"});
    const std::string device = sim.device();
    ASSERT_FALSE(device.empty());
    SmsSetPortDevice(5, device.c_str());
    EXPECT_TRUE(SendMobSms("10086", "hello", 5, 9600, 5));
    EXPECT_EQ(sim.line(), "10086\t1\thello");
    SmsSetPortDevice(5, nullptr);
}

TEST(ModemSimProgram, HelpAndBadOptions) {
    // Runs the program with standard error merged into out. It gives the exit code, or -1 if popen
    // failed or the program did not exit normally.
    auto run = [](const std::string& args, std::string& out) {
        out.clear();
        FILE* p = ::popen((std::string(MODEM_SIM) + " " + args + " 2>&1").c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p))
            out += buf;
        int status = p ? ::pclose(p) : -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(run("--help", out), 0);
    for (const char* option : {"--log", "--fault", "--no-echo", "--link", "--verbose", "stall", "garbage", "vanish"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    // An unknown fault name ends the program with code 2 and an error text.
    EXPECT_EQ(run("--fault melt", out), 2);
    EXPECT_NE(out.find("unknown fault"), std::string::npos);
    EXPECT_EQ(run("--fault error@0", out), 2);
}
