/*
 * Builds a one-sheet XLS workbook in memory and wraps it in a compound file. addRow turns each row
 * into cell records straight away, puts texts into a deduplicated shared string table and keeps
 * the row and column counts. workbookStream then writes the global records (fonts, formats, cell
 * formats, the sheet's position, the string table) ahead of the sheet, and the stored cell records
 * follow the sheet's own headers. compoundFile packs that stream as the single "Workbook" stream
 * with its sector tables and directory. fileBytes chains these two steps, and serialOf turns a
 * date or date-time text into the day number that date cells carry.
 */
#include "personnel/exchange/Biff8Workbook.h"

#include <QDate>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace xls {
namespace {

// Cell formats written after the 15 style formats and the default cell format.
constexpr quint16 kXfDefault = 15;
// Indices 0 to 14 are the 15 style formats, so the default cell format is 15 and the two date
// formats are 16 and 17. This matches the order in which workbookStream writes them.
constexpr quint16 kXfDateTime = 16;
constexpr quint16 kXfDate = 17;
// These are the number format ids that the two format records in workbookStream register and the
// date cell formats refer to.
constexpr quint16 kFmtDateTime = 164;
constexpr quint16 kFmtDate = 165;
// The most data bytes writeSst puts in one record before it opens a continuation.
constexpr int kMaxRecordData = 8224;

// Every number in the file is written little-endian.
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void putDouble(QByteArray& b, double v) {
    quint64 bits;
    // memcpy moves the double's bits into an integer without conversion, so they can be
    // byte-swapped like any other integer.
    std::memcpy(&bits, &v, 8);
    char c[8];
    qToLittleEndian(bits, c);
    b.append(c, 8);
}
// Writes UTF-16 code units, so a character outside the basic plane takes two. Every length field
// counts units, which matches QString::size().
void putUtf16(QByteArray& b, const QString& s) {
    for (QChar ch : s)
        put16(b, ch.unicode());
}
void record(QByteArray& out, quint16 type, const QByteArray& data) {
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}
// A string with a 16-bit length, always stored as UTF-16.
QByteArray unicodeString(const QString& s) {
    QByteArray b;
    put16(b, quint16(s.size()));
    b.append(char(1));
    putUtf16(b, s);
    return b;
}
// A string with an 8-bit length.
QByteArray shortUnicodeString(const QString& s) {
    QByteArray b;
    b.append(char(quint8(s.size())));
    b.append(char(1));
    putUtf16(b, s);
    return b;
}

// kind selects the block: workbookStream passes 0x0005 for the globals and 0x0010 for the sheet.
QByteArray bof(quint16 kind) {
    QByteArray d;
    put16(d, 0x0600);
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 6);
    return d;
}

// workbookStream writes five identical copies of this font.
QByteArray font() {
    QByteArray d;
    put16(d, 200); // 10 points
    put16(d, 0);
    put16(d, 0x7FFF);
    put16(d, 400);
    put16(d, 0);
    d.append(char(0));
    d.append(char(0));
    d.append(char(0x86)); // GB2312 character set
    d.append(char(0));
    d.append(shortUnicodeString(QStringLiteral("宋体")));
    return d;
}

QByteArray xf(quint16 format, bool style) {
    QByteArray d;
    put16(d, 0);
    put16(d, format);
    put16(d, style ? 0xFFF5 : 0x0001);
    d.append(char(0x20)); // bottom aligned
    d.append(char(0));
    d.append(char(0));
    d.append(char(style ? 0xF4 : (format ? 0x04 : 0x00)));
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);
    return d;
}

// The shared string table, split into CONTINUE records where it exceeds a record's size; a string cut
// by a record boundary repeats its option byte at the start of the continuation.
void writeSst(QByteArray& out, const std::vector<QString>& strings, int total) {
    std::vector<QByteArray> recs(1);
    // The first record opens with the number of text cells written, duplicates included, and then
    // the number of distinct strings.
    put32(recs.back(), quint32(total));
    put32(recs.back(), quint32(strings.size()));
    for (const QString& s : strings) {
        // With fewer than 5 bytes left, the 3-byte string header and at least one 2-byte unit
        // would not fit. The string therefore starts in a new record, so its header is never
        // split.
        if (kMaxRecordData - recs.back().size() < 5) recs.emplace_back();
        put16(recs.back(), quint16(s.size()));
        recs.back().append(char(1));
        qsizetype at = 0;
        while (at < s.size()) {
            // room counts whole units. For example, with 8219 bytes used, the header brings the
            // record to 8222 and room is 1; one unit fills it to 8224, room becomes 0, and the
            // rest of the string goes into a continuation that starts with the option byte.
            qsizetype room = (kMaxRecordData - recs.back().size()) / 2;
            if (room <= 0) {
                recs.emplace_back();
                recs.back().append(char(1));
                continue;
            }
            const qsizetype n = std::min(room, s.size() - at);
            putUtf16(recs.back(), s.mid(at, n));
            at += n;
        }
    }
    // The first piece is written as the table record itself, and every later piece as a
    // continuation.
    record(out, 0x00FC, recs[0]);
    for (size_t i = 1; i < recs.size(); ++i)
        record(out, 0x003C, recs[i]);
}

} // namespace

Biff8Workbook::Biff8Workbook(QString sheetName) : sheetName_(std::move(sheetName)) {}

int Biff8Workbook::sstIndex(const QString& s) {
    // Every call counts toward the total, duplicates included. Texts "A", "B", "A" get indices 0,
    // 1, 0, with a total of 3 and 2 distinct strings.
    ++sstTotal_;
    const auto it = sstIndex_.constFind(s);
    if (it != sstIndex_.constEnd()) return it.value();
    const int i = int(sst_.size());
    sst_.push_back(s);
    sstIndex_.insert(s, i);
    return i;
}

bool Biff8Workbook::addRow(const std::vector<Cell>& cells) {
    // A full sheet or an over-wide row is refused whole, before any of its records is written.
    if (rows_ >= kMaxRows || int(cells.size()) > kMaxColumns) return false;
    const quint16 row = quint16(rows_);
    for (size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        QByteArray d;
        put16(d, row);
        put16(d, quint16(c));
        switch (cell.kind) {
        case Cell::Kind::Blank:
            // Blank cells and empty texts write no record, but c still advances, so later cells
            // keep their columns.
            continue;
        case Cell::Kind::Text:
            if (cell.text.isEmpty()) continue;
            put16(d, kXfDefault);
            // Texts are cut to 32767 units before they enter the string table.
            put32(d, quint32(sstIndex(cell.text.left(32767))));
            record(cells_, 0x00FD, d);
            break;
        case Cell::Kind::Number:
        case Cell::Kind::DateTime:
        case Cell::Kind::Date:
            // Numbers and both date kinds use the same double record and differ only in the cell
            // format, so a date shows as a date only through its format.
            put16(d, cell.kind == Cell::Kind::Number     ? kXfDefault
                     : cell.kind == Cell::Kind::DateTime ? kXfDateTime
                                                         : kXfDate);
            putDouble(d, cell.number);
            record(cells_, 0x0203, d);
            break;
        }
    }
    // columns_ is the widest row seen so far, and it gives the sheet's column extent.
    columns_ = std::max(columns_, int(cells.size()));
    ++rows_;
    return true;
}

QByteArray Biff8Workbook::workbookStream() const {
    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200); // texts are UTF-16
        record(globals, 0x0042, d);
    }
    {
        QByteArray d;
        for (quint16 v : {0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 0x0258})
            put16(d, v);
        record(globals, 0x003D, d);
    }
    for (int i = 0; i < 5; ++i)
        record(globals, 0x0031, font());
    for (auto [id, text] : {std::pair{kFmtDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss")},
                            std::pair{kFmtDate, QStringLiteral("yyyy-mm-dd")}}) {
        QByteArray d;
        put16(d, id);
        d.append(unicodeString(text));
        record(globals, 0x041E, d);
    }
    // This order fixes the indices named by the kXf constants: 15 style formats, then the default,
    // date-time and date formats.
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, true));
    record(globals, 0x00E0, xf(0, false));
    record(globals, 0x00E0, xf(kFmtDateTime, false));
    record(globals, 0x00E0, xf(kFmtDate, false));
    {
        QByteArray d;
        put16(d, 0x8000);
        d.append(char(0));
        d.append(char(char(0xFF)));
        record(globals, 0x0293, d);
    }
    // The sheet's position is known once the rest of the globals is: BOUNDSHEET has a fixed size.
    QByteArray tail;
    writeSst(tail, sst_, sstTotal_);
    record(tail, 0x000A, {});
    const QByteArray name = shortUnicodeString(sheetName_);
    // sheetAt adds two things to the globals written so far: the BOUNDSHEET record still to come
    // (4-byte record header, 4-byte offset, 2 flag bytes, the name) and the tail. The result
    // points at the sheet's first byte. With a 7-character name, the name takes 2 + 14 = 16 bytes
    // and the whole record 26.
    const qsizetype sheetAt = globals.size() + 4 + 6 + name.size() + tail.size();
    {
        QByteArray d;
        put32(d, quint32(sheetAt));
        d.append(char(0));
        d.append(char(0));
        d.append(name);
        record(globals, 0x0085, d);
    }
    // The tail goes after BOUNDSHEET, matching the order sheetAt assumed.
    globals.append(tail);

    QByteArray sheet;
    record(sheet, 0x0809, bof(0x0010));
    {
        QByteArray d;
        put32(d, 0);
        // The sheet's row and column extent comes from the counts addRow kept.
        put32(d, quint32(rows_));
        put16(d, 0);
        put16(d, quint16(columns_));
        put16(d, 0);
        record(sheet, 0x0200, d);
    }
    {
        QByteArray d;
        put16(d, 0x06B6);
        put16(d, 0);
        put16(d, 0);
        put32(d, 64);
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
        record(sheet, 0x023E, d);
    }
    // The cell records built row by row in addRow are copied in unchanged.
    sheet.append(cells_);
    record(sheet, 0x000A, {});
    return globals + sheet;
}

QByteArray Biff8Workbook::compoundFile(const QByteArray& streamIn) {
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
    constexpr int kSector = 512, kPerSector = 128;
    // Streams under 4096 bytes would belong in the mini stream; padding keeps the one stream regular.
    QByteArray stream = streamIn;
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    // The stream is rounded up to 512-byte sectors; for example, a 10000-byte stream takes 20
    // sectors and is padded to 10240 bytes.
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    stream.append(QByteArray(qsizetype(streamSectors) * kSector - stream.size(), '\0'));

    // FAT and DIFAT sectors needed to describe every sector, themselves included.
    quint32 fatSectors = 1, difatSectors = 0;
    // Adding FAT or DIFAT sectors can raise the number of sectors they must describe, so the loop
    // repeats until both counts stop changing. With 20 stream sectors, the 22 sectors need one FAT
    // sector and the loop ends at once.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + kPerSector - 1) / kPerSector;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // The sectors are laid out in this order: the stream from sector 0, one directory sector, the
    // FAT sectors, then the DIFAT sectors.
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;
    const quint32 totalSectors = firstDifat + difatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * kPerSector, kFree);
    // The stream's sectors form one chain in order, and the directory is a chain of one sector.
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEnd;
    fat[dirSector] = kEnd;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFat;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifat;

    // The header is 512 bytes, one sector's length, so sector i begins at byte 512 × (i + 1) of
    // out.
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);
    put32(header, fatSectors);
    put32(header, dirSector);
    put32(header, 0);
    put32(header, 4096);
    put32(header, kEnd);
    put32(header, 0);
    put32(header, difatSectors ? firstDifat : kEnd);
    put32(header, difatSectors);
    // The header holds the first 109 FAT sector numbers; DIFAT sectors hold the rest.
    for (quint32 i = 0; i < 109; ++i)
        put32(header, i < fatSectors ? firstFat + i : kFree);

    // Each entry is 128 bytes, so the four entries fill the one directory sector. The name length
    // counts bytes including the terminator, and an empty name gives an unused entry.
    auto entry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        QByteArray n;
        putUtf16(n, name);
        if (!name.isEmpty()) put16(n, 0);
        n.append(QByteArray(64 - n.size(), '\0'));
        e.append(n);
        put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1)); // black
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    QByteArray dir;
    // The root's child is entry 1, the Workbook stream. The root owns no mini stream, so its start
    // is kEnd and its size is 0.
    dir.append(entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
    // The size recorded is the padded size, which is at least 4096.
    dir.append(entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(stream.size())));
    dir.append(entry({}, 0, 0xFFFFFFFF, 0, 0));
    dir.append(entry({}, 0, 0xFFFFFFFF, 0, 0));

    QByteArray out;
    out.reserve(qsizetype(totalSectors + 1) * kSector);
    out.append(header);
    out.append(stream);
    out.append(dir);
    // fatSectors × 128 entries fill the FAT sectors exactly, and unused entries stay kFree.
    for (quint32 v : fat)
        put32(out, v);
    for (quint32 d = 0; d < difatSectors; ++d) {
        // Each DIFAT sector lists 127 more FAT sector numbers, continuing after the 109 in the
        // header.
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 k = 109 + d * 127 + i;
            put32(out, k < fatSectors ? firstFat + k : kFree);
        }
        // Each DIFAT sector ends with the next DIFAT sector's number, and the last one ends with
        // kEnd.
        put32(out, d + 1 < difatSectors ? firstDifat + d + 1 : kEnd);
    }
    return out;
}

QByteArray Biff8Workbook::fileBytes() const {
    return compoundFile(workbookStream());
}

bool Biff8Workbook::serialOf(const QString& text, double* serial) {
    const QString t = text.trimmed();
    // The trimmed text must start with yyyy-MM-dd. A longer text must have hh:mm:ss starting at
    // position 11, and the character in between is not checked.
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return false;
    // Whole days counted from the fixed base day give the integer part of the serial.
    double v = double(QDate(1899, 12, 30).daysTo(d));
    if (t.size() > 10) {
        const QTime tm = QTime::fromString(t.mid(11, 8), QStringLiteral("hh:mm:ss"));
        if (!tm.isValid()) return false;
        // The time adds a fraction of a day; for example, 12:00:00 adds 43200000 / 86400000 = 0.5.
        v += tm.msecsSinceStartOfDay() / 86400000.0;
    }
    *serial = v;
    return true;
}

} // namespace xls
