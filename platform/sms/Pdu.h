#pragma once
// SMS-SUBMIT messages in PDU form (3GPP TS 23.040, TS 23.038): the GSM 7-bit default alphabet for texts
// it can carry, UCS-2 for the rest, and concatenated parts (8-bit reference header) when a text needs
// more than one message. Pure functions: bytes and texts in, bytes and texts out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sms {

enum class Coding { Gsm7, Ucs2, Data8 };

// Septets of the text in the GSM 7-bit default alphabet, extension characters as ESC + code; nullopt
// when some character is in neither table.
std::optional<std::vector<uint8_t>> toGsm7(std::u16string_view text);
// The text of septets (ESC sequences resolved; an unknown extension shows as the basic character).
std::u16string fromGsm7(const std::vector<uint8_t>& septets);

// Packs septets into octets, starting fillBits (0..6) bits into the first octet.
std::vector<uint8_t> pack7(const std::vector<uint8_t>& septets, int fillBits = 0);
// Unpacks count septets from octets, skipping fillBits bits first. Stops at the end of the octets.
std::vector<uint8_t> unpack7(const std::vector<uint8_t>& octets, std::size_t count, int fillBits = 0);

// Limits of one message.
inline constexpr std::size_t kMaxSeptets = 160;
inline constexpr std::size_t kMaxSeptetsInPart = 153; // after the 6-octet concatenation header
inline constexpr std::size_t kMaxUcs2 = 70;
inline constexpr std::size_t kMaxUcs2InPart = 67;
inline constexpr std::size_t kMaxParts = 255;

struct SubmitPdu {
    std::string hex;     // what follows AT+CMGS: the SMSC octet (00, the modem's own centre) and the TPDU
    int tpduLength = 0;  // the AT+CMGS=<length> figure: TPDU octets, the SMSC octet not counted
};

struct EncodeResult {
    bool ok = false;
    std::string error;
    Coding coding = Coding::Gsm7;
    std::vector<SubmitPdu> parts; // one, or the concatenated parts in order
};

// The SMS-SUBMIT PDUs that carry text to number. number: digits, optionally after one '+' (international).
// reference: the concatenation reference, used only when the text needs more than one message.
EncodeResult encodeSubmit(std::string_view number, std::u16string_view text, uint8_t reference);

struct DecodedSubmit {
    std::string number;   // with '+' when the type of number is international
    Coding coding = Coding::Gsm7;
    std::u16string text;  // Data8 octets are carried one to a unit
    bool concatenated = false;
    int reference = 0, total = 1, sequence = 1;
    int messageReference = 0;
};

// Reads one SMS-SUBMIT PDU in hex (with its SMSC octets). False with error set on anything malformed:
// odd or non-hex digits, lengths past the end, a message type other than SUBMIT.
bool decodeSubmit(std::string_view hex, DecodedSubmit& out, std::string& error);

// Hex text of octets (upper case) and back; fromHex fails on odd length or a non-hex digit.
std::string toHex(const std::vector<uint8_t>& octets);
bool fromHex(std::string_view hex, std::vector<uint8_t>& out);

// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD), for logs and files.
std::string toUtf8(std::u16string_view text);

} // namespace sms
