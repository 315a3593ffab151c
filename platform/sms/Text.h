#pragma once
// CP936 bytes, as the desk's C-style calls carry texts, to UTF-16 for the message encoder. Uses the C
// library's converter, so the SMS layer stays free of Qt.

#include <string>
#include <string_view>

namespace sms {

// The UTF-16 text of CP936 bytes. A byte sequence that is no CP936 character (a lone lead byte at the
// end, say) becomes '?', so one bad byte does not lose the message. False with error set only when the
// converter itself is missing.
bool decodeCp936(std::string_view bytes, std::u16string& out, std::string& error);

} // namespace sms
