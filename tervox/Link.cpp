#include "tervox/Link.h"

#include "platform/serial/SerialPort.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>
#include <thread>

namespace tervox::link {

namespace {

// One per process, created zeroed when the library is loaded. The stored handle is what
// GetComHandle reports; the port object is what commands use, so a command after ClosePort fails at
// the write instead of writing to whatever file later reused the descriptor number.
// A request whose reply did not come (in full, or good) within its exchange. A terminal that answers
// late still sends that reply, during a later exchange; taken for that exchange's reply it would pass
// an earlier command's data off as the current one's.
struct Owed {
    std::chrono::steady_clock::time_point sentAt{};
    uint8_t address = 0;
    uint8_t code = 0;
    std::size_t replyLength = 0;
    std::vector<uint8_t> request; // the whole request frame
};

struct State {
    serial::SerialPort port;
    std::deque<Owed> owed; // oldest first; the terminal answers in order
    long received = 0;     // bytes the last exchange's read took as its reply
    bool open = false;
    int32_t handle = 0;
    uint8_t request[kStandardFrame] = {};
    uint8_t reply[kStandardFrame] = {};
};

State& state() {
    static State s;
    return s;
}

constexpr int32_t kInvalidHandle = -1;

} // namespace

std::string devicePath(const char* portName) {
    std::string name = portName ? portName : "";
    if (name.size() > 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(name[2])) == 'M' && name.size() <= 6) {
        bool digits = true;
        for (std::size_t i = 3; i < name.size(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        int n = digits ? std::atoi(name.c_str() + 3) : 0;
        if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return name;
}

int32_t openPort(const char* portName) {
    State& s = state();
    if (s.open) return 2;
    if (!s.port.open(devicePath(portName))) {
        s.handle = kInvalidHandle;
        return 0;
    }
    s.handle = s.port.fd();
    // 9600 8N1, raw bytes. Read time-outs are applied per read (1 ms per wanted byte), so there is no
    // separate time-out setting that could fail here.
    if (!s.port.configure(9600)) {
        // Leaving the device open would lock it against the next attempt.
        s.port.close();
        return 0;
    }
    s.open = true;
    s.owed.clear();
    return 1;
}

int32_t closePort() {
    State& s = state();
    if (!s.open) return 2;
    s.port.close();
    s.open = false;
    s.owed.clear();
    return 1;
}

int32_t handle() {
    return state().handle;
}

namespace {

constexpr int kLateReplyMs = 300;
constexpr std::size_t kOwedKept = 8;

// How late a reply may come and still be waited out: the latest a terminal answers plus the request's
// and the reply's time on the line at 9600 baud, and some room.
std::chrono::steady_clock::time_point deadline(const Owed& o) {
    return o.sentAt + std::chrono::milliseconds(kLateReplyMs + static_cast<int>((kStandardFrame + o.replyLength) * 105 / 100) + 10);
}

void forgetExpired() {
    auto& owed = state().owed;
    const auto now = std::chrono::steady_clock::now();
    while (!owed.empty() && (deadline(owed.front()) <= now || owed.size() > kOwedKept))
        owed.pop_front();
}

// Before a request that could be answered by the same bytes as an owed one (same terminal, same
// command, other data), the owed replies up to that one are let in and thrown away: nothing in such a
// reply tells the two apart. The wait ends as soon as their bytes have come, or when even a late reply
// would be here. An owed request identical to this one needs no wait: its reply answers this request's
// very question (a page asked for again, a repeated poll). True when such a one is still owed, so that
// a reply taken now may be the earlier one and this request's own reply may still follow.
bool settle(uint8_t address, uint8_t code, const std::vector<uint8_t>& request) {
    State& s = state();
    forgetExpired();
    std::size_t last = s.owed.size(), expected = 0;
    for (std::size_t i = 0; i < s.owed.size(); ++i)
        if (s.owed[i].address == address && s.owed[i].code == code && s.owed[i].request != request) last = i;
    if (last != s.owed.size()) {
        for (std::size_t i = 0; i <= last; ++i)
            expected += s.owed[i].replyLength;
        const auto until = deadline(s.owed[last]);
        std::size_t drained = 0;
        uint8_t sink[64];
        while (s.port.isOpen() && drained < expected) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) break;
            const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            long got = s.port.readFor(sink, std::min(sizeof sink, expected - drained), ms);
            if (got <= 0) break;
            drained += static_cast<std::size_t>(got);
        }
        s.owed.erase(s.owed.begin(), s.owed.begin() + static_cast<long>(last) + 1);
    }
    return std::any_of(s.owed.begin(), s.owed.end(), [&](const Owed& o) { return o.request == request; });
}

// The reply header carries the terminal's address and the command it answers in bytes 3 and 4. Those
// bytes are otherwise not looked at (a terminal may fill them differently), so they only serve to throw
// out a reply that names exactly an owed request other than this one. Returns the owed entry's index.
std::size_t owedAnsweredBy(const uint8_t* frame, uint8_t address, uint8_t code) {
    const auto& owed = state().owed;
    for (std::size_t i = 0; i < owed.size(); ++i) {
        const Owed& o = owed[i];
        if (o.address == address && o.code == code) continue;
        if (frame[3] == o.address && frame[4] == o.code) return i;
    }
    return owed.size();
}

// One exchange's read: n bytes after waitMs. A whole reply that belongs to an owed request is dropped
// (with the owed ones before it, which will not come after it) and the next n bytes are read in its
// place, within the usual time-out.
long receiveOwn(uint8_t* into, std::size_t n, int waitMs, uint8_t address, uint8_t code) {
    auto& owed = state().owed;
    long got = receive(into, n, waitMs);
    for (int dropped = 0; dropped < 2 && got == static_cast<long>(n) && n >= 5 && into[0] == 0xE0 && into[1] == 0x7D;
         ++dropped) {
        const std::size_t i = owedAnsweredBy(into, address, code);
        if (i == owed.size()) break;
        owed.erase(owed.begin(), owed.begin() + static_cast<long>(i) + 1);
        std::memset(into, 0, n);
        got = receive(into, n, 0);
    }
    state().received = got;
    return got;
}

// Runs one request/reply exchange around the given send and read, keeping the list of owed replies.
template <class Send, class Read>
int32_t guarded(const uint8_t* frame, std::size_t n, std::size_t replyLength, Send&& sendStep, Read&& readStep) {
    State& s = state();
    const uint8_t address = frame[3], code = frame[4];
    std::vector<uint8_t> request(frame, frame + n);
    const bool sameOwed = settle(address, code, request);
    const auto sentAt = std::chrono::steady_clock::now();
    int32_t r = sendStep();
    if (r != kOk) return r;
    const bool othersOwed = !s.owed.empty();
    s.received = 0;
    r = readStep();
    if (r == kOk) {
        // Replies come in order: whatever was owed before this one has come and gone, or never will.
        // Only when an identical request was owed may this reply have been that one's, and this
        // request's own may still be on its way.
        s.owed.clear();
        if (sameOwed) s.owed.push_back(Owed{sentAt, address, code, replyLength, std::move(request)});
    } else if (!othersOwed && s.received >= static_cast<long>(replyLength)) {
        // With nothing else owed, a whole reply that came bad can only be this one's: nothing more will
        // follow it.
    } else {
        s.owed.push_back(Owed{sentAt, address, code, replyLength, std::move(request)});
    }
    return r;
}

} // namespace

long send(const uint8_t* frame, std::size_t n) {
    serial::SerialPort& port = state().port;
    if (!port.isOpen()) return -1;
    // Whatever waits in the input queue now is the rest of an earlier reply or noise. Read as the start
    // of this reply it would shift every later reply by the same bytes, so that each command decoded
    // its predecessor's reply, or failed, from then on.
    port.purgeInput();
    port.purgeOutput();
    return port.write(frame, n);
}

long receive(uint8_t* buffer, std::size_t n, int waitMs) {
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    serial::SerialPort& port = state().port;
    if (!port.isOpen()) return -1;
    return port.readFor(buffer, n, static_cast<int>(n));
}

int32_t sendResult(long written, std::size_t n, int32_t failCode) {
    if (written == static_cast<long>(n)) return kOk;
    if (written < 0 || written == 1) return failCode;
    return static_cast<int32_t>(written);
}

int32_t receiveResult(long got, std::size_t n) {
    if (got == static_cast<long>(n)) return kOk;
    if (got < 0) return kReadFailed;
    if (got == 1) return kBadHeader;
    return static_cast<int32_t>(got);
}

uint8_t* beginRequest(int32_t address, uint8_t code) {
    State& s = state();
    InitPacket(s.request, kStandardFrame);
    std::memset(s.reply, 0, kStandardFrame);
    s.request[3] = static_cast<uint8_t>(address & 0xFF);
    s.request[4] = code;
    return s.request;
}

uint8_t* reply() {
    return state().reply;
}

namespace {

int32_t readStandardReply(int waitMs, uint8_t address, uint8_t code) {
    State& s = state();
    int32_t r = receiveResult(receiveOwn(s.reply, kStandardFrame, waitMs, address, code), kStandardFrame);
    if (r != kOk) return r;
    int32_t check = CheckReply(s.reply, kStandardFrame);
    return check != 0 ? check : kOk;
}

} // namespace

int32_t exchange(int waitMs, bool writeOnly) {
    State& s = state();
    SetChecksum(s.request, kStandardFrame - 1);
    auto sendStep = [&] { return sendResult(send(s.request, kStandardFrame), kStandardFrame, kWriteFailed); };
    // A write-only command expects nothing, so it leaves an owed reply owed.
    if (writeOnly) return sendStep();
    const uint8_t address = s.request[3], code = s.request[4];
    return guarded(s.request, kStandardFrame, kStandardFrame, sendStep,
                   [&] { return readStandardReply(waitMs, address, code); });
}

int32_t longRequest(uint8_t* frame, std::size_t n) {
    std::memset(state().reply, 0, kStandardFrame);
    SetChecksum(frame, n - 1);
    const uint8_t address = frame[3], code = frame[4];
    return guarded(
        frame, n, kStandardFrame, [&] { return sendResult(send(frame, n), n, kNothingMoved); },
        [&] { return readStandardReply(100, address, code); });
}

int32_t longReply(uint8_t* into, std::size_t n, int waitMs) {
    State& s = state();
    SetChecksum(s.request, kStandardFrame - 1);
    const uint8_t address = s.request[3], code = s.request[4];
    return guarded(
        s.request, kStandardFrame, n, [&] { return sendResult(send(s.request, kStandardFrame), kStandardFrame, kWriteFailed); },
        [&] {
            int32_t r = receiveResult(receiveOwn(into, n, waitMs, address, code), n);
            if (r != kOk) return r;
            int32_t check = CheckReply(into, n);
            return check != 0 ? check : kOk;
        });
}

} // namespace tervox::link
