/*
 * Runs the manual backup and restore commands, asking through the Prompter and reporting through
 * the optional status and busy hooks. backup() checks the typed target and refuses names that
 * would hit the live database or settings file. It then copies the database with copyDatabase and
 * writes a CRLF copy of the settings file into the same folder. restore() copies the chosen file
 * beside the database and checks it there, then checkpoints and closes the live connection. It
 * swaps the files by rename, keeping the old file until the new one is in place.
 */
#include "maintenance/DataBackup.h"

#include "common/IniFile.h"
#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "maintenance/BackupTexts.h"
#include "maintenance/SqliteCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace maintenance {

namespace {

QString t(const char* s) {
    return QString::fromUtf8(s);
}

// Disk-full and read-only targets get their own messages; every other error shows the copy's
// detail.
QString copyFailureText(const CopyResult& c) {
    switch (c.error) {
    case CopyError::TargetFull: return t(text::TargetFull);
    case CopyError::TargetReadOnly: return t(text::TargetReadOnly);
    default: return t(text::CopyFailedWhy).arg(c.detail);
    }
}

// On POSIX, std::rename replaces an existing destination, which QFile::rename refuses to do; errno
// gives the reason on failure.
bool renameFile(const QString& from, const QString& to, QString* why) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    *why = QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// A byte-for-byte copy, synced before it counts as made.
bool copyFile(const QString& from, const QString& to, QString* why) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    QByteArray chunk;
    // Reads 1 MiB (1<<20 = 1048576 bytes) at a time, so a large file never sits whole in memory.
    // An empty read ends the loop both at end of file and on a read error, hence the error check
    // after it.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            *why = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *why = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    // flush() empties Qt's buffer into the descriptor and fsync() forces it to disk, so the copy
    // is whole before it is renamed into place.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        *why = QStringLiteral("cannot write %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace

DataBackup::DataBackup(const AppHome& home, Database& live, Prompter& prompter, BackupHooks hooks)
    : home_(home), live_(live), prompter_(prompter), hooks_(std::move(hooks)) {}

void DataBackup::status(const QString& s) const {
    if (hooks_.status) hooks_.status(s);
}

void DataBackup::busy(bool on) const {
    if (hooks_.busy) hooks_.busy(on);
}

// The open connection's file takes precedence, so backup and restore act on the file actually in
// use.
QString DataBackup::databasePath() const {
    return live_.isOpen() ? live_.filePath() : home_.databasePath();
}

// "Backup\\data.mdb" gives <home>/Backup/data.mdb; cleanPath drops . and .. parts.
QString DataBackup::absolute(const QString& path) const {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(home_.dir()).absoluteFilePath(p));
}

// Creates the default backup folder, then returns the saved BackPath, or the default path when the
// settings file is missing.
QString DataBackup::prepare() {
    QDir().mkpath(home_.backupDir());
    const IniFile ini(home_.iniPath());
    const QString def = settings::backPathDefault(home_);
    return ini.exists() ? ini.readString(settings::SysSet::BackPath.sectionName(),
                                         settings::SysSet::BackPath.keyName(), def)
                        : def;
}

// Writes nothing when the settings file is missing, so editing the target never creates one.
void DataBackup::targetEdited(const QString& textValue) {
    IniFile ini(home_.iniPath());
    if (ini.exists())
        ini.writeString(settings::SysSet::BackPath.sectionName(), settings::SysSet::BackPath.keyName(), textValue);
}

// Three refusals. The first is the live database or its -wal, -shm and -journal side files. The
// second is a file named Oravik.ini in any letter case, since copySettings writes that name into
// the target's folder. The third is the settings file's own folder, where that copy would
// overwrite the live settings.
bool DataBackup::targetRefused(const QString& target, QString* why) const {
    const QString resolved = resolvedPath(target);
    const QString db = resolvedPath(databasePath());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (resolved == db + QLatin1String(suffix)) {
            *why = t(text::TargetIsLive);
            return true;
        }
    }
    if (QFileInfo(resolved).fileName().compare(QLatin1String("Oravik.ini"), Qt::CaseInsensitive) == 0) {
        *why = t(text::TargetIsSettings);
        return true;
    }
    if (QFileInfo(resolved).absolutePath() == resolvedPath(QFileInfo(home_.iniPath()).absolutePath())) {
        *why = t(text::TargetInHome);
        return true;
    }
    return false;
}

// A missing settings file counts as copied. One final newline is dropped, then each line loses a
// trailing CR and gets CRLF: "a\nb\r\n" becomes "a\r\nb\r\n". An empty file stays empty, and a
// lone newline gives one CRLF. QSaveFile commits whole or not at all.
bool DataBackup::copySettings(const QString& folder, QString* why) const {
    QFile in(home_.iniPath());
    if (!in.exists()) return true; // nothing to copy
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    QByteArray data = in.readAll();
    if (data.endsWith('\n')) data.chop(1);
    QByteArray out;
    if (!data.isEmpty() || in.size() > 0) {
        for (QByteArray line : data.split('\n')) {
            if (line.endsWith('\r')) line.chop(1);
            out += line + "\r\n";
        }
    }
    QSaveFile file(QDir(folder).filePath(QStringLiteral("Oravik.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

// Invalid or refused targets return {false, true}. A No answer, a missing source, a failed copy or
// a failed settings copy returns the default result. Only full success returns {true, false}.
BackupResult DataBackup::backup(const QString& targetText) {
    const QString trimmed = targetText.trimmed();
    const QString target = absolute(trimmed);
    const QFileInfo fi(target);
    const QString title = t(text::Title);
    // Rejects an empty text, one ending in a separator, an existing folder, or a text holding a
    // NUL character.
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\')) ||
        fi.isDir() || trimmed.contains(QChar(0))) {
        prompter_.message(t(text::BadTarget), title);
        return {false, true};
    }
    // Checked before the overwrite question, so nothing is asked about a target that would be
    // refused anyway.
    if (QString why; targetRefused(target, &why)) {
        prompter_.message(why, title, Prompter::Icon::Warning);
        return {false, true};
    }
    // The old backup stays until the new copy is whole: the copy replaces it in one rename.
    if (fi.exists() && prompter_.ask(t(text::OverwriteAsk).arg(trimmed), title, Prompter::Buttons::OkCancel,
                                     Prompter::Icon::Question) != Prompter::Answer::Ok)
        return {};
    if (!QFileInfo(fi.absolutePath()).isDir()) {
        prompter_.message(t(text::NoFolder), title);
        return {false, true};
    }
    if (prompter_.ask(t(text::BackupAsk).arg(trimmed), title, Prompter::Buttons::OkCancel,
                      Prompter::Icon::Question) != Prompter::Answer::Ok)
        return {};

    status(t(text::BackingUp));
    busy(true);
    if (!QFileInfo(databasePath()).isFile()) {
        busy(false);
        status(t(text::NoSource));
        return {};
    }
    const CopyResult copy = copyDatabase(&live_, databasePath(), target);
    if (!copy.ok) {
        busy(false);
        status(t(text::CopyFailed));
        prompter_.message(copyFailureText(copy), title, Prompter::Icon::Warning);
        return {};
    }
    status(t(text::CopyDone));

    status(t(text::BackingUpSettings));
    // A settings failure after a good database copy leaves that copy in place but still reports
    // failure.
    if (QString why; !copySettings(fi.absolutePath(), &why)) {
        busy(false);
        prompter_.message(t(text::SettingsFailedWhy).arg(why), title, Prompter::Icon::Warning);
        return {};
    }
    busy(false);
    status(t(text::AllDone));
    return {true, false};
}

QString DataBackup::restoreDialogTitle() {
    return t(text::DialogTitle);
}

QString DataBackup::restoreDialogFilter() {
    return t(text::DialogFilter);
}

QString DataBackup::restoreDialogFolder() const {
    return home_.backupDir();
}

// Cancel is the default answer to both questions; anything but Ok returns before any file is
// touched.
RestoreResult DataBackup::restore(const QString& chosenText) {
    const QString warn = t(text::WarningTitle);
    for (const char* q : {text::RestoreAsk1, text::RestoreAsk2})
        if (prompter_.ask(t(q), warn, Prompter::Buttons::OkCancel, Prompter::Icon::Question,
                          Prompter::Answer::Cancel) != Prompter::Answer::Ok)
            return {};

    status(t(text::Restoring));
    busy(true);
    RestoreResult result;
    // Clears busy and shows the failed status, plus a warning when a message is given; result
    // keeps whatever reopened was set to.
    const auto failed = [&](const QString& message) {
        busy(false);
        status(t(text::RestoreFailed));
        if (!message.isEmpty()) prompter_.message(message, t(text::Title), Prompter::Icon::Warning);
        result.ok = false;
        return result;
    };

    const QString chosen = absolute(chosenText.trimmed());
    // An empty choice, or a path that is not a regular file, fails with no message box.
    if (chosenText.trimmed().isEmpty() || !QFileInfo(chosen).isFile()) return failed({});
    const QString db = databasePath();
    const QString resolvedDb = resolvedPath(db);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (resolvedPath(chosen) == resolvedDb + QLatin1String(suffix)) return failed(t(text::RestoreIsLive));

    // The chosen file's bytes go beside the database first and are checked there: what is checked is
    // exactly what will be put in place, and nothing of the live database is touched yet.
    const QString dir = QFileInfo(db).absolutePath();
    // A hidden name in the database's own folder, with the process id: database data.db and pid
    // 4242 give .data.db.restore-4242. Staying in that folder keeps the later rename within one
    // file system.
    const QString incoming = QDir(dir).filePath(QStringLiteral(".%1.restore-%2").arg(QFileInfo(db).fileName()).arg(::getpid()));
    if (QString why; !copyFile(chosen, incoming, &why)) {
        QFile::remove(incoming);
        return failed(t(text::RestoreFailedWhy).arg(why));
    }
    const CopyResult check = checkDatabaseFile(incoming, true);
    if (!check.ok) {
        QFile::remove(incoming);
        switch (check.error) {
        case CopyError::NotDatabase:
        case CopyError::NotOurs: return failed(t(text::RestoreNotOurs));
        case CopyError::Damaged: return failed(t(text::RestoreDamaged));
        default: return failed(t(text::RestoreFailedWhy).arg(check.detail));
        }
    }

    // Quiet the live database: its log emptied into the file, the connection closed.
    const bool wasOpen = live_.isOpen();
    // A failed checkpoint stops before the close, so the live database stays open and untouched,
    // and only the incoming copy is removed.
    if (wasOpen && !live_.checkpoint()) {
        QFile::remove(incoming);
        return failed(t(text::RestoreBusy));
    }
    live_.close();
    // Reopens only a connection that was open before; result.reopened tells the caller whether
    // that worked.
    const auto reopenAndFail = [&](const QString& why) {
        if (wasOpen) result.reopened = live_.openFile(db);
        return failed(t(text::RestoreFailedWhy).arg(why));
    };

    // The old file is kept beside until the new one is in place.
    const QString kept = db + QStringLiteral(".before-restore");
    const bool hadDb = QFileInfo::exists(db);
    QString why;
    if (hadDb) {
        QFile::remove(kept);
        if (!renameFile(db, kept, &why)) {
            QFile::remove(incoming);
            return reopenAndFail(why);
        }
    }
    // A log or journal left from the old file would be replayed into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(db + QLatin1String(suffix));
    if (!renameFile(incoming, db, &why)) {
        QFile::remove(incoming);
        // Moves the old database back under its name before the connection is reopened.
        if (hadDb) renameFile(kept, db, &why);
        return reopenAndFail(why);
    }
    syncPath(dir);
    // The old file is dropped only once the new one holds the database name.
    if (hadDb) QFile::remove(kept);
    syncPath(dir);

    busy(false);
    status(t(text::RestoreDone));
    // On success the connection stays closed and reopened stays false, so the user must restart.
    prompter_.message(t(text::RestoreRestart), t(text::Title));
    result.ok = true;
    return result;
}

} // namespace maintenance
