#include "desk/db/SchemaUpgrade.h"

#include "desk/db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace schema {

namespace {

bool run(QSqlDatabase& db, const QString& statement, QString* error) {
    QSqlQuery q(db);
    if (q.exec(statement)) return true;
    if (error) *error = QStringLiteral("%1 (in %2)").arg(q.lastError().text(), statement);
    return false;
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

struct OldColumn {
    QString name;
    QString type;
};

std::vector<OldColumn> columnsOf(QSqlDatabase& db, const QString& table) {
    std::vector<OldColumn> out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select name, type from pragma_table_info('%1')").arg(table));
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool tableExists(QSqlDatabase& db, const QString& name) {
    QSqlQuery q(db);
    q.exec(
        QStringLiteral("select count(*) from sqlite_master where type='table' and name='%1' collate nocase")
            .arg(name));
    return q.next() && q.value(0).toInt() > 0;
}

// Rebuilds a table with its current definition: new table, copy of every row (rowids and counters
// kept), drop, rename, indexes again. Columns the definition lacks (added by another tool) are carried
// over with their declared type.
bool rebuild(QSqlDatabase& db, const Table& t, QString* error) {
    if (!tableExists(db, t.name)) return true; // created afresh with the current definition
    const std::vector<OldColumn> old = columnsOf(db, t.name);
    QStringList common, extra;
    bool hasCounter = false;
    for (const Column& c : t.columns)
        if (c.type == Type::Counter) hasCounter = true;
    for (const OldColumn& o : old) {
        if (t.column(o.name)) {
            common << quoted(o.name);
        } else {
            extra << quoted(o.name) + QLatin1Char(' ') + o.type;
            common << quoted(o.name);
        }
    }
    // A counter column is the rowid; without one, the rowid is copied on its own so rows keep it.
    const QString rowid = hasCounter ? QString() : QStringLiteral("rowid, ");
    const QString fresh = t.name + QStringLiteral("_upgrade");

    QVariant sequence;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select seq from sqlite_sequence where name='%1'").arg(t.name)) && q.next())
            sequence = q.value(0);
    }
    const QString cols = common.join(QStringLiteral(", "));
    if (!run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(fresh), error) ||
        !run(db, createTableStatement(t, fresh, extra), error) ||
        !run(db, QStringLiteral("INSERT INTO %1 (%2%3) SELECT %2%3 FROM %4").arg(fresh, rowid, cols, t.name),
             error) ||
        !run(db, QStringLiteral("DROP TABLE %1").arg(t.name), error) ||
        !run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, t.name), error))
        return false;
    // The counter goes on from where it was, even when the last rows had been deleted.
    if (sequence.isValid() &&
        !run(db,
             QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name='%2'")
                 .arg(sequence.toLongLong())
                 .arg(t.name),
             error))
        return false;
    for (const QString& s : indexStatements(t))
        if (!run(db, s, error)) return false;
    return true;
}

std::vector<UpgradeStep> buildSteps() {
    std::vector<UpgradeStep> steps;
    steps.push_back({1, QStringLiteral("text columns compare without regard to letter case"),
                     [](QSqlDatabase& db, QString* error) {
                         for (const Table& t : tables())
                             if (!rebuild(db, t, error)) return false;
                         return true;
                     }});
    return steps;
}

int versionOf(QSqlDatabase& db, bool* ok) {
    QSqlQuery q(db);
    *ok = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
    return *ok ? q.value(0).toInt() : 0;
}

} // namespace

const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> steps = buildSteps();
    return steps;
}

int currentVersion() {
    return upgradeSteps().empty() ? 0 : upgradeSteps().back().version;
}

UpgradeResult upgrade(QSqlDatabase& db) {
    UpgradeResult r;
    bool ok = false;
    r.from = r.to = versionOf(db, &ok);
    if (!ok) {
        r.error = QStringLiteral("cannot read the schema version: %1").arg(db.lastError().text());
        return r;
    }
    const int current = currentVersion();
    if (r.from > current) {
        r.error = QStringLiteral("the database was made by a newer version of the desk (schema version %1; "
                                 "this program knows up to %2) and is not opened")
                      .arg(r.from)
                      .arg(current);
        return r;
    }
    const bool fresh = r.from == current;
    // A current file only gets tables that are missing; that needs no transaction of its own when
    // nothing is missing, but one costs little.
    if (!db.transaction()) {
        r.error = db.lastError().text();
        return r;
    }
    bool good = true;
    // Steps first: they rebuild the tables a home already has; missing ones are then created current.
    for (const UpgradeStep& step : upgradeSteps()) {
        if (!good) break;
        if (step.version <= r.from) continue;
        QString why;
        if (!step.run(db, &why)) {
            r.error = QStringLiteral("upgrade step %1 (%2) failed: %3").arg(step.version).arg(step.what, why);
            good = false;
        }
    }
    if (good)
        for (const QString& s : createStatements())
            if (QString why; !run(db, s, &why)) {
                r.error = QStringLiteral("cannot create the tables: %1").arg(why);
                good = false;
                break;
            }
    if (good && !fresh) {
        QString why;
        if (!run(db, QStringLiteral("PRAGMA user_version = %1").arg(current), &why)) {
            r.error = why;
            good = false;
        }
    }
    if (good && !db.commit()) {
        r.error = db.lastError().text();
        good = false;
    }
    if (!good) {
        db.rollback();
        return r;
    }
    r.ok = true;
    r.to = current;
    return r;
}

} // namespace schema
