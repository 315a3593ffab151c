// modem-sim: plays a GSM modem on a pseudo-terminal until interrupted.

#include "tools/modem-sim/ModemSimulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Printed as is for -h or --help; the program then ends with status 0 before anything is opened.
const char* const kUsage = R"(Usage: modem-sim [options]

Plays a GSM modem on a new pseudo-terminal. Prints one line with the device to open,
"modem-sim: /dev/pts/N", then answers the text-message commands in PDU mode (AT, ATE0/ATE1,
AT+CMGF=0, AT+CMGS=<length> with the PDU and Ctrl-Z) until SIGINT or SIGTERM. Every message
received is decoded; concatenated parts are put back together.

Options:
  --log FILE        append one line per whole message received to FILE ("-": standard output):
                    number, a tab, the count of parts, a tab, the text in UTF-8 (line ends
                    written as \r and \n)
  --fault KIND[@N]  answer with a fault: on the Nth message submitted (1-based, every part
                    counts), or without @N on every command from the start. KIND is one of
                    error             ERROR
                    cms-error[:CODE]  +CMS ERROR: CODE (default 500)
                    stall             no answer at all
                    garbage           noise instead of an answer
                    vanish            the modem's side of the line goes away
                    May be given more than once.
  --no-echo         do not echo what is received (a modem after ATE0)
  --delay MS        wait MS milliseconds before each answer; default 0
  --link PATH       also make PATH a symbolic link to the device (replaced if it is a link)
  --die-with-parent end when the process that started this one ends
  --verbose         log every command and answer on standard error
  -h, --help        show this text
)";

// Every bad command line ends here with status 2, which keeps it apart from status 1 when no
// pseudo-terminal can be had; being noreturn lets the value lambda call it in place of a return.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "modem-sim: " << message << "\n"
              << "Try 'modem-sim --help'.\n";
    std::exit(2);
}

// Keeps each message on one log line and keeps it readable both ways: a carriage return becomes
// the two characters \r, a line feed becomes \n, and a backslash is doubled, so a text holding a
// real line feed logs as a\nb while a text holding a backslash and an n logs as a\\nb.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string logPath, linkPath;
    bool verbose = false, dieWithParent = false, echo = true;
    int delayMs = 0;
    std::optional<modem::Fault> standing;
    std::vector<std::pair<int, modem::Fault>> scripted;

    // Options are read strictly in order, and anything not recognised, including a stray
    // positional argument, ends the program through fail.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Returns the next argument and moves i past it so the loop does not read it as an option;
        // an option that needs a value but comes last fails.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--log") {
            logPath = value();
        } else if (a == "--fault") {
            const std::string v = value();
            // Without '@', find gives npos and substr(0, npos) passes the whole text, so "stall"
            // becomes a standing fault while "stall@3" splits into "stall" and "3".
            const auto at = v.find('@');
            const auto fault = modem::parseFault(v.substr(0, at));
            if (!fault) fail("unknown fault " + v);
            if (at == std::string::npos) {
                // A later standing --fault replaces an earlier one; scripted ones all accumulate.
                standing = fault;
            } else {
                const std::string n = v.substr(at + 1);
                char* end = nullptr;
                const long k = std::strtol(n.c_str(), &end, 10);
                // The check on end rejects a trailing remainder such as "2x", and n.empty()
                // catches "stall@", where strtol would otherwise give 0.
                if (n.empty() || *end != '\0' || k < 1 || k > 1000000) fail("--fault KIND@N takes N from 1");
                scripted.emplace_back(static_cast<int>(k), *fault);
            }
        } else if (a == "--delay") {
            const std::string v = value();
            char* end = nullptr;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || ms < 0 || ms > 60000) fail("--delay takes milliseconds");
            delayMs = static_cast<int>(ms);
        } else if (a == "--no-echo") {
            echo = false;
        } else if (a == "--link") {
            linkPath = value();
        } else if (a == "--die-with-parent") {
            dieWithParent = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            fail("unknown option " + a);
        }
    }

    std::ofstream logFile;
    // "-" means standard output, so only a real path is opened, and in append mode so later runs
    // add to the earlier lines.
    if (!logPath.empty() && logPath != "-") {
        logFile.open(logPath, std::ios::app);
        if (!logFile) fail("cannot open " + logPath + ": " + std::strerror(errno));
    }
    // The unopened logFile is never written to when no --log was given, because onMessage is only
    // installed for a non-empty path.
    std::ostream& logOut = logPath == "-" ? std::cout : logFile;

    // Signals are taken by sigwait below; block them before the simulator's thread exists.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stopSignals, sig);
        std::signal(sig, SIG_DFL); // an ignored signal never becomes pending
    }
    // The mask is set in the main thread before the simulator's thread is created, so that thread
    // inherits it and the three signals stay pending for sigwait rather than reaching either
    // thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (dieWithParent) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, the process has already been reparented to
        // init and no SIGTERM will come, so it ends at once.
        if (::getppid() == 1) return 0;
    }

    modem::ModemSimulator sim;
    sim.setEcho(echo);
    sim.setAnswerDelay(delayMs);
    if (verbose) sim.setLog([](const std::string& line) { std::cerr << "modem-sim: " << line << "\n"; });
    // With --log - both the simulator's thread, writing messages, and the main thread, printing
    // the device line, use std::cout.
    std::mutex outMutex;
    if (!logPath.empty())
        sim.onMessage([&](const modem::Message& m) {
            std::lock_guard lock(outMutex);
            logOut << m.number << '\t' << m.parts << '\t' << oneLine(m.text) << std::endl;
        });
    // Set before start, so the very first command already meets these faults.
    if (standing) sim.setFault(*standing);
    for (const auto& [n, fault] : scripted)
        sim.failSubmission(n, fault);
    if (!sim.start()) {
        std::cerr << "modem-sim: no pseudo-terminal: " << std::strerror(errno) << "\n";
        return 1;
    }
    if (!linkPath.empty()) {
        struct stat st {};
        // Only an existing symbolic link is removed; if any other file is at the path, symlink
        // fails, a message is printed and the simulator keeps running.
        if (::lstat(linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(linkPath.c_str());
        if (::symlink(sim.devicePath().c_str(), linkPath.c_str()) != 0)
            std::cerr << "modem-sim: cannot link " << linkPath << ": " << std::strerror(errno) << "\n";
    }
    {
        std::lock_guard lock(outMutex);
        // Printed only after the link exists, so whoever reads this line can open either path at
        // once.
        std::cout << "modem-sim: " << sim.devicePath() << std::endl;
    }

    int sig = 0;
    // Blocks until SIGINT, SIGTERM or SIGHUP is pending, including the parent-death SIGTERM; which
    // of them arrived is not looked at.
    sigwait(&stopSignals, &sig);
    sim.stop();
    if (!linkPath.empty()) ::unlink(linkPath.c_str());
    return 0;
}
