/*
 * Shared helpers for the maintenance tests: QString printing for gtest, whole-file reads and
 * writes, and a fixture. The fixture builds a fresh home in a temporary folder, opens its
 * database, adds swipe rows in one transaction per call and counts them.
 */
#pragma once
// A home laid out as --init-home does, with its database open as the desk's shared connection.

#include "common/AppHome.h"
#include "common/Prompter.h"
#include "desk/app/HomeLayout.h"
#include "desk/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QStrings as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline QByteArray contents(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array, so it compares equal to empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        const home::InitReport r = home::initHome(tmp.path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_TRUE(db.openFile(home.databasePath())) << db.error().toStdString();
    }

    // Adds n swipes through the given connection (the shared one by default).
    void addSwipes(int n, Database* through = nullptr) {
        QSqlDatabase c = (through ? through : &db)->connection();
        // One transaction per call makes each batch of n rows appear to other connections all at
        // once.
        c.transaction();
        QSqlQuery q(c);
        // Each row is numbered by i: for i = 5 it gets the time 08:05:00 and card 1000005.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name, Dept_Name, "
                                              "Brush_Date, Card_Cord) values ('张三', 'Dept %1 padding "
                                              "padding', '2026-01-02 08:%2:00', '%3')")
                                   .arg(i)
                                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                                   .arg(1000000 + i)))
                << q.lastError().text().toStdString();
        c.commit();
    }
    qint64 swipes() {
        QSqlQuery q(db.connection());
        // A failed query returns -1, which can never match a real row count.
        return q.exec(QStringLiteral("select count(*) from MH_AttendResourceRecord")) && q.next()
                   ? q.value(0).toLongLong()
                   : -1;
    }

    // Declared before home and db because home is built from its path. Its name holds a space, so
    // every path built from it does too.
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/oravik maint XXXXXX")};
    AppHome home{tmp.path()};
    Database db;
    ScriptedPrompter prompter;
};
