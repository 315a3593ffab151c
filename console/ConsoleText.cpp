/*
 * Holds the console's text and number conversions without the terminal or any box. parseWhole
 * underlies toInt and toInt64, and toInt64 also orders cards when sorting. Day counts convert to
 * and from QDateTime around a fixed epoch. generateCards, nameCodeList and nameCodeFile build the
 * red-list rows, the name-code rows and the saved file bytes.
 */
#include "console/ConsoleText.h"

#include "common/GbText.h"

#include <QTime>
#include <algorithm>
#include <limits>

namespace console {

namespace {

// Accepts only leading blanks (any character up to space), one sign and digits to the end: "  -12"
// gives -12, while "12 " and "-" give nullopt; min and max bound the result.
std::optional<qint64> parseWhole(const QString& text, qint64 min, qint64 max) {
    int i = 0;
    while (i < text.size() && text[i] <= QChar(u' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i >= text.size()) return std::nullopt;
    // Magnitudes up to 2^63 fit an unsigned 64-bit value; anything longer is out of range anyway.
    quint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        // Stops before v*10+9 could wrap; only a value needing more than 19 significant digits
        // gets here, and such a value exceeds any limit anyway.
        if (v > (std::numeric_limits<quint64>::max() - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<quint64>(c.unicode() - u'0');
    }
    // For negatives the limit is the magnitude of min, computed as -(min+1)+1 so that it never
    // overflows: for int it is 2147483648.
    const quint64 limit = negative ? static_cast<quint64>(-(min + 1)) + 1 : static_cast<quint64>(max);
    if (v > limit) return std::nullopt;
    // Negating v-1 and then subtracting 1 lets v = 2^63 give the 64-bit minimum without overflow;
    // "-0" gives 0.
    if (negative) return v == 0 ? 0 : -static_cast<qint64>(v - 1) - 1;
    return static_cast<qint64>(v);
}

} // namespace

std::optional<int> toInt(const QString& text) {
    auto v = parseWhole(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<qint64> toInt64(const QString& text) {
    return parseWhole(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

QString conversionError(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString paddedCard(std::uint32_t card) {
    return zeroPad(QString::number(card), 10);
}

QString zeroPad(const QString& text, int width) {
    return text.size() >= width ? text : QString(width - text.size(), u'0') + text;
}

double toDayCount(const QDateTime& dt) {
    // Whole days since the epoch plus the time of day over 86,400,000 ms: 06:00 two days after the
    // epoch gives 2.25.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return static_cast<double>(days) + fraction;
}

QDateTime fromDayCount(double value) {
    // Round to the millisecond, so that 0.5 days is noon exactly.
    const qint64 ms = static_cast<qint64>(value * 86400000.0 + (value >= 0 ? 0.5 : -0.5));
    // Floors the day for negative counts: -0.25 gives ms -21,600,000, so days becomes -1 and rest
    // 64,800,000, which is 18:00 on the day before the epoch.
    qint64 days = ms / 86400000, rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)));
}

bool operator==(const CardRow& a, const CardRow& b) {
    return a.no == b.no && a.card == b.card;
}

bool operator==(const NameCodeRow& a, const NameCodeRow& b) {
    return a.no == b.no && a.card == b.card && a.name == b.name;
}

void generateCards(QList<CardRow>& rows, int count, const std::function<quint32()>& draw,
                   const std::function<void()>& pump) {
    // widest covers only the generated texts, but every row, old or new, is padded to it: draws of
    // 7 and 123 give 007 and 123.
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const QString text = QString::number(draw());
        widest = std::max<int>(widest, static_cast<int>(text.size()));
        rows.append({QString(), text});
        if (pump) pump();
    }
    // Cards that are no number sort as 0; the stable sort keeps equal cards in their earlier
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const CardRow& a, const CardRow& b) {
        return toInt64(a.card).value_or(0) < toInt64(b.card).value_or(0);
    });
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].no = QString::number(i + 1);
        rows[i].card = zeroPad(rows[i].card, widest);
    }
}

QString terminalName(const QString& name) {
    return gb::cut(name.trimmed(), 8).trimmed();
}

QList<NameCodeRow> nameCodeList(const QList<RegisterEntry>& entries, const QString& department, bool allDepartments) {
    QStringList work; // card text (10 characters) followed by the name, kept sorted
    for (const RegisterEntry& e : entries) {
        if (!allDepartments && e.deptName.trimmed() != department) continue;
        const QString card = zeroPad(e.cardCode.trimmed(), 10);
        const QString name = terminalName(e.name);
        const qint64 value = toInt64(card).value_or(0);
        if (!name.isEmpty() && value > 0) work.append(card + name);
    }
    // Every entry starts with a 10-character card, so the case-insensitive compare orders by card
    // first and then by name.
    std::stable_sort(work.begin(), work.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QList<NameCodeRow> rows;
    for (int i = 0; i < work.size(); ++i)
        rows.append({QString::number(i), work[i].left(10), work[i].mid(10)});
    return rows;
}

QByteArray nameCodeFile(const QList<NameCodeRow>& rows) {
    QString text;
    // Row 0 is not written, and each row keeps the number nameCodeList gave it.
    for (int i = 1; i < rows.size(); ++i)
        text += rows[i].no + u',' + rows[i].card + u',' + rows[i].name + QStringLiteral("\r\n");
    return gb::encode(text);
}

QString nameCodeFileName(const QDate& today) {
    return QStringLiteral("DownToNV820_") + today.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt");
}

QString messageText(const QString& boxText) {
    QString text = boxText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty()) return {};
    QStringList lines = text.split(u'\n');
    // A trailing newline would leave an empty last piece; dropping it means "a\n" and "a" both
    // give a followed by CR LF.
    if (text.endsWith(u'\n')) lines.removeLast();
    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QDateTime joinDateTime(const QDate& date, const QTime& time) {
    // Milliseconds are dropped, so the value is whole seconds.
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()));
}

} // namespace console
