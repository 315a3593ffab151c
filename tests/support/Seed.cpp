#include "tests/support/Seed.h"

#include "desk/db/Sql.h"

namespace seed {

QString department(const QString& code, const QString& name) {
    return QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values (%1,%2)")
        .arg(sql::quote(code), sql::quote(name));
}

QString employee(const QString& code, const QString& name, const QString& card, const QString& deptCode,
                 const QString& deptName) {
    return QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) "
                          "values (%1,%2,%3,%4,%5)")
        .arg(sql::quote(code), sql::quote(name), sql::quote(card), sql::quote(deptCode), sql::quote(deptName));
}

QString swipe(const Swipe& s) {
    return QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name,Dept_Name,RE_Flag,RE_Content,ADFlag,"
                          "Brush_Date,Brush_Hour,Brush_Minute,Brush_Second,Card_Cord,Clock_Address) values "
                          "(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11)")
        .arg(sql::quote(s.name), sql::quote(s.dept), sql::quote(s.flag), sql::quote(s.content), sql::quote(s.ad),
             sql::quote(s.date))
        .arg(s.hour)
        .arg(s.minute)
        .arg(s.second)
        .arg(sql::quote(s.card), sql::quote(s.address));
}

} // namespace seed
