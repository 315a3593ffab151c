#pragma once
// The SMS library's C interface: one call sends one text to one mobile phone through the GSM modem on
// a numbered serial port. Texts are zero-terminated CP936 strings.

#include <string>

extern "C" {

// Sends text to mobile through the modem on port (1-based: 1 is COM1). baud is the line speed;
// timeout is how long, in seconds, each answer of the modem is awaited. Nonzero when every message the
// text needed was accepted by the modem.
unsigned char SendMobSms(const char* mobile, const char* text, int port, int baud, int timeout);

// The device of a port number for SendMobSms (the desk resolves COMn through its settings). Null or
// empty restores the default, /dev/ttyS<port-1>.
void SmsSetPortDevice(int port, const char* device);
}

namespace sms {

// The device SendMobSms uses for port.
std::string portDevice(int port);

// Why the last SendMobSms call of this thread failed; empty after a success. For logs.
std::string lastError();

} // namespace sms
