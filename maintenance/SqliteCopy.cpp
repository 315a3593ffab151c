/*
 * Copies a SQLite database with the online backup API and checks database files before they are
 * used. copyDatabase writes the copy under a hidden temporary name beside the target, switches it
 * to rollback-journal mode, runs integrity_check, syncs it, renames it over the target and then
 * syncs the folder. Its steps share one CopyResult: the first failure recorded is kept, every
 * later step is skipped, and the temporary file and its companions are removed. checkDatabaseFile
 * reads the header, opens the file through a read-only URI, runs integrity_check and can require
 * the desk's tables. The helpers above them fetch the raw handle, read single-column results and
 * turn SQLite and system codes into CopyError.
 */
#include "maintenance/SqliteCopy.h"

#include "desk/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace maintenance {

namespace {

// The tables every database of the desk has had from the start.
constexpr const char* kOurTables[] = {"MH_AttendResourceRecord", "MH_CardReg", "MH_AttendDept"};

// Returns the driver's raw handle only when the variant's type is exactly "sqlite3*", so a
// connection of any other driver yields nullptr. The connection still owns the handle, and
// copyDatabase never closes it.
sqlite3* handleOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

CopyResult failure(CopyError e, const QString& detail) {
    return {false, e, detail};
}

// The kind of a failure writing the target, from SQLite's code and the system's errno.
CopyError targetError(int rc, int sysErrno) {
    // The mask keeps the primary result code of an extended one. Disk-full errno values are tested
    // before the read-only ones, so a full disk is reported as full whatever the SQLite code says.
    if (sysErrno == ENOSPC || sysErrno == EDQUOT || (rc & 0xff) == SQLITE_FULL) return CopyError::TargetFull;
    if (sysErrno == EROFS || sysErrno == EACCES || sysErrno == EPERM || (rc & 0xff) == SQLITE_READONLY ||
        (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_PERM)
        return CopyError::TargetReadOnly;
    return CopyError::Other;
}

// The name is hidden and sits in the target's own folder, so the final rename stays within one
// file system. For example, target /media/b/desk.db, process 4242, first call:
// /media/b/.desk.db.part-4242-1. The atomic counter gives each call in the process a different
// name.
QString tempNameFor(const QString& target) {
    static std::atomic<int> counter{0};
    const QFileInfo fi(target);
    return fi.absoluteDir().filePath(QStringLiteral(".%1.part-%2-%3")
                                         .arg(fi.fileName())
                                         .arg(::getpid())
                                         .arg(++counter));
}

// Deletes the file and any journal, write-ahead-log or shared-memory file SQLite made for it.
// Names that do not exist are passed over.
void removeWithCompanions(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// rcOut is SQLITE_OK only when the statement ran to SQLITE_DONE. Otherwise it holds the prepare or
// step error, and the rows read before that error are still returned.
QStringList singleColumn(sqlite3* db, const char* sql, int* rcOut) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    if (rcOut) *rcOut = rc == SQLITE_DONE ? SQLITE_OK : rc;
    return out;
}

// integrity_check on an open connection: "ok" alone, else the first complaint.
bool integrityOk(sqlite3* db, QString* why, int* rcOut) {
    int rc = SQLITE_OK;
    const QStringList rows = singleColumn(db, "PRAGMA integrity_check", &rc);
    if (rcOut) *rcOut = rc;
    if (rc != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // Anything but exactly one row reading "ok" counts as damage, and the first row returned
    // becomes the reason.
    if (rows != QStringList{QStringLiteral("ok")}) {
        *why = rows.isEmpty() ? QStringLiteral("integrity_check gave no answer") : rows.first();
        return false;
    }
    return true;
}

} // namespace

// The file is opened read-only, which on POSIX also works for a folder; fsync on a folder makes a
// rename in it durable. Returns false when either the open or the fsync fails.
bool syncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// An existing path comes back with every link resolved. A missing file gets its canonical folder
// plus its name. When the folder is missing too, the result is only made absolute and cleaned.
// copyDatabase compares two spellings of the same file this way.
QString resolvedPath(const QString& path) {
    const QFileInfo fi(path);
    if (fi.exists()) return fi.canonicalFilePath();
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (!dir.isEmpty()) return QDir(dir).filePath(fi.fileName());
    return QDir::cleanPath(fi.absoluteFilePath());
}

CopyResult copyDatabase(Database* live, const QString& dbPath, const QString& target) {
    if (!QFileInfo(dbPath).isFile())
        return failure(CopyError::SourceMissing, QStringLiteral("%1 does not exist").arg(dbPath));

    sqlite3* src = nullptr;
    sqlite3* own = nullptr;
    // The live handle is used only when that connection is open on the same resolved file.
    // Otherwise the copy gets a read-only connection of its own, which waits up to 10 s on locks.
    if (live && live->isOpen() && resolvedPath(live->filePath()) == resolvedPath(dbPath))
        src = handleOf(live->connection());
    if (!src) {
        const int rc = sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &own, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open can still return a handle that carries the message; sqlite3_close
            // accepts it or nullptr.
            const QString why = QString::fromUtf8(own ? sqlite3_errmsg(own) : sqlite3_errstr(rc));
            sqlite3_close(own);
            return failure(CopyError::Other, QStringLiteral("cannot read %1: %2").arg(dbPath, why));
        }
        src = own;
        sqlite3_busy_timeout(own, 10000);
    }

    const QString temp = tempNameFor(target);
    // Leftovers from an earlier attempt under the same temporary name would otherwise be opened as
    // the destination.
    removeWithCompanions(temp);
    sqlite3* dest = nullptr;
    CopyResult result{true, CopyError::None, {}};
    // Keeps only the first failure, so errors in the cleanup steps never hide the cause.
    const auto fail = [&](CopyError e, const QString& why) {
        if (result.ok) result = failure(e, why);
    };

    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        // With no handle to ask, the errno left by the failed open is used.
        fail(targetError(rc, dest ? sqlite3_system_errno(dest) : errno),
             QStringLiteral("cannot create %1: %2").arg(temp, QString::fromUtf8(sqlite3_errstr(rc))));
    } else if (sqlite3_backup* b = sqlite3_backup_init(dest, "main", src, "main"); !b) {
        fail(targetError(sqlite3_errcode(dest), sqlite3_system_errno(dest)),
             QString::fromUtf8(sqlite3_errmsg(dest)));
    } else {
        // All pages in one step, under one read transaction: writers on other connections carry on
        // (write-ahead log) and the copy is the database as it was at the start.
        for (int tries = 0;; ++tries) {
            // BUSY and LOCKED are retried up to 200 times, 50 ms apart, roughly matching the 10 s
            // busy timeout of a connection of its own. Any other code ends the loop.
            rc = sqlite3_backup_step(b, -1);
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 200) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            break;
        }
        // Taken before sqlite3_backup_finish, so it still belongs to the failed step.
        const int sysErr = sqlite3_system_errno(dest);
        const int finished = sqlite3_backup_finish(b);
        // The step's result decides first; finish's code is looked at only when every page was
        // copied.
        if (rc != SQLITE_DONE) {
            fail(targetError(rc, sysErr), QStringLiteral("copy of %1 failed: %2")
                                              .arg(dbPath, QString::fromUtf8(sqlite3_errstr(rc))));
        } else if (finished != SQLITE_OK) {
            fail(targetError(finished, sqlite3_system_errno(dest)), QString::fromUtf8(sqlite3_errmsg(dest)));
        }
    }
    if (result.ok) {
        // A single self-contained file, openable from read-only media.
        int jrc = SQLITE_OK;
        const QStringList mode = singleColumn(dest, "PRAGMA journal_mode=DELETE", &jrc);
        if (jrc != SQLITE_OK || mode.value(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            fail(targetError(jrc, sqlite3_system_errno(dest)),
                 QStringLiteral("cannot finish the copy: %1").arg(QString::fromUtf8(sqlite3_errmsg(dest))));
    }
    if (result.ok) {
        QString why;
        int irc = SQLITE_OK;
        // A check that ran and complained means the copy is damaged. A check that could not run
        // failed on the target, so its code is sorted by targetError.
        if (!integrityOk(dest, &why, &irc))
            fail(irc == SQLITE_OK ? CopyError::Damaged : targetError(irc, sqlite3_system_errno(dest)),
                 QStringLiteral("the copy fails its integrity check: %1").arg(why));
    }
    // A failed close also fails the copy. A connection of its own is always closed; the live one
    // is left open.
    if (dest && sqlite3_close(dest) != SQLITE_OK) fail(CopyError::Other, QStringLiteral("cannot close the copy"));
    if (own) sqlite3_close(own);

    // Synced before the rename, so the name never points at contents that are not yet on disk.
    // With code 0, only errno decides the kind of failure.
    if (result.ok && !syncPath(temp))
        fail(targetError(0, errno), QStringLiteral("cannot sync %1: %2").arg(temp, QString::fromLocal8Bit(strerror(errno))));
    // On POSIX, rename replaces an existing target in one step. Any failure up to here removes the
    // temporary file, so the target keeps its earlier contents.
    if (result.ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        fail(targetError(0, errno),
             QStringLiteral("cannot rename the copy to %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
    if (!result.ok) {
        removeWithCompanions(temp);
        return result;
    }
    // Makes the rename itself durable. A failure here does not fail the copy.
    syncPath(QFileInfo(target).absolutePath());
    return result;
}

CopyResult checkDatabaseFile(const QString& path, bool requireOurTables) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return failure(CopyError::SourceMissing, QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    // A file shorter than the 16-byte magic fails the test below and is reported as no database.
    const QByteArray header = f.read(20);
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return failure(CopyError::NotDatabase, QStringLiteral("%1 is not a database").arg(path));
    f.close();
    // Byte 18 of the SQLite header is the read version, and 2 means write-ahead-log mode. The size
    // test keeps the index inside the header.
    const bool wal = header.size() == 20 && header[18] == 2;

    // Read-only, and for a rollback-journal file immutable too: no lock, no journal made, not a byte
    // changed. A write-ahead-log file needs its shared-memory file to be read at all; that file is
    // removed again afterwards when the check made it.
    const bool hadShm = QFileInfo::exists(path + QStringLiteral("-shm"));
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded).toUtf8() +
                           (wal ? "?mode=ro" : "?mode=ro&immutable=1");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    CopyResult result{true, CopyError::None, {}};
    if (rc != SQLITE_OK) {
        result = failure(CopyError::NotDatabase,
                         QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errstr(rc))));
    } else {
        QString why;
        int irc = SQLITE_OK;
        if (!integrityOk(db, &why, &irc)) {
            // A file whose header looks right but which SQLite rejects as a database is classed as
            // no database, not as damaged.
            result = failure((irc & 0xff) == SQLITE_NOTADB ? CopyError::NotDatabase : CopyError::Damaged,
                             QStringLiteral("%1 fails its integrity check: %2").arg(path, why));
        } else if (requireOurTables) {
            int trc = SQLITE_OK;
            const QStringList names = singleColumn(db, "SELECT name FROM sqlite_master WHERE type='table'", &trc);
            for (const char* t : kOurTables) {
                // Each name in kOurTables must be present, compared without case; the first
                // missing one is named.
                if (!names.contains(QLatin1String(t), Qt::CaseInsensitive)) {
                    result = failure(CopyError::NotOurs, QStringLiteral("%1 has no table %2").arg(path, QLatin1String(t)));
                    break;
                }
            }
        }
    }
    sqlite3_close(db);
    // Only a shared-memory file this check created is removed; one that was already there stays.
    if (wal && !hadShm) QFile::remove(path + QStringLiteral("-shm"));
    return result;
}

} // namespace maintenance
