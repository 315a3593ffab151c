#pragma once
// The card window's exchange files without the window: the employee and department exports (.qdb)
// and the two imports. The window opens its dialogs (filters and preset names below), shows its
// progress panel through the hooks and calls these.

#include "personnel/exchange/DataImport.h"
#include "personnel/exchange/ExchangeHeader.h"
#include "personnel/exchange/ExportDialogs.h"
#include "personnel/exchange/TDataDownLoad.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Clock;
class Dataset;
class DatasetModel;
class DeptTree;
class EmployeeRegister;
class Prompter;

namespace personnel {

// The dialogs' filters: personnel/exchange/ExportDialogs.h.

struct ExportHooks {
    std::function<void(int done, int total)> progress;
    std::function<void(bool busy)> busy; // progress panel and hourglass around the writing
    QString computer = exchange::computerName(); // empty: written as "00"
};

// "导出": the employee list (NO first, then every stored field) in the .qdb format, whatever the name's
// ending; ".qdb" is added to a name without it. Nothing is written when the list is closed or empty.
TDataDownLoad::Result exportEmployees(Dataset& list, const QString& file, const QDateTime& now,
                                      const ExportHooks& hooks = {});
// "导出(&F)": "select * from MH_AttendDept order by Dept_Code" as a .qdb file.
TDataDownLoad::Result exportDepartments(const QSqlDatabase& db, const QString& file, const QDateTime& now,
                                        const ExportHooks& hooks = {});
// "下载员工资料(&L)": the grid by the name's ending (TXT, XLS, XLSX, XML; another ending writes nothing).
// The preset name is "员工资料_" + the selected node's trimmed text.
TDataDownLoad::Result downloadGrid(const DatasetModel& grid, const QString& file, const ExportHooks& hooks = {});

struct ImportHooks {
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<void(bool busy)> busy;
};

// "导入": employees from the file into the shown employee list, with the register's field hooks and
// checks; every question, refusal and the summary go through the prompter. The list must be open.
exchange::ImportResult importEmployees(EmployeeRegister& reg, const QString& file, const QString& logPath,
                                       Prompter& prompter, Clock& clock, const ImportHooks& hooks = {});
// "导入(&I)": departments into the department table. On success the tree is reloaded from the table
// (the window then redraws it silently).
exchange::ImportResult importDepartments(const QSqlDatabase& db, DeptTree& tree, const QString& file,
                                         const QString& logPath, Prompter& prompter, Clock& clock,
                                         const ImportHooks& hooks = {});

} // namespace personnel
