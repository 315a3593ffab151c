/*
 * Writes the employee list, the department table or a grid to files, and imports exchange files
 * back through targets that post each row via a dataset. The two exchange exports share one writer
 * that builds the file header from the time, a dataset tag, the table name, the row count and the
 * computer name. Each import hands exchange::runImport a set of rules (table test, upper-cased
 * target fields, two key fields, fields not written) and a target. The target opens a transaction
 * on the dataset's connection, posts rows one by one, keeps its key lists current and undoes its
 * own state on rollback.
 */
#include "personnel/core/PersonnelExchange.h"

#include "common/Prompter.h"
#include "desk/db/Dataset.h"
#include "desk/db/DatasetModel.h"
#include "desk/db/Schema.h"
#include "personnel/core/DeptTree.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/exchange/ExchangeHeader.h"
#include "personnel/core/PersonnelDb.h"

#include <QSqlError>

#include <QRegularExpression>
#include <QSet>

namespace personnel {

namespace {

TDataDownLoad::Result writeExchange(Dataset& data, const QStringList& columns, const QString& file,
                                    const QDateTime& now, const QString& dataset, const ExportHooks& hooks) {
    // A closed or empty dataset returns a default result without calling the busy hook, so nothing
    // is written.
    if (!data.isOpen() || data.isEmpty()) return {};
    if (hooks.busy) hooks.busy(true);
    DatasetModel model(&data, columns);
    TDataDownLoad writer;
    writer.progress = hooks.progress;
    writer.SetSeparator(QLatin1Char(','));
    // The header carries the row count taken before writing, and the dataset tag, which is "Rs"
    // for employees and "Bm" for departments.
    const QString header =
        exchange::buildHeader({now, dataset, data.tableName(), data.recordCount(), hooks.computer});
    TDataDownLoad::Result r = writer.WriteDataSetExchange(model, file, header);
    if (hooks.busy) hooks.busy(false);
    return r;
}

} // namespace

TDataDownLoad::Result exportEmployees(Dataset& list, const QString& file, const QDateTime& now,
                                      const ExportHooks& hooks) {
    QStringList columns;
    // The calculated running number goes first, then the first storedFieldCount names in their
    // order. Names past that count are not written.
    const int no = list.fieldIndex(QStringLiteral("NO"));
    if (no >= 0) columns << list.fieldNames()[no];
    for (int i = 0; i < list.storedFieldCount(); ++i)
        columns << list.fieldNames()[i];
    return writeExchange(list, columns, file, now, QStringLiteral("Rs"), hooks);
}

TDataDownLoad::Result exportDepartments(const QSqlDatabase& db, const QString& file, const QDateTime& now,
                                        const ExportHooks& hooks) {
    Dataset depts(db, QStringLiteral("select * from MH_AttendDept order by Dept_Code"));
    // When the query fails, only the error is returned and the hooks are never called.
    if (!depts.open()) {
        TDataDownLoad::Result r;
        r.error = depts.error();
        return r;
    }
    return writeExchange(depts, depts.fieldNames(), file, now, QStringLiteral("Bm"), hooks);
}

// Unlike the exchange exports, this sets no separator and builds no header; WriteGridByName picks
// the form from the file name.
TDataDownLoad::Result downloadGrid(const DatasetModel& grid, const QString& file, const ExportHooks& hooks) {
    if (hooks.busy) hooks.busy(true);
    TDataDownLoad writer;
    writer.progress = hooks.progress;
    TDataDownLoad::Result r = writer.WriteGridByName(grid, file);
    if (hooks.busy) hooks.busy(false);
    return r;
}

namespace {

// Upper-cased so the target fields compare with the key and skipped names, which the rules give in
// upper case.
QStringList upperNames(const Dataset& d) {
    QStringList out;
    for (const QString& n : d.fieldNames())
        out << n.toUpper();
    return out;
}

// Rows posted through a dataset in one transaction on its connection.
class DatasetTarget : public exchange::ImportTarget {
public:
    explicit DatasetTarget(Dataset& d) : d_(d) {}

    // Starts the transaction before any row and freezes the dataset's controls, so every later
    // insert is posted inside the transaction.
    bool begin(QString* error) override {
        QSqlDatabase db = d_.connection();
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        d_.disableControls();
        return true;
    }
    Post insert(const QStringList& names, const QStringList& values, QString* error) override {
        if (!d_.append()) {
            *error = d_.error();
            return Post::DatabaseError;
        }
        // Names and values run in parallel. The first field the dataset refuses cancels the row,
        // and the row counts as refused rather than as a database error.
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!d_.setField(names[i], values[i])) {
                d_.cancel();
                return Post::Refused;
            }
        }
        if (!d_.post()) {
            const QString why = d_.error();
            d_.cancel();
            if (why.isEmpty()) return Post::Refused; // a check before posting said no
            *error = why;
            return Post::DatabaseError;
        }
        // Only a row that was actually posted reaches the subclass hook, which adds the row's keys
        // to its lists.
        posted(d_);
        return Post::Ok;
    }
    bool commit(QString* error) override {
        QSqlDatabase db = d_.connection();
        const bool ok = db.commit();
        if (!ok) *error = db.lastError().text();
        else d_.enableControls();
        return ok;
    }
    void rollback() override {
        // The database is rolled back before undo() runs, so undo() reads the table as it was
        // restored.
        d_.connection().rollback();
        undo();
        d_.enableControls();
    }

protected:
    virtual void posted(Dataset& d) = 0;
    virtual void undo() = 0;
    Dataset& d_;
};

class EmployeeTarget : public DatasetTarget {
public:
    explicit EmployeeTarget(EmployeeRegister& reg) : DatasetTarget(reg.list()), reg_(reg) {}
    // The key checks use the register's code and card counts, the same ones the entry panel
    // checks.
    bool hasKey1(const QString& v) const override { return reg_.hasEmplCode(v); }
    bool hasKey2(const QString& v) const override { return reg_.hasCardCode(v); }

private:
    void posted(Dataset& d) override {
        // Adding each posted row's code and card makes a later row of the same file with the same
        // code count as a duplicate.
        reg_.addCodes(d.text(QStringLiteral("Empl_Code")), d.text(QStringLiteral("Card_Code")));
    }
    // The list and the code lists are read again from the table, which the rollback restored.
    void undo() override {
        // A failure to reload the lists is not reported here; reload() reports its own query
        // failure.
        QString ignored;
        reg_.loadLists(&ignored);
        reg_.reload();
    }
    EmployeeRegister& reg_;
};

class DepartmentTarget : public DatasetTarget {
public:
    explicit DepartmentTarget(Dataset& d) : DatasetTarget(d) {}
    bool begin(QString* error) override {
        // The key lists: the trimmed codes and names of every department.
        for (int row = 0; row < d_.recordCount(); ++row) {
            codes_.insert(d_.value(row, QStringLiteral("Dept_Code")).toString().trimmed());
            names_.insert(d_.value(row, QStringLiteral("Dept_Name")).toString().trimmed());
        }
        return DatasetTarget::begin(error);
    }
    bool hasKey1(const QString& v) const override { return codes_.contains(v); }
    bool hasKey2(const QString& v) const override { return names_.contains(v); }

private:
    void posted(Dataset& d) override {
        codes_.insert(d.text(QStringLiteral("Dept_Code")).trimmed());
        names_.insert(d.text(QStringLiteral("Dept_Name")).trimmed());
    }
    // There is nothing to restore, because the dataset and these sets live only for one import
    // call.
    void undo() override {}
    QSet<QString> codes_;
    QSet<QString> names_;
};

} // namespace

exchange::ImportResult importEmployees(EmployeeRegister& reg, const QString& file, const QString& logPath,
                                       Prompter& prompter, Clock& clock, const ImportHooks& hooks) {
    // A closed list returns a default result without any prompt.
    if (!reg.list().isOpen()) return {};
    exchange::ImportRules rules;
    rules.tableTest = QStringLiteral("MH_CARDREG");
    rules.targetFields = upperNames(reg.list());
    rules.key1 = QStringLiteral("EMPL_CODE");
    rules.key2 = QStringLiteral("CARD_CODE");
    // NO is calculated, so it is never written, even when the file carries it.
    rules.notWritten = QStringList{QStringLiteral("NO")};
    EmployeeTarget target(reg);
    exchange::ImportContext cx{prompter, clock, logPath, hooks.progress, hooks.busy};
    return exchange::runImport(file, rules, target, cx);
}

exchange::ImportResult importDepartments(const QSqlDatabase& db, DeptTree& tree, const QString& file,
                                         const QString& logPath, Prompter& prompter, Clock& clock,
                                         const ImportHooks& hooks) {
    Dataset depts(db, QStringLiteral("select * from MH_AttendDept order by Dept_Code"));
    if (!depts.open()) {
        personneldb::reportError(prompter, depts.error());
        return {};
    }
    exchange::ImportRules rules;
    rules.tableTest = QStringLiteral("MH_ATTENDDEPT");
    rules.targetFields = upperNames(depts);
    rules.key1 = QStringLiteral("DEPT_CODE");
    rules.key2 = QStringLiteral("DEPT_NAME");
    // SDID joins NO among the fields that are never written.
    rules.notWritten = QStringList{QStringLiteral("NO"), QStringLiteral("SDID")};
    DepartmentTarget target(depts);
    exchange::ImportContext cx{prompter, clock, logPath, hooks.progress, hooks.busy};
    exchange::ImportResult r = exchange::runImport(file, rules, target, cx);
    // Only a finished import reloads the tree. A reload failure is reported, but the import's
    // result is still returned.
    if (r.outcome == exchange::ImportResult::Outcome::Done) {
        QString error;
        if (!tree.load(db, &error)) personneldb::reportError(prompter, error);
    }
    return r;
}

} // namespace personnel
