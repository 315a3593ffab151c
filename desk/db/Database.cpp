/*
 * Opens and creates the desk's SQLite database through Qt's QSQLITE driver, and each Database owns
 * one uniquely named Qt connection. open decodes the data-link file, finds its Data Source and
 * hands the resolved path to openFile. openFile checks the file and opens it read-write without
 * creating it. It then registers CDate and InStr on the raw sqlite3 handle, probes that the file
 * is a database, sets WAL and FULL sync and runs the schema upgrade. createFile makes a new
 * owner-only file and lays down the schema, and checkpoint folds the log into the file.
 */
#include "desk/db/Database.h"

#include "desk/db/Schema.h"
#include "desk/db/SchemaUpgrade.h"
#include "desk/db/Sql.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUrl>
#include <atomic>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands for a command time-out of 60 seconds while another program holds the file.
constexpr const char* kConnectOptions = "QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=60000";

// Reads the argument as UTF-16: the byte count is halved to get a QChar count, and a NULL argument
// gives a null QString.
QString valueText(sqlite3_value* v) {
    const void* p = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return p ? QString(static_cast<const QChar*>(p), bytes / 2) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the temporary
    // QString may go away afterwards.
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// CDate(text): the stored date-time form, or NULL when the text is no date-time. A number is a day
// count from 1899-12-30 with the time of day as its fraction.
void cdateFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = sqlite3_value_double(argv[0]);
        // Written as a negated test so that NaN also gives NULL, because every comparison with NaN
        // is false.
        if (!(days > -657435.0 && days < 2958466.0)) { // years 100 to 9999
            sqlite3_result_null(ctx);
            return;
        }
        // Rounds to the nearest second, away from zero, before the cast truncates. For example,
        // 1.5 days gives 129600 seconds, which is 1899-12-31 12:00:00, and -0.25 gives -21600
        // seconds, which is 1899-12-29 18:00:00.
        const qint64 secs = qint64(days * 86400.0 + (days < 0 ? -0.5 : 0.5));
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        resultText(ctx, sql::dateTimeText(base.addSecs(secs)));
        return;
    }
    case SQLITE_TEXT: {
        const QString n = sql::normalizeDateTime(valueText(argv[0]));
        if (n.isNull())
            sqlite3_result_null(ctx);
        else
            resultText(ctx, n);
        return;
    }
    default:
        sqlite3_result_null(ctx);
    }
}

// InStr([start,] text, sub [, mode]): 1-based position of sub in text from start, 0 when absent;
// mode 1 compares as text (letter case ignored), 0 binary.
void instrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int start = 1;
    int at = 0;
    // With three or four arguments, the first one is the start, and text and sub move up one
    // place; at points at text.
    if (argc >= 3) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        start = sqlite3_value_int(argv[0]);
        at = 1;
    }
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    if (argc == 4) {
        if (sqlite3_value_type(argv[3]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        if (sqlite3_value_int(argv[3]) == 1) cs = Qt::CaseInsensitive;
    }
    // Checked before the NULL tests on text and sub, so a start below 1 is an error even when they
    // are NULL.
    if (start < 1) {
        sqlite3_result_error(ctx, "InStr: start must be 1 or more", -1);
        return;
    }
    if (sqlite3_value_type(argv[at]) == SQLITE_NULL || sqlite3_value_type(argv[at + 1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = valueText(argv[at]);
    const QString sub = valueText(argv[at + 1]);
    // A start past the end gives 0, even when sub is empty.
    if (start > text.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // An empty sub is found at the start itself: InStr(3, 'abc', '') gives 3.
    if (sub.isEmpty()) {
        sqlite3_result_int(ctx, start);
        return;
    }
    // Searches from the 0-based index start - 1 and turns the hit back into a 1-based position.
    // For example, InStr(4, 'abcabc', 'b') searches from index 3, finds index 4 and gives 5.
    const qsizetype i = text.indexOf(sub, start - 1, cs);
    sqlite3_result_int(ctx, i < 0 ? 0 : int(i + 1));
}

// Takes the sqlite3 pointer out of the driver's handle variant, but only after the variant's type
// name matches. It gives null when there is no driver or the handle is of another type.
sqlite3* handleOf(const QSqlDatabase& db) {
    if (!db.driver()) return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// The results are not checked. The WAL journal mode is stored in the file, while synchronous
// applies to this connection only.
void setPragmas(QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

// Each call gives a new name (oravik-db-1, oravik-db-2, and so on), so separate Database objects
// and createFile's short-lived connection each get their own Qt connection.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("oravik-db-%1").arg(++counter);
}

QString decodeDataLink(const QByteArray& raw) {
    // A byte-order mark chooses the decoder and is then dropped.
    if (raw.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(raw.mid(2));
    if (raw.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(raw.mid(2));
    if (raw.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(raw.mid(3));
    // Without a mark, a text of even size that contains a zero byte is taken as UTF-16LE; anything
    // else is read as UTF-8.
    if (raw.size() >= 2 && raw.size() % 2 == 0 && raw.contains('\0')) // UTF-16LE written without a BOM
        return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
    return QString::fromUtf8(raw);
}

// The value of `key` in an initialisation string "A=b;Data Source=x;...". Values may be quoted.
QString propertyOf(const QString& init, const QString& key) {
    // Walks the name=value pairs from left to right and returns the first value whose name matches
    // key, ignoring case. For example, 'Provider=SQLite;data source=mdb\x.mdb' with key 'Data
    // Source' gives 'mdb\x.mdb'. A missing key gives a null string.
    qsizetype i = 0;
    while (i < init.size()) {
        const qsizetype eq = init.indexOf(QLatin1Char('='), i);
        if (eq < 0) break;
        const QString name = init.mid(i, eq - i).trimmed();
        qsizetype p = eq + 1;
        while (p < init.size() && init[p] == QLatin1Char(' '))
            ++p;
        QString value;
        // A quoted value runs to the matching quote, so semicolons inside it are kept: Data
        // Source="a;b" gives a;b. Without a closing quote, the value runs to the end of the
        // string.
        if (p < init.size() && (init[p] == QLatin1Char('"') || init[p] == QLatin1Char('\''))) {
            const QChar q = init[p];
            const qsizetype close = init.indexOf(q, p + 1);
            const qsizetype end = close < 0 ? init.size() : close;
            value = init.mid(p + 1, end - p - 1);
            const qsizetype semi = init.indexOf(QLatin1Char(';'), end);
            i = semi < 0 ? init.size() : semi + 1;
        } else {
            const qsizetype semi = init.indexOf(QLatin1Char(';'), p);
            const qsizetype end = semi < 0 ? init.size() : semi;
            value = init.mid(p, end - p).trimmed();
            i = end + 1;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

} // namespace

Database::~Database() {
    close();
}

QString Database::dataSourceOf(const QString& udlPath, const QString& homeDir, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QString();
    };
    const QFileInfo fi(udlPath);
    if (!fi.exists()) return fail(QStringLiteral("data-link file %1 does not exist").arg(udlPath));
    if (!fi.isFile()) return fail(QStringLiteral("data-link file %1 is not a file").arg(udlPath));
    QFile f(udlPath);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read data-link file %1: %2").arg(udlPath, f.errorString()));
    // At most 64 KiB is read; a longer file is parsed from its first 64 KiB only.
    const QByteArray raw = f.read(64 * 1024);
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read data-link file %1: %2").arg(udlPath, f.errorString()));

    const QString text = decodeDataLink(raw);
    QString source;
    bool found = false;
    // Only the first line that is not blank, not a ; comment and not a [section] header is
    // searched, so a Data Source on any later line is never seen.
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')))
            continue;
        source = propertyOf(line, QStringLiteral("Data Source"));
        found = true;
        break;
    }
    if (!found || source.isEmpty())
        return fail(QStringLiteral("data-link file %1 names no Data Source").arg(udlPath));
    // A control character (a NUL above all) would cut the path short where the file is opened, and
    // another file than the one named would be used.
    if (std::any_of(source.begin(), source.end(), [](QChar c) { return c.unicode() < 0x20; }))
        return fail(QStringLiteral("data-link file %1 names a Data Source with control characters").arg(udlPath));

    // Backslashes become slashes, so mdb\Oravik.mdb resolves to homeDir/mdb/Oravik.mdb. With no
    // homeDir, the current folder is used instead.
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(source)) return QDir::cleanPath(source);
    return QDir::cleanPath(QDir(homeDir.isEmpty() ? QDir::currentPath() : homeDir).absoluteFilePath(source));
}

bool Database::writeDataLink(const QString& udlPath) {
    const QString text = QStringLiteral("[oledb]\r\n"
                                        "; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=SQLite;Data Source=mdb\\Oravik.mdb\r\n");
    // Encoded by hand: the BOM comes first, then each UTF-16 unit low byte first, so dataSourceOf
    // picks the UTF-16LE decoder when it reads the file back.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    QFile f(udlPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(out) == out.size() && f.flush();
}

bool Database::installFunctions(const QSqlDatabase& db, QString* error) {
    sqlite3* h = handleOf(db);
    if (!h) {
        if (error) *error = QStringLiteral("the connection has no SQLite handle");
        return false;
    }
    // SQLITE_UTF16 makes SQLite pass the functions UTF-16 text, which is what valueText and
    // resultText expect.
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function(h, "CDate", 1, flags, nullptr, cdateFunction, nullptr, nullptr);
    // InStr is registered for two, three and four arguments, stopping at the first failure.
    for (int argc = 2; argc <= 4 && rc == SQLITE_OK; ++argc)
        rc = sqlite3_create_function(h, "InStr", argc, flags, nullptr, instrFunction, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    return true;
}

bool Database::openFile(const QString& dbPath) {
    // Any earlier connection is closed first, so a failed open leaves the object closed.
    close();
    error_.clear();
    const QFileInfo fi(dbPath);
    if (!fi.exists()) {
        error_ = QStringLiteral("database file %1 does not exist").arg(dbPath);
        return false;
    }
    if (!fi.isFile() || !fi.isReadable()) {
        error_ = QStringLiteral("database file %1 cannot be read").arg(dbPath);
        return false;
    }
    // SQLite would take an empty file for a new database and the desk would start with no employees;
    // only --init-home makes a database.
    if (fi.size() == 0) {
        error_ = QStringLiteral("database file %1 is empty").arg(dbPath);
        return false;
    }
    const QString path = fi.absoluteFilePath();

    const QString name = nextConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // mode=rw: SQLite itself refuses to create the file should it vanish meanwhile.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        // These options make the database name a URI, which is why the path is URL-encoded and
        // carries the mode=rw query.
        db.setConnectOptions(QString::fromLatin1(kConnectOptions));
        const auto fail = [&](const QString& why) {
            error_ = why;
            db.close();
        };
        // Each check runs only when the one before it passed; fail records the first reason and
        // closes the connection.
        if (!db.isValid())
            fail(QStringLiteral("the SQLite driver is not available"));
        else if (!db.open())
            fail(QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text()));
        else if (QString why; !installFunctions(db, &why))
            fail(why);
        else if (sqlite3_db_readonly(handleOf(db), "main") == 1)
            fail(QStringLiteral("database file %1 is read-only").arg(path));
        else {
            // Reading sqlite_master makes SQLite read the file header, so a file that is not a
            // database fails here.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")) || !probe.next()) {
                fail(QStringLiteral("%1 is not a database: %2").arg(path, probe.lastError().text()));
            } else {
                probe.finish();
                setPragmas(db);
                upgrade_ = schema::upgrade(db);
                if (!upgrade_.ok)
                    fail(QStringLiteral("cannot use %1: %2").arg(path, upgrade_.error));
                else
                    ok = true;
            }
        }
    }
    // On failure the named connection is removed, and name_ and path_ stay empty, so the object
    // reports itself closed.
    if (!ok) {
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    name_ = name;
    path_ = path;
    return true;
}

bool Database::open(const QString& udlPath, const QString& homeDir) {
    close();
    error_.clear();
    const QString source = dataSourceOf(udlPath, homeDir, &error_);
    if (source.isEmpty()) return false;
    return openFile(source);
}

void Database::close() {
    // Does nothing when no connection is held, so a second call, or the destructor after a failed
    // open, has no effect.
    if (name_.isEmpty()) return;
    {
        // The false argument looks the connection up without opening it again.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    path_.clear();
}

bool Database::isOpen() const {
    return !name_.isEmpty() && connection().isOpen();
}

QSqlDatabase Database::connection() const {
    return name_.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(name_, false);
}

bool Database::exec(const QString& statement) {
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        error_ = QStringLiteral("the database is not open");
        return false;
    }
    QSqlQuery q(db);
    // error_ gets the driver's message on failure and is cleared on success.
    if (!q.exec(statement)) {
        error_ = q.lastError().text();
        return false;
    }
    error_.clear();
    return true;
}

bool Database::createFile(const QString& dbPath, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo fi(dbPath);
    // An existing file is refused here, and O_EXCL below also refuses one that appears between
    // this check and the open.
    if (fi.exists()) return fail(QStringLiteral("%1 already exists").arg(dbPath));
    const bool newFolder = !QFileInfo(fi.absolutePath()).isDir();
    if (!QDir().mkpath(fi.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(fi.absolutePath()));
    // The database holds the receivers' mail passwords: only the owner reads it, whatever the umask.
    // SQLite gives its -wal and -shm files the database file's mode.
    if (newFolder) ::chmod(QFile::encodeName(fi.absolutePath()).constData(), 0700);
    {
        // Creating the empty file here fixes its owner-only mode before SQLite writes anything to
        // it.
        const int fd = ::open(QFile::encodeName(fi.absoluteFilePath()).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(
                QStringLiteral("cannot create %1: %2").arg(dbPath, QString::fromLocal8Bit(strerror(errno))));
        ::fchmod(fd, 0600);
        ::close(fd);
    }

    const QString name = nextConnectionName();
    bool ok = false;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // No mode=rw here, so SQLite takes the empty file as a new database, and the upgrade
        // writes the whole schema into it.
        db.setDatabaseName(fi.absoluteFilePath());
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            setPragmas(db);
            const schema::UpgradeResult r = schema::upgrade(db);
            ok = r.ok;
            why = r.error;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        // On failure the half-made file is removed, so a later attempt does not find an existing
        // file.
        QFile::remove(fi.absoluteFilePath());
        return fail(QStringLiteral("cannot create %1: %2").arg(dbPath, why));
    }
    return true;
}

bool Database::checkpoint() {
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        error_ = QStringLiteral("the database is not open");
        return false;
    }
    QSqlQuery q(db);
    // The first column is 1 when a reader or writer kept the checkpoint from finishing.
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next() || q.value(0).toInt() != 0) {
        // A blocked checkpoint leaves no query error, so it gets its own message.
        error_ =
            q.lastError().isValid() ? q.lastError().text() : QStringLiteral("the checkpoint was blocked");
        return false;
    }
    error_.clear();
    return true;
}
