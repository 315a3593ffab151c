/*
 * Makes the dated daily copy of the database beside the configured backup file, and prunes old
 * copies. Settings are read from the settings file at every call, so edits take effect without a
 * restart. runIfDue() runs only when the feature is on and today's file is missing. run() copies
 * first and deletes old copies only after a good copy, then logs one line.
 */
#include "maintenance/AutoBackup.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "desk/db/Database.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "maintenance/BackupTexts.h"
#include "maintenance/SqliteCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace maintenance {

AutoBackup::AutoBackup(const AppHome& home, Database& live, const Clock& clock)
    : home_(home), live_(live), clock_(clock) {}

bool AutoBackup::enabled() const {
    return settings::readFlag(IniFile(home_.iniPath()), settings::SysSet::AutoBackup);
}

// Text that is not a whole number, or is below 1, gives the default: "abc" and "0" both do, while
// "5" gives 5.
int AutoBackup::keep() const {
    bool ok = false;
    const int n = settings::read(IniFile(home_.iniPath()), settings::SysSet::BackupKeep).toInt(&ok);
    return ok && n >= 1 ? n : settings::SysSet::BackupKeep.defaultValue().toInt();
}

// Backslashes become slashes and a relative value resolves against the home folder:
// "Backup\\Data.bak" gives <home>/Backup/Data.bak.
QString AutoBackup::target() const {
    const IniFile ini(home_.iniPath());
    QString path = ini.readString(settings::SysSet::BackPath.sectionName(), settings::SysSet::BackPath.keyName(),
                                  QString());
    if (path.isEmpty()) path = settings::backPathDefault(home_);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(home_.dir()).absoluteFilePath(path));
}

QString AutoBackup::folder() const {
    return QFileInfo(target()).absolutePath();
}

// Target Backup/Data.bak gives Backup/Data-yyyyMMdd.bak for the day; a target without a suffix
// gets mdb.
QString AutoBackup::fileFor(const QDate& day) const {
    const QFileInfo fi(target());
    const QString suffix = fi.suffix().isEmpty() ? QStringLiteral("mdb") : fi.suffix();
    return QDir(fi.absolutePath())
        .filePath(QStringLiteral("%1-%2.%3").arg(fi.completeBaseName(), day.toString(QStringLiteral("yyyyMMdd")), suffix));
}

QString AutoBackup::logPath() const {
    const QString db = live_.isOpen() ? live_.filePath() : home_.databasePath();
    return QDir(QFileInfo(db).absolutePath()).filePath(QStringLiteral("AutoBackup.log"));
}

// Only the existence of today's file counts; once it exists, nothing runs until the date changes.
bool AutoBackup::due() const {
    return enabled() && !QFileInfo::exists(fileFor(clock_.today()));
}

AutoBackupResult AutoBackup::runIfDue() {
    if (!due()) return {};
    return run();
}

AutoBackupResult AutoBackup::run() {
    AutoBackupResult r;
    r.ran = true;
    r.file = fileFor(clock_.today());
    const QString db = live_.isOpen() ? live_.filePath() : home_.databasePath();
    const QString dir = QFileInfo(r.file).absolutePath();

    QString detail;
    if (!QDir().mkpath(dir)) {
        detail = QStringLiteral("cannot create the folder %1").arg(dir);
    } else if (resolvedPath(r.file) == resolvedPath(db)) {
        detail = QStringLiteral("the copy would replace the database itself");
    } else {
        const CopyResult c = copyDatabase(&live_, db, r.file);
        r.ok = c.ok;
        detail = c.ok ? QStringLiteral("integrity_check ok") : c.detail;
    }
    // Returning before pruning means no older copy is deleted without a good new one.
    if (!r.ok) {
        r.statusText = QString::fromUtf8(text::AutoFailed).arg(detail);
        log(r, detail);
        return r;
    }

    // Only the dated copies of this target take part; the BackPath file and anything else stay.
    const QFileInfo t(target());
    // Escaping makes dots in the names match literally; the undated BackPath file and names like
    // Data-1.bak never match.
    const QRegularExpression dated(QStringLiteral("^%1-\\d{8}\\.%2$")
                                       .arg(QRegularExpression::escape(t.completeBaseName()),
                                            QRegularExpression::escape(QFileInfo(r.file).suffix())));
    QStringList copies;
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        if (dated.match(name).hasMatch()) copies << name;
    std::sort(copies.begin(), copies.end()); // the date in the name sorts them
    // Today's copy counts: keep() 3 with five dated copies gives excess 2, which removes the two
    // oldest names; an excess of 0 or less removes none.
    const int excess = int(copies.size()) - keep();
    for (int i = 0; i < excess; ++i) {
        const QString path = QDir(dir).filePath(copies[i]);
        if (QFile::remove(path)) r.removed << path;
    }
    r.statusText = QString::fromUtf8(text::AutoDone).arg(QFileInfo(r.file).fileName());
    log(r, detail);
    return r;
}

void AutoBackup::log(const AutoBackupResult& r, const QString& detail) const {
    QFile f(logPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return; // the status bar still tells
    // Time, OK or FAILED, path and detail, then each removed path; the line ends in CRLF.
    QString line = QStringLiteral("%1 %2 %3 %4")
                       .arg(clock_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            r.ok ? QStringLiteral("OK") : QStringLiteral("FAILED"), r.file, detail);
    for (const QString& gone : r.removed)
        line += QStringLiteral("; removed %1").arg(gone);
    f.write(line.toUtf8() + "\r\n");
}

} // namespace maintenance
