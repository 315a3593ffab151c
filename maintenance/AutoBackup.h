#pragma once
// The daily copy of the database: one file a day beside the BackPath file, named after it with the
// date ("Oravik-20260102.mdb"), each checked with integrity_check; the oldest beyond BackupKeep removed.
// Each run leaves a line in AutoBackup.log beside the database and a text for the status bar.

#include "common/AppHome.h"

#include <QDate>
#include <QString>
#include <QStringList>

class Clock;
class Database;

namespace maintenance {

struct AutoBackupResult {
    bool ran = false; // a copy was attempted
    bool ok = false;
    QString file;      // the copy made
    QStringList removed; // older copies removed
    QString statusText;  // for the status bar
};

class AutoBackup {
public:
    AutoBackup(const AppHome& home, Database& live, const Clock& clock);

    bool enabled() const; // [SysSet] AutoBackup
    int keep() const;     // [SysSet] BackupKeep, at least 1
    QString folder() const;
    QString fileFor(const QDate& day) const;
    // Enabled, and no copy of today yet.
    bool due() const;

    // Makes today's copy when due; ran is false when it was not due.
    AutoBackupResult runIfDue();
    // Makes today's copy (replacing one of today) and removes the oldest beyond keep().
    AutoBackupResult run();

    QString logPath() const;

private:
    QString target() const; // BackPath, resolved against the home
    void log(const AutoBackupResult& r, const QString& detail) const;

    AppHome home_;
    Database& live_;
    const Clock& clock_;
};

} // namespace maintenance
