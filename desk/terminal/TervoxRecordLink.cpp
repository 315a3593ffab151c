/*
 * Adapts the tervox library calls to RecordLink. Every method hands back the library's return
 * code, with 1 meaning success, and fills its out-parameter only when it gets that code. Times
 * cross the boundary as days counted from 1899-12-30, with the time of day as the fraction.
 */
#include "desk/terminal/RecordLink.h"

#include "tervox/tervox.h"

namespace terminal {

double toDayCount(const QDateTime& dt) {
    // Worked: 1900-01-01 12:00 is 2 days past the base plus 43200000 of 86400000 ms, which gives
    // 2.5.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    return static_cast<double>(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime fromDayCount(double value) {
    // Rounded to the millisecond, so that a whole minute stays whole.
    const qint64 ms = static_cast<qint64>(value * 86400000.0 + (value >= 0 ? 0.5 : -0.5));
    // Integer division truncates toward zero, so a negative count needs the correction below. For
    // -0.25, ms is -21600000, days 0 and rest -21600000; the correction gives rest 64800000 and
    // days -1, which is 1899-12-29 18:00.
    qint64 days = ms / 86400000, rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)));
}

int TervoxRecordLink::openPort(const QString& path) {
    const QByteArray p = path.toLocal8Bit();
    return OpenPort(p.constData());
}

int TervoxRecordLink::closePort() {
    return ClosePort();
}

int TervoxRecordLink::recordCount(int address, int& count) {
    int32_t n = 0;
    const int r = GetRecordCount(address, &n);
    if (r == 1) count = n;
    return r;
}

int TervoxRecordLink::records(int address, int k, RecordPage& page) {
    // Cleared for every page: the library leaves the slots after the first card 0 as they were.
    TerminalRecord raw[kPageSize] = {};
    const int r = GetRecord(address, k, raw, kPageSize - 1);
    if (r != 1) return r;
    bool ended = false;
    for (int i = 0; i < kPageSize; ++i) {
        // Once one slot has card 0, that slot and every later slot become empty swipes, whatever
        // the library left in them.
        ended = ended || raw[i].card == 0;
        page[i] = ended ? StoredSwipe{} : StoredSwipe{raw[i].card, fromDayCount(raw[i].dateTime)};
    }
    return r;
}

int TervoxRecordLink::deleteRecords(int address) {
    return DeleteRecord(address);
}

int TervoxRecordLink::dateTime(int address, QDateTime& at) {
    double d = 0;
    const int r = GetDateTime(address, &d);
    if (r == 1) at = fromDayCount(d);
    return r;
}

int TervoxRecordLink::setDateTime(int address, const QDateTime& at) {
    return SetDateTime(address, toDayCount(at));
}

} // namespace terminal
