#pragma once
// A small writer of Excel 97 workbooks: one worksheet in BIFF8 records (Unicode strings in a shared
// string table, numbers, date-times with a date format) inside an OLE2 compound file, which is what
// every spreadsheet program opens as .xls. Rows are added in order; the file is assembled at the end.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace xls {

struct Cell {
    enum class Kind { Blank, Text, Number, DateTime, Date };
    Kind kind = Kind::Blank;
    QString text;      // Text
    double number = 0; // Number; DateTime and Date as days since 1899-12-30
};

class Biff8Workbook {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    explicit Biff8Workbook(QString sheetName = QStringLiteral("Sheet1"));

    // Appends the next row. False when the sheet is full (rows or columns beyond the format's limits).
    bool addRow(const std::vector<Cell>& cells);
    int rows() const { return rows_; }

    // The whole .xls file.
    QByteArray fileBytes() const;

    // The BIFF8 stream alone, and the compound-file wrapping of one stream named "Workbook".
    QByteArray workbookStream() const;
    static QByteArray compoundFile(const QByteArray& workbookStream);

    // Days since 1899-12-30 of a stored date-time text 'yyyy-mm-dd[ hh:mm:ss]'; false when it is none.
    static bool serialOf(const QString& text, double* serial);

private:
    int sstIndex(const QString& s);

    QString sheetName_;
    QByteArray cells_; // the sheet's cell records, in order
    QHash<QString, int> sstIndex_;
    std::vector<QString> sst_;
    int sstTotal_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace xls
