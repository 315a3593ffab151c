#pragma once
// Rows for a test home's database: statements for departments and employees (values through the
// project's quoting, so names with quotes seed as typed), and stored swipes as the sign-in's records,
// which TestHome::swipes stores through the desk's own swipe store.

#include "desk/board/SignInRecord.h"

#include <QString>

namespace seed {

QString department(const QString& code, const QString& name);

QString employee(const QString& code, const QString& name, const QString& card, const QString& deptCode,
                 const QString& deptName);

struct Swipe {
    QString name;
    QString dept;
    QString flag = QStringLiteral("N");  // RE_Flag
    QString content;                     // RE_Content
    QString ad = QStringLiteral("上班"); // ADFlag
    QString date;                        // yyyy-mm-dd hh:mm:ss
    int hour = 8;
    int minute = 0;
    int second = 0;
    QString card = QStringLiteral("1");
    QString address = QStringLiteral("90");
};
SignInRecord swipe(const Swipe& s);

} // namespace seed
