/*
 * Runs the main window's card reading. start() opens the serial port or the terminal, begins the
 * prompt and reports through setReading(). tick() asks the hooks for the reader kind on every poll
 * and reads accordingly. Every card goes through deliver(), which runs the sign-in hook. ack_ and
 * ackPending_ are shared by pollSerial(), deliver() and sendAck(), so an RS485 reader is
 * acknowledged only for a card whose sign-in succeeded.
 */
#include "desk/reader/MainReader.h"
#include "desk/reader/BusyScope.h"

#include "common/Prompter.h"


namespace reader {

MainReader::MainReader(Prompter& prompter, TerminalLink* link, Hooks hooks)
    : prompter_(prompter), hooks_(std::move(hooks)), port_(prompter, link) {}

ReaderKind MainReader::kind() const {
    return parseReaderKind(hooks_.kind ? hooks_.kind() : QString());
}

bool MainReader::start(const QString& devicePath) {
    return kind() == ReaderKind::NV820 ? startTerminal(devicePath) : startSerial(devicePath);
}

bool MainReader::startSerial(const QString& path) {
    // A second start while a port is held is refused.
    if (hasPort()) {
        prompter_.info(QStringLiteral("通信端口正在使用，不能打开!"));
        return false;
    }
    if (!port_.openSerial(path)) return false;
    prompt_.begin();
    // Leftover input, assembly bytes and any pending acknowledgement are cleared, so a new start
    // does not act on old data.
    if (port_.serial().bytesWaiting() > 0) port_.serial().purgeInput();
    assembly_.clear();
    ackPending_ = false;
    setReading(true);
    return true;
}

bool MainReader::startTerminal(const QString& path) {
    if (!port_.openTerminal(path, QStringLiteral("找不到NV-820感应机！不能签到！"))) return false;
    prompt_.begin();
    setReading(true);
    return true;
}

void MainReader::stop() {
    port_.release();
    prompt_.end();
    ackPending_ = false;
    setReading(false);
}

void MainReader::tick() {
    if (!reading_ || busy_) return;
    BusyScope busy(busy_);
    if (hooks_.processEvents) hooks_.processEvents();
    // processEvents may run window code that stops reading, so the state is checked again before
    // polling.
    if (!reading_) return;
    const ReaderKind k = kind();
    if (k == ReaderKind::NV820)
        pollTerminal();
    else
        pollSerial(k);
}

void MainReader::pollTerminal() {
    // A kind switched to NV820 while a serial port is read has no terminal to ask: no card.
    const auto card = port_.terminalCard();
    if (!card) return;
    deliver(QString::fromStdString(cardDisplay(*card, 10)), true);
    // The beep sounds only if the sign-in did not stop reading.
    if (reading_) port_.beep();
}

void MainReader::pollSerial(ReaderKind k) {
    serial::SerialPort& port = port_.serial();
    int q = port.bytesWaiting();
    if (q < 0) q = 0;
    const bool rs485 = k == ReaderKind::RS485;
    // RS485 also runs with no new bytes while the assembly buffer holds some, so a second buffered
    // frame is still assembled.
    if (q == 0 && !(rs485 && !assembly_.empty())) return;
    if (q > kReadBufferSize) {
        port.purgeInput();
        return;
    }
    long n = q > 0 ? port.readAvailable(readBuf_.data(), static_cast<std::size_t>(q)) : 0;
    if (n < 0) n = 0;
    const auto* data = readBuf_.data();
    const auto len = static_cast<std::size_t>(n);

    if (rs485) {
        // With stopAtOverflow true, an overflow empties the buffer and drops the rest of this
        // read.
        if (!append(assembly_, data, len, true)) return;
        auto frame = assemble(assembly_, FrameLetters::CardOnly);
        if (!frame) return;
        if (hooks_.setClockAddress) hooks_.setClockAddress(frame->address());
        ack_ = ackFrame(*frame, false);
        // The acknowledgement is prepared before delivery so that the sign-in can call sendAck()
        // itself.
        ackPending_ = true;
        deliver(QString::fromStdString(cardDisplay(frame->card(), 10)), false);
        return;
    }
    // RS232 and RS232B decode each read as a complete message on its own.
    if (n == 0) return;
    if (k == ReaderKind::RS232B) {
        auto v = decodeRs232B(data, len);
        if (!v)
            badData();
        else
            deliver(QString::fromStdString(cardDisplay(*v, 10)), false);
        return;
    }
    auto v = decodeRs232(data, len);
    if (!v)
        badData();
    else
        deliver(QString::fromStdString(cardDisplay(*v, 10)), false);
}

void MainReader::badData() {
    if (hooks_.status) hooks_.status(QStringLiteral("收到的数据不正确！"));
    if (hooks_.clearCard) hooks_.clearCard();
}

void MainReader::deliver(const QString& card, bool absorbErrors) {
    prompt_.resetCounter();
    if (hooks_.status) hooks_.status(QStringLiteral("读卡正确！"));
    bool signedIn = false;
    try {
        signedIn = hooks_.deliver && hooks_.deliver(card);
    } catch (...) {
        ackPending_ = false;
        if (!absorbErrors) throw;
    }
    // The acknowledgement belongs to this card only: a failed sign-in leaves the reader without one.
    if (signedIn && ackPending_ && kind() == ReaderKind::RS485) sendAck();
    ackPending_ = false;
}

bool MainReader::sendAck() {
    serial::SerialPort& port = port_.serial();
    if (!ackPending_ || !port.isOpen()) return false;
    // The pending flag is cleared before writing, so the acknowledgement goes out at most once
    // even when the write fails. The result is true only for a complete write.
    ackPending_ = false;
    return port.write(ack_.data(), ack_.size()) == static_cast<long>(ack_.size());
}

void MainReader::promptTick() {
    if (!reading_) return;
    if (hooks_.processEvents) hooks_.processEvents();
    if (!reading_) return;
    prompt_.tick();
    // Reading stops on its own once no port is held any more.
    if (!hasPort()) stop();
}

void MainReader::setReading(bool on) {
    reading_ = on;
    // The hook runs on every call, even when the state does not change.
    if (hooks_.readingChanged) hooks_.readingChanged(on);
}

} // namespace reader
