/*
 * Runs one card-read attempt for the card window. start() takes the terminal path or the serial
 * path depending on the reader kind. The flags poll_, assemblyPoll_ and promptRunning_ tell the
 * window which of its three timers to run, and every change to them is reported through
 * setTimers(). The window's timers call tick(), assemblyTick() and promptTick(). A card read ends
 * up in hooks_.deliver, and the attempt then stops.
 */
#include "desk/reader/CardReadingSession.h"
#include "desk/reader/BusyScope.h"

#include "common/Prompter.h"


namespace reader {

namespace {

// Lower-casing makes the provider match case-insensitive; only the three names listed give
// ten-digit card numbers.
bool isTenDigitProvider(const QString& provider) {
    const QString p = provider.toLower();
    return p == QLatin1String("lorvane") || p == QLatin1String("quenmar") || p == QLatin1String("hemlo");
}

} // namespace

CardReadingSession::CardReadingSession(QString kind, QString provider, Prompter& prompter, TerminalLink* link,
                                       Hooks hooks)
    : kind_(parseReaderKindUpper(kind)), tenDigits_(isTenDigitProvider(provider)), prompter_(prompter),
      hooks_(std::move(hooks)), port_(prompter, link) {}

void CardReadingSession::start(const QString& devicePath) {
    if (kind_ == ReaderKind::NV820)
        startTerminal(devicePath);
    else
        startSerial(devicePath);
}

void CardReadingSession::startTerminal(const QString& path) {
    // When the terminal cannot be opened, the timers are left exactly as they were.
    if (!port_.openTerminal(path, QStringLiteral("找不到NV-820感应机！不能读取！"))) return;
    setTimers(true, assemblyPoll_, true);
}

void CardReadingSession::startSerial(const QString& path) {
    // The prompt starts before the port opens and poll and assembly keep their state; the close
    // lets a port still open from an earlier attempt be opened afresh.
    setTimers(poll_, assemblyPoll_, true);
    port_.serial().close();
    if (!port_.openSerial(path)) {
        stop();
        return;
    }
    setTimers(true, assemblyPoll_, true);
}

// assemblyPoll_ is kept as it was, so bytes already in the assembly buffer are still worked
// through after the attempt ends.
void CardReadingSession::stop() {
    prompt_.end();
    releasePort();
    setTimers(false, assemblyPoll_, false);
}

void CardReadingSession::close() {
    releasePort();
    setTimers(false, false, false);
}

void CardReadingSession::releasePort() {
    port_.release();
}

void CardReadingSession::tick() {
    if (!poll_ || busy_) return;
    // BusyScope sets busy_ for the duration of the poll, so a tick arriving through a nested event
    // loop returns at once.
    BusyScope busy(busy_);
    if (kind_ == ReaderKind::NV820)
        pollTerminal();
    else
        pollSerial();
}

void CardReadingSession::pollTerminal() {
    const auto card = port_.terminalCard();
    if (!card) return;
    port_.beep();
    if (hooks_.deliver) hooks_.deliver(QString::fromStdString(cardDisplay(*card, 10)));
    stop();
}

void CardReadingSession::pollSerial() {
    serial::SerialPort& port = port_.serial();
    const int q = port.bytesWaiting();
    if (q <= 0) return;
    // More bytes than the read buffer holds are discarded, and the attempt goes on.
    if (q > kReadBufferSize) {
        port.purgeInput();
        return;
    }
    if (isFramed(kind_)) {
        // Framed kinds are not read here: the 500 ms poll hands over to the assembly poll, and the
        // bytes stay in the port for assemblyTick().
        setTimers(false, true, promptRunning_);
        return;
    }
    long n = port.readAvailable(readBuf_.data(), static_cast<std::size_t>(q));
    if (n <= 0) return;
    const auto* data = readBuf_.data();
    const auto len = static_cast<std::size_t>(n);

    std::optional<std::string> text;
    if (kind_ == ReaderKind::RS232B) {
        if (auto v = decodeRs232B(data, len))
            text = tenDigits_ ? cardDisplay(*v, 10) : cardDisplay(*v % 65536, 6);
    } else if (tenDigits_) {
        if (auto v = decodeRs232(data, len)) text = cardDisplay(*v, 10);
    } else {
        if (auto v = decodeRs232Short(data, len)) text = cardDisplay(*v, 6);
    }
    // Undecodable data clears the target field and ends the attempt after a message.
    if (!text) {
        prompter_.info(QStringLiteral("收到的数据不正确！！！"));
        if (hooks_.clearTarget) hooks_.clearTarget();
        stop();
        return;
    }
    if (hooks_.deliver) hooks_.deliver(QString::fromStdString(*text));
    stop();
}

void CardReadingSession::assemblyTick() {
    if (!assemblyPoll_ || busy_) return;
    BusyScope busy(busy_);
    serial::SerialPort& port = port_.serial();
    int q = port.bytesWaiting();
    if (q < 0) q = 0;
    // The tick also runs with no new bytes while the buffer holds some, because assemble() returns
    // at most one frame per call.
    if (q == 0 && assembly_.empty()) return;
    if (q > kReadBufferSize) {
        port.purgeInput();
        return;
    }
    long n = q > 0 ? port.readAvailable(readBuf_.data(), static_cast<std::size_t>(q)) : 0;
    if (n < 0) n = 0;
    // With stopAtOverflow false, an overflow clears the buffer and the rest of this read goes on
    // filling it.
    append(assembly_, readBuf_.data(), static_cast<std::size_t>(n), false);
    if (auto frame = assemble(assembly_, FrameLetters::CardOrNv620)) acceptFrame(*frame);
}

void CardReadingSession::acceptFrame(const Frame& frame) {
    // The reader hears back at once, whatever is done with the card.
    const auto ack = ackFrame(frame, kind_ == ReaderKind::NV620);
    serial::SerialPort& port = port_.serial();
    if (port.isOpen()) port.write(ack.data(), ack.size());
    const std::uint32_t card = frame.card();
    // A frame whose card number is 0 has already been acknowledged but is not delivered, and the
    // attempt keeps running.
    if (card == 0) return;
    stop();
    const QString text = QString::fromStdString(cardDisplay(card, 10));
    if (hooks_.deliver) hooks_.deliver(text);
    // The card is delivered first and then cleared again, with a message, when the window's list
    // already holds it.
    if (hooks_.isRegistered && hooks_.isRegistered(text)) {
        prompter_.info(QStringLiteral("该卡号已经存在，请重新刷卡！"));
        if (hooks_.clearTarget) hooks_.clearTarget();
    }
}

void CardReadingSession::promptTick() {
    if (!promptRunning_) return;
    if (prompt_.tick()) stop();
}

void CardReadingSession::setTimers(bool poll, bool assembly, bool prompt) {
    // timersChanged fires only on a real change, so repeated calls with the same state do not
    // disturb the window's timers.
    const bool changed = poll != poll_ || assembly != assemblyPoll_ || prompt != promptRunning_;
    poll_ = poll;
    assemblyPoll_ = assembly;
    promptRunning_ = prompt;
    if (changed && hooks_.timersChanged) hooks_.timersChanged();
}

} // namespace reader
