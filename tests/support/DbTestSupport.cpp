/*
 * Runs a gtest fixture that gives each test a temporary folder and, on request, a new database
 * created with the schema and opened as db. The scalar and exec helpers run SQL on that connection
 * and fail the test with the driver's message and the statement.
 */
#include "tests/support/DbTestSupport.h"

#include <QSqlError>

void TempHome::SetUp() {
    ASSERT_TRUE(dir.isValid());
}

void TempHome::openFresh() {
    QString err;
    ASSERT_TRUE(Database::createFile(path(QStringLiteral("mdb/Oravik.mdb")), &err)) << err.toStdString();
    ASSERT_TRUE(db.openFile(path(QStringLiteral("mdb/Oravik.mdb")))) << db.error().toStdString();
}

QVariant TempHome::scalar(const QString& statement) {
    QSqlQuery q(db.connection());
    EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString() << " in " << statement.toStdString();
    // A query that returns no row gives the text "<no row>", which tells an empty result apart
    // from a null value.
    if (!q.next()) return QVariant(QStringLiteral("<no row>"));
    return q.value(0);
}

void TempHome::exec(const QString& statement) {
    QSqlQuery q(db.connection());
    ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString() << " in " << statement.toStdString();
}
