/*
 * Builds the byte frames that card readers of several kinds send, addressed frames for RS485 and
 * NV620 and plain binary or decimal-text frames for RS232, optionally carrying one deliberate
 * defect. ReaderSim writes frames through pty_ and gathers the 14-byte frames that come back (0xAA
 * start, 0xB7 0x0E at bytes 4..5, 0xAB end). Reading happens only when the caller asks: waitAck,
 * listen and takeAcks all go through pump, which drains readable bytes into rx_ and received_ and
 * hands rx_ to parse. parse moves complete frames into acks_, counts bytes that start none as
 * stray_, and leaves a partial frame in rx_ for the next pump.
 */
#include "tools/reader-sim/ReaderSim.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

namespace readersim {

namespace {

std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Byte sum modulo 256: 0xFF plus 0x02 gives 0x01.
std::uint8_t sum(const std::uint8_t* p, std::size_t n) {
    unsigned s = 0;
    while (n--)
        s += *p++;
    return static_cast<std::uint8_t>(s);
}

// Layout: AA 1F at 0..1, B8 at 4, length at 5, address at 7, letters from 9, card big-endian at
// 12..15, checksum at n-2 over all earlier bytes, AB at n-1. Length is clamped to 18..255 because
// the card and the two trailing bytes need 18 bytes and byte 5 holds the length.
Bytes addressedFrame(std::uint32_t card, std::uint8_t address, Fault fault, int length, bool nv620) {
    length = std::clamp(length, 18, 255);
    Bytes f(static_cast<std::size_t>(length), 0);
    f[0] = 0xAA;
    f[1] = 0x1F;
    f[4] = 0xB8;
    f[5] = static_cast<std::uint8_t>(length);
    f[7] = address;
    if (nv620) {
        f[9] = 'R';
        f[10] = 'F';
        f[11] = 'N';
    } else {
        f[9] = 'C';
        f[10] = 'N';
    }
    for (int i = 0; i < 4; ++i)
        f[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(card >> (24 - 8 * i));
    // Letters and Byte4 are applied before the checksum is computed, so the checksum stays right
    // and only the content is wrong; Checksum and EndByte spoil bytes after it.
    if (fault == Fault::Letters) f[9] = 'X';
    if (fault == Fault::Byte4) f[4] = 0xB9;
    const auto n = f.size();
    f[n - 2] = sum(f.data(), n - 2);
    f[n - 1] = 0xAB;
    if (fault == Fault::Checksum) f[n - 2] = static_cast<std::uint8_t>(f[n - 2] + 1);
    if (fault == Fault::EndByte) f[n - 1] = 0xAC;
    return f;
}

} // namespace

// Case-insensitive: "rs232b" and "RS232B" both give RS232B.
std::optional<Kind> parseKind(const std::string& text) {
    const std::string t = upper(text);
    if (t == "RS485") return Kind::RS485;
    if (t == "RS232") return Kind::RS232;
    if (t == "RS232B") return Kind::RS232B;
    if (t == "NV620") return Kind::NV620;
    return std::nullopt;
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::RS485:
        return "RS485";
    case Kind::RS232:
        return "RS232";
    case Kind::RS232B:
        return "RS232B";
    case Kind::NV620:
        return "NV620";
    }
    return "?";
}

std::optional<Fault> parseFault(const std::string& text) {
    const std::string t = upper(text);
    if (t == "NONE") return Fault::None;
    if (t == "CHECKSUM") return Fault::Checksum;
    if (t == "BYTE4") return Fault::Byte4;
    if (t == "END") return Fault::EndByte;
    if (t == "LETTERS") return Fault::Letters;
    return std::nullopt;
}

Bytes rs485Frame(std::uint32_t card, std::uint8_t address, Fault fault, int length) {
    return addressedFrame(card, address, fault, length, false);
}

Bytes nv620Frame(std::uint32_t card, std::uint8_t address, Fault fault) {
    return addressedFrame(card, address, fault, 18, true);
}

// A lead byte, the low cardBytes bytes of card big-endian, then the sum of every earlier byte.
// Lead 0 with card 0x01020304 and 4 bytes gives 00 01 02 03 04 0A. Only the Checksum fault has an
// effect here.
Bytes rs232Frame(std::uint64_t card, int cardBytes, std::uint8_t lead, Fault fault) {
    Bytes f;
    f.push_back(lead);
    for (int i = cardBytes - 1; i >= 0; --i)
        f.push_back(static_cast<std::uint8_t>(card >> (8 * i)));
    f.push_back(sum(f.data(), f.size()));
    if (fault == Fault::Checksum) f.back() = static_cast<std::uint8_t>(f.back() + 1);
    return f;
}

// Neither checksum nor end byte; the text is copied whatever its length.
Bytes rs232bText(const std::string& tenChars, std::uint8_t lead) {
    Bytes f;
    f.push_back(lead);
    for (char c : tenChars)
        f.push_back(static_cast<std::uint8_t>(c));
    return f;
}

Bytes rs232bFrame(std::uint64_t card, std::uint8_t lead) {
    char text[32];
    // Zero-padded to ten digits: card 42 gives "0000000042"; a card above 9999999999 gives more
    // digits.
    std::snprintf(text, sizeof text, "%010llu", static_cast<unsigned long long>(card));
    return rs232bText(text, lead);
}

Bytes frameFor(Kind kind, std::uint64_t card, std::uint8_t address, Fault fault) {
    switch (kind) {
    case Kind::RS485:
        // The addressed kinds keep only the low 32 bits of card; RS232B ignores both fault and
        // address.
        return rs485Frame(static_cast<std::uint32_t>(card), address, fault);
    case Kind::NV620:
        return nv620Frame(static_cast<std::uint32_t>(card), address, fault);
    case Kind::RS232:
        return rs232Frame(card, 4, 0, fault);
    case Kind::RS232B:
        return rs232bFrame(card);
    }
    return {};
}

Bytes randomBytes(std::size_t n, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(byte(rng));
    return b;
}

std::string hex(const std::uint8_t* data, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", data[i]);
        s += buf;
    }
    return s;
}

TimePoint ReaderSim::send(const Bytes& bytes) {
    pty_.write(bytes.data(), bytes.size());
    return std::chrono::steady_clock::now();
}

TimePoint ReaderSim::sendSplit(const Bytes& bytes, std::size_t first, int pauseMs) {
    // A split point past the end writes the whole frame first, then an empty write after the
    // pause; the returned time follows the second write.
    first = std::min(first, bytes.size());
    pty_.write(bytes.data(), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    pty_.write(bytes.data() + first, bytes.size() - first);
    return std::chrono::steady_clock::now();
}

// Waits once for up to timeoutMs, then reads until nothing is left. Each chunk is stamped when
// read and parsed at once, so an Ack's time is when the chunk completing it was read.
void ReaderSim::pump(int timeoutMs) {
    if (!pty_.waitReadable(timeoutMs)) return;
    std::uint8_t buf[512];
    for (;;) {
        long n = pty_.readAvailable(buf, sizeof buf);
        if (n <= 0) break;
        const auto at = std::chrono::steady_clock::now();
        rx_.insert(rx_.end(), buf, buf + n);
        received_.insert(received_.end(), buf, buf + n);
        parse(at);
    }
}

void ReaderSim::parse(TimePoint at) {
    std::size_t i = 0;
    while (i < rx_.size()) {
        if (rx_[i] != 0xAA) {
            ++i;
            ++stray_;
            continue;
        }
        // Fewer than 14 bytes from a 0xAA: stop and keep them, as the rest may come with the next
        // read.
        if (rx_.size() - i < 14) break;
        const std::uint8_t* p = rx_.data() + i;
        // A bad layout drops only the 0xAA byte, so a real frame beginning inside those 14 bytes
        // is still found.
        if (p[4] != 0xB7 || p[5] != 0x0E || p[13] != 0xAB) {
            ++i;
            ++stray_;
            continue;
        }
        Ack a;
        std::copy(p, p + 14, a.bytes.begin());
        // Frames with a wrong checksum are still queued, marked by checksumOk.
        a.checksumOk = sum(p, 12) == p[12];
        a.at = at;
        acks_.push_back(a);
        i += 14;
    }
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(i));
}

// Returns an already queued frame without reading; a timeout of 0 or less never pumps.
std::optional<Ack> ReaderSim::waitAck(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (acks_.empty()) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pump(static_cast<int>(left));
    }
    if (acks_.empty()) return std::nullopt;
    Ack a = acks_.front();
    acks_.pop_front();
    return a;
}

// Keeps reading until the whole time has passed, however many frames arrive meanwhile.
void ReaderSim::listen(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pump(static_cast<int>(left));
    }
}

std::vector<Ack> ReaderSim::takeAcks() {
    // One pass with a zero timeout collects whatever has already arrived before the queue is
    // handed over and emptied.
    pump(0);
    std::vector<Ack> out(acks_.begin(), acks_.end());
    acks_.clear();
    return out;
}

} // namespace readersim
