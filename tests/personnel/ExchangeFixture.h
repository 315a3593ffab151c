/*
 * Builds throwaway homes for the exchange tests. Each ExchangeHome makes its own temporary folder
 * with a DownData subfolder, creates and opens a database file there, and binds an
 * EmployeeRegister to that connection along with the home's own tree, scripted prompter and fixed
 * clock. A test writes rows with sql(), then calls start() to load the tree, the window's lists
 * and the register's list before it exports or imports. dump() and fileLines() turn table rows and
 * files on disk into string lists for comparison, and seedSmallRegister fills a home with three
 * departments, one attendance group and three employees.
 */
#pragma once
// Homes for the export and import tests: each a fresh database with the card window's register and
// tree, a scripted prompter and a fixed clock, so one test can export from one home and import into
// another.

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "personnel/core/DeptTree.h"
#include "personnel/core/EmployeeRegister.h"
#include "tests/support/DbTestSupport.h"
#include "tests/support/Seed.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct ExchangeHome {
    ExchangeHome() {
        QString err;
        EXPECT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("DownData"));
        EXPECT_TRUE(Database::createFile(path(QStringLiteral("mdb/Oravik.mdb")), &err)) << err.toStdString();
        EXPECT_TRUE(db.openFile(path(QStringLiteral("mdb/Oravik.mdb")))) << db.error().toStdString();
        // The register is built in the body, after the file is open, because it is handed
        // db.connection(); all members, tree, prompter and clock included, already exist before
        // the body runs.
        reg = std::make_unique<EmployeeRegister>(db.connection(), tree, prompter, clock);
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString logPath() const { return path(QStringLiteral("NVImport.log")); }
    void sql(const QStringList& statements) {
        for (const QString& s : statements) {
            QSqlQuery q(db.connection());
            EXPECT_TRUE(q.exec(s)) << q.lastError().text().toStdString() << " in " << s.toStdString();
        }
    }
    // The tree, the window's lists and the whole register's list, as the card window opens.
    void start() {
        // A failed ASSERT returns from start() only, so the calling test keeps running with the
        // failure recorded.
        QString err;
        ASSERT_TRUE(tree.load(db.connection(), &err)) << err.toStdString();
        ASSERT_TRUE(reg->loadLists(&err)) << err.toStdString();
        ASSERT_TRUE(reg->reload(DeptTree::root()));
    }
    // Each result row becomes its cells joined by '|', and NULL gives an empty cell, so a row of
    // 0002, 外地部 and NULL reads "0002|外地部|".
    QStringList dump(const QString& statement) {
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList fileLines(const QString& file) const {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing>")};
        QList<QByteArray> raw = f.readAll().split('\n');
        QStringList out;
        for (QByteArray& l : raw) {
            // Lines are cut at LF and a trailing CR is dropped, so "a\r\nb\r\n" splits into "a\r",
            // "b\r" and "", becomes a, b and "", and ends as a and b once the last empty piece is
            // removed.
            if (l.endsWith('\r')) l.chop(1);
            out << QString::fromUtf8(l);
        }
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        return out;
    }

    // Declared first so it is destroyed last, after the register and database. The blank in the
    // name puts every path through a folder whose name has a space, and QTemporaryDir replaces the
    // Xs.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/oravik exchange XXXXXX")};
    Database db;
    FixedClock clock{QDateTime(QDate(2008, 3, 5), QTime(14, 7, 9))};
    ScriptedPrompter prompter;
    DeptTree tree;
    std::unique_ptr<EmployeeRegister> reg;
};

// Departments and three employees with Chinese names, cards, groups and dates.
inline void seedSmallRegister(ExchangeHome& h) {
    // The closing update has no where clause, so all three employees share the stop flag, sex,
    // group 01, issue date and deposit 12.5. The apostrophe in the third name is carried through
    // every format.
    h.sql({seed::department(QStringLiteral("1001"), QStringLiteral("生产部")),
           seed::department(QStringLiteral("1002"), QStringLiteral("销售部")),
           seed::department(QStringLiteral("100101"), QStringLiteral("一车间")),
           QStringLiteral("insert into MH_AttendTeamSet values ('01','早班')"),
           seed::employee(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("1000000001"),
                          QStringLiteral("1001"), QStringLiteral("生产部")),
           seed::employee(QStringLiteral("0002"), QStringLiteral("李四光"), QStringLiteral("1000000002"),
                          QStringLiteral("100101"), QStringLiteral("一车间")),
           seed::employee(QStringLiteral("0003"), QStringLiteral("O'Neil"), QStringLiteral("1000000003"),
                          QStringLiteral("1002"), QStringLiteral("销售部")),
           QStringLiteral("update MH_CardReg set Stop_Flag='NN', sex='男', Attend_Team_Code='01', "
                          "Attend_Team_Name='早班', Extend_Date='2008-01-02 08:30:00', Receive_Deposit=12.5")});
}
