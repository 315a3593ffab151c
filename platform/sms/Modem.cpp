/*
 * Sends a text as SMS through a serial modem. sendText encodes the text into SMS-SUBMIT parts,
 * opens and sets up the line, and drives a Dialog through AT, AT+CMGF=0, then for each part
 * AT+CMGS with its prompt and the PDU. Each Dialog exchange clears pending input, writes, then
 * gathers bytes until parseModemReply reports a final answer or the deadline passes. The counter
 * nextReference is shared by all calls and threads and supplies the concatenation reference of
 * each text.
 */
#include "platform/sms/Modem.h"

#include "platform/serial/SerialPort.h"
#include "platform/sms/Pdu.h"

#include <atomic>
#include <chrono>

namespace sms {

namespace {

using Clock = std::chrono::steady_clock;

// More than any sane answer: a line that keeps talking is not a modem that answers.
constexpr std::size_t kMaxReply = 16 * 1024;

// Only spaces and tabs are stripped; CR and LF never reach here, because parseModemReply splits
// lines on them first.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Reads at most 9 digits, so the value stays below 10^9 and fits an int. Gives -1 when no digit
// leads: "  12 " gives 12, "x" gives -1.
int leadingNumber(std::string_view s) {
    s = trimmed(s);
    long v = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < 9 && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10 + (s[i] - '0');
    return i == 0 ? -1 : static_cast<int>(v);
}

// Incremented once per sendText call from any thread; only its low 8 bits are used, so references
// repeat every 256 texts.
std::atomic<unsigned> nextReference{0};

class Dialog {
public:
    Dialog(serial::SerialPort& port, int timeoutMs) : port_(port), timeoutMs_(timeoutMs) {}

    // Sends bytes and waits for the answer; false with error set when the answer is not the one wanted.
    bool exchange(const std::string& bytes, bool expectPrompt, ModemReply& reply, std::string& error) {
        // Drops bytes still waiting on the line, such as unsolicited lines or a late answer, so
        // the parse sees only this command's reply.
        port_.purgeInput();
        if (port_.write(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
            error = "cannot write to the modem: " + port_.lastError();
            return false;
        }
        std::string got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
        for (;;) {
            // Recomputed on every pass, so timeoutMs_ bounds the whole reply rather than each
            // read.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                error = "no answer from the modem within " + std::to_string(timeoutMs_) + " ms";
                return false;
            }
            char buf[256];
            // Waits up to the time left for one byte, then takes whatever else is already buffered
            // without waiting.
            long n = port_.readFor(buf, 1, static_cast<int>(left));
            if (n < 0) {
                error = "the modem's line failed: " + port_.lastError();
                return false;
            }
            if (n == 0) continue;
            got.append(buf, 1);
            long more = port_.readAvailable(buf, sizeof buf);
            if (more > 0) got.append(buf, static_cast<std::size_t>(more));
            if (got.size() > kMaxReply) {
                error = "the modem answers without end";
                return false;
            }
            // The whole buffer is parsed again after each read; kMaxReply bounds that work.
            reply = parseModemReply(got, expectPrompt);
            if (reply.kind == ReplyKind::Incomplete) continue;
            if (reply.kind == ReplyKind::Error) {
                error = "the modem refused: " + reply.finalLine;
                return false;
            }
            // When a prompt was wanted, even OK counts as a failure, because the PDU must not be
            // sent.
            if (expectPrompt && reply.kind != ReplyKind::Prompt) {
                error = "the modem answered " + reply.finalLine + " where it should wait for the message";
                return false;
            }
            return true;
        }
    }

    bool command(const std::string& text, std::string& error) {
        ModemReply reply;
        return exchange(text + "\r", false, reply, error);
    }

private:
    serial::SerialPort& port_;
    int timeoutMs_;
};

} // namespace

ModemReply parseModemReply(std::string_view received, bool expectPrompt) {
    ModemReply r;
    std::size_t start = 0;
    while (start < received.size()) {
        // CR and LF each end a line, so CRLF also yields an empty line, which matches no case and
        // is skipped.
        std::size_t end = received.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            // A line not yet ended: only the prompt comes that way.
            std::string_view rest = trimmed(received.substr(start));
            if (expectPrompt && startsWith(rest, ">")) {
                r.kind = ReplyKind::Prompt;
                r.finalLine = ">";
            }
            return r;
        }
        std::string_view line = trimmed(received.substr(start, end - start));
        start = end + 1;
        if (line == "OK") {
            r.kind = ReplyKind::Ok;
            r.finalLine = line;
            return r;
        }
        if (line == "ERROR" || startsWith(line, "+CMS ERROR:") || startsWith(line, "+CME ERROR:")) {
            r.kind = ReplyKind::Error;
            r.finalLine = line;
            return r;
        }
        // The reference is recorded, but the reply goes on until the OK or error that follows it.
        if (startsWith(line, "+CMGS:")) r.messageReference = leadingNumber(line.substr(6));
        else if (expectPrompt && startsWith(line, ">")) {
            r.kind = ReplyKind::Prompt;
            r.finalLine = ">";
            return r;
        }
    }
    return r;
}

SendResult sendText(const std::string& device, const std::string& number, std::u16string_view text, int baud,
                    int replyTimeoutMs) {
    SendResult result;
    // The concatenation reference is one octet: the 257th call wraps back to 0.
    const auto reference = static_cast<uint8_t>(nextReference.fetch_add(1) & 0xFF);
    const EncodeResult encoded = encodeSubmit(number, text, reference);
    if (!encoded.ok) {
        result.error = encoded.error;
        return result;
    }
    result.parts = static_cast<int>(encoded.parts.size());
    if (serial::baudConstant(baud) == 0) {
        result.error = "unsupported speed " + std::to_string(baud);
        return result;
    }

    serial::SerialPort port;
    if (!port.open(device) || !port.configure(baud)) {
        result.error = "cannot open " + device + ": " + port.lastError();
        return result;
    }
    // A timeout of zero or less becomes 1 ms, so the deadline always lies ahead of the first
    // check.
    Dialog modem(port, replyTimeoutMs > 0 ? replyTimeoutMs : 1);
    // AT checks that the modem answers. AT+CMGF=0 selects PDU mode, which must be set before
    // AT+CMGS because its length counts TPDU octets.
    if (!modem.command("AT", result.error) || !modem.command("AT+CMGF=0", result.error)) return result;

    for (const SubmitPdu& part : encoded.parts) {
        ModemReply reply;
        if (!modem.exchange("AT+CMGS=" + std::to_string(part.tpduLength) + "\r", true, reply, result.error)) {
            // A modem left waiting for a message would take our next command as one: cancel with ESC.
            const char esc = 0x1B;
            port.write(&esc, 1);
            return result;
        }
        // Ctrl-Z (0x1A) ends the PDU. Success needs OK, with +CMGS giving the reference.
        if (!modem.exchange(part.hex + "\x1A", false, reply, result.error)) return result;
        if (reply.messageReference < 0) {
            result.error = "the modem said OK without a message reference";
            return result;
        }
        // Counts only parts the modem accepted, so after a failure the caller knows how many went
        // out.
        ++result.partsSent;
    }
    result.ok = true;
    return result;
}

} // namespace sms
