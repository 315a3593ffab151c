// The exports: one request/reply exchange each. Outputs are written only when the result is 1.

#include "tervox/AccessWaterAPI.h"
#include "tervox/Link.h"
#include "tervox/tervox.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace tervox;

namespace {

// Command codes.
enum : uint8_t {
    // Each code goes into byte 4 of a request, after the address in byte 3; the link's late-reply
    // matching compares it with byte 4 of a reply.
    kCall = 0xD0,
    kSetAddress = 0xD1,
    kGetAddress = 0xD2,
    kDeleteRecord = 0xD5,
    kDeleteRedNames = 0xD6,
    kGetRedNamesCount = 0xD7,
    kGetRecordCount = 0xD8,
    kSetMachineMode = 0xD9,
    kGetMachineMode = 0xDA,
    kSetDateTime = 0xDD,
    kGetDateTime = 0xDE,
    kOpenMachine = 0xDF,
    kCloseMachine = 0xE0,
    kRestartMachine = 0xE1,
    kInitMachine = 0xE2,
    kMachinePassword = 0xE3,
    kSetRedNames = 0xE6,
    kGetRedNames = 0xE7,
    kGetRecord = 0xE8,
    kSendNameCode = 0xF1,
    kModiNameCode = 0xF2,
    kDeleteNameCode = 0xF3,
    // Shared by GetNameCodeCount and GetNameCode. Byte 5 tells them apart: 1 or 2 asks for a
    // count, 3 or 4 for an entry.
    kNameCodeQuery = 0xF4,
    kSendIndividualWord = 0xF5,
    kSendPublicWord = 0xF6,
    kDeleteWord = 0xF7,
    kScoutInfoOnOff = 0xF8,
    kScoutInfo = 0xF9,
    kBeef = 0xFA,
    kVoiceOnOff = 0xFB,
};

// A switch or kind argument travels only when it is one of the values the command knows.
uint8_t oneOf(int32_t v, int32_t lo, int32_t hi) {
    // An out-of-range value is sent as 0 rather than clamped. For example, oneOf(5, 1, 2) gives 0,
    // while oneOf(2, 1, 2) gives 2.
    return v >= lo && v <= hi ? static_cast<uint8_t>(v) : 0;
}

// beginRequest leaves the data bytes zeroed. exchange then adds the checksum, sends, waits its
// default 100 ms and reads the 15-byte reply into link::reply().
int32_t simple(int32_t address, uint8_t code) {
    link::beginRequest(address, code);
    return link::exchange();
}

// The same exchange, with one argument in byte 5, the first data byte.
int32_t withByte(int32_t address, uint8_t code, uint8_t b) {
    link::beginRequest(address, code)[5] = b;
    return link::exchange();
}

// The count is big-endian in reply bytes 5 and 6: bytes 0x01 0x2C give 1*256 + 44 = 300. It is
// written only on kOk and only through a non-null pointer.
int32_t count16(int32_t address, uint8_t code, uint8_t b5, int32_t* count) {
    link::beginRequest(address, code)[5] = b5;
    int32_t r = link::exchange();
    if (r == kOk && count) *count = link::reply()[5] * 256 + link::reply()[6];
    return r;
}

// The long frame is built on the stack, not in the shared 15-byte buffer. Byte 5 holds the list,
// bytes 6..9 the card, and the name field starts at byte 10. longRequest reports a failed write as
// 0 rather than -12.
int32_t nameCode(int32_t address, uint8_t code, int32_t list, uint32_t card, const char* name) {
    uint8_t frame[kNameFrame];
    InitPacket(frame, kNameFrame);
    frame[3] = static_cast<uint8_t>(address & 0xFF);
    frame[4] = code;
    frame[5] = oneOf(list, 1, 2);
    putU32(frame + 6, card);
    putText(frame + 10, kNameField, name);
    return link::longRequest(frame, kNameFrame);
}

// The read starts 100 + waitMs ms after the send, which gives the terminal time to report a swipe.
// The card comes from reply bytes 5..8.
int32_t scout(int32_t address, int waitMs, uint32_t* card) {
    link::beginRequest(address, kScoutInfo);
    int32_t r = link::exchange(100 + waitMs);
    if (r == kOk && card) *card = getU32(link::reply() + 5);
    return r;
}

} // namespace

extern "C" {

// Returns 1 when opened, 2 when a port is already open (that port is kept), and 0 when the device
// cannot be opened or configured.
int32_t TERVOX_API OpenPort(const char* portName) {
    return link::openPort(portName);
}
int32_t TERVOX_API ClosePort(void) {
    return link::closePort();
}
// Returns the value stored at the last OpenPort; ClosePort does not reset it.
int32_t TERVOX_API GetComHandle(void) {
    return link::handle();
}

// lastIndex is the last index, not a length: 14 sends 15 bytes. Any byte count, 1 included, is
// returned as it is, and no owed-reply bookkeeping is done.
int32_t TERVOX_API SendDataPacket(const uint8_t* frame, int32_t lastIndex) {
    if (!frame || lastIndex < 0) return kWriteFailed;
    long n = link::send(frame, static_cast<std::size_t>(lastIndex) + 1);
    return n < 0 ? kWriteFailed : static_cast<int32_t>(n);
}

// Reads after a fixed 100 ms wait, outside the owed-reply bookkeeping, so a late reply to an
// earlier command can land in buffer.
int32_t TERVOX_API ReadDataPacket(uint8_t* buffer, int32_t lastIndex) {
    if (!buffer || lastIndex < 0) return kReadFailed;
    long n = link::receive(buffer, static_cast<std::size_t>(lastIndex) + 1, 100);
    return n < 0 ? kReadFailed : static_cast<int32_t>(n);
}

// Each output is optional; a null pointer is skipped. The three values are reply bytes 5, 6 and 7.
int32_t TERVOX_API Call(int32_t address, int32_t* a, int32_t* b, int32_t* c) {
    int32_t r = simple(address, kCall);
    if (r == kOk) {
        const uint8_t* rep = link::reply();
        if (a) *a = rep[5];
        if (b) *b = rep[6];
        if (c) *c = rep[7];
    }
    return r;
}

int32_t TERVOX_API SetAddress(int32_t address, int32_t newAddress) {
    return withByte(address, kSetAddress, static_cast<uint8_t>(newAddress & 0xFF));
}

// A null pointer is refused before anything is sent. On success, *address is overwritten with the
// address in reply byte 5.
int32_t TERVOX_API GetAddress(int32_t* address) {
    if (!address) return kRefused;
    int32_t r = simple(*address, kGetAddress);
    if (r == kOk) *address = link::reply()[5];
    return r;
}

int32_t TERVOX_API DeleteRecord(int32_t address) {
    return simple(address, kDeleteRecord);
}
int32_t TERVOX_API DeleteRedNames(int32_t address) {
    return simple(address, kDeleteRedNames);
}

int32_t TERVOX_API GetRedNamesCount(int32_t address, int32_t* count) {
    return count16(address, kGetRedNamesCount, 0, count);
}

int32_t TERVOX_API GetRecordCount(int32_t address, int32_t* count) {
    return count16(address, kGetRecordCount, 0, count);
}

int32_t TERVOX_API SetMachineMode(int32_t address, int32_t mode) {
    return withByte(address, kSetMachineMode, modeToByte(mode));
}

int32_t TERVOX_API GetMachineMode(int32_t address, int32_t* mode) {
    int32_t r = simple(address, kGetMachineMode);
    if (r == kOk && mode) {
        int m = modeFromByte(link::reply()[5]);
        if (m >= 0) *mode = m; // an unknown mode byte leaves the output as it was
    }
    return r;
}

// The clock is encoded into a scratch frame first, so a rejected date returns -1 before
// beginRequest clears the shared buffers. Only bytes 5..11 are copied into the request.
int32_t TERVOX_API SetDateTime(int32_t address, double dateTime) {
    uint8_t data[kStandardFrame] = {};
    if (!encodeClock(dateTime, data)) return kRefused;
    uint8_t* req = link::beginRequest(address, kSetDateTime);
    std::memcpy(req + 5, data + 5, 7);
    return link::exchange();
}

int32_t TERVOX_API GetDateTime(int32_t address, double* dateTime) {
    int32_t r = simple(address, kGetDateTime);
    if (r != kOk) return r;
    // value stays local until decodeClock accepts the reply, so a rejected reply leaves *dateTime
    // as it was.
    double value = 0;
    // Fields that form no date (month 0, day 32, hour 25) are a corrupt reply, not a date to use.
    if (!decodeClock(link::reply(), value)) return kBadChecksum;
    if (dateTime) *dateTime = value;
    return kOk;
}

int32_t TERVOX_API OpenMachine(int32_t address) {
    return simple(address, kOpenMachine);
}
int32_t TERVOX_API CloseMachine(int32_t address) {
    return simple(address, kCloseMachine);
}

// Write-only: nothing is read, and whatever the terminal sends back is discarded by the next
// send's input purge.
int32_t TERVOX_API RestartMachine(int32_t address) {
    link::beginRequest(address, kRestartMachine);
    return link::exchange(0, true);
}

int32_t TERVOX_API InitMachine(int32_t address) {
    return simple(address, kInitMachine);
}

// Mode 1 sends each digit as its numeric value: "12345678" goes into request bytes 6..13 as 1, 2,
// ..., 8. strnlen with limit 9 detects a ninth character without scanning further.
int32_t TERVOX_API MachinePassword(int32_t address, int32_t mode, char** password) {
    if (mode == 1) {
        if (!password || !*password || ::strnlen(*password, 9) != 8) return kRefused;
        uint8_t digits[8];
        for (int i = 0; i < 8; ++i) {
            unsigned char ch = static_cast<unsigned char>((*password)[i]);
            if (ch < '0' || ch > '9') return kRefused; // the terminal takes digit values only
            digits[i] = static_cast<uint8_t>(ch - '0');
        }
        uint8_t* req = link::beginRequest(address, kMachinePassword);
        req[5] = 1;
        std::memcpy(req + 6, digits, 8);
        return link::exchange();
    }
    // *password must already point to caller storage; renderPassword fills it only after a good
    // reply.
    if (mode == 2) {
        if (!password || !*password) return kRefused;
        link::beginRequest(address, kMachinePassword)[5] = 2;
        int32_t r = link::exchange();
        if (r == kOk) renderPassword(link::reply(), *password);
        return r;
    }
    // Any other mode returns 0 without touching the port.
    return kNothingMoved;
}

// The two cards take request bytes 5..8 and 9..12; GetRedNames reads its reply at the same
// offsets.
int32_t TERVOX_API SetRedNames(int32_t address, uint32_t card1, uint32_t card2) {
    uint8_t* req = link::beginRequest(address, kSetRedNames);
    putU32(req + 5, card1);
    putU32(req + 9, card2);
    return link::exchange();
}

int32_t TERVOX_API GetRedNames(int32_t address, int32_t recordNo, uint32_t* card1, uint32_t* card2) {
    putU16(link::beginRequest(address, kGetRedNames) + 5, static_cast<uint32_t>(recordNo));
    int32_t r = link::exchange();
    if (r == kOk) {
        if (card1) *card1 = getU32(link::reply() + 5);
        if (card2) *card2 = getU32(link::reply() + 9);
    }
    return r;
}

int32_t TERVOX_API GetRecord(int32_t address, int32_t recordNo, TerminalRecord* records, int32_t lastIndex) {
    // The standard 15-byte request asks for a page, but the reply is read as a kRecordFrame-long
    // frame into a local buffer, 120 ms after the send.
    putU16(link::beginRequest(address, kGetRecord) + 5, static_cast<uint32_t>(recordNo));
    uint8_t page[kRecordFrame] = {};
    int32_t r = link::longReply(page, kRecordFrame, 120);
    if (r != kOk) return r;
    // The caller's array holds lastIndex + 1 elements; never write past it.
    int capacity = lastIndex < 0 ? 0 : (lastIndex >= kRecordsPerPage ? kRecordsPerPage : lastIndex + 1);
    // With lastIndex 2 the capacity is 3, and with lastIndex 9 it is capped at kRecordsPerPage. A
    // negative lastIndex or a null array gives 0, so nothing is written.
    if (!records) capacity = 0;
    return decodeRecordPage(page, records, capacity);
}

int32_t TERVOX_API SendNameCode(int32_t address, int32_t list, uint32_t card, const char* name) {
    return nameCode(address, kSendNameCode, list, card, name);
}

int32_t TERVOX_API ModiNameCode(int32_t address, int32_t list, uint32_t card, const char* name) {
    return nameCode(address, kModiNameCode, list, card, name);
}

int32_t TERVOX_API DeleteNameCode(int32_t address, int32_t kind, uint32_t card) {
    uint8_t* req = link::beginRequest(address, kDeleteNameCode);
    req[5] = oneOf(kind, 1, 4);
    // Only kinds 3 and 4 name a single entry, so only they carry the card. The other kinds leave
    // bytes 6..9 zero.
    if (kind == 3 || kind == 4) putU32(req + 6, card);
    return link::exchange();
}

int32_t TERVOX_API GetNameCodeCount(int32_t address, int32_t list, int32_t* count) {
    return count16(address, kNameCodeQuery, oneOf(list, 1, 2), count);
}

// The query travels in the standard request, but the answer is read as a kNameFrame-long reply.
// Decoding goes into locals so that outputs change only on kOk. The name is copied with its NUL,
// so it needs strlen(text) + 1 bytes.
int32_t TERVOX_API GetNameCode(int32_t address, int32_t selector, int32_t recordNo, int32_t* leadByte,
                               uint32_t* card, char** name) {
    uint8_t* req = link::beginRequest(address, kNameCodeQuery);
    req[5] = oneOf(selector, 3, 4);
    putU16(req + 6, static_cast<uint32_t>(recordNo));
    uint8_t frame[kNameFrame] = {};
    int32_t r = link::longReply(frame, kNameFrame, 100);
    if (r != kOk) return r;
    int32_t lead = 0;
    uint32_t c = 0;
    char text[kNameField + 1];
    decodeNameCode(frame, lead, c, text);
    if (leadByte) *leadByte = lead;
    if (card) *card = c;
    if (name && *name) std::memcpy(*name, text, std::strlen(text) + 1);
    return kOk;
}

// The text field starts at byte 5 and the validity times at bytes 69 and 73. A time that
// encodeValidity rejects returns -1 before anything is sent.
int32_t TERVOX_API SendPublicWord(int32_t address, double start, double end, const char* text) {
    uint8_t frame[kPublicWordFrame];
    InitPacket(frame, kPublicWordFrame);
    frame[3] = static_cast<uint8_t>(address & 0xFF);
    frame[4] = kSendPublicWord;
    putText(frame + 5, kTextField, text);
    if (!encodeValidity(start, frame + 69) || !encodeValidity(end, frame + 73)) return kRefused;
    return link::longRequest(frame, kPublicWordFrame);
}

// The public-message layout shifted by the card in bytes 5..8: the text starts at byte 9 and the
// times at bytes 73 and 77.
int32_t TERVOX_API SendIndividualWord(int32_t address, uint32_t card, double start, double end,
                                      const char* text) {
    uint8_t frame[kPersonalWordFrame];
    InitPacket(frame, kPersonalWordFrame);
    frame[3] = static_cast<uint8_t>(address & 0xFF);
    frame[4] = kSendIndividualWord;
    putU32(frame + 5, card);
    putText(frame + 9, kTextField, text);
    if (!encodeValidity(start, frame + 73) || !encodeValidity(end, frame + 77)) return kRefused;
    return link::longRequest(frame, kPersonalWordFrame);
}

int32_t TERVOX_API DeleteWord(int32_t address, int32_t kind, uint32_t card) {
    uint8_t* req = link::beginRequest(address, kDeleteWord);
    req[5] = oneOf(kind, 1, 2);
    // Unlike DeleteNameCode, the card is placed for every kind.
    putU32(req + 6, card);
    return link::exchange();
}

int32_t TERVOX_API ScoutInfoOnOff(int32_t address, int32_t onOff) {
    return withByte(address, kScoutInfoOnOff, oneOf(onOff, 1, 2));
}

// Reads after the plain 100 ms wait.
int32_t TERVOX_API ScoutInfo(int32_t address, uint32_t* card) {
    return scout(address, 0, card);
}

int32_t TERVOX_API ScoutInfo2(int32_t address, int32_t waitMs, uint32_t* card) {
    // Clamped so the read's own 100 ms can be added without overflow.
    const int32_t wait = waitMs < 0 ? 0 : (waitMs > 0x7FFF0000 ? 0x7FFF0000 : waitMs);
    // waitMs 500 reads 600 ms after the send; a negative value behaves like ScoutInfo.
    return scout(address, wait, card);
}

int32_t TERVOX_API Beef(int32_t address, int32_t count) {
    // Only the low 8 bits of count travel: 300 goes as 44. Write-only, so the result is that of
    // the send.
    link::beginRequest(address, kBeef)[5] = static_cast<uint8_t>(count & 0xFF);
    return link::exchange(0, true);
}

int32_t TERVOX_API VoiceOnOff(int32_t address, int32_t onOff) {
    // Any onOff other than 1 or 2 is sent as 0.
    return withByte(address, kVoiceOnOff, oneOf(onOff, 1, 2));
}

} // extern "C"
