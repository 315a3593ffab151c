#pragma once
// A GSM modem on a serial line, driven with the text-message commands of 3GPP TS 27.005 in PDU mode:
// AT, AT+CMGF=0, then for every part AT+CMGS=<length>, the "> " prompt, the PDU and Ctrl-Z, and
// "+CMGS: <ref>" with OK, or ERROR / +CMS ERROR: <n>.

#include <cstdint>
#include <string>
#include <string_view>

namespace sms {

enum class ReplyKind {
    Incomplete, // no final answer yet
    Prompt,     // "> ": the modem waits for the PDU
    Ok,
    Error,      // ERROR, +CMS ERROR: n or +CME ERROR: n
};

struct ModemReply {
    ReplyKind kind = ReplyKind::Incomplete;
    std::string finalLine;     // the line that ended the reply, as received ("+CMS ERROR: 500")
    int messageReference = -1; // from a "+CMGS: <ref>" line, when one came
};

// Reads everything the modem sent since a command. Echoed commands, blank lines and unsolicited lines
// are skipped; the first final result code ends the reply. With expectPrompt, a '>' that starts a line
// not yet ended also ends it. Any bytes are safe to pass.
ModemReply parseModemReply(std::string_view received, bool expectPrompt);

struct SendResult {
    bool ok = false;
    std::string error; // why the message did not go out; empty when ok
    int parts = 0;     // messages the text needed
    int partsSent = 0; // messages the modem accepted, in order
};

// Sends text to number through the modem on device: opens and sets up the line at baud, checks the
// modem, switches it to PDU mode and submits every part. Each answer is awaited at most replyTimeoutMs;
// the line is closed again before returning. Stops at the first refused part.
SendResult sendText(const std::string& device, const std::string& number, std::u16string_view text, int baud,
                    int replyTimeoutMs);

} // namespace sms
