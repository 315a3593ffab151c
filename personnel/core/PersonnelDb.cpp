/*
 * Runs the card window's statements as prepared queries with positional values, reports errors
 * through the prompter, and cuts texts to the width the schema declares. It also wraps a scope in
 * a transaction whose destructor rolls back whatever was not committed.
 */
#include "personnel/core/PersonnelDb.h"

#include "common/Prompter.h"
#include "desk/db/Schema.h"

#include <QCoreApplication>

#include <QSqlError>
#include <QSqlQuery>

namespace personneldb {

void reportError(Prompter& prompter, const QString& error) {
    prompter.message(error, QCoreApplication::applicationName(), Prompter::Icon::Error);
}

QString fit(const QString& table, const QString& column, const QString& text) {
    QString t = text.trimmed();
    const schema::Table* st = schema::table(table);
    const schema::Column* c = st ? st->column(column) : nullptr;
    // Only Text and FixedText columns with a positive size are cut, and an unknown table or column
    // leaves the text just trimmed. With size 4, " abcdef " trims to "abcdef" and is cut to
    // "abcd".
    if (c && (c->type == schema::Type::Text || c->type == schema::Type::FixedText) && c->size > 0 &&
        t.size() > c->size) {
        qsizetype n = c->size;
        // Stepping back one unit keeps a surrogate pair from being split at the cut, and the
        // second trim drops any spaces the cut left at the end.
        if (t[n - 1].isHighSurrogate()) --n;
        t = t.left(n).trimmed();
    }
    return t;
}

bool exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values, QString* error,
          int* affected) {
    QSqlQuery q(db);
    if (!q.prepare(statement)) {
        if (error) *error = q.lastError().text();
        return false;
    }
    // Values bind by position, so their order must match the placeholders' order in the statement.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    if (affected) *affected = q.numRowsAffected();
    return true;
}

bool scalar(const QSqlDatabase& db, const QString& statement, const QVariantList& values, QVariant* out,
            QString* error) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement)) {
        if (error) *error = q.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    *out = q.next() ? q.value(0) : QVariant();
    return true;
}

Transaction::Transaction(QSqlDatabase db) : db_(std::move(db)) {
    started_ = db_.transaction();
    if (!started_) error_ = db_.lastError().text();
}

Transaction::~Transaction() {
    rollback();
}

bool Transaction::commit() {
    if (!started_) return false;
    if (!db_.commit()) {
        error_ = db_.lastError().text();
        // The commit's error is kept, because rollback() only clears started_ and asks the
        // database to roll back. The destructor then has nothing left to do.
        rollback();
        return false;
    }
    started_ = false;
    return true;
}

void Transaction::rollback() {
    if (!started_) return;
    started_ = false;
    db_.rollback();
}

} // namespace personneldb
