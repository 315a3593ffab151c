/*
 * Pure text functions for department codes. level validates the form, and parentOf and childCode
 * build on it, while isWithin, upperBound and rebase work on prefixes without checking the form.
 */
#include "personnel/core/DeptCode.h"

#include <QSet>

namespace deptcode {

namespace {
bool allDigits(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    return !s.isEmpty();
}
} // namespace

int level(const QString& code) {
    // Example: 10010203 has eight digits and begins with 10, so k = 3. A twelve-digit code still
    // gives 5, one past kMaxLevel, and only longer codes are refused.
    if (!code.startsWith(kRootCode) || !allDigits(code) || code.size() % 2 != 0) return -1;
    const int k = int(code.size() - 2) / 2;
    return k <= kMaxLevel + 1 ? k : -1;
}

QString parentOf(const QString& code) {
    return level(code) >= 1 ? code.left(code.size() - 2) : QString();
}

bool isWithin(const QString& code, const QString& prefix) {
    return !prefix.isEmpty() && code.startsWith(prefix);
}

QString upperBound(const QString& prefix) {
    QString up = prefix;
    if (!up.isEmpty()) up[up.size() - 1] = QChar(up[up.size() - 1].unicode() + 1);
    return up;
}

QString rebase(const QString& code, const QString& prefix, const QString& newPrefix) {
    return newPrefix + code.mid(prefix.size());
}

NewCode childCode(const QString& parent, const QStringList& childCodes) {
    NewCode r;
    const int lv = level(parent);
    if (lv < 0) {
        r.error = QStringLiteral("部门代号[%1]不是有效的部门代号！").arg(parent);
        return r;
    }
    if (lv >= kMaxLevel) {
        r.error = QStringLiteral("部门不能超过4级，请另选上级部门后再增加！");
        return r;
    }
    QSet<int> taken;
    for (const QString& c : childCodes)
        if (c.size() == parent.size() + 2 && c.startsWith(parent)) taken.insert(c.right(2).toInt());
    for (int n = 1; n <= 99; ++n)
        if (!taken.contains(n)) {
            r.ok = true;
            r.code = parent + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            return r;
        }
    r.error = QStringLiteral("该部门下已有99个下级部门，不能再增加！");
    return r;
}

} // namespace deptcode
