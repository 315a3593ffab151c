#include "personnel/exchange/ExchangeHeader.h"

#include "common/GbText.h"

#include <QSysInfo>
#include <limits>

namespace exchange {
namespace {

// A name after its byte length in two digits; a name too long for two digits is cut to 99 bytes.
QString named(const QString& name) {
    const QString n = gb::width(name) > 99 ? gb::cut(name, 99).trimmed() : name;
    return QStringLiteral("%1").arg(gb::width(n), 2, 10, QLatin1Char('0')) + n;
}

// Reads `digits` decimal digits at `at`; false when the line is too short or one is no digit.
bool number(const QByteArray& line, qsizetype at, int digits, qint64* out) {
    if (digits <= 0 || at + digits > line.size()) return false;
    qint64 v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = line[at + i];
        if (c < '0' || c > '9') return false;
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10) return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

} // namespace

QString buildHeader(const HeaderFields& f) {
    const QString count = QString::number(f.count);
    return f.time.toString(QStringLiteral("yyyyMMddhhmmss")) + QLatin1Char('S') + named(QStringLiteral("pACard")) +
           named(f.dataset) + named(f.table) + QString::number(count.size()) + count + named(QStringLiteral("SERVER")) +
           named(QStringLiteral("sa")) + named(f.computer);
}

QString computerName() {
    return QSysInfo::machineHostName().trimmed();
}

bool parseHeader(const QByteArray& line, Header* out) {
    Header h;
    h.line = line;
    qsizetype at = 14;
    if (line.size() <= at) return false;
    h.marker = line[at++];
    qint64 len = 0;
    for (int skip = 0; skip < 2; ++skip) { // unit and dataset names
        if (!number(line, at, 2, &len)) return false;
        at += 2 + len;
    }
    if (!number(line, at, 2, &len)) return false;
    at += 2;
    h.table = gb::decode(line.mid(at, len));
    at += len;
    qint64 digits = 0;
    if (!number(line, at, 1, &digits)) return false;
    if (!number(line, at + 1, int(digits), &h.count)) return false;
    *out = h;
    return true;
}

} // namespace exchange
