/*
 * Builds seed data for tests. department and employee return insert statements whose values all go
 * through sql::quote. swipe copies a Swipe's fields into a SignInRecord and parses its date text.
 */
#include "tests/support/Seed.h"

#include <QDateTime>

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
        .arg(sql::quote(code), sql::quote(name), sql::quote(card), sql::quote(deptCode),
             sql::quote(deptName));
}

SignInRecord swipe(const Swipe& s) {
    SignInRecord r;
    r.Empl_Name = s.name;
    r.Dept_Name = s.dept;
    r.RE_Flag = s.flag;
    r.RE_Content = s.content;
    r.ADFlag = s.ad;
    // A full "yyyy-MM-dd hh:mm:ss" is tried first. A date alone, such as "2024-03-10", falls back
    // to midnight that day. Text of neither form leaves Brush_Date invalid.
    r.Brush_Date = QDateTime::fromString(s.date, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!r.Brush_Date.isValid())
        r.Brush_Date = QDateTime(QDate::fromString(s.date, Qt::ISODate), QTime(0, 0));
    // The hour, minute and second fields are copied as given and are never derived from the date,
    // so they can differ from Brush_Date's time.
    r.Brush_Hour = s.hour;
    r.Brush_Minute = s.minute;
    r.Brush_Second = s.second;
    r.Card_Cord = s.card;
    r.Clock_Address = s.address;
    return r;
}

} // namespace seed
