#pragma once
// The console's conversions and list texts, without a terminal: integers as the platform converts
// them, padded card numbers, the name-code list built from the employee register, the saved list file,
// generated red-list cards and message texts.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace console {

// A whole number as the platform converts a box's text: leading blanks skipped, an optional sign,
// decimal digits, nothing after them; nullopt when that fails or the value does not fit.
std::optional<int> toInt(const QString& text);
std::optional<qint64> toInt64(const QString& text);
// The platform's message for a text that is no whole number.
QString conversionError(const QString& text);

// A card number as the lists show it: unsigned decimal, left-padded with "0" to 10 digits.
QString paddedCard(std::uint32_t card);
// The text left-padded with "0" up to width characters.
QString zeroPad(const QString& text, int width);

// Day counts of the terminal library (days since 1899-12-30, time of day as the fraction).
double toDayCount(const QDateTime& dt);
QDateTime fromDayCount(double days);

// A row of the red-list lists: "序号" and "卡号".
struct CardRow {
    QString no;
    QString card;
};
bool operator==(const CardRow& a, const CardRow& b);

// Appends count generated card texts (each drawn by draw(), 0..4294967294) to rows, sorts all rows by
// their card read as a number, numbers them from 1 and pads every card to the widest generated text.
// pump runs after each draw.
void generateCards(QList<CardRow>& rows, int count, const std::function<quint32()>& draw,
                   const std::function<void()>& pump = {});

// A row of the name-code list: "序号", "卡号", "姓名".
struct NameCodeRow {
    QString no;
    QString card;
    QString name;
};
bool operator==(const NameCodeRow& a, const NameCodeRow& b);

// One row of the employee register as the name-code list reads it.
struct RegisterEntry {
    QString cardCode;
    QString name;
    QString deptName;
};

// The name-code list of the register: rows of the department (all when allDepartments), the card
// padded to 10 digits, the name cut to 8 bytes without splitting a Chinese character; rows without a
// name or with a card that is no number above 0 are left out. Sorted by card and name, numbered from 0.
QList<NameCodeRow> nameCodeList(const QList<RegisterEntry>& entries, const QString& department, bool allDepartments);

// The name as it travels: trimmed, cut to 8 bytes (never through a Chinese character), trimmed again.
QString terminalName(const QString& name);

// The saved name-code list: rows 2 to n, "no,card,name" with CR LF each, in CP936.
QByteArray nameCodeFile(const QList<NameCodeRow>& rows);
// The name proposed for the saved list: DownToNV820_yymmdd.txt.
QString nameCodeFileName(const QDate& today);

// A message text as it travels: every line of the box followed by CR LF, the last one too.
QString messageText(const QString& boxText);

// A date and a time joined as "yyyy-mm-dd hh:mm:ss" and read back as one value.
QDateTime joinDateTime(const QDate& date, const QTime& time);

} // namespace console
