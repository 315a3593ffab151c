/*
 * Builds and reads SMS-SUBMIT PDUs. encodeSubmit encodes the number with encodeAddress, tries
 * toGsm7 and falls back to UCS-2, splits long texts with chunks, wraps each piece with tpdu, and
 * finish adds the SMSC octet and converts the result to hex. decodeSubmit walks the same layout in
 * reverse with a bounds-checked cursor and reuses unpack7 and fromGsm7. The tables kBasic and
 * kExtension serve both directions. toHex, fromHex and toUtf8 are standalone helpers used for
 * transport and logging.
 */
#include "platform/sms/Pdu.h"

#include <array>

namespace sms {

namespace {

// The GSM 7-bit default alphabet, by septet.
constexpr std::array<char16_t, 128> kBasic = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', //
    u'\u00F2', u'\u00C7', u'\n',  u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5', //
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', //
    u'\u03A3', u'\u0398', u'\u039E', u'\u00A0', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', //
    u' ',    u'!',      u'"',     u'#',      u'\u00A4', u'%',      u'&',      u'\'', //
    u'(',    u')',      u'*',     u'+',      u',',      u'-',      u'.',      u'/', //
    u'0',    u'1',      u'2',     u'3',      u'4',      u'5',      u'6',      u'7', //
    u'8',    u'9',      u':',     u';',      u'<',      u'=',      u'>',      u'?', //
    u'\u00A1', u'A',    u'B',     u'C',      u'D',      u'E',      u'F',      u'G', //
    u'H',    u'I',      u'J',     u'K',      u'L',      u'M',      u'N',      u'O', //
    u'P',    u'Q',      u'R',     u'S',      u'T',      u'U',      u'V',      u'W', //
    u'X',    u'Y',      u'Z',     u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7', //
    u'\u00BF', u'a',    u'b',     u'c',      u'd',      u'e',      u'f',      u'g', //
    u'h',    u'i',      u'j',     u'k',      u'l',      u'm',      u'n',      u'o', //
    u'p',    u'q',      u'r',     u's',      u't',      u'u',      u'v',      u'w', //
    u'x',    u'y',      u'z',     u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0', //
};
constexpr uint8_t kEscape = 0x1B; // its slot in kBasic holds a placeholder that toGsm7 never matches

// One extension character: code is the septet that follows ESC in the stream.
struct Extension {
    uint8_t code;
    char16_t ch;
};
// Each entry costs two septets (ESC + code), so a "€" counts twice against kMaxSeptets.
constexpr Extension kExtension[] = {
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
};

// decodeSubmit reads both forms; encodeSubmit writes only the 8-bit one.
constexpr uint8_t kConcatIe = 0x00;      // concatenated message, 8-bit reference
constexpr uint8_t kConcatIe16 = 0x08;    // the same with a 16-bit reference

// Returns -1 for any non-hex character, which makes fromHex fail.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Semi-octet BCD with the digits of each pair swapped. "+12345" gives length 5 (digits, not
// octets), type 0x91, then 0x21 0x43 0xF5; an odd count is padded with F in the high nibble.
bool encodeAddress(std::string_view number, std::vector<uint8_t>& out, std::string& error) {
    uint8_t type = 0x81; // unknown numbering, ISDN plan
    if (!number.empty() && number.front() == '+') {
        type = 0x91; // international
        number.remove_prefix(1);
    }
    if (number.empty() || number.size() > 20) {
        error = "the number must have 1 to 20 digits";
        return false;
    }
    for (char c : number)
        if (c < '0' || c > '9') {
            error = "the number may hold only digits after an optional '+'";
            return false;
        }
    out.push_back(static_cast<uint8_t>(number.size()));
    out.push_back(type);
    for (std::size_t i = 0; i < number.size(); i += 2) {
        uint8_t lo = static_cast<uint8_t>(number[i] - '0');
        uint8_t hi = i + 1 < number.size() ? static_cast<uint8_t>(number[i + 1] - '0') : 0x0F;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Cuts units into runs of at most max, never between the halves of a pair: an ESC and its code
// (Gsm7) or a surrogate pair (Ucs2).
template <typename T, typename Pair>
std::vector<std::vector<T>> chunks(const std::vector<T>& units, std::size_t max, Pair startsPair) {
    std::vector<std::vector<T>> out;
    std::size_t i = 0;
    while (i < units.size()) {
        std::size_t n = std::min(max, units.size() - i);
        // If the last unit of the run starts a pair and units remain, the run is shortened by one
        // so the pair moves whole into the next run. n > 1 keeps a run from becoming empty.
        // Example: max 153 with an ESC at offset 152 gives a run of 152.
        if (i + n < units.size() && n > 1 && startsPair(units[i + n - 1])) --n;
        out.emplace_back(units.begin() + static_cast<long>(i), units.begin() + static_cast<long>(i + n));
        i += n;
    }
    return out;
}

// Layout: first octet, message reference, address, PID, DCS, UDL, user data. The caller supplies
// udl in septets for GSM 7-bit and in octets for UCS-2.
std::vector<uint8_t> tpdu(const std::vector<uint8_t>& address, bool header, uint8_t dcs, uint8_t udl,
                          const std::vector<uint8_t>& ud) {
    std::vector<uint8_t> t;
    t.push_back(header ? 0x41 : 0x01); // SMS-SUBMIT, no validity period; 0x40: user data header present
    t.push_back(0x00);                 // message reference: the modem assigns it
    t.insert(t.end(), address.begin(), address.end());
    t.push_back(0x00); // protocol identifier: plain short message
    t.push_back(dcs);
    t.push_back(udl);
    t.insert(t.end(), ud.begin(), ud.end());
    return t;
}

// The leading 0x00 is the SMSC length octet; tpduLength leaves it out, as AT+CMGS=<length>
// expects.
SubmitPdu finish(const std::vector<uint8_t>& t) {
    std::vector<uint8_t> all{0x00};
    all.insert(all.end(), t.begin(), t.end());
    return {toHex(all), static_cast<int>(t.size())};
}

// Writes 1 to 4 bytes depending on the range of c; U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// Searches the basic table before the extension table, so a character found there costs one
// septet. Skipping the kEscape slot keeps its placeholder from being emitted as a character.
std::optional<std::vector<uint8_t>> toGsm7(std::u16string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size());
    for (char16_t c : text) {
        bool found = false;
        for (uint8_t s = 0; s < 128; ++s)
            if (kBasic[s] == c && s != kEscape) {
                out.push_back(s);
                found = true;
                break;
            }
        if (found) continue;
        for (const auto& e : kExtension)
            if (e.ch == c) {
                out.push_back(kEscape);
                out.push_back(e.code);
                found = true;
                break;
            }
        if (!found) return std::nullopt;
    }
    return out;
}

// Septets are masked to 7 bits. After ESC, the code takes its kBasic character unless kExtension
// overrides it. An ESC at the very end becomes a space.
std::u16string fromGsm7(const std::vector<uint8_t>& septets) {
    std::u16string out;
    for (std::size_t i = 0; i < septets.size(); ++i) {
        uint8_t s = septets[i] & 0x7F;
        if (s == kEscape && i + 1 < septets.size()) {
            uint8_t code = septets[++i] & 0x7F;
            char16_t ch = kBasic[code];
            for (const auto& e : kExtension)
                if (e.code == code) ch = e.ch;
            out += ch;
        } else {
            out += s == kEscape ? u' ' : kBasic[s];
        }
    }
    return out;
}

// Each septet goes in at bit pos; when pos % 8 > 1 its 7 bits do not fit and the top bits spill
// into the next octet. "hi" (0x68, 0x69) packs to E8 34, two octets for 14 bits.
std::vector<uint8_t> pack7(const std::vector<uint8_t>& septets, int fillBits) {
    const std::size_t bits = static_cast<std::size_t>(fillBits) + 7 * septets.size();
    std::vector<uint8_t> out((bits + 7) / 8, 0);
    std::size_t pos = static_cast<std::size_t>(fillBits);
    for (uint8_t s : septets) {
        const unsigned v = s & 0x7Fu;
        out[pos / 8] = static_cast<uint8_t>(out[pos / 8] | (v << (pos % 8)));
        if (pos % 8 > 1) out[pos / 8 + 1] = static_cast<uint8_t>(out[pos / 8 + 1] | (v >> (8 - pos % 8)));
        pos += 7;
    }
    return out;
}

// Mirrors pack7, but stops early rather than read past the octets, so it may return fewer than
// count septets.
std::vector<uint8_t> unpack7(const std::vector<uint8_t>& octets, std::size_t count, int fillBits) {
    std::vector<uint8_t> out;
    std::size_t pos = static_cast<std::size_t>(fillBits);
    for (std::size_t i = 0; i < count; ++i, pos += 7) {
        if (pos / 8 >= octets.size()) break;
        unsigned v = octets[pos / 8] >> (pos % 8);
        if (pos % 8 > 1) {
            if (pos / 8 + 1 >= octets.size()) break;
            v |= static_cast<unsigned>(octets[pos / 8 + 1]) << (8 - pos % 8);
        }
        out.push_back(static_cast<uint8_t>(v & 0x7F));
    }
    return out;
}

EncodeResult encodeSubmit(std::string_view number, std::u16string_view text, uint8_t reference) {
    EncodeResult r;
    std::vector<uint8_t> address;
    if (!encodeAddress(number, address, r.error)) return r;

    if (auto septets = toGsm7(text)) {
        r.coding = Coding::Gsm7;
        // 160 septets are 1120 bits, exactly 140 octets.
        if (septets->size() <= kMaxSeptets) {
            r.parts.push_back(finish(tpdu(address, false, 0x00, static_cast<uint8_t>(septets->size()),
                                          pack7(*septets))));
        } else {
            // ESC counts as a pair start, so an extension character never spans two parts.
            auto pieces = chunks(*septets, kMaxSeptetsInPart, [](uint8_t s) { return s == kEscape; });
            if (pieces.size() > kMaxParts) {
                r.error = "the text needs more than 255 messages";
                return r;
            }
            const auto total = static_cast<uint8_t>(pieces.size());
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                // The 6 header octets are 48 bits; one fill bit brings the text to a septet boundary.
                std::vector<uint8_t> ud = {5, kConcatIe, 3, reference, total, static_cast<uint8_t>(i + 1)};
                auto packed = pack7(pieces[i], 1);
                ud.insert(ud.end(), packed.begin(), packed.end());
                // For GSM 7-bit, UDL counts septets including the header: 7 + 153 gives 160.
                r.parts.push_back(finish(tpdu(address, true, 0x00, static_cast<uint8_t>(7 + pieces[i].size()), ud)));
            }
        }
    } else {
        r.coding = Coding::Ucs2;
        // UCS-2 is written as UTF-16 code units, high octet first; characters outside the BMP take
        // two units.
        std::vector<char16_t> units(text.begin(), text.end());
        auto octets = [](const std::vector<char16_t>& u) {
            std::vector<uint8_t> o;
            for (char16_t c : u) {
                o.push_back(static_cast<uint8_t>(c >> 8));
                o.push_back(static_cast<uint8_t>(c & 0xFF));
            }
            return o;
        };
        // 70 units are 140 octets.
        if (units.size() <= kMaxUcs2) {
            auto ud = octets(units);
            r.parts.push_back(finish(tpdu(address, false, 0x08, static_cast<uint8_t>(ud.size()), ud)));
        } else {
            // A high surrogate (D800 to DBFF) starts a pair, so the pair stays in one part.
            auto pieces = chunks(units, kMaxUcs2InPart, [](char16_t c) { return c >= 0xD800 && c < 0xDC00; });
            if (pieces.size() > kMaxParts) {
                r.error = "the text needs more than 255 messages";
                return r;
            }
            const auto total = static_cast<uint8_t>(pieces.size());
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                std::vector<uint8_t> ud = {5, kConcatIe, 3, reference, total, static_cast<uint8_t>(i + 1)};
                auto o = octets(pieces[i]);
                ud.insert(ud.end(), o.begin(), o.end());
                // For UCS-2, UDL counts octets including the header: 6 + 2 × 67 gives 140.
                r.parts.push_back(finish(tpdu(address, true, 0x08, static_cast<uint8_t>(ud.size()), ud)));
            }
        }
    }
    r.ok = true;
    return r;
}

bool decodeSubmit(std::string_view hex, DecodedSubmit& out, std::string& error) {
    out = {};
    std::vector<uint8_t> b;
    if (!fromHex(hex, b)) {
        error = "not hex";
        return false;
    }
    std::size_t p = 0;
    // Each read is preceded by need(n), so a short PDU fails with an error instead of reading past
    // b.
    auto need = [&](std::size_t n) {
        if (p + n <= b.size()) return true;
        error = "the PDU ends early";
        return false;
    };
    if (!need(1)) return false;
    // b[0] is the length of the SMSC information in octets, which is skipped whole.
    p += 1 + b[0]; // service centre address
    if (!need(2)) return false;
    const uint8_t first = b[p++];
    // The low two bits are the message type; 01 is SUBMIT.
    if ((first & 0x03) != 0x01) {
        error = "not an SMS-SUBMIT";
        return false;
    }
    const bool header = first & 0x40;
    // VPF selects how many validity octets follow the DCS: 0 for none, 1 for relative (2), 7 for
    // the other forms.
    const int vpf = (first >> 3) & 0x03;
    out.messageReference = b[p++];

    if (!need(2)) return false;
    // The length counts digits, not octets; (digits + 1) / 2 octets follow the type octet.
    const std::size_t digits = b[p];
    const uint8_t type = b[p + 1];
    p += 2;
    if (!need((digits + 1) / 2)) return false;
    if ((type & 0x70) == 0x10) out.number = "+";
    for (std::size_t i = 0; i < digits; ++i) {
        uint8_t o = b[p + i / 2];
        uint8_t d = (i % 2 == 0) ? (o & 0x0F) : (o >> 4);
        // Nibbles above 9 map to "*#abc", and 0xF maps to '?' (index capped at 5).
        out.number += d < 10 ? static_cast<char>('0' + d) : "*#abc?"[std::min<int>(d - 10, 5)];
    }
    p += (digits + 1) / 2;

    if (!need(2)) return false;
    ++p; // protocol identifier
    const uint8_t dcs = b[p++];
    // Only the general coding group (bits 7-6 = 00) and group F are read. In group 00, bits 3-2
    // select 8-bit (01) or UCS-2 (10), otherwise GSM 7-bit; in group F, bit 2 selects 8-bit.
    if ((dcs & 0xC0) == 0x00 || (dcs & 0xF0) == 0xF0) {
        const uint8_t alphabet = (dcs & 0xF0) == 0xF0 ? (dcs & 0x04) : (dcs & 0x0C);
        out.coding = alphabet == 0x08 ? Coding::Ucs2 : alphabet == 0x04 ? Coding::Data8 : Coding::Gsm7;
    } else {
        error = "unsupported data coding scheme";
        return false;
    }
    const std::size_t vpLength = vpf == 0 ? 0 : vpf == 2 ? 1 : 7;
    if (!need(vpLength + 1)) return false;
    p += vpLength;
    const std::size_t udl = b[p++];
    const std::vector<uint8_t> ud(b.begin() + static_cast<long>(p), b.end());
    // For GSM 7-bit, udl is in septets and is rounded up to octets: 160 gives 140.
    const std::size_t udOctets = out.coding == Coding::Gsm7 ? (udl * 7 + 7) / 8 : udl;
    if (ud.size() < udOctets) {
        error = "the user data is shorter than its length";
        return false;
    }

    std::size_t headerOctets = 0;
    if (header) {
        if (ud.empty() || std::size_t{ud[0]} + 1 > udOctets) {
            error = "the user data header runs past the user data";
            return false;
        }
        headerOctets = ud[0] + 1u;
        // Walks the header elements; unknown ones are skipped, and a later concatenation element
        // overwrites an earlier one.
        for (std::size_t i = 1; i + 1 < headerOctets;) {
            const uint8_t iei = ud[i], len = ud[i + 1];
            if (i + 2 + len > headerOctets) {
                error = "a header element runs past the header";
                return false;
            }
            if (iei == kConcatIe && len == 3) {
                out.concatenated = true;
                out.reference = ud[i + 2];
                out.total = ud[i + 3];
                out.sequence = ud[i + 4];
            } else if (iei == kConcatIe16 && len == 4) {
                out.concatenated = true;
                out.reference = ud[i + 2] << 8 | ud[i + 3];
                out.total = ud[i + 4];
                out.sequence = ud[i + 5];
            }
            i += 2u + len;
        }
        // The sequence must lie in 1..total.
        if (out.concatenated && (out.total == 0 || out.sequence == 0 || out.sequence > out.total)) {
            error = "a concatenation header out of range";
            return false;
        }
    }

    if (out.coding == Coding::Gsm7) {
        // Rounding up includes the fill bits: a 6-octet header (48 bits) gives 7 septets, which
        // are dropped from the front.
        const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
        if (headerSeptets > udl) {
            error = "the user data header runs past the user data";
            return false;
        }
        auto septets = unpack7(ud, udl);
        septets.erase(septets.begin(), septets.begin() + static_cast<long>(headerSeptets));
        out.text = fromGsm7(septets);
    } else if (out.coding == Coding::Ucs2) {
        if ((udl - headerOctets) % 2 != 0) {
            error = "UCS-2 user data of odd length";
            return false;
        }
        for (std::size_t i = headerOctets; i + 1 < udl; i += 2)
            out.text += static_cast<char16_t>(ud[i] << 8 | ud[i + 1]);
    } else {
        for (std::size_t i = headerOctets; i < udl; ++i)
            out.text += static_cast<char16_t>(ud[i]);
    }
    return true;
}

std::string toHex(const std::vector<uint8_t>& octets) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(octets.size() * 2);
    for (uint8_t o : octets) {
        s += digits[o >> 4];
        s += digits[o & 0x0F];
    }
    return s;
}

bool fromHex(std::string_view hex, std::vector<uint8_t>& out) {
    out.clear();
    if (hex.size() % 2 != 0) return false;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives U+1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace sms
