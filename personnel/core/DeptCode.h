#pragma once
// Department codes: the root is 10, each level adds two digits (01..99) to its parent's code, at most
// four levels (ten digits). The hierarchy lives in the codes alone.

#include <QString>
#include <QStringList>

namespace deptcode {

inline const QString kRootCode = QStringLiteral("10");
inline const QString kRootName = QStringLiteral("全体部门");
constexpr int kMaxLevel = 4;

// 0 for the root, 1..5 for codes of 4..12 digits, -1 for anything else.
int level(const QString& code);
// The parent's code; empty for the root and for codes that are no department code.
QString parentOf(const QString& code);
// True when code is prefix itself or lies below it.
bool isWithin(const QString& code, const QString& prefix);
// The exclusive upper bound of the codes that begin with prefix, in text order: prefix with its last
// character raised by one. `code >= prefix and code < upperBound(prefix)` selects the same rows as a
// prefix match and lets the database use its index.
QString upperBound(const QString& prefix);
// prefix replaced by newPrefix at the front of code (code must begin with prefix).
QString rebase(const QString& code, const QString& prefix, const QString& newPrefix);

struct NewCode {
    bool ok = false;
    QString code;
    QString error; // the message for the user when !ok
};
// The code for a new child of parent: the lowest two-digit number from 01 that none of the existing
// child codes carries. Refused under a fourth-level department and when 01..99 are all taken.
NewCode childCode(const QString& parent, const QStringList& childCodes);

} // namespace deptcode
