#pragma once
// Reading a data-exchange file (.qdb, or a .txt of the same layout) into a table: the checks of the
// file before anything is written, the import log, the key tests against the target's lists, the
// per-line counting and the summary. The rows go to an ImportTarget (the employee list, the department
// table), all in one transaction: a database error midway leaves the table as it was and says so.

#include <QString>
#include <QStringList>
#include <functional>

class Clock;
class Prompter;

namespace exchange {

struct ImportRules {
    QString tableTest;        // upper-cased start of the header's table name, e.g. "MH_CARDREG"
    QStringList targetFields; // every field of the target
    QString key1;             // first key column, e.g. "EMPL_CODE"
    QString key2;             // second key column, e.g. "CARD_CODE"
    QStringList notWritten;   // file columns never written, e.g. "NO", "SDID"
};

class ImportTarget {
public:
    enum class Post { Ok, Refused, DatabaseError };
    virtual ~ImportTarget() = default;
    // Starts the transaction and readies the key lists. False with error when the database refuses.
    virtual bool begin(QString* error) = 0;
    virtual bool hasKey1(const QString& trimmed) const = 0;
    virtual bool hasKey2(const QString& trimmed) const = 0;
    // Appends one row with the values set field by field in order and posts it; on Ok the posted
    // row's keys join the lists. Refused: a value or a check said no (counted as an error).
    virtual Post insert(const QStringList& names, const QStringList& values, QString* error) = 0;
    virtual bool commit(QString* error) = 0;
    virtual void rollback() = 0;
};

struct ImportResult {
    enum class Outcome { Stopped, Done, RolledBack };
    Outcome outcome = Outcome::Stopped;
    qint64 total = 0; // the count from the header
    int imported = 0;
    int errors = 0;
    int duplicates = 0;
    int lines = 0;       // record lines read
    bool logged = false; // a line was added to the import log
};

struct ImportContext {
    Prompter& prompter;
    Clock& clock;
    QString logPath; // NVImport.log
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<void(bool busy)> busy; // the progress panel, shown while rows are read
};

ImportResult runImport(const QString& file, const ImportRules& rules, ImportTarget& target, ImportContext& context);

// Messages of the import.
namespace text {
const QString& missingFile();
const QString& illegalFile();
const QString& wrongTable();
const QString& alreadyImported();
const QString& confirm();
} // namespace text

} // namespace exchange
