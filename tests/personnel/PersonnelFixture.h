/*
 * Gives personnel tests one base whose SetUp opens a fresh database and builds the department
 * editor, employee register and card changes. The editor and register share the same connection,
 * tree, prompter and clock, and the card changes work through the register. A test first seeds
 * rows with dept and employee, then calls start. start loads the tree before the register's lists
 * and opens one node. dump, column and said then read the database and the prompter back for
 * assertions.
 */
#pragma once
// A fresh database in a temporary home with the card window's rules on one connection, a scripted
// prompter and a fixed clock.

#include "tests/support/DbTestSupport.h"
#include "common/Clock.h"
#include "common/Prompter.h"
#include "personnel/core/CardChanges.h"
#include "personnel/core/DepartmentEditor.h"
#include "personnel/core/DeptTree.h"
#include "personnel/core/EmployeeRegister.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

class PersonnelTest : public TempHome {
protected:
    // The base SetUp must run first so openFresh has its temporary home. The card changes object
    // is built last because it takes the register by reference.
    void SetUp() override {
        TempHome::SetUp();
        openFresh();
        editor = std::make_unique<DepartmentEditor>(db.connection(), tree, prompter, clock);
        reg = std::make_unique<EmployeeRegister>(db.connection(), tree, prompter, clock);
        changes = std::make_unique<CardChanges>(*reg, prompter, clock);
    }

    void dept(const QString& code, const QString& name) {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values (?,?)"));
        q.addBindValue(code);
        q.addBindValue(name);
        // A fatal assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    void employee(const QString& code, const QString& name, const QString& card, const QString& deptCode,
                  const QString& deptName = QStringLiteral("某部门")) {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) "
                                 "values (?,?,?,?,?)"));
        // Values are bound in the order of the column list above.
        for (const QString& v : {code, name, card, deptCode, deptName})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Builds the tree and the window lists as the window does at creation, and opens the list of node.
    void start(const QString& selectCode = QStringLiteral("10")) {
        QString err;
        // The tree must be loaded before reload, because the node passed to reload comes from
        // tree.find.
        ASSERT_TRUE(tree.load(db.connection(), &err)) << err.toStdString();
        ASSERT_TRUE(reg->loadLists(&err)) << err.toStdString();
        ASSERT_TRUE(reg->reload(tree.find(selectCode)));
    }
    // Every row of a table as "a|b|c" lines, in rowid order: to see that nothing changed.
    QStringList dump(const QString& table) {
        QSqlQuery q(db.connection());
        // A table name cannot be a bound value, so it is pasted in. Ordering by rowid keeps two
        // dumps of an unchanged table equal.
        EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 order by rowid").arg(table)));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList column(const QString& statement) {
        QSqlQuery q(db.connection());
        // A failed statement is recorded but the test goes on with an empty list.
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QStringList said() const { return prompter.texts(); }

    // A fixed time so anything stamped by the editor, register or changes is the same on every
    // run.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0))};
    ScriptedPrompter prompter;
    DeptTree tree;
    std::unique_ptr<DepartmentEditor> editor;
    std::unique_ptr<EmployeeRegister> reg;
    std::unique_ptr<CardChanges> changes;
};
