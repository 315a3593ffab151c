#pragma once
// What the export and import dialogs show: filters, preset names, the folder, the default extension.
// Filters are kept in the "caption|pattern|caption|pattern" form the operator knows from the desk's
// dialogs; dialogFilter turns them into the form QFileDialog takes.

#include <QDateTime>
#include <QString>

class AppHome;

namespace exchange {

const QString& exchangeSaveFilter(); // the register's and the tree's exports (default extension "qdb")
const QString& gridSaveFilter();     // grid downloads (default extension "txt")
const QString& importOpenFilter();   // the imports (default extension "qdb")

// "a (*.x);;b (*.y)", with "ExcelFile 2007(*.XLSX)" after the XLS choice of a save filter when asked.
QString dialogFilter(const QString& filter, bool withXlsx);

// The name with ".ext" added when the chosen name has no extension at all (the dialogs' default).
QString withDefaultExtension(const QString& file, const QString& ext);

// A grid download's preset name: the title, "_" and the time as "yymmddhhmmss".
QString presetName(const QString& title, const QDateTime& now);

// DownData beside the program, created when missing; the preset name inside it.
QString downDataFile(const AppHome& home, const QString& name);

} // namespace exchange
