// Any bytes as a modem's answer and as a received PDU: neither reader reads out of bounds, and what
// they hand back keeps to its fields.

#include "platform/sms/Modem.h"
#include "platform/sms/Pdu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool prompt : {false, true}) {
        const sms::ModemReply r = sms::parseModemReply(bytes, prompt);
        require((r.kind == sms::ReplyKind::Incomplete) == r.finalLine.empty());
        require(prompt || r.kind != sms::ReplyKind::Prompt);
    }
    sms::DecodedSubmit d;
    std::string error;
    if (sms::decodeSubmit(bytes, d, error)) {
        require(!d.concatenated || (d.sequence >= 1 && d.sequence <= d.total));
        require(d.text.size() <= size);
    } else {
        require(!error.empty());
    }
    return 0;
}
