#pragma once
// Whole copies of a database file that is in use, and the checks a copy must pass.

#include <QString>

struct sqlite3;
class Database;

namespace maintenance {

enum class CopyError { None, SourceMissing, TargetFull, TargetReadOnly, NotDatabase, NotOurs, Damaged, Other };

struct CopyResult {
    bool ok = false;
    CopyError error = CopyError::None;
    QString detail; // why, for logs and messages
};

// Copies the database at dbPath to target through SQLite's online backup: one consistent picture even
// while other connections keep writing. Uses the live connection when it is open on dbPath, else a
// connection of its own. The copy is written under a temporary name beside the target, checked with
// PRAGMA integrity_check, synced and renamed over the target: a failed copy leaves no file under the
// target's name and an earlier file there untouched. The copy is a single file (rollback journal mode).
CopyResult copyDatabase(Database* live, const QString& dbPath, const QString& target);

// Opens the file read-only without changing a byte and runs PRAGMA integrity_check; with
// requireOurTables also checks that the desk's main tables are there.
CopyResult checkDatabaseFile(const QString& path, bool requireOurTables);

// Forces a file's, or a folder's entries, to disk.
bool syncPath(const QString& path);

// The path with its folder's links resolved, also when the file itself does not exist yet.
QString resolvedPath(const QString& path);

} // namespace maintenance
