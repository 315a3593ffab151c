#pragma once
// Statements that put rows into a test home's database: departments, employees, stored swipes. Values
// go through the project's quoting, so names with quotes seed as typed.

#include <QString>

namespace seed {

QString department(const QString& code, const QString& name);

QString employee(const QString& code, const QString& name, const QString& card, const QString& deptCode,
                 const QString& deptName);

struct Swipe {
    QString name;
    QString dept;
    QString flag = QStringLiteral("N");   // RE_Flag
    QString content;                      // RE_Content
    QString ad = QStringLiteral("上班");  // ADFlag
    QString date;                         // yyyy-mm-dd
    int hour = 8;
    int minute = 0;
    int second = 0;
    QString card = QStringLiteral("1");
    QString address = QStringLiteral("90");
};
QString swipe(const Swipe& s);

} // namespace seed
