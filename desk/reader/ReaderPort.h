#pragma once
// The port a reading holds: the desk's own serial port for the serial readers, or the terminal
// library's port for the NV820. Both reading sessions open, configure and release it here, and poll
// the terminal through it, so the two cannot drift apart.

#include "platform/serial/SerialPort.h"

#include <QString>
#include <cstdint>
#include <optional>

class Prompter;

namespace reader {

class TerminalLink;

class ReaderPort {
public:
    // link may be null when no terminal library is available; the terminal then cannot be opened.
    ReaderPort(Prompter& prompter, TerminalLink* link) : prompter_(prompter), link_(link) {}
    ~ReaderPort() { release(); }
    ReaderPort(const ReaderPort&) = delete;
    ReaderPort& operator=(const ReaderPort&) = delete;

    // Opens the serial device at 9600 baud; on failure the user has been told why and nothing is held.
    bool openSerial(const QString& path);
    // Opens the library's port, calls terminal 1 and switches its realtime reporting on. notFound is
    // the message for a terminal that does not answer (the two windows word it differently).
    bool openTerminal(const QString& path, const QString& notFound);
    // Closes whatever this reading opened, whatever the kind says now: a kind changed while reading
    // must not leave the library's port open behind it.
    void release();

    // The card the terminal reports, if any.
    std::optional<std::uint32_t> terminalCard();
    void beep();

    bool hasPort() const { return serial_.isOpen() || linkOpen_; }
    bool terminalOpen() const { return linkOpen_ && link_; }
    serial::SerialPort& serial() { return serial_; }
    const serial::SerialPort& serial() const { return serial_; }

private:
    Prompter& prompter_;
    TerminalLink* link_;
    serial::SerialPort serial_;
    bool linkOpen_ = false;
};

} // namespace reader
