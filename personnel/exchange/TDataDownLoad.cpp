/*
 * Writes a grid's rows to padded text, a data-exchange .qdb, an Excel .xls or .xlsx, or a
 * persisted-rowset XML file. Each writer returns an empty Result when the grid has no rows,
 * otherwise it adds its extension to the name. Most writers build the whole content in memory and
 * save it with saveBytes. The xlsx writer instead lets libxlsxwriter write a temporary file and
 * renames it over the target. Text and .qdb lines hold padded display texts joined by separator_,
 * while the spreadsheets take typed dataset values through sheetRow. start and step report
 * progress through the optional callback, counting in counter_.
 */
#include "personnel/exchange/TDataDownLoad.h"

#include "common/GbText.h"
#include "desk/db/Dataset.h"
#include "desk/db/DatasetModel.h"
#include "desk/db/Schema.h"
#include "personnel/exchange/Biff8Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>
#include <xlsxwriter.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One grid column as the writers see it, built in grid order by columnsOf.
struct Col {
    // Set to -1 when the grid column's field name is not in the dataset; sheetRow then leaves that
    // cell blank.
    int field = -1;                           // dataset field
    const schema::Column* schema = nullptr;   // nullptr for calculated fields
    QString label;
    int displayWidth = 0;
};

std::vector<Col> columnsOf(const DatasetModel& grid) {
    std::vector<Col> cols;
    const Dataset& ds = *grid.dataset();
    for (int c = 0; c < grid.columnCount(); ++c) {
        Col col;
        col.field = ds.fieldIndex(grid.fieldName(c));
        col.schema = col.field >= 0 ? ds.column(col.field) : nullptr;
        col.label = grid.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        col.displayWidth = grid.displayWidth(c);
        cols.push_back(col);
    }
    return cols;
}

// Also false for a null dataset, so each writer can test this first and return an empty Result.
bool hasRows(const DatasetModel& grid) {
    const Dataset* ds = grid.dataset();
    return ds && ds->isOpen() && !ds->isEmpty() && grid.rowCount() > 0;
}

QString display(const DatasetModel& grid, int row, int column) {
    return grid.data(grid.index(row, column), Qt::DisplayRole).toString().trimmed();
}

QString writeError(const QString& file, const QString& why) {
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(file), why);
}

// Writes the bytes through a temporary file that replaces the target only when complete.
bool saveBytes(const QString& file, const QByteArray& bytes, QString* error) {
    // QSaveFile writes to a temporary file, and commit replaces the target only after a complete
    // write, so a failure leaves an existing file as it was.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        *error = f.errorString();
        // cancelWriting keeps the partial content from ever replacing the target.
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

QString cell(const QString& text, int width) {
    return gb::leftAlign(text, width);
}

} // namespace

const QString& TDataDownLoad::xlsFailed() {
    static const QString s = QStringLiteral("数据导出失败，可能是要保存的文件正处在打开状态！");
    return s;
}

// start resets counter_ and reports 0 of total; each step then reports 1, 2 and so on up to total.
void TDataDownLoad::start(int total) {
    counter_ = 0;
    if (progress) progress(0, total);
}

void TDataDownLoad::step(int total) {
    ++counter_;
    if (progress) progress(counter_, total);
}

// The width is the larger of the display width and the label's gb::width. For example, a label of
// width 6 with a display width of 4 gives 6.
int TDataDownLoad::txtWidth(const QString& label, int displayWidth) {
    return std::max(displayWidth, gb::width(label.trimmed()));
}

// Size and label width are capped at 255, but a wider display width still wins. Size 300, label 8
// and display 10 give 255, while size 20, label 8 and display 300 give 300.
int TDataDownLoad::qdbWidth(const QString& label, int size, int displayWidth) {
    int n = std::max(size, gb::width(label.trimmed()));
    n = std::min(n, 255);
    return std::max(n, displayWidth);
}

QString TDataDownLoad::withExtension(const QString& file, const QString& ext) {
    // The check ignores case: "a.TXT" with ".txt" stays as it is, "a" becomes "a.txt", and "a.xls"
    // becomes "a.xls.txt".
    if (file.right(ext.size()).toUpper() == ext.toUpper()) return file;
    return file + ext;
}

TDataDownLoad::Format TDataDownLoad::formatOfName(const QString& file) {
    // Only the trailing letters count, and no dot is needed, so "dataTXT" is Txt. XLSX is tested
    // on four letters because its last three, "LSX", match none of the others.
    const QString t = file.trimmed().toUpper();
    if (t.endsWith(QLatin1String("XLSX"))) return Format::Xlsx;
    const QString end = t.right(3);
    if (end == QLatin1String("TXT")) return Format::Txt;
    if (end == QLatin1String("XLS")) return Format::Xls;
    if (end == QLatin1String("XML")) return Format::Xml;
    return Format::None;
}

TDataDownLoad::Result TDataDownLoad::WriteGridByName(const DatasetModel& grid, const QString& file) {
    switch (formatOfName(file)) {
    case Format::Txt:
        // The comma is stored in separator_ and stays for later writes by this object.
        SetSeparator(QLatin1Char(','));
        return WriteGridTxt(grid, file);
    case Format::Xls:
        return WriteGridXls(grid, file);
    case Format::Xlsx:
        return WriteGridXlsx(grid, file);
    case Format::Xml:
        return WriteGridXml(grid, file);
    // For an unknown ending, written stays false and error stays empty.
    default:
        return {};
    }
}

TDataDownLoad::Result TDataDownLoad::WriteGridTxt(const DatasetModel& grid, const QString& fileIn) {
    Result r;
    if (!hasRows(grid)) return r;
    r.file = withExtension(fileIn, QStringLiteral(".txt"));
    const std::vector<Col> cols = columnsOf(grid);
    std::vector<int> widths;
    QString line;
    for (const Col& c : cols) {
        widths.push_back(txtWidth(c.label, c.displayWidth));
        // The first line holds the column titles, padded to the same widths as the values below
        // them.
        line += cell(c.label, widths.back()) + separator_;
    }
    // Drops the separator after the last cell; with no columns there is nothing to drop.
    line.chop(cols.empty() ? 0 : 1);
    QByteArray out = gb::encode(line + kCrLf);
    const int total = grid.rowCount();
    start(total);
    // Reads rows in place: the grid's current row stays where it was.
    for (int row = 0; row < total; ++row) {
        line.clear();
        for (size_t c = 0; c < cols.size(); ++c)
            line += cell(display(grid, row, int(c)), widths[c]) + separator_;
        line.chop(cols.empty() ? 0 : 1);
        out += gb::encode(line + kCrLf);
        step(total);
    }
    QString why;
    // The file is written only after every row is formatted. On failure, error holds the native
    // path and the reason.
    if (!saveBytes(r.file, out, &why)) {
        r.error = writeError(r.file, why);
        return r;
    }
    r.written = true;
    return r;
}

TDataDownLoad::Result TDataDownLoad::WriteDataSetExchange(const DatasetModel& data, const QString& fileIn,
                                                          const QString& header) {
    Result r;
    if (!hasRows(data)) return r;
    r.file = withExtension(fileIn, QStringLiteral(".qdb"));
    const std::vector<Col> cols = columnsOf(data);
    std::vector<int> widths;
    QString names, labels;
    for (int c = 0; c < int(cols.size()); ++c) {
        const Col& col = cols[size_t(c)];
        // Only text columns contribute their declared size. Other columns use 0, so their width
        // comes from the label and the display width.
        const int size = col.schema && (col.schema->type == schema::Type::Text ||
                                        col.schema->type == schema::Type::FixedText)
                             ? col.schema->size
                             : 0;
        widths.push_back(qdbWidth(col.label, size, col.displayWidth));
        // Line two holds the upper-cased field names and line three the padded labels, which
        // matches where the import reads names and records.
        names += data.fieldName(c).trimmed().toUpper() + separator_;
        labels += cell(col.label, widths.back()) + separator_;
    }
    if (!cols.empty()) {
        names.chop(1);
        labels.chop(1);
    }
    // The caller's header goes first, unchanged, so it is the line that parseHeader reads back.
    QByteArray out = gb::encode(header + kCrLf + names + kCrLf + labels + kCrLf);
    const int total = data.rowCount();
    start(total);
    QString line;
    for (int row = 0; row < total; ++row) {
        line.clear();
        for (size_t c = 0; c < cols.size(); ++c)
            line += cell(display(data, row, int(c)), widths[c]) + separator_;
        line.chop(cols.empty() ? 0 : 1);
        out += gb::encode(line + kCrLf);
        step(total);
    }
    QString why;
    if (!saveBytes(r.file, out, &why)) {
        r.error = writeError(r.file, why);
        return r;
    }
    r.written = true;
    return r;
}

namespace {

// The cells of a spreadsheet row: the plain value of each column, typed by its field.
std::vector<xls::Cell> sheetRow(const DatasetModel& grid, const std::vector<Col>& cols, int row) {
    const Dataset& ds = *grid.dataset();
    std::vector<xls::Cell> cells(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
        const Col& col = cols[c];
        xls::Cell& out = cells[c];
        // Calculated columns and null values stay as Blank cells.
        if (col.field < 0) continue;
        const QVariant v = ds.value(row, col.field);
        if (v.isNull()) continue;
        // A column with no schema is treated as Integer.
        const schema::Type type = col.schema ? col.schema->type : schema::Type::Integer;
        switch (type) {
        case schema::Type::Counter:
        case schema::Type::Integer:
        // Numeric types become Number cells when the value converts to a double; otherwise they
        // fall through to text below.
        case schema::Type::Float: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                out.kind = xls::Cell::Kind::Number;
                out.number = d;
                continue;
            }
            break;
        }
        case schema::Type::DateTime: {
            double serial = 0;
            const QString s = v.toString();
            // The cell is a Date when the column's display format is yyyy-mm-dd or the text has at
            // most ten characters, and its fraction is dropped: 45000.75 becomes 45000. col.schema
            // is non-null here because the type came from it.
            if (xls::Biff8Workbook::serialOf(s, &serial)) {
                const bool dateOnly = col.schema->displayFormat == QLatin1String("yyyy-mm-dd") ||
                                      s.trimmed().size() <= 10;
                out.kind = dateOnly ? xls::Cell::Kind::Date : xls::Cell::Kind::DateTime;
                out.number = dateOnly ? std::floor(serial) : serial;
                continue;
            }
            break;
        }
        default:
            break;
        }
        // Every other type, and any value that failed to convert, is written as its trimmed text.
        out.kind = xls::Cell::Kind::Text;
        out.text = v.toString().trimmed();
    }
    return cells;
}

std::vector<xls::Cell> titleRow(const std::vector<Col>& cols) {
    std::vector<xls::Cell> cells(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
        cells[c].kind = xls::Cell::Kind::Text;
        cells[c].text = cols[c].label;
    }
    return cells;
}

} // namespace

TDataDownLoad::Result TDataDownLoad::WriteGridXls(const DatasetModel& grid, const QString& fileIn) {
    Result r;
    if (!hasRows(grid)) return r;
    r.file = withExtension(fileIn, QStringLiteral(".xls"));
    const std::vector<Col> cols = columnsOf(grid);
    const int total = grid.rowCount();
    // The title takes one sheet row, so 65535 records fit and 65536 do not. Checking both limits
    // first means no addRow below goes past them.
    if (total + 1 > xls::Biff8Workbook::kMaxRows || int(cols.size()) > xls::Biff8Workbook::kMaxColumns) {
        r.error = xlsFailed() + QStringLiteral("\n记录太多，超出了XLS文件的容量（65536行，256列）。");
        return r;
    }
    xls::Biff8Workbook book;
    // Biff8Workbook takes rows only in sequence, so the titles are added first, then each record
    // in grid order.
    book.addRow(titleRow(cols));
    start(total);
    for (int row = 0; row < total; ++row) {
        book.addRow(sheetRow(grid, cols, row));
        step(total);
    }
    // Leaves the dataset on its first record after the export.
    grid.dataset()->first();
    QString why;
    // fileBytes assembles the whole compound file in memory before it is saved.
    if (!saveBytes(r.file, book.fileBytes(), &why)) {
        r.error = xlsFailed() + QLatin1Char('\n') + writeError(r.file, why);
        return r;
    }
    r.written = true;
    return r;
}

TDataDownLoad::Result TDataDownLoad::WriteGridXlsx(const DatasetModel& grid, const QString& fileIn) {
    Result r;
    if (!hasRows(grid)) return r;
    r.file = withExtension(fileIn, QStringLiteral(".xlsx"));
    const std::vector<Col> cols = columnsOf(grid);
    const int total = grid.rowCount();
    // The xlsx limits are 1048576 rows, counting the title row, and 16384 columns.
    if (total + 1 > 1048576 || cols.size() > 16384) {
        r.error = xlsFailed() + QStringLiteral("\n记录太多，超出了XLSX文件的容量。");
        return r;
    }
    // The workbook is written under a temporary name in the target folder, then renamed over the target.
    const QFileInfo target(r.file);
    // The temporary file is created in the target's folder, named with a dot, the target's name
    // and random letters, so the final rename stays in that folder.
    QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!tmp.open()) {
        r.error = xlsFailed() + QLatin1Char('\n') + writeError(r.file, tmp.errorString());
        return r;
    }
    // The file is closed at once because it only reserves a unique path, which libxlsxwriter opens
    // itself; tmp still removes it on each early return.
    tmp.close();
    const QByteArray tmpPath = QFile::encodeName(tmp.fileName());
    lxw_workbook* book = workbook_new(tmpPath.constData());
    if (!book) {
        r.error = xlsFailed() + QLatin1Char('\n') + writeError(r.file, QStringLiteral("cannot start the workbook"));
        return r;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // These two formats show serial numbers as a date-time or a date; Number cells get no format.
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    auto put = [&](lxw_row_t row, const std::vector<xls::Cell>& cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            const xls::Cell& x = cells[c];
            const auto col = lxw_col_t(c);
            switch (x.kind) {
            case xls::Cell::Kind::Blank:
                break;
            case xls::Cell::Kind::Text:
                // Empty texts are not written and remain empty cells; other text is passed as
                // UTF-8.
                if (!x.text.isEmpty()) worksheet_write_string(sheet, row, col, x.text.toUtf8().constData(), nullptr);
                break;
            case xls::Cell::Kind::Number:
                worksheet_write_number(sheet, row, col, x.number, nullptr);
                break;
            case xls::Cell::Kind::DateTime:
                worksheet_write_number(sheet, row, col, x.number, dateTime);
                break;
            case xls::Cell::Kind::Date:
                worksheet_write_number(sheet, row, col, x.number, date);
                break;
            }
        }
    };
    put(0, titleRow(cols));
    start(total);
    for (int row = 0; row < total; ++row) {
        // Data rows start at sheet row 1, below the titles in row 0.
        put(lxw_row_t(row + 1), sheetRow(grid, cols, row));
        step(total);
    }
    grid.dataset()->first();
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        r.error = xlsFailed() + QLatin1Char('\n') + writeError(r.file, QString::fromUtf8(lxw_strerror(e)));
        return r; // the temporary file goes with `tmp`
    }
    // The temporary file replaces the target only after workbook_close has succeeded.
    if (std::rename(tmpPath.constData(), QFile::encodeName(r.file).constData()) != 0) {
        r.error = xlsFailed() + QLatin1Char('\n') + writeError(r.file, QString::fromLocal8Bit(std::strerror(errno)));
        return r;
    }
    // After the rename the temporary path no longer holds the file, so auto-removal is turned off.
    tmp.setAutoRemove(false);
    r.written = true;
    return r;
}

namespace {

// The persisted-recordset attribute type of a column.
void writeDatatype(QXmlStreamWriter& x, const schema::Column* c) {
    x.writeEmptyElement(QStringLiteral("s:datatype"));
    // A column with no schema is described as int, the same default sheetRow uses.
    const schema::Type type = c ? c->type : schema::Type::Integer;
    switch (type) {
    case schema::Type::Counter:
    case schema::Type::Integer:
        x.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("int"));
        x.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("4"));
        x.writeAttribute(QStringLiteral("rs:precision"), QStringLiteral("10"));
        x.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    case schema::Type::Float:
        x.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("float"));
        x.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("8"));
        x.writeAttribute(QStringLiteral("rs:precision"), QStringLiteral("15"));
        x.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    case schema::Type::DateTime:
        x.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("dateTime"));
        x.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("variantdate"));
        x.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("16"));
        x.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    case schema::Type::Memo:
        x.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("string"));
        x.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("536870910"));
        x.writeAttribute(QStringLiteral("rs:long"), QStringLiteral("true"));
        break;
    case schema::Type::Text:
    case schema::Type::FixedText:
        x.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("string"));
        x.writeAttribute(QStringLiteral("dt:maxLength"), QString::number(c->size));
        // Only FixedText adds rs:fixedlength; both text kinds use the declared size as maxLength.
        if (type == schema::Type::FixedText) x.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        break;
    }
}

QString xmlValue(const schema::Column* c, const QVariant& v) {
    if (c && c->type == schema::Type::DateTime) {
        // Date-times take the XML form: the space at index 10 of "yyyy-mm-dd hh:mm:ss" becomes
        // 'T', and a ten-character date gets "T00:00:00" appended.
        QString s = v.toString().trimmed();
        if (s.size() > 10) s[10] = QLatin1Char('T');
        else s += QStringLiteral("T00:00:00");
        return s;
    }
    // Doubles keep 15 significant digits, matching the precision declared for float columns.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

TDataDownLoad::Result TDataDownLoad::WriteGridXml(const DatasetModel& grid, const QString& fileIn) {
    Result r;
    if (!hasRows(grid)) return r;
    r.file = withExtension(fileIn, QStringLiteral(".xml"));
    const Dataset& ds = *grid.dataset();
    // The dataset behind the grid is saved: its stored fields, every row.
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(1);
    x.writeStartElement(QStringLiteral("xml"));
    x.writeAttribute(QStringLiteral("xmlns:s"), QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"));
    x.writeAttribute(QStringLiteral("xmlns:dt"), QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"));
    x.writeAttribute(QStringLiteral("xmlns:rs"), QStringLiteral("urn:schemas-microsoft-com:rowset"));
    x.writeAttribute(QStringLiteral("xmlns:z"), QStringLiteral("#RowsetSchema"));
    x.writeStartElement(QStringLiteral("s:Schema"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    x.writeStartElement(QStringLiteral("s:ElementType"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    x.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    x.writeAttribute(QStringLiteral("rs:updatable"), QStringLiteral("true"));
    // The schema lists fields 0 to storedFieldCount - 1 as AttributeTypes numbered from 1, and the
    // rows below use the same fields.
    const int fields = ds.storedFieldCount();
    for (int f = 0; f < fields; ++f) {
        const schema::Column* c = ds.column(f);
        x.writeStartElement(QStringLiteral("s:AttributeType"));
        x.writeAttribute(QStringLiteral("name"), ds.fieldNames()[f]);
        x.writeAttribute(QStringLiteral("rs:number"), QString::number(f + 1));
        x.writeAttribute(QStringLiteral("rs:nullable"), QStringLiteral("true"));
        x.writeAttribute(QStringLiteral("rs:write"), QStringLiteral("true"));
        if (c && c->type == schema::Type::Counter) x.writeAttribute(QStringLiteral("rs:autoincrement"), QStringLiteral("true"));
        writeDatatype(x, c);
        x.writeEndElement();
    }
    x.writeEmptyElement(QStringLiteral("s:extends"));
    x.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    x.writeEndElement(); // ElementType
    x.writeEndElement(); // Schema
    x.writeStartElement(QStringLiteral("rs:data"));
    // Rows come from the dataset's recordCount, not from the grid's rowCount.
    const int total = ds.recordCount();
    for (int row = 0; row < total; ++row) {
        x.writeEmptyElement(QStringLiteral("z:row"));
        for (int f = 0; f < fields; ++f) {
            const QVariant v = ds.value(row, f);
            // A null value is left out of its z:row element.
            if (!v.isNull()) x.writeAttribute(ds.fieldNames()[f], xmlValue(ds.column(f), v));
        }
    }
    x.writeEndElement(); // rs:data
    x.writeEndElement(); // xml
    QString why;
    if (!saveBytes(r.file, out, &why)) {
        r.error = writeError(r.file, why);
        return r;
    }
    r.written = true;
    return r;
}
