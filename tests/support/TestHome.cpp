/*
 * Builds a desk home inside a temporary folder (its "home" subfolder) through home::initHome, then
 * edits its settings file through IniFile and fills its database. sql opens a separate, uniquely
 * named SQLite connection on the home's database path. swipes goes through Database, a Dataset on
 * the swipe history query, and DatasetSwipeStore. Every failure is reported as a gtest failure.
 */
#include "tests/support/TestHome.h"

#include "common/IniFile.h"
#include "desk/app/HomeLayout.h"
#include "desk/board/BoardQueries.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/signin/DatasetSwipeStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

// The home is a subfolder that does not exist yet, inside the temporary folder, which lets
// initHome create and lay it out. A failed layout is recorded without stopping the test.
TestHome::TestHome() : dir_(tmp_.path() + QStringLiteral("/home")) {
    const home::InitReport r = home::initHome(dir_);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
}

QString TestHome::iniPath() const {
    return home().iniPath();
}

void TestHome::set(const QString& section, const QString& key, const QString& value) {
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.writeString(section, key, value)) << ini.lastError().toStdString();
}

QString TestHome::get(const QString& section, const QString& key) const {
    return IniFile(iniPath()).readString(section, key, QStringLiteral("<none>"));
}

QByteArray TestHome::iniBytes() const {
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void TestHome::sql(const QStringList& statements) {
    // A new UUID per call keeps the connection name unique, so repeated calls and other open
    // connections never collide.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(home().databasePath());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const QString& s : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestHome::swipes(const std::vector<SignInRecord>& rows) {
    Database db;
    ASSERT_TRUE(db.open(home().udlPath(), dir_)) << db.error().toStdString();
    // The dataset starts from the swipe history query, so appends take the same path as the desk's
    // own stored swipes.
    Dataset ds(db.connection(), board_sql::kSwipeHistoryInitial);
    DatasetSwipeStore store(ds);
    for (const SignInRecord& r : rows) {
        QString error;
        ASSERT_TRUE(store.append(r, &error)) << error.toStdString();
    }
}
