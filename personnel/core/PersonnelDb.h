#pragma once
// Small database helpers shared by the card window's rules: statements with bound values, a transaction
// that rolls back unless committed, and the fitting of a typed text to its column.

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class Prompter;

namespace personneldb {

// A database error no rule catches: shown as the platform's error report, and the step ends.
void reportError(Prompter& prompter, const QString& error);

// The text trimmed and cut to the column's declared size, so a long entry is stored, compared and
// checked for duplicates in the one form the table keeps.
QString fit(const QString& table, const QString& column, const QString& text);

// Runs one statement with its values bound in order. False with error set when the database refuses.
bool exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values, QString* error,
          int* affected = nullptr);

// One value of a query (a null QVariant when there is no row). False with error set on failure.
bool scalar(const QSqlDatabase& db, const QString& statement, const QVariantList& values, QVariant* out,
            QString* error);

// A database transaction for the length of a scope: rolled back unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool started() const { return started_; }
    const QString& error() const { return error_; }
    bool commit();
    void rollback();

private:
    QSqlDatabase db_;
    bool started_ = false;
    QString error_;
};

} // namespace personneldb
