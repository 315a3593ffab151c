#pragma once
// A simulated GSM modem on the master side of a pseudo-terminal. The code under test opens devicePath()
// like a serial port; a thread answers the text-message commands in PDU mode (AT, ATE0/ATE1,
// AT+CMGF, AT+CMGS), decodes every message submitted, reassembles concatenated parts and keeps what it
// received. Scripted faults refuse, ignore or garble an answer, or take the modem away. No Qt.

#include "platform/serial/WakePipe.h"
#include "platform/sms/Pdu.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace serial {
class PtyPair;
}

namespace modem {

enum class FaultKind {
    None,
    Error,    // ERROR
    CmsError, // +CMS ERROR: <code>
    Stall,    // no answer at all
    Garbage,  // noise where the answer should be
    Vanish,   // the modem's side of the line goes away
};

struct Fault {
    FaultKind kind = FaultKind::None;
    int code = 500; // for CmsError
};

// Parses "error", "cms-error" or "cms-error:CODE", "stall", "garbage", "vanish"; nullopt otherwise.
std::optional<Fault> parseFault(const std::string& text);

// One message submission (one AT+CMGS with its PDU).
struct Submission {
    std::string pdu; // hex as received
    std::string number;
    sms::Coding coding = sms::Coding::Gsm7;
    std::string text; // UTF-8
    bool concatenated = false;
    int reference = 0, total = 1, sequence = 1;
    bool accepted = false;
    std::string error; // why the modem refused it; empty when accepted or refused by a scripted fault
};

// A whole message: a single submission, or every part of a concatenated one put back together.
struct Message {
    std::string number;
    std::string text; // UTF-8
    int parts = 1;
};

class ModemSimulator {
public:
    ModemSimulator();
    ~ModemSimulator();
    ModemSimulator(const ModemSimulator&) = delete;
    ModemSimulator& operator=(const ModemSimulator&) = delete;

    // Opens the pseudo-terminal and starts answering; false when no pseudo-terminal could be had.
    bool start();
    void stop();
    std::string devicePath() const;

    // The answer to the nth submission (1-based, counting every PDU received) carries the fault.
    void failSubmission(int n, Fault fault);
    // Every command from now on is answered with the fault (until clearFaults).
    void setFault(Fault fault);
    void clearFaults();
    // Whether the modem echoes what it receives (on, as after a reset, by default).
    void setEcho(bool on);
    // The modem's own delay before each answer, as a real one takes time to reach the network.
    void setAnswerDelay(int ms);

    std::vector<Submission> submissions() const;
    std::vector<Message> messages() const;
    std::vector<std::string> commands() const; // command lines received, in order
    bool waitForSubmissions(std::size_t count, int timeoutMs) const;
    bool vanished() const;

    // Called on the simulator's thread for every whole message received.
    void onMessage(std::function<void(const Message&)> sink);
    // Where the simulator logs each command and answer; none by default.
    void setLog(std::function<void(const std::string&)> log);

private:
    void run();
    void takeInput();
    void commandLine(const std::string& line);
    void submit(const std::string& pduHex);
    void send(const std::string& bytes);
    void answerFault(const Fault& fault);
    void log(const std::string& line);

    std::unique_ptr<serial::PtyPair> pty_;
    std::string path_;
    std::thread thread_;
    serial::WakePipe wake_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool vanished_ = false;
    bool echo_ = true;
    int answerDelayMs_ = 0;
    std::map<int, Fault> scripted_;
    Fault standing_;
    std::vector<Submission> submissions_;
    std::vector<Message> messages_;
    std::vector<std::string> commands_;
    std::function<void(const Message&)> sink_;
    std::function<void(const std::string&)> log_;

    // Thread-only.
    std::string in_;
    bool pduMode_ = true;
    int awaitingLength_ = -1; // >= 0 while collecting a PDU after the prompt
    int nextReference_ = 1;
    uint32_t noise_ = 0x2545F491;
    // Parts of concatenated messages still missing some: (number, reference, total) -> sequence -> text.
    std::map<std::tuple<std::string, int, int>, std::map<int, std::string>> pending_;
};

} // namespace modem
