#pragma once
// Where an employee's name recording is: EmpSound/<name>.wav beside the desk. Recording folders made
// for earlier versions are named after the name as the swipe table stores it (cut to 8 bytes of the
// code page, or to 8 characters), newer ones after the full roster name; both are found.

#include <QString>
#include <QStringList>

namespace recordings {

// homeDir/EmpSound/<name>.wav
QString soundFile(const QString& homeDir, const QString& name);

// The names a recording may carry, in the order they are tried: the full name, then its stored forms.
// Empty names and names with a path separator are left out (they would reach outside EmpSound).
QStringList candidateNames(const QString& rosterName);

// The first existing recording for the name; empty when there is none.
QString find(const QString& homeDir, const QString& rosterName);

} // namespace recordings
