/*
 * C entry points over sendText. SmsSetPortDevice writes, and portDevice reads, the port-to-device
 * map under devicesMutex. SendMobSms converts CP936 text, resolves the device and reports failures
 * through the thread-local lastErrorText.
 */
#include "platform/sms/SmsDll.h"

#include "platform/sms/Modem.h"
#include "platform/sms/Text.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

std::mutex devicesMutex;
std::map<int, std::string> devices;
thread_local std::string lastErrorText;

} // namespace

namespace sms {

std::string portDevice(int port) {
    {
        std::lock_guard lock(devicesMutex);
        if (auto it = devices.find(port); it != devices.end()) return it->second;
    }
    // Without an override, port n is /dev/ttyS(n-1): port 1 gives /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string lastError() {
    return lastErrorText;
}

} // namespace sms

extern "C" unsigned char SendMobSms(const char* mobile, const char* text, int port, int baud, int timeout) {
    lastErrorText.clear();
    if (!mobile || !text) {
        lastErrorText = "no number or no text";
        return 0;
    }
    if (port < 1) {
        lastErrorText = "no port " + std::to_string(port);
        return 0;
    }
    std::u16string utf16;
    if (!sms::decodeCp936(text, utf16, lastErrorText)) return 0;
    // Seconds are clamped to 1..3600 and then converted to ms: 0 gives 1000, 5000 gives 3600000.
    const int timeoutMs = std::clamp(timeout, 1, 3600) * 1000;
    const sms::SendResult r = sms::sendText(sms::portDevice(port), mobile, utf16, baud, timeoutMs);
    if (!r.ok) lastErrorText = r.error;
    return r.ok ? 1 : 0;
}

extern "C" void SmsSetPortDevice(int port, const char* device) {
    std::lock_guard lock(devicesMutex);
    if (!device || !*device) devices.erase(port);
    else devices[port] = device;
}
