/*
 * Simulates an AT-command SMS modem on a pseudo-terminal. start() opens the pair and a wake
 * object, then runs run() on a worker thread that polls both. takeInput() splits bytes from the
 * master side into command lines or, after AT+CMGS, into a hex PDU ended by Ctrl-Z; commandLine()
 * and submit() then answer them. Each PDU is decoded, checked against the length given to AT+CMGS
 * and recorded, and parts of a concatenated message are joined before the +CMGS reply. A standing
 * fault replaces the answer to every command, and a scripted fault replaces the answer to one
 * numbered submission. mutex_ guards what other threads read or set, while in_, awaitingLength_,
 * pduMode_, pending_, noise_ and nextReference_ are touched only by the worker thread.
 */
#include "tools/modem-sim/ModemSimulator.h"

#include "platform/serial/Pty.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace modem {

namespace {

// Ctrl-Z ends a PDU and submits it. Esc abandons it.
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
// Bytes of an unending command or PDU after which the modem gives up on it.
constexpr std::size_t kMaxInput = 4096;

// Each char is cast to unsigned char before toupper, so bytes above 0x7F are not passed as
// negative values.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Returns true for an empty string, so every caller checks emptiness first.
bool allDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Makes bytes readable for the log. CR and LF become \r and \n, and other control bytes and DEL
// take caret form: 0x1A gives ^Z and 0x7F gives ^?.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c == 0x7F) out += "^" + std::string(1, static_cast<char>(c ^ 0x40));
        else out += static_cast<char>(c);
    }
    return out;
}

} // namespace

std::optional<Fault> parseFault(const std::string& text) {
    if (text == "error") return Fault{FaultKind::Error};
    if (text == "stall") return Fault{FaultKind::Stall};
    if (text == "garbage") return Fault{FaultKind::Garbage};
    if (text == "vanish") return Fault{FaultKind::Vanish};
    if (text == "cms-error") return Fault{FaultKind::CmsError, 500};
    // Codes have one to three digits, so stoi cannot overflow. "cms-error:42" gives code 42, while
    // "cms-error:" and "cms-error:1234" are refused.
    if (text.rfind("cms-error:", 0) == 0) {
        const std::string arg = text.substr(10);
        if (arg.empty() || arg.size() > 3 || !allDigits(arg)) return std::nullopt;
        return Fault{FaultKind::CmsError, std::stoi(arg)};
    }
    return std::nullopt;
}

ModemSimulator::ModemSimulator() = default;

ModemSimulator::~ModemSimulator() {
    stop();
}

bool ModemSimulator::start() {
    // While the worker runs, start() does nothing more. If either the pty or the wake object
    // fails, neither a pty nor a thread is left behind.
    if (thread_.joinable()) return true;
    pty_ = std::make_unique<serial::PtyPair>();
    if (!pty_->ok()) {
        pty_.reset();
        return false;
    }
    path_ = pty_->slavePath();
    if (!wake_.open()) {
        pty_.reset();
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Both flags are cleared before the thread starts, so a simulator that was stopped, or
        // whose modem vanished, can start again.
        stopping_ = false;
        vanished_ = false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void ModemSimulator::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // The wake ends the worker's poll at once instead of after the 200 ms timeout. The wake
        // object and the pty are closed only after the join, because the worker uses both.
        stopping_ = true;
    }
    wake_.wake();
    thread_.join();
    wake_.close();
    pty_.reset();
}

std::string ModemSimulator::devicePath() const {
    return path_;
}

void ModemSimulator::failSubmission(int n, Fault fault) {
    std::lock_guard lock(mutex_);
    // n counts submissions from 1, matching the index that submit() computes. A second call for
    // the same n replaces the fault.
    scripted_[n] = fault;
}

void ModemSimulator::setFault(Fault fault) {
    std::lock_guard lock(mutex_);
    standing_ = fault;
}

void ModemSimulator::clearFaults() {
    std::lock_guard lock(mutex_);
    scripted_.clear();
    // A default Fault has kind None, and submit() and commandLine() rely on that.
    standing_ = {};
}

void ModemSimulator::setEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

void ModemSimulator::setAnswerDelay(int ms) {
    std::lock_guard lock(mutex_);
    answerDelayMs_ = ms;
}

std::vector<Submission> ModemSimulator::submissions() const {
    std::lock_guard lock(mutex_);
    return submissions_;
}

std::vector<Message> ModemSimulator::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> ModemSimulator::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

bool ModemSimulator::waitForSubmissions(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // Wakes on each notification of changed_ and returns false if the count is not reached within
    // the timeout.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return submissions_.size() >= count; });
}

bool ModemSimulator::vanished() const {
    std::lock_guard lock(mutex_);
    return vanished_;
}

void ModemSimulator::onMessage(std::function<void(const Message&)> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void ModemSimulator::setLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void ModemSimulator::log(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(mutex_);
        // log_ is copied under the lock and called without it, so the callback can call back into
        // the simulator.
        sink = log_;
    }
    if (sink) sink(line);
}

void ModemSimulator::run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        // After a vanish, pty_ is empty and the descriptor is -1, which poll skips. The thread
        // then only waits for the wake or the timeout until stop().
        pollfd fds[2] = {{wake_.readFd(), POLLIN, 0}, {pty_ ? pty_->masterFd() : -1, POLLIN, 0}};
        ::poll(fds, 2, 200);
        if (fds[0].revents & POLLIN) wake_.drain();
        if (pty_ && (fds[1].revents & POLLIN)) takeInput();
    }
}

void ModemSimulator::send(const std::string& bytes) {
    if (!pty_ || bytes.empty()) return;
    int delay = 0;
    {
        std::lock_guard lock(mutex_);
        delay = answerDelayMs_;
    }
    // The delay is slept on the worker thread, so input that arrives meanwhile waits. Echoed bytes
    // are written without the delay.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    pty_->write(bytes.data(), bytes.size());
    log("-> " + printable(bytes));
}

void ModemSimulator::answerFault(const Fault& fault) {
    switch (fault.kind) {
    case FaultKind::None:
        break;
    case FaultKind::Error:
        send("\r\nERROR\r\n");
        break;
    case FaultKind::CmsError:
        send("\r\n+CMS ERROR: " + std::to_string(fault.code) + "\r\n");
        break;
    case FaultKind::Stall:
        log("-> (no answer)");
        break;
    case FaultKind::Garbage: {
        // Noise that never forms a result code or a prompt.
        static const char kNoise[] = "0123456789abcdefxyz#$%&*~^ \r\n";
        std::string noise;
        for (int i = 0; i < 40; ++i) {
            noise_ ^= noise_ << 13;
            noise_ ^= noise_ >> 17;
            noise_ ^= noise_ << 5;
            noise += kNoise[noise_ % (sizeof kNoise - 1)];
        }
        send(noise);
        break;
    }
    case FaultKind::Vanish:
        log("-> (the modem goes away)");
        // Dropping the pty removes the master that the client's device depends on. vanished_ is
        // set and waiters are woken, and this thread never reopens the pty.
        pty_.reset();
        {
            std::lock_guard lock(mutex_);
            vanished_ = true;
        }
        changed_.notify_all();
        break;
    }
}

void ModemSimulator::takeInput() {
    char buf[512];
    for (;;) {
        if (!pty_) return;
        // Reads until read returns nothing or fails, retrying only on EINTR. Each chunk is echoed
        // whole before its characters are handled.
        ssize_t n = ::read(pty_->masterFd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::string got(buf, static_cast<std::size_t>(n));
        bool echo = false;
        {
            std::lock_guard lock(mutex_);
            echo = echo_;
        }
        if (echo) pty_->write(got.data(), got.size());
        for (char c : got) {
            // pty_ is checked again for each character, because a Vanish fault answered for an
            // earlier character can drop it mid-chunk.
            if (!pty_) return;
            // awaitingLength_ >= 0 means a PDU is being collected. Inside a PDU, CR and LF are
            // dropped, and so is anything past kMaxInput.
            if (awaitingLength_ >= 0) {
                if (c == kCtrlZ) {
                    std::string pdu;
                    pdu.swap(in_);
                    submit(pdu);
                } else if (c == kEsc) {
                    in_.clear();
                    awaitingLength_ = -1;
                    log("<- (message cancelled)");
                    send("\r\nOK\r\n");
                } else if (c != '\r' && c != '\n' && in_.size() < kMaxInput) {
                    in_ += c;
                }
                continue;
            }
            if (c == '\r') {
                std::string line;
                line.swap(in_);
                // Anything before "AT" on the line is noise from earlier; the command starts there.
                const std::string up = upper(line);
                // Only the upper-cased copy is used to find "AT"; the original case is passed on.
                // For example, "xxat+cmgf=0" runs as "at+cmgf=0". A bare CR is ignored without a
                // log line.
                const auto at = up.find("AT");
                if (at != std::string::npos) commandLine(line.substr(at));
                else if (!line.empty()) log("<- (not a command) " + printable(line));
            } else if (c != '\n' && in_.size() < kMaxInput) {
                in_ += c;
            }
        }
    }
}

void ModemSimulator::commandLine(const std::string& line) {
    log("<- " + printable(line));
    Fault fault;
    {
        std::lock_guard lock(mutex_);
        // The command is recorded before any fault applies, so commands() also lists the ones a
        // fault answered. A standing fault answers AT+CMGS too, so no prompt is given.
        commands_.push_back(line);
        fault = standing_;
    }
    if (fault.kind != FaultKind::None) {
        answerFault(fault);
        return;
    }
    const std::string cmd = upper(line);
    // The command is compared upper-cased, so "atz" and "ATZ" behave alike.
    if (cmd == "AT" || cmd == "ATZ" || cmd == "ATI") {
        send("\r\nOK\r\n");
    } else if (cmd == "ATE0" || cmd == "ATE1") {
        {
            std::lock_guard lock(mutex_);
            echo_ = cmd == "ATE1";
        }
        send("\r\nOK\r\n");
    } else if (cmd == "AT+CMGF=0" || cmd == "AT+CMGF=1") {
        // pduMode_ is read only here and for AT+CMGS, so switching modes changes nothing else.
        pduMode_ = cmd == "AT+CMGF=0";
        send("\r\nOK\r\n");
    } else if (cmd == "AT+CMGF?") {
        send(std::string("\r\n+CMGF: ") + (pduMode_ ? "0" : "1") + "\r\n\r\nOK\r\n");
    } else if (cmd.rfind("AT+CMGS=", 0) == 0) {
        // The length must be one to three digits; anything else leaves -1, which the range check
        // turns into error 304.
        const std::string arg = cmd.substr(8);
        int length = -1;
        if (!arg.empty() && arg.size() <= 3 && allDigits(arg)) length = std::stoi(arg);
        if (!pduMode_) {
            send("\r\n+CMS ERROR: 302\r\n"); // text mode is not offered
        } else if (length < 7 || length > 164) {
            // Accepted lengths run from 7 to 164. The "> " prompt then switches takeInput to
            // collecting a PDU.
            send("\r\n+CMS ERROR: 304\r\n");
        } else {
            awaitingLength_ = length;
            in_.clear();
            send("\r\n> ");
        }
    } else {
        send("\r\nERROR\r\n");
    }
}

void ModemSimulator::submit(const std::string& pduHex) {
    // The state returns to commands before decoding, so any answer below, including an error, ends
    // the PDU.
    const int expected = awaitingLength_;
    awaitingLength_ = -1;
    log("<- PDU " + pduHex);

    Submission s;
    s.pdu = pduHex;
    sms::DecodedSubmit d;
    std::string error;
    std::vector<uint8_t> octets;
    if (!sms::decodeSubmit(pduHex, d, error)) {
        s.error = "undecodable PDU: " + error;
    } else if (sms::fromHex(pduHex, octets); static_cast<int>(octets.size()) - 1 - octets[0] != expected) {
        s.error = "AT+CMGS=" + std::to_string(expected) + " but the PDU has " +
                  std::to_string(static_cast<int>(octets.size()) - 1 - octets[0]) + " octets";
    } else {
        s.number = d.number;
        s.coding = d.coding;
        s.text = sms::toUtf8(d.text);
        s.concatenated = d.concatenated;
        s.reference = d.reference;
        s.total = d.total;
        s.sequence = d.sequence;
    }

    Fault fault;
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        // The index counts this submission from 1, so the first PDU checks scripted_[1]. Rejected
        // submissions are recorded too, with accepted set to false.
        index = static_cast<int>(submissions_.size()) + 1;
        if (auto it = scripted_.find(index); it != scripted_.end()) fault = it->second;
        s.accepted = s.error.empty() && fault.kind == FaultKind::None;
        submissions_.push_back(s);
    }
    changed_.notify_all();

    // A decoding or length error answers 304 even when a scripted fault exists for this index.
    if (!s.error.empty()) {
        log("   " + s.error);
        send("\r\n+CMS ERROR: 304\r\n");
        return;
    }
    if (fault.kind != FaultKind::None) {
        answerFault(fault);
        return;
    }

    std::optional<Message> whole;
    // A single part, or a total of 1, is a whole message at once. Other parts are kept under
    // number, reference and total, keyed by sequence, so a repeated sequence replaces the earlier
    // part without counting twice.
    if (!s.concatenated || s.total == 1) {
        whole = Message{s.number, s.text, 1};
    } else {
        auto key = std::make_tuple(s.number, s.reference, s.total);
        auto& parts = pending_[key];
        parts[s.sequence] = s.text;
        if (static_cast<int>(parts.size()) == s.total) {
            Message m{s.number, {}, s.total};
            // Once the number of distinct parts equals the total, their texts are joined into one
            // message and the pending entry is dropped.
            for (const auto& [seq, text] : parts)
                m.text += text;
            whole = m;
            pending_.erase(key);
        }
    }
    // What the modem accepted is on record before the sender hears the answer.
    std::function<void(const Message&)> sink;
    // The message is stored, and the sink is copied, under the lock. The sink is called outside
    // it, before the +CMGS answer is sent.
    if (whole) {
        std::lock_guard lock(mutex_);
        messages_.push_back(*whole);
        sink = sink_;
    }
    changed_.notify_all();
    if (whole && sink) sink(*whole);
    send("\r\n+CMGS: " + std::to_string(nextReference_) + "\r\n\r\nOK\r\n");
    // References cycle from 1 to 255: 7 becomes 8, and 255 becomes 255 % 255 + 1 = 1.
    nextReference_ = nextReference_ % 255 + 1;
}

} // namespace modem
