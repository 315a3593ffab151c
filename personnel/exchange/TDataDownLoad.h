#pragma once
// The writer of grids and datasets to files: fixed-width text (TXT), Excel 97 workbooks (XLS), Excel
// 2007 workbooks (XLSX), the persisted-recordset XML form (XML) and the data-exchange file (.qdb) that
// the import reads back.
//
// A grid is a DatasetModel: its columns, titles, display widths and display texts are what is written.
// TXT and .qdb texts are CP936 with CR LF line ends. Every writer writes a temporary file beside the
// target and renames it at the end, so a failed export (a folder that cannot be written, a full disk)
// leaves no half file under the chosen name and says why.

#include <QChar>
#include <QString>
#include <functional>

class DatasetModel;

class TDataDownLoad {
public:
    enum class Format { None, Txt, Xls, Xlsx, Xml, Qdb };

    struct Result {
        bool written = false; // false with an empty error: there was nothing to write
        QString file;         // the name written, with its extension
        QString error;        // why nothing was written; the text for the operator
    };

    void SetSeparator(QChar c) { separator_ = c; }
    QChar separator() const { return separator_; }
    // Records written so far by the running writer.
    int counter() const { return counter_; }
    // The progress gauge: called with 0 and the record count at the start, then after every record.
    std::function<void(int done, int total)> progress;

    Result WriteGridTxt(const DatasetModel& grid, const QString& file);
    Result WriteGridXls(const DatasetModel& grid, const QString& file);
    Result WriteGridXlsx(const DatasetModel& grid, const QString& file);
    Result WriteGridXml(const DatasetModel& grid, const QString& file);
    // Every column of `data` in order, with the .qdb widths, after the header line given.
    Result WriteDataSetExchange(const DatasetModel& data, const QString& file, const QString& header);

    // The grid download by the name's ending: TXT (with the separator set to ","), XLS, XLSX, XML;
    // any other ending writes nothing.
    Result WriteGridByName(const DatasetModel& grid, const QString& file);
    static Format formatOfName(const QString& file);

    // The name with ext (".txt") appended unless its last characters already are ext, in any case.
    static QString withExtension(const QString& file, const QString& ext);

    // Cell widths in bytes: TXT takes the display width, widened to the label; .qdb takes the text size,
    // widened to the label, at most 255, at least the display width.
    static int txtWidth(const QString& label, int displayWidth);
    static int qdbWidth(const QString& label, int size, int displayWidth);

    static const QString& xlsFailed(); // the message of a spreadsheet that could not be saved

private:
    void start(int total);
    void step(int total);

    QChar separator_ = QLatin1Char(' ');
    int counter_ = 0;
};
