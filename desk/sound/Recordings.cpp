/*
 * Maps employee names to recording files under homeDir/EmpSound and returns the first candidate
 * that exists, trying the full trimmed name before its cut forms.
 */
#include "desk/sound/Recordings.h"

#include "common/GbText.h"

#include <QDir>
#include <QFileInfo>

namespace recordings {

namespace {
constexpr int kStoredNameBytes = 8; // Empl_Name of the swipe table
} // namespace

QString soundFile(const QString& homeDir, const QString& name) {
    return QDir(homeDir).filePath(QStringLiteral("EmpSound/") + name + QStringLiteral(".wav"));
}

QStringList candidateNames(const QString& rosterName) {
    const QString full = rosterName.trimmed();
    QStringList out;
    for (const QString& n :
         {full, gb::cut(full, kStoredNameBytes).trimmed(), full.left(kStoredNameBytes).trimmed()}) {
        // Duplicates are dropped, so a name whose cut forms equal the full name is tested once.
        if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || out.contains(n))
            continue;
        out << n;
    }
    return out;
}

QString find(const QString& homeDir, const QString& rosterName) {
    for (const QString& n : candidateNames(rosterName)) {
        const QString path = soundFile(homeDir, n);
        // isFile skips a directory carrying the name.
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

} // namespace recordings
