// The modem's answers as the SMS layer reads them: echo and unsolicited lines skipped, the first final
// result code or the prompt ends the answer, anything else keeps waiting.

#include "platform/sms/Modem.h"

#include <gtest/gtest.h>
#include <random>

using sms::ReplyKind;

TEST(ModemReply, FindsTheFinalAnswer) {
    struct Case {
        std::string received;
        bool expectPrompt;
        ReplyKind kind;
        std::string finalLine;
        int reference;
    } cases[] = {
        {"\r\nOK\r\n", false, ReplyKind::Ok, "OK", -1},
        {"AT\r\r\nOK\r\n", false, ReplyKind::Ok, "OK", -1}, // echo on
        {"\r\nRING\r\n\r\n+CREG: 1\r\n\r\nOK\r\n", false, ReplyKind::Ok, "OK", -1},
        {"\r\nERROR\r\n", false, ReplyKind::Error, "ERROR", -1},
        {"\r\n+CMS ERROR: 500\r\n", false, ReplyKind::Error, "+CMS ERROR: 500", -1},
        {"\r\n+CME ERROR: 10\r\n", false, ReplyKind::Error, "+CME ERROR: 10", -1},
        {"\r\n+CMGS: 12\r\n\r\nOK\r\n", false, ReplyKind::Ok, "OK", 12},
        {"0011000B91\x1A\r\n+CMGS: 7\r\n\r\nOK\r\n", false, ReplyKind::Ok, "OK", 7}, // echoed PDU
        {"\r\n+CMGS: 12\r\n", false, ReplyKind::Incomplete, "", 12},
        {"\r\nO", false, ReplyKind::Incomplete, "", -1},
        {"\r\nOK", false, ReplyKind::Incomplete, "", -1}, // not ended yet: could become OKAY
        {"\r\nOKAY\r\n", false, ReplyKind::Incomplete, "", -1},
        {"", false, ReplyKind::Incomplete, "", -1},
        {"AT+CMGS=22\r\r\n> ", true, ReplyKind::Prompt, ">", -1},
        {"\r\n>", true, ReplyKind::Prompt, ">", -1},
        {"\r\n> ", false, ReplyKind::Incomplete, "", -1}, // a prompt nobody asked for is no answer
        {"\r\n+CMS ERROR: 304\r\n", true, ReplyKind::Error, "+CMS ERROR: 304", -1},
        {"\r\nOK\r\n", true, ReplyKind::Ok, "OK", -1},
        {"#$%a1\r\n~~ 0f\r\nzz", true, ReplyKind::Incomplete, "", -1},
    };
    for (const auto& c : cases) {
        auto r = sms::parseModemReply(c.received, c.expectPrompt);
        EXPECT_EQ(r.kind, c.kind) << c.received;
        EXPECT_EQ(r.finalLine, c.finalLine) << c.received;
        EXPECT_EQ(r.messageReference, c.reference) << c.received;
    }
}

TEST(ModemReply, TakesAnyBytes) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string s(rng() % 64, '\0');
        for (char& c : s)
            c = static_cast<char>(rng() % 4 == 0 ? "\r\n>+:"[rng() % 5] : rng() % 256);
        auto r = sms::parseModemReply(s, i % 2 == 0);
        if (r.kind == ReplyKind::Incomplete) {
            EXPECT_TRUE(r.finalLine.empty());
        }
    }
}
