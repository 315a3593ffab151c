// Messages in PDU form: septet packing, whole SMS-SUBMIT PDUs against known bytes, the split into
// concatenated parts, and the decoder the simulated modem reads them with.

#include "platform/sms/Pdu.h"
#include "platform/sms/Text.h"

#include <gtest/gtest.h>

using namespace sms;

namespace {

std::vector<uint8_t> bytes(std::string_view hex) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(fromHex(hex, out)) << hex;
    return out;
}

std::vector<uint8_t> septetsOf(std::string_view ascii) {
    return std::vector<uint8_t>(ascii.begin(), ascii.end());
}

DecodedSubmit decode(const std::string& hex) {
    DecodedSubmit d;
    std::string error;
    EXPECT_TRUE(decodeSubmit(hex, d, error)) << error << " in " << hex;
    return d;
}

} // namespace

TEST(Pdu, PacksSeptets) {
    struct Case {
        std::vector<uint8_t> septets;
        int fill;
        std::string hex;
    } cases[] = {
        {septetsOf("hellohello"), 0, "E8329BFD4697D9EC37"},
        {septetsOf("a"), 0, "61"},
        {{0x7F, 0x01}, 1, "FE01"},                 // one fill bit shifts everything up by one
        {septetsOf("abcdefgh"), 0, "61F1985C369FD1"}, // eight septets fill seven octets exactly
        {{}, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(pack7(c.septets, c.fill)), c.hex);
        EXPECT_EQ(unpack7(bytes(c.hex), c.septets.size(), c.fill), c.septets) << c.hex;
    }
}

TEST(Pdu, EncodesWholeSubmits) {
    struct Case {
        std::string number;
        std::u16string text;
        std::string hex;
        int length;
        Coding coding;
    } cases[] = {
        {"13800138000", u"hellohello", "0001000B813108108300F000000AE8329BFD4697D9EC37", 22, Coding::Gsm7},
        {"+8613800138000", u"hellohello", "0001000D91683108108300F000000AE8329BFD4697D9EC37", 23, Coding::Gsm7},
        {"13800138000", u"\u4E2D\u6587", "0001000B813108108300F00008044E2D6587", 17, Coding::Ucs2},
        // Extension characters take an escape septet each: 4 septets for 2 characters.
        {"10086", u"\u20AC[", "00010005810180F60000049BF28607", 14, Coding::Gsm7},
        // A tab is in no GSM table, so the whole text goes as UCS-2.
        {"10086", u"a\tb", "00010005810180F6000806006100090062", 16, Coding::Ucs2},
    };
    for (const auto& c : cases) {
        auto r = encodeSubmit(c.number, c.text, 0);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.parts.size(), 1u);
        EXPECT_EQ(r.coding, c.coding);
        EXPECT_EQ(r.parts[0].hex, c.hex) << c.number;
        EXPECT_EQ(r.parts[0].tpduLength, c.length);
        auto d = decode(r.parts[0].hex);
        EXPECT_EQ(d.number, c.number);
        EXPECT_EQ(d.text, c.text);
        EXPECT_FALSE(d.concatenated);
    }
}

TEST(Pdu, SplitsLongTextsIntoConcatenatedParts) {
    struct Case {
        std::u16string text;
        Coding coding;
        std::vector<std::size_t> partLengths; // characters of text per part
    } cases[] = {
        {std::u16string(160, u'a'), Coding::Gsm7, {160}},
        {std::u16string(161, u'a'), Coding::Gsm7, {153, 8}},
        {std::u16string(306, u'a'), Coding::Gsm7, {153, 153}},
        // An escape pair is never cut: the euro sign would straddle septets 153 and 154.
        {std::u16string(152, u'a') + u"\u20AC" + std::u16string(10, u'b'), Coding::Gsm7, {152, 11}},
        {std::u16string(70, u'\u4E2D'), Coding::Ucs2, {70}},
        {std::u16string(71, u'\u4E2D'), Coding::Ucs2, {67, 4}},
        // Mixed text is UCS-2 as a whole: 60 Chinese characters and 20 letters need two messages.
        {std::u16string(60, u'\u6587') + std::u16string(20, u'x'), Coding::Ucs2, {67, 13}},
    };
    for (const auto& c : cases) {
        auto r = encodeSubmit("13800138000", c.text, 0x5A);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.coding, c.coding);
        ASSERT_EQ(r.parts.size(), c.partLengths.size());
        std::u16string joined;
        for (std::size_t i = 0; i < r.parts.size(); ++i) {
            auto d = decode(r.parts[i].hex);
            EXPECT_EQ(d.text.size(), c.partLengths[i]);
            EXPECT_EQ(d.concatenated, r.parts.size() > 1);
            if (r.parts.size() > 1) {
                EXPECT_EQ(d.reference, 0x5A);
                EXPECT_EQ(d.total, static_cast<int>(r.parts.size()));
                EXPECT_EQ(d.sequence, static_cast<int>(i + 1));
            }
            EXPECT_LE(r.parts[i].tpduLength, 140 + 13 + 1); // user data at most 140 octets
            joined += d.text;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST(Pdu, ConcatenationHeaderAndFillBitAreWhereTheStandardPutsThem) {
    auto r = encodeSubmit("10086", std::u16string(153, u'a') + u"hellohello", 0x07);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.parts.size(), 2u);
    // First octet 41 (header present), UDL 7 + 10 septets = 0x11, header 05 00 03 07 02 02, then
    // "hellohello" packed one bit up.
    std::vector<uint8_t> shifted = pack7(septetsOf("hellohello"), 1);
    EXPECT_EQ(r.parts[1].hex, "00410005810180F6000011050003070202" + toHex(shifted));
    EXPECT_EQ(toHex(shifted), "D06536FB8D2EB3D96F");
}

TEST(Pdu, RefusesNumbersThatAreNoNumbers) {
    for (const std::string& bad : std::vector<std::string>{"", "+", "1380013800a", "138 0013800", "++8613800138000",
                                                         std::string(21, '1')}) {
        auto r = encodeSubmit(bad, u"x", 0);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(Pdu, DecoderRefusesMalformedPdus) {
    const std::string good = "0001000B813108108300F000000AE8329BFD4697D9EC37";
    for (std::string bad : {std::string(""), good.substr(0, good.size() - 1), good.substr(0, good.size() - 2),
                            std::string("0001000B813108108300F000000AE8329BFD4697D9EC3Z"),
                            std::string("0000000B813108108300F000000AE8329BFD4697D9EC37"), // a DELIVER
                            std::string("0041000B813108108300F0000002FF00"),  // header longer than the data
                            std::string("0041000B813108108300F0000008050003010304E8"), // fourth of three
                            std::string("08")}) {
        DecodedSubmit d;
        std::string error;
        EXPECT_FALSE(decodeSubmit(bad, d, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(Cp936, DecodesToUtf16) {
    std::u16string out;
    std::string error;
    ASSERT_TRUE(decodeCp936("\xD6\xD0\xCE\xC4" "abc", out, error)) << error;
    EXPECT_EQ(out, u"\u4E2D\u6587abc");
    // A lead byte without its second half (a cut through a character) becomes '?'.
    ASSERT_TRUE(decodeCp936("ab\xD6", out, error));
    EXPECT_EQ(out, u"ab?");
    ASSERT_TRUE(decodeCp936("", out, error));
    EXPECT_TRUE(out.empty());
}
