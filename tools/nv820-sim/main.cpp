// nv820-sim: plays an NV820 terminal on a pseudo-terminal until interrupted.

#include "tools/nv820-sim/Nv820Simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Printed to standard output for -h or --help, after which main returns 0 without starting
// anything.
const char* const kUsage = R"(Usage: nv820-sim [options]

Plays an NV820 card terminal on a new pseudo-terminal. Prints one line with the device to open,
"nv820-sim: /dev/pts/N", then answers every request until SIGINT or SIGTERM.

Options:
  --address N           terminal address (machine number), 0..255; default 1
  --pace                pace the line at 9600 baud: requests take their line time to arrive and
                        replies go out byte by byte (about 1.04 ms a byte)
  --turnaround MS       the terminal's own delay before each reply; default 0
  --link PATH           also make PATH a symbolic link to the device (replaced if it is a link)
  --clock "YYYY-MM-DD HH:MM:SS"
                        start the terminal clock at this time; default the computer's local time
  --records LIST        preload stored swipes: CARD or CARD@YYYY-MM-DDTHH:MM, comma-separated;
                        without a time the record takes the terminal clock
  --red-names LIST      preload the red list: cards, comma-separated
  --name-codes LIST     preload the name-code list: CARD=NAME, comma-separated (NAME cut to 8 bytes)
  --cards LIST          cards for realtime swipes, comma-separated, used in turn
  --swipe-every SECONDS swipe the next card of --cards every SECONDS (fractions allowed); each swipe
                        is stored as a record and reported while realtime reporting is on
  --realtime            start with realtime reporting on (normally the desk switches it on)
  --fault KIND[:N]      give every reply this fault: no-answer, late:MS, short:BYTES, wrong-header,
                        wrong-checksum, one-byte, garbage, flood:BYTES, hang-up; late:MS takes
                        0..60000 ms (a terminal answering 110 to 300 ms late, say)
  --fault-count N       give the fault only to the next N replies, then answer normally
  --die-with-parent     end when the process that started this one ends
  --verbose             log every request and reply on standard error
  -h, --help            show this text
)";

// Accepts only a decimal string with nothing after the digits and a value no greater than max.
// strtoull turns "-1" into the largest unsigned value, so a leading '-' is refused by its first
// character. An empty string fails before strtoull runs.
bool parseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Cleared first so a stale errno from earlier calls cannot fail a good number; strtoull sets
    // ERANGE on overflow.
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno || *end != '\0' || v > max || text[0] == '-') return false;
    out = v;
    return true;
}

// Empty items are dropped, so "1,,2" yields two parts and an unset list option (empty text) yields
// none and preloads nothing.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, sep))
        if (!item.empty()) parts.push_back(item);
    return parts;
}

// Cards are 32-bit: 4294967295 is the largest accepted, 4294967296 fails.
bool parseCard(const std::string& text, uint32_t& card) {
    unsigned long long v = 0;
    if (!parseUnsigned(text, 0xFFFFFFFFull, v)) return false;
    card = static_cast<uint32_t>(v);
    return true;
}

// Exit status 2 marks a usage error, unlike the 1 returned when no pseudo-terminal could be
// opened.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "nv820-sim: " << message << "\n"
              << "Try 'nv820-sim --help'.\n";
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    nv820::Options options;
    std::string linkPath, clockText, recordsText, redText, namesText, cardsText, faultText;
    double swipeEvery = 0;
    int faultCount = 0;
    bool realtime = false, verbose = false, dieWithParent = false;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument by advancing i, so the loop does not read an option's value
        // as an option; an option given last with no value fails.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("option " + a + " needs a value");
            return argv[++i];
        };
        unsigned long long n = 0;
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--address") {
            if (!parseUnsigned(value(), 255, n)) fail("--address takes 0..255");
            options.address = static_cast<int>(n);
        } else if (a == "--pace") {
            options.pace9600 = true;
        } else if (a == "--turnaround") {
            if (!parseUnsigned(value(), 60000, n)) fail("--turnaround takes milliseconds");
            options.turnaroundMs = static_cast<int>(n);
        } else if (a == "--link") {
            linkPath = value();
        } else if (a == "--clock") {
            clockText = value();
        } else if (a == "--records") {
            recordsText = value();
        } else if (a == "--red-names") {
            redText = value();
        } else if (a == "--name-codes") {
            namesText = value();
        } else if (a == "--cards") {
            cardsText = value();
        } else if (a == "--swipe-every") {
            std::string v = value();
            char* end = nullptr;
            swipeEvery = std::strtod(v.c_str(), &end);
            // The end check refuses trailing text and an empty value. !(x > 0) also refuses NaN,
            // which x <= 0 would let through.
            if (*end != '\0' || !(swipeEvery > 0) || swipeEvery > 86400) fail("--swipe-every takes seconds");
        } else if (a == "--realtime") {
            realtime = true;
        } else if (a == "--fault") {
            faultText = value();
        } else if (a == "--fault-count") {
            // Zero is refused, so faultCount == 0 later means the option was not given.
            if (!parseUnsigned(value(), 1000000, n) || n == 0) fail("--fault-count takes 1..1000000");
            faultCount = static_cast<int>(n);
        } else if (a == "--die-with-parent") {
            dieWithParent = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            fail("unknown option " + a);
        }
    }

    std::optional<nv820::Fault> fault;
    if (!faultText.empty() && !(fault = nv820::parseFault(faultText))) fail("unknown fault " + faultText);
    // Only late:MS is capped here; the other kinds keep the parameter parseFault produced.
    if (fault && fault->kind == nv820::FaultKind::Late && fault->param > 60000) fail("late:MS takes 0..60000");
    if (faultCount > 0 && !fault) fail("--fault-count needs --fault");
    std::optional<nv820::ClockTime> startClock;
    if (!clockText.empty()) {
        nv820::ClockTime t;
        // %d takes any integers; a month of 13 passes this check and goes to setClock as given.
        if (std::sscanf(clockText.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                        &t.second) != 6)
            fail("--clock takes \"YYYY-MM-DD HH:MM:SS\"");
        startClock = t;
    }
    std::vector<uint32_t> swipeCards;
    for (const auto& c : split(cardsText, ',')) {
        uint32_t card = 0;
        if (!parseCard(c, card)) fail("bad card in --cards: " + c);
        swipeCards.push_back(card);
    }
    if (swipeEvery > 0 && swipeCards.empty()) fail("--swipe-every needs --cards");

    // Signals are taken by sigtimedwait below; block them before the simulator's thread exists.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGHUP is taken as well, so a hang-up of the controlling terminal ends the program through
    // the same cleanup as SIGINT and SIGTERM.
    sigaddset(&stopSignals, SIGHUP);
    // A shell starting us in the background may have set them to be ignored, and an ignored signal
    // never becomes pending.
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, SIG_DFL);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // The parent's death sends SIGTERM, which is blocked and so waits pending for sigtimedwait. A
    // parent that died before prctl ran leaves this process reparented, which the getppid() == 1
    // check catches.
    if (dieWithParent) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() == 1) return 0;
    }

    nv820::Nv820Simulator sim(options);
    // The log and the clock are set before start so the first request is already logged and
    // answered against the chosen clock.
    if (verbose) sim.setLog([](const std::string& line) { std::cerr << "nv820-sim: " << line << "\n"; });
    if (startClock) sim.setClock(*startClock);
    if (!sim.start()) {
        std::cerr << "nv820-sim: no pseudo-terminal: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Read once, so every --records item without a time gets the same minute.
    const nv820::ClockTime now = sim.clock();
    std::string error;
    // Problems are only recorded inside the change; fail runs after update returns, so the process
    // never exits from within it. When several items are bad, the last message wins.
    sim.update([&](nv820::TerminalState& s) {
        s.realtime = realtime;
        for (const auto& item : split(recordsText, ',')) {
            nv820::StoredRecord r{0, now.year, now.month, now.day, now.hour, now.minute};
            std::string cardText = item;
            if (auto at = item.find('@'); at != std::string::npos) {
                cardText = item.substr(0, at);
                // %*[T ] takes one or more 'T' or space characters between date and time, so both
                // "YYYY-MM-DDTHH:MM" and "YYYY-MM-DD HH:MM" parse; seconds are not read.
                if (std::sscanf(item.c_str() + at + 1, "%d-%d-%d%*[T ]%d:%d", &r.year, &r.month, &r.day,
                                &r.hour, &r.minute) != 5)
                    error = "bad time in --records: " + item;
            }
            if (!parseCard(cardText, r.card)) error = "bad card in --records: " + item;
            s.records.push_back(r);
        }
        for (const auto& item : split(redText, ',')) {
            uint32_t card = 0;
            if (!parseCard(item, card)) error = "bad card in --red-names: " + item;
            s.redList.push_back(card);
        }
        for (const auto& item : split(namesText, ',')) {
            auto eq = item.find('=');
            nv820::NameEntry e;
            if (eq == std::string::npos || !parseCard(item.substr(0, eq), e.card))
                error = "bad entry in --name-codes: " + item;
            else
                e.name = item.substr(eq + 1, 8);
            s.nameCodes.push_back(e);
        }
    });
    if (!error.empty()) fail(error);
    // With a count the fault goes to the next N replies and answers are normal afterwards; without
    // one it becomes the standing fault for every reply.
    if (fault && faultCount > 0)
        sim.injectFault(*fault, faultCount);
    else if (fault)
        sim.setFault(*fault);

    if (!linkPath.empty()) {
        struct stat st {};
        // Only an existing symbolic link is removed; a regular file at that path makes symlink
        // fail, which is reported while the simulator keeps running.
        if (::lstat(linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(linkPath.c_str());
        if (::symlink(sim.devicePath().c_str(), linkPath.c_str()) != 0)
            std::cerr << "nv820-sim: cannot link " << linkPath << ": " << std::strerror(errno) << "\n";
    }
    // std::endl flushes, so a parent reading standard output through a pipe receives the device
    // line immediately.
    std::cout << "nv820-sim: " << sim.devicePath() << std::endl;

    std::size_t next = 0;
    for (;;) {
        // Without --swipe-every the hour-long wait only bounds each sleep; a timeout then does
        // nothing and the loop waits again.
        timespec wait{3600, 0};
        if (swipeEvery > 0) {
            wait.tv_sec = static_cast<time_t>(swipeEvery);
            // Splits fractional seconds for timespec: 1.5 gives tv_sec 1 and tv_nsec 500000000.
            wait.tv_nsec = static_cast<long>((swipeEvery - static_cast<double>(wait.tv_sec)) * 1e9);
        }
        int sig = ::sigtimedwait(&stopSignals, nullptr, &wait);
        if (sig > 0) break;
        // EAGAIN means the wait timed out, which is the swipe tick; EINTR from some other signal
        // loops without swiping.
        if (sig < 0 && errno == EAGAIN && swipeEvery > 0) {
            // Cards are taken in turn: with three cards the swipes go 0, 1, 2, 0, 1, and so on.
            uint32_t card = swipeCards[next++ % swipeCards.size()];
            sim.swipe(card);
            if (verbose) std::cerr << "nv820-sim: swipe " << card << "\n";
        }
    }
    sim.stop();
    if (!linkPath.empty()) ::unlink(linkPath.c_str());
    return 0;
}
