/*
 * Converts CP936 bytes to UTF-16 with iconv, one block of output at a time, putting '?' in place
 * of each byte that fails to convert.
 */
#include "platform/sms/Text.h"

#include <cerrno>
#include <iconv.h>

namespace sms {

bool decodeCp936(std::string_view bytes, std::u16string& out, std::string& error) {
    out.clear();
    iconv_t cd = ::iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        error = "no CP936 converter in the C library";
        return false;
    }
    std::string in(bytes);
    char* src = in.data();
    std::size_t srcLeft = in.size();
    // Four output bytes per input byte plus slack; if that still runs out, E2BIG restarts the loop
    // with the buffer emptied.
    std::string buf(in.size() * 4 + 8, '\0');
    while (srcLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        const std::size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int err = errno;
        // The output is UTF-16LE, so each unit is the low byte plus the high byte shifted left 8.
        for (const char* p = buf.data(); p + 1 < dst; p += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
        if (r != static_cast<std::size_t>(-1)) break;
        // On an invalid or incomplete sequence, '?' is added, one byte is skipped, and conversion
        // resumes.
        if (err == EILSEQ || err == EINVAL) {
            out += u'?';
            ++src;
            --srcLeft;
        } else if (err != E2BIG) {
            break;
        }
    }
    ::iconv_close(cd);
    return true;
}

} // namespace sms
