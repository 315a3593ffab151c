#pragma once
// The first line of a data-exchange file (.qdb): time stamp, marker, unit, dataset and table names,
// record count, server, user and computer names, each name after its length in two digits and the
// count after its number of digits in one.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace exchange {

struct HeaderFields {
    QDateTime time;
    QString dataset; // "Rs" employees, "Bm" departments
    QString table;   // "MH_CardReg", "MH_AttendDept"
    qint64 count = 0;
    QString computer; // empty when it cannot be read: written as "00"
};

QString buildHeader(const HeaderFields& f);

// This computer's network name; empty when it cannot be read.
QString computerName();

// What the import reads from a header. The line is read as the file's bytes (lengths count bytes).
struct Header {
    QByteArray line;
    char marker = 0;
    QString table;
    qint64 count = 0;
};
// False when a length or the count is missing or not a decimal number.
bool parseHeader(const QByteArray& line, Header* out);

} // namespace exchange
