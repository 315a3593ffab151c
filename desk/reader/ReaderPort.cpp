/*
 * Opens, polls and releases the port a reading holds, either the desk's serial port or the
 * terminal library's port. openTerminal works in order: it opens the library port, checks its
 * handle, calls the terminal, and only then switches realtime reporting on and sets linkOpen_.
 * release() undoes only what linkOpen_ records, then always closes the serial port. terminalCard()
 * and beep() do nothing unless the terminal was opened here.
 */
#include "desk/reader/ReaderPort.h"

#include "common/Prompter.h"
#include "desk/reader/TerminalLink.h"

#include <QFile>

namespace reader {

namespace {
// The address every library call in this file sends to.
constexpr int kTerminal = 1;
}

bool ReaderPort::openSerial(const QString& path) {
    if (!serial_.open(QFile::encodeName(path).toStdString())) {
        prompter_.message(QStringLiteral("打开通信端口错误!!"), QString(), Prompter::Icon::None);
        return false;
    }
    // The device is closed again when configuring fails, so a failed open leaves nothing held.
    if (!serial_.configure(9600)) {
        serial_.close();
        prompter_.message(QStringLiteral("通信端口设置错误!!!"), QString(), Prompter::Icon::None);
        return false;
    }
    return true;
}

bool ReaderPort::openTerminal(const QString& path, const QString& notFound) {
    const QString cannotOpen = QStringLiteral("串口打开失败！不能读取！");
    // Only 1 (opened) and 2 (already open) leave the library holding a port; a device that could not
    // be opened is told as such rather than as a terminal that does not answer.
    const int opened = link_ ? link_->openPort(QFile::encodeName(path).toStdString()) : -1;
    if (opened != 1 && opened != 2) {
        prompter_.info(cannotOpen);
        return false;
    }
    // An open reported as successful still counts as failed when the handle is not positive; the
    // port is closed so the library holds nothing.
    if (link_->comHandle() <= 0) {
        prompter_.info(cannotOpen);
        link_->closePort();
        return false;
    }
    // The three outputs are not used; only a return of 1 counts as the terminal answering.
    int a = 0, b = 0, c = 0;
    if (link_->call(kTerminal, a, b, c) != 1) {
        link_->closePort();
        prompter_.info(notFound);
        return false;
    }
    // 1 switches reporting on here; release() sends 2 to switch it off.
    link_->scoutInfoOnOff(kTerminal, 1);
    linkOpen_ = true;
    return true;
}

void ReaderPort::release() {
    // The library's port is touched only when this object opened it.
    if (linkOpen_ && link_) {
        link_->scoutInfoOnOff(kTerminal, 2);
        link_->closePort();
    }
    linkOpen_ = false;
    serial_.close();
}

std::optional<std::uint32_t> ReaderPort::terminalCard() {
    if (!terminalOpen()) return std::nullopt;
    // Pending input is dropped before the poll.
    link_->purgeInput();
    std::uint32_t card = 0;
    // A result other than 1, or a card number of 0, both mean no card.
    if (link_->scoutInfo(kTerminal, card) != 1 || card == 0) return std::nullopt;
    return card;
}

void ReaderPort::beep() {
    if (terminalOpen()) link_->beef(kTerminal, 1);
}

} // namespace reader
