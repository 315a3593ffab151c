/*
 * Holds the file-dialog filters as static texts, plus small helpers for file names and the
 * download folder. dialogFilter turns the pipe-separated caption/pattern pairs into QFileDialog's
 * ";;" form. The other helpers add a missing extension, build a time-stamped preset name, or place
 * a name inside DownData.
 */
#include "personnel/exchange/ExportDialogs.h"

#include "common/AppHome.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace exchange {

const QString& exchangeSaveFilter() {
    static const QString s = QStringLiteral(
        "NVDataFile(*.QDB)|*.qdb|TxtFile(*.TXT)|*.txt|ExcelFile(*.XLS)|*.xls|XMLFile(*.XML)|*.xml");
    return s;
}
const QString& gridSaveFilter() {
    static const QString s = QStringLiteral("TxtFile(*.TXT)|*.txt|ExcelFile(*.XLS)|*.xls|XMLFile(*.XML)|*.xml");
    return s;
}
const QString& importOpenFilter() {
    static const QString s = QStringLiteral("NVDataFile(*.QDB)|*.qdb|TxtFile(*.TXT)|*.txt");
    return s;
}

QString dialogFilter(const QString& filter, bool withXlsx) {
    const QStringList p = filter.split(QLatin1Char('|'));
    QStringList out;
    // Reads the pairs two at a time, and a trailing caption with no pattern is dropped. For
    // example, "TxtFile(*.TXT)|*.txt" gives "TxtFile(*.TXT) (*.txt)".
    for (qsizetype i = 0; i + 1 < p.size(); i += 2) {
        out << p[i] + QStringLiteral(" (") + p[i + 1] + QLatin1Char(')');
        if (withXlsx && p[i + 1] == QLatin1String("*.xls")) out << QStringLiteral("ExcelFile 2007(*.XLSX) (*.xlsx)");
    }
    return out.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& file, const QString& ext) {
    // "a" with "qdb" becomes "a.qdb", while "a.txt" and an empty name come back unchanged.
    if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty()) return file;
    return file + QLatin1Char('.') + ext;
}

QString presetName(const QString& title, const QDateTime& now) {
    // The trim applies to the whole name, so it only affects leading spaces of the title.
    return (title + QLatin1Char('_') + now.toString(QStringLiteral("yyMMddhhmmss"))).trimmed();
}

QString downDataFile(const AppHome& home, const QString& name) {
    QDir().mkpath(home.downDataDir());
    return QDir(home.downDataDir()).filePath(name);
}

} // namespace exchange
