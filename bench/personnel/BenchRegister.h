#pragma once
// The register the personnel benchmarks work on: 10,000 employees in 200 departments of two levels, the
// first 2,000 in department 1001 and the departments below it.

#include "desk/db/Database.h"

#include <QSqlQuery>
#include <QString>

namespace benchreg {

inline constexpr int kEmployees = 10000;
inline constexpr int kTop = 10;        // top-level departments
inline constexpr int kChildren = 19;   // second-level departments under each: 10 + 190 = 200
inline constexpr int kMovedStaff = 2000;

inline QString deptCode(int top, int child) {
    QString c = QStringLiteral("10%1").arg(top + 1, 2, 10, QLatin1Char('0'));
    if (child > 0) c += QStringLiteral("%1").arg(child, 2, 10, QLatin1Char('0'));
    return c;
}

inline bool seed(Database& db) {
    QSqlDatabase c = db.connection();
    c.transaction();
    QSqlQuery d(c);
    d.prepare(QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values (?,?)"));
    for (int t = 0; t < kTop; ++t)
        for (int ch = 0; ch <= kChildren; ++ch) {
            d.addBindValue(deptCode(t, ch));
            d.addBindValue(QStringLiteral("部门%1-%2").arg(t + 1).arg(ch));
            if (!d.exec()) return false;
        }
    QSqlQuery e(c);
    e.prepare(QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name,"
                             "Stop_Flag,sex,Extend_Date,Receive_Deposit) values (?,?,?,?,?,'NN','男',"
                             "'2024-01-02 08:00:00',20)"));
    for (int i = 0; i < kEmployees; ++i) {
        // The first 2,000 sit in department 1001 and its children, the rest spread over the others.
        const int top = i < kMovedStaff ? 0 : 1 + (i % (kTop - 1));
        const int child = i % (kChildren + 1);
        e.addBindValue(QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        e.addBindValue(QStringLiteral("员工%1").arg(i + 1));
        e.addBindValue(QStringLiteral("%1").arg(3000000000LL + i * 7, 10, 10, QLatin1Char('0')));
        e.addBindValue(deptCode(top, child));
        e.addBindValue(QStringLiteral("部门%1-%2").arg(top + 1).arg(child));
        if (!e.exec()) return false;
    }
    return c.commit();
}

} // namespace benchreg
