/*
 * Exercises the desk's SQLite-backed Database from file creation to schema upgrade: building and
 * reopening the schema, refusing empty, foreign or newer files, owner-only permissions on new
 * files, reading and writing the .udl data link, and failing bad opens without side effects. It
 * also checks the Access-style SQL the desk's statements rely on (CDate, InStr, quoting,
 * insert-select) and the upgrade of a version-0 home database. Every test runs on a TempHome
 * fixture whose members used here are the temporary dir, path(), the Database db, and the
 * openFresh, exec and scalar helpers. Tests that open their own QSqlDatabase give it a distinct
 * connection name and remove it afterwards, so checks on QSqlDatabase::connectionNames() see no
 * leftovers.
 */
#include "desk/db/Schema.h"
#include "desk/db/Sql.h"
#include "tests/support/DbTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringEncoder>

#include <sys/stat.h>

namespace {

// Overwrites the file with bytes. An ASSERT inside a void helper only returns from the helper, so
// the calling test goes on even when the open failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Prepends the UTF-16LE byte order mark FF FE to the UTF-16LE encoding of s, the exact form
// writeDataLink is checked to produce.
QByteArray utf16le(const QString& s) {
    return QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE)(s);
}

// Builds a data-link body: the [oledb] header, the comment line, then the init string, each line
// ending in CRLF.
QString dataLink(const QString& initString) {
    return QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") +
           initString + QStringLiteral("\r\n");
}

} // namespace

using SchemaTest = TempHome;

// The first open must produce exactly the declared columns and one index per indexed column. A
// second open of the same file must add no schema object and keep the inserted row.
TEST_F(SchemaTest, CreatesEveryTableColumnAndIndexAndRunsAgainWithoutChange) {
    openFresh();
    for (const schema::Table& t : schema::tables()) {
        const QSqlRecord rec = db.connection().record(t.name);
        // An exact count catches extra columns as well; the per-column lookups below then catch
        // misnamed ones.
        ASSERT_EQ(rec.count(), int(t.columns.size())) << t.name.toStdString();
        for (const schema::Column& c : t.columns)
            EXPECT_GE(rec.indexOf(c.name), 0) << t.name.toStdString() << "." << c.name.toStdString();
        // Joins each index of the table to its columns. A count of 1 means exactly one index
        // covers col: a missing index gives 0, a duplicate gives 2.
        for (const QString& col : t.indexed)
            EXPECT_EQ(
                scalar(QStringLiteral(
                           "select count(*) from pragma_index_list('%1') l, pragma_index_info(l.name) i "
                           "where i.name='%2'")
                           .arg(t.name, col))
                    .toInt(),
                1)
                << t.name.toStdString() << "." << col.toStdString();
    }
    // Recorded before reopening, so the reopen can be shown to create no table, index or other
    // object in a file that is already current.
    const int objects = scalar(QStringLiteral("select count(*) from sqlite_master")).toInt();
    exec(QStringLiteral("insert into MH_CardReg (Empl_Code, Empl_Name) values ('0001', 'x')"));

    db.close();
    ASSERT_TRUE(db.openFile(path(QStringLiteral("mdb/Oravik.mdb")))) << db.error().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master")).toInt(), objects);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_CardReg")).toInt(), 1);
    // WAL mode is stored in the file itself, so it is read back here after the reopen.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
}

TEST_F(SchemaTest, AnEmptyFileIsRefusedAndLeftEmpty) {
    // Taking it for a new database would start the desk with no employees.
    QDir(dir.path()).mkpath(QStringLiteral("mdb"));
    // SQLite on its own would take a zero-byte file as an empty database. The refusal must
    // therefore come from openFile's own check, made before any schema is written.
    writeFile(path(QStringLiteral("mdb/Oravik.mdb")), {});
    EXPECT_FALSE(db.openFile(path(QStringLiteral("mdb/Oravik.mdb"))));
    EXPECT_TRUE(db.error().contains(QStringLiteral("empty"))) << db.error().toStdString();
    EXPECT_FALSE(db.isOpen());
    // Size 0 shows nothing was written into the file before or after the refusal.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("mdb/Oravik.mdb"))).size(), 0);
}

// With umask 0 nothing masks the modes createFile chooses, so 0600/0700 must come from createFile
// itself. The old umask is restored before any assert can end the test.
TEST_F(SchemaTest, NewFileIsCurrentAndOwnerOnlyWhateverTheUmask) {
    const mode_t before = ::umask(0);
    const bool created = Database::createFile(path(QStringLiteral("mdb/Oravik.mdb")));
    ::umask(before);
    ASSERT_TRUE(created);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("mdb/Oravik.mdb"))).constData(), &st), 0);
    // Masks off file-type and special bits, keeping the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The mdb folder did not exist beforehand, so createFile also makes the parent folder, and
    // makes it owner-only.
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("mdb"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(db.openFile(path(QStringLiteral("mdb/Oravik.mdb")))) << db.error().toStdString();
    // A freshly created file needs no upgrade: the reported starting version is already the
    // current one.
    EXPECT_EQ(db.lastUpgrade().from, schema::currentVersion());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), schema::currentVersion());
}

// The file sits at the home root, not under mdb, to show that any existing path is refused and its
// content left as it was.
TEST_F(SchemaTest, CreateFileRefusesAnExistingFile) {
    writeFile(path(QStringLiteral("Oravik.mdb")), "keep me");
    QString err;
    EXPECT_FALSE(Database::createFile(path(QStringLiteral("Oravik.mdb")), &err));
    EXPECT_FALSE(err.isEmpty());
    QFile f(path(QStringLiteral("Oravik.mdb")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

using DataLinkTest = TempHome;

// dataSourceOf must accept UTF-16LE with BOM and UTF-8 with or without BOM. It maps backslashes to
// slashes, collapses dot segments, and matches the key whatever its letter case. It strips quotes,
// ignores other properties, and resolves relative paths against the base dir; absolute paths are
// kept as they are.
TEST_F(DataLinkTest, ReadsTheDataSourceInEitherEncodingAndResolvesIt) {
    // An absolute path outside mdb, so a correct result cannot come from resolving against the
    // home by accident.
    const QString abs = path(QStringLiteral("elsewhere/x.mdb"));
    struct Case {
        const char* what;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-16LE, backslash, relative",
         utf16le(dataLink(QStringLiteral("Provider=SQLite;Data Source=mdb\\Oravik.mdb"))),
         path(QStringLiteral("mdb/Oravik.mdb"))},
        {"UTF-8, slash, relative",
         dataLink(QStringLiteral("Provider=SQLite;Data Source=mdb/Oravik.mdb")).toUtf8(),
         path(QStringLiteral("mdb/Oravik.mdb"))},
        {"UTF-8 with BOM, dot segments",
         "\xEF\xBB\xBF" + dataLink(QStringLiteral("Data Source=.\\mdb\\..\\mdb\\Oravik.mdb")).toUtf8(),
         path(QStringLiteral("mdb/Oravik.mdb"))},
        {"absolute, quoted, more properties",
         utf16le(dataLink(
             QStringLiteral(
                 "Provider=SQLite;Persist Security Info=False;data source=\"%1\";Mode=Share Deny None")
                 .arg(abs))),
         abs},
        {"absolute with backslashes",
         dataLink(QString(abs)
                      .replace(QLatin1Char('/'), QLatin1Char('\\'))
                      .prepend(QStringLiteral("Data Source=")))
             .toUtf8(),
         abs},
        {"Chinese folder name", utf16le(dataLink(QStringLiteral("Data Source=数据\\考勤.mdb"))),
         path(QStringLiteral("数据/考勤.mdb"))},
        // A NUL would cut the path short where the file is opened: mdb/Oravik.mdb instead of this.
        {"NUL inside the path", QByteArray("Data Source=mdb/Oravik.mdb") + char(0) + ".old\r\n", QString()},
    };
    // Every case overwrites the same file. err is collected but only the returned path is
    // compared.
    for (const Case& c : cases) {
        writeFile(path(QStringLiteral("Oravikmdb.udl")), c.bytes);
        QString err;
        EXPECT_EQ(Database::dataSourceOf(path(QStringLiteral("Oravikmdb.udl")), dir.path(), &err), c.expected)
            << c.what;
    }
}

TEST_F(DataLinkTest, WrittenFileIsUtf16WithBomAndNamesTheHomeDatabase) {
    ASSERT_TRUE(Database::writeDataLink(path(QStringLiteral("Oravikmdb.udl"))));
    QFile f(path(QStringLiteral("Oravikmdb.udl")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Byte-for-byte: BOM, UTF-16LE, CRLF endings and a relative path with a backslash.
    EXPECT_EQ(raw, utf16le(dataLink(QStringLiteral("Provider=SQLite;Data Source=mdb\\Oravik.mdb"))));
    // Called without the error pointer, which is therefore optional.
    EXPECT_EQ(Database::dataSourceOf(path(QStringLiteral("Oravikmdb.udl")), dir.path()),
              path(QStringLiteral("mdb/Oravik.mdb")));
}

TEST_F(DataLinkTest, OpenThroughTheDataLink) {
    ASSERT_TRUE(Database::createFile(path(QStringLiteral("mdb/Oravik.mdb"))));
    ASSERT_TRUE(Database::writeDataLink(path(QStringLiteral("Oravikmdb.udl"))));
    // open goes through the data link; filePath then reports the resolved database, not the .udl.
    ASSERT_TRUE(db.open(path(QStringLiteral("Oravikmdb.udl")), dir.path())) << db.error().toStdString();
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(db.filePath(), path(QStringLiteral("mdb/Oravik.mdb")));
}

using OpenFailureTest = TempHome;

// Each case rebuilds one bad home and then requires that open fails with a message and stays
// closed. The database file must exist afterwards exactly as it did before, and no Qt SQL
// connection may be left registered.
TEST_F(OpenFailureTest, EveryBadInputFailsCleanlyAndCreatesNothing) {
    const QString udl = path(QStringLiteral("Oravikmdb.udl"));
    const QString mdb = path(QStringLiteral("mdb/Oravik.mdb"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no data-link file", [] {}},
        {"data-link path is a folder", [&] { QDir().mkpath(udl); }},
        {"data-link without Data Source",
         [&] { writeFile(udl, utf16le(dataLink(QStringLiteral("Provider=SQLite")))); }},
        {"empty data-link file", [&] { writeFile(udl, {}); }},
        {"unreadable data-link file",
         [&] {
             Database::writeDataLink(udl);
             QFile::setPermissions(udl, QFileDevice::Permissions());
         }},
        {"database missing", [&] { Database::writeDataLink(udl); }},
        {"database path is a folder",
         [&] {
             Database::writeDataLink(udl);
             QDir().mkpath(mdb);
         }},
        {"not an SQLite file",
         [&] {
             Database::writeDataLink(udl);
             QDir().mkpath(path(QStringLiteral("mdb")));
             // The explicit length keeps the embedded NULs; the 60-byte block repeated 50 times
             // gives 3000 bytes. The file is therefore not empty, and only the missing SQLite
             // header can reject it.
             writeFile(mdb, QByteArray("Standard Jet DB\0\0\0 this is no SQLite file at all, just bytes", 60)
                                .repeated(50));
         }},
    };
    for (const Case& c : cases) {
        // A fresh tree per case, so files left by one case (a folder, a permissionless .udl)
        // cannot affect the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        c.arrange();
        // Taken after arrange, because some cases place a folder or a foreign file at the database
        // path.
        const bool existed = QFileInfo::exists(mdb);
        // A new Database per case, so no error text or state carries over between cases.
        Database d;
        EXPECT_FALSE(d.open(udl, dir.path())) << c.what;
        EXPECT_FALSE(d.error().isEmpty()) << c.what;
        EXPECT_FALSE(d.isOpen()) << c.what;
        EXPECT_EQ(QFileInfo::exists(mdb), existed) << c.what;
        // The fixture's db is not opened in this test, so any registered name would be one left by
        // the failed open.
        EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty()) << c.what;
    }
    // SQLite would by default create a missing file when opening it; openFile must not.
    EXPECT_FALSE(db.openFile(path(QStringLiteral("nowhere.mdb"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere.mdb"))));
}

using SqlDialectTest = TempHome;

// CDate must return 'yyyy-MM-dd HH:mm:ss', padding one-digit parts, trimming spaces, accepting
// slashes and treating a bare date as midnight. It returns NULL for impossible dates or times,
// non-date text, '' and NULL. InStr counts characters from 1: compare 1 ignores letter case,
// compare 0 does not, and a start past the end gives 0. An empty needle gives the start position,
// the two-argument form starts at 1, and a NULL haystack gives NULL.
TEST_F(SqlDialectTest, CDateAndInStrAnswerAsTheStatementsExpect) {
    openFresh();
    // A number is read as days since 1899-12-30, with the fraction as time of day: days is 38726,
    // so CDate(38726.5) is noon on 2006-01-09.
    const int days = QDate(1899, 12, 30).daysTo(QDate(2006, 1, 9));
    struct Case {
        QString expr;
        QVariant expected; // null QVariant: SQL NULL
    } cases[] = {
        {"CDate('2006-01-09 08:05:00')", "2006-01-09 08:05:00"},
        {"CDate('2006-01-09')", "2006-01-09 00:00:00"},
        {"CDate('2006-1-9 8:5')", "2006-01-09 08:05:00"},
        {"CDate(' 2006/01/09 23:59:59 ')", "2006-01-09 23:59:59"},
        {"CDate('2006-02-30')", {}},
        {"CDate('2006-01-09 24:00:00')", {}},
        {"CDate('迟到')", {}},
        {"CDate('')", {}},
        {"CDate(NULL)", {}},
        {QStringLiteral("CDate(%1.5)").arg(days), "2006-01-09 12:00:00"},
        {"InStr(1,'迟到12分钟','迟到',1)", 1},
        {"InStr(1,'早退3分钟','迟到',1)", 0},
        {"InStr(1,'xx迟到','迟到',1)", 3},
        {"InStr(1,'abcABC','C',1)", 3},
        {"InStr(1,'abcABC','C',0)", 6},
        {"InStr(4,'abcabc','a',1)", 4},
        {"InStr(9,'abc','a',1)", 0},
        {"InStr(1,'abc','',1)", 1},
        {"InStr('abc','c')", 3},
        {"InStr(1,NULL,'a',1)", {}},
    };
    // Non-null results are compared as strings, so an integer 3 and a text '3' both pass; a null
    // expectation requires a real SQL NULL.
    for (const Case& c : cases) {
        const QVariant v = scalar(QStringLiteral("select ") + c.expr);
        if (c.expected.isNull())
            EXPECT_TRUE(v.isNull()) << c.expr.toStdString() << " gave " << v.toString().toStdString();
        else
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.expr.toStdString();
    }
}

// Names are chosen so that the rows sorted by time spell letters: a falls before the day, b at
// midnight, c, d, e on the day, f at 23:59:30 and g the next day. The upper bound 23:59:00 is
// inclusive, so e is in and f out.
TEST_F(SqlDialectTest, SwipeHistoryAndExceptionQueriesSelectTheDay) {
    openFresh();
    struct Swipe {
        const char* name;
        const char* at;
        const char* flag;
        const char* content;
    } swipes[] = {
        {"d", "2006-01-09 12:00:00", "Y", "迟到205分钟"},
        {"a", "2006-01-08 23:59:59", "", ""},
        {"b", "2006-01-09 00:00:00", "", ""},
        {"e", "2006-01-09 23:59:00", "Y", "早退1分钟"},
        {"f", "2006-01-09 23:59:30", "Y", "早退0分钟"},
        {"g", "2006-01-10 00:00:00", "Y", "迟到1分钟"},
        {"c", "2006-01-09 08:36:00", "Y", "迟到1分钟"},
    };
    // Inserted out of time order, so the expected strings also prove that the order by works.
    for (const Swipe& s : swipes)
        exec(
            QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name, Brush_Date, RE_Flag, RE_Content) "
                           "values (%1, %2, %3, %4)")
                .arg(sql::quote(QString::fromUtf8(s.name)), sql::quote(QString::fromUtf8(s.at)),
                     sql::quote(QString::fromUtf8(s.flag)), sql::quote(QString::fromUtf8(s.content))));
    // Concatenates Empl_Name over the result rows in order; with one-letter names, the string
    // shows both which rows came back and their order.
    const auto names = [&](const QString& statement) {
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        QString out;
        while (q.next())
            out += q.value(q.record().indexOf(QStringLiteral("Empl_Name"))).toString();
        return out;
    };
    const QString day =
        QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>=CDate('2006-01-09 "
                       "00:00:00') and Brush_Date<=CDate('2006-01-09 23:59:00') order by Brush_Date");
    // b is included because the lower bound is inclusive at 00:00:00.
    EXPECT_EQ(names(day), QStringLiteral("bcde"));
    const QString flagged =
        QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>=CDate('2006-01-09 "
                       "00:00:00') and Brush_Date<=CDate('2006-01-09 23:59:00') and RE_Flag='Y'");
    // b drops out here because its RE_Flag is empty.
    EXPECT_EQ(names(flagged + QStringLiteral(" order by Brush_Date")), QStringLiteral("cde"));
    EXPECT_EQ(names(flagged + QStringLiteral(" and InStr(1,RE_Content,'迟到',1)>0 order by Brush_Date")),
              QStringLiteral("cd"));
    EXPECT_EQ(names(flagged + QStringLiteral(" and InStr(1,RE_Content,'早退',1)>0 order by Brush_Date")),
              QStringLiteral("e"));
    // The bound the program builds itself.
    EXPECT_EQ(sql::cdate(QDateTime(QDate(2006, 1, 9), QTime(23, 59))),
              QStringLiteral("CDate('2006-01-09 23:59:00')"));
}

TEST_F(SqlDialectTest, TripAndDepartmentStatementsRunAsWritten) {
    openFresh();
    exec(QStringLiteral("insert into MH_Evection (Empl_Name, Start_Date, End_Date) values "
                        "('t', '2006-01-09 09:00:00', '2006-01-09 18:00:00')"));
    // A trip matches a day when it starts by 23:59:00 of that day and ends at or after its
    // midnight. The trip on the 9th fails the end test for the 10th and the start test for the
    // 8th.
    const auto trips = [&](const QString& d) {
        return scalar(QStringLiteral(
                          "select count(*) from MH_Evection where Start_Date<=CDate('%1 23:59:00') and "
                          "End_Date>=CDate('%1') order by Start_Date")
                          .arg(d))
            .toInt();
    };
    EXPECT_EQ(trips(QStringLiteral("2006-01-09")), 1);
    EXPECT_EQ(trips(QStringLiteral("2006-01-10")), 0);
    EXPECT_EQ(trips(QStringLiteral("2006-01-08")), 0);

    // Department 10 already exists, so the insert-select below must skip it.
    exec(QStringLiteral("insert into MH_AttendDept (Dept_Code, Dept_Name) values ('10', '总部')"));
    for (const char* row :
         {"('1', 'a', '1001', '研发')", "('2', 'b', '1001', '研发部')", "('3', 'c', '10', '总部')"})
        exec(QStringLiteral("insert into MH_CardReg (Empl_Code, Empl_Name, Dept_Code, Dept_Name) values ") +
             QString::fromUtf8(row));
    // Columns are matched by position, not by the aliases. Group 1001 gets Max('研发', '研发部') =
    // '研发部', since the longer text with the same prefix sorts higher, and a Fact_Number of 2.
    exec(QStringLiteral(
        "insert into MH_AttendDept (Dept_Code,Dept_Name,Fact_Number) select Dept_Code,Max(Dept_Name) "
        "Dept_Name,Count(*) EmplNo from MH_CardReg where Dept_Code not in (Select Dept_Code from "
        "MH_AttendDept) group by Dept_Code order by Dept_Code"));
    EXPECT_EQ(scalar(QStringLiteral(
                         "select Dept_Name || '/' || Fact_Number from MH_AttendDept where Dept_Code='1001'"))
                  .toString(),
              QStringLiteral("研发部/2"));
    // The prefix pattern matches both '10' and '1001', so all three employees count.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_CardReg where Dept_Code like '10%'")).toInt(),
              3);
}

// quote must double single quotes and wrap the text, so each value, including an injection
// attempt, is stored and found unchanged. The later inserts would fail if the drop had run.
TEST_F(SqlDialectTest, QuotedNamesRoundTrip) {
    openFresh();
    for (const QString& name : {QStringLiteral("O'Neil"), QStringLiteral("''"),
                                QStringLiteral("x'); drop table "
                                               "MH_CardReg; --")}) {
        exec(QStringLiteral("insert into MH_CardReg (Empl_Code, Empl_Name) values ('1', %1)")
                 .arg(sql::quote(name)));
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from MH_CardReg where Empl_Name=%1").arg(sql::quote(name)))
                .toInt(),
            1);
        EXPECT_EQ(
            scalar(
                QStringLiteral("select Empl_Name from MH_CardReg where Empl_Name=%1").arg(sql::quote(name)))
                .toString(),
            name);
    }
    EXPECT_EQ(sql::quote(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    // A NUL inside the text is dropped, not kept in the literal.
    EXPECT_EQ(sql::quote(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")),
              QStringLiteral("'ab'"));
}

TEST_F(SchemaTest, AfterACheckpointACopyOfTheFileAloneHoldsEveryRow) {
    openFresh();
    exec(QStringLiteral("insert into MH_CardReg (Empl_Code, Empl_Name) values ('0001', 'x')"));
    // The checkpoint moves WAL contents into the main file; without it the copied .mdb alone could
    // lack the inserted row.
    ASSERT_TRUE(db.checkpoint()) << db.error().toStdString();
    const QString copy = path(QStringLiteral("copy.mdb"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("mdb/Oravik.mdb")), copy));
    Database other;
    ASSERT_TRUE(other.openFile(copy)) << other.error().toStdString();
    QSqlQuery q(other.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from MH_CardReg")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

namespace {

// A home's database as the desk made it before the schema had a version: the tables of that time,
// user_version 0.
void buildVersion0(const QString& file) {
    // ORAVIK_TEST_DATA is a string macro, joined at compile time with the relative path.
    QFile ddl(QStringLiteral(ORAVIK_TEST_DATA "/db/home-v0.sql"));
    ASSERT_TRUE(ddl.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ddl.readAll());
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // Its own connection name, so it cannot clash with the fixture's. The block ends the
        // QSqlDatabase and QSqlQuery before removeDatabase below, which Qt expects of a connection
        // being removed.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v0"));
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        // Runs each ';'-separated piece; pieces of only whitespace are skipped.
        for (const QString& s : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!s.trimmed().isEmpty()) {
                ASSERT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
            }
        // The lowercase 'y' and 'ab12' feed the case-insensitive checks after the upgrade. The
        // inserted-then-deleted row leaves the counter at 4, and the added Approver column must
        // survive the rebuild.
        const char* rows[] = {
            "insert into MH_AttendResourceRecord (Empl_Name, Dept_Name, RE_Flag, RE_Content, ADFlag, "
            "Brush_Date, Brush_Hour, Brush_Minute, Brush_Second, Card_Cord, Clock_Address) values "
            "('王小东', '技术部', 'y', '迟到5分钟', '上', '2006-01-09 08:40:00', 8, 40, 0, '0000012345', "
            "'100')",
            "insert into MH_AttendResourceRecord (Empl_Name, RE_Flag, RE_Content, ADFlag, Brush_Date, "
            "Card_Cord) values ('李四', 'Y', '早退3分钟', '下', '2006-01-09 16:57:00', '0000012346')",
            "insert into MH_AttendResourceRecord (Empl_Name, RE_Flag, ADFlag, Brush_Date, Card_Cord) "
            "values ('张三', '', '上', '2006-01-10 08:00:00', '0000012347')",
            "insert into MH_AttendResourceRecord (Empl_Name, Brush_Date) values ('deleted', '2006-01-10')",
            "delete from MH_AttendResourceRecord where Empl_Name='deleted'",
            "insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Code, Dept_Name, Receive_Deposit) "
            "values ('0001', '王小东', 'ab12', '1001', '技术部', 12.5)",
            "insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Code) values "
            "('0002', '李四', 'CD34', '1002')",
            "insert into MH_AttendDept (Dept_Code, Dept_Name) values ('10', '公司')",
            "insert into MH_EMail (Empl_Name, EMail, Mail_Password) values ('王', 'w@x.cn', 'secret')",
            // A column another tool added.
            "alter table MH_Evection add column Approver VARCHAR(20)",
            "insert into MH_Evection (Empl_Code, Start_Date, End_Date, Approver) values "
            "('0001', '2006-01-08 00:00:00', '2006-01-12 00:00:00', '赵')",
        };
        for (const char* r : rows)
            ASSERT_TRUE(q.exec(QString::fromUtf8(r))) << r << q.lastError().text().toStdString();
        // Leaves the file in WAL mode, as the desk itself would; the result is not checked.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v0"));
}

// Returns the detail column (index 3) of each EXPLAIN QUERY PLAN row. On a failed statement it
// returns the error text alone, so the index-name checks fail.
QStringList plan(Database& db, const QString& statement) {
    QSqlQuery q(db.connection());
    QStringList out;
    if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement)) return {q.lastError().text()};
    while (q.next())
        out << q.value(3).toString();
    return out;
}

} // namespace

using UpgradeTest = TempHome;

// Upgrading from version 0 must keep every row, value, counter and foreign column, make text
// comparisons case-insensitive, and recreate the indexes. It must leave no temporary table behind
// and must run only once.
TEST_F(UpgradeTest, HomeOfTheVersionBeforeIsUpgradedOnceAndKeepsEveryRow) {
    const QString file = path(QStringLiteral("mdb/Oravik.mdb"));
    buildVersion0(file);
    ASSERT_TRUE(db.openFile(file)) << db.error().toStdString();
    EXPECT_EQ(db.lastUpgrade().from, 0);
    EXPECT_EQ(db.lastUpgrade().to, schema::currentVersion());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), schema::currentVersion());

    // Every row, value and counter kept; the added column too.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_AttendResourceRecord")).toInt(), 3);
    // ifnull keeps rows without Clock_Address in the string; the ordered subquery fixes the order
    // to SDID 1, 2, 3.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(SDID || Empl_Name || ifnull(Clock_Address, ''), ',') from "
                                    "(select * from MH_AttendResourceRecord order by SDID)"))
                  .toString(),
              QStringLiteral("1王小东100,2李四,3张三"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_CardReg")).toInt(), 2);
    EXPECT_EQ(
        scalar(QStringLiteral("select Receive_Deposit from MH_CardReg where Empl_Code='0001'")).toDouble(),
        12.5);
    EXPECT_EQ(scalar(QStringLiteral("select Mail_Password from MH_EMail")).toString(),
              QStringLiteral("secret"));
    EXPECT_EQ(scalar(QStringLiteral("select Approver from MH_Evection")).toString(), QStringLiteral("赵"));
    exec(QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name) values ('next')"));
    EXPECT_EQ(
        scalar(QStringLiteral("select SDID from MH_AttendResourceRecord where Empl_Name='next'")).toInt(),
        5); // after the deleted fourth

    // Texts compare without letter case: the 'y' written by another tool is an exception row.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from MH_AttendResourceRecord where RE_Flag='Y'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select Empl_Code from MH_CardReg where Card_Code='AB12'")).toString(),
              QStringLiteral("0001"));
    // The view statements still run, and the indexes are back and used.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from MH_AttendResourceRecord where Brush_Date >= "
                              "CDate('2006-01-09 00:00:00') and Brush_Date <= CDate('2006-01-09 23:59:59') "
                              "and RE_Flag='Y' and InStr(1,RE_Content,'迟到',1)>0"))
            .toInt(),
        1);
    EXPECT_TRUE(plan(db, QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date >= "
                                        "CDate('2006-01-09') and Brush_Date <= CDate('2006-01-09 23:59:59') "
                                        "order by Brush_Date"))
                    .join(' ')
                    .contains(QStringLiteral("IX_MH_AttendResourceRecord_Brush_Date")));
    EXPECT_TRUE(plan(db, QStringLiteral("select * from MH_CardReg where Card_Code='ab12'"))
                    .join(' ')
                    .contains(QStringLiteral("IX_MH_CardReg_Card_Code")));
    EXPECT_TRUE(
        plan(db, QStringLiteral("select * from MH_CardReg where Dept_Code like '10%' order by Dept_Code"))
            .join(' ')
            .contains(QStringLiteral("IX_MH_CardReg_Dept_Code")));
    // Each indexed column must have its index under the name IX_<table>_<column>.
    for (const schema::Table& t : schema::tables())
        for (const QString& col : t.indexed)
            EXPECT_EQ(scalar(QStringLiteral(
                                 "select count(*) from sqlite_master where type='index' and name='IX_%1_%2'")
                                 .arg(t.name, col))
                          .toInt(),
                      1)
                << t.name.toStdString() << "." << col.toStdString();
    // In LIKE, '_' matches any single character, so this finds any name ending in "upgrade" after
    // at least one character.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from sqlite_master where name like '%_upgrade'")).toInt(), 0);

    // Once: the next start finds it current.
    db.close();
    ASSERT_TRUE(db.openFile(file)) << db.error().toStdString();
    EXPECT_EQ(db.lastUpgrade().from, schema::currentVersion());
    // Four rows: the three kept plus 'next', so the second open changed nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_AttendResourceRecord")).toInt(), 4);
}

TEST_F(UpgradeTest, DatabaseOfANewerVersionIsRefusedAndLeftAlone) {
    openFresh();
    exec(QStringLiteral("insert into MH_CardReg (Empl_Code) values ('0001')"));
    // Marks the file as written by a newer schema; openFile must then refuse it without touching
    // the file.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::currentVersion() + 1));
    db.close();
    EXPECT_FALSE(db.openFile(path(QStringLiteral("mdb/Oravik.mdb"))));
    EXPECT_TRUE(db.error().contains(QStringLiteral("newer version"))) << db.error().toStdString();
    EXPECT_FALSE(db.isOpen());
    // The refused open must also drop the connection it registered.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());

    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
    raw.setDatabaseName(path(QStringLiteral("mdb/Oravik.mdb")));
    ASSERT_TRUE(raw.open());
    {
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), schema::currentVersion() + 1);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from MH_CardReg")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    raw.close();
    // Releases this handle so removeDatabase finds the connection unused.
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
}

TEST_F(UpgradeTest, AFailingStepLeavesTheOldDatabaseAsItWas) {
    // A trigger naming a column the table lacks stops the rename of the rebuilt table, so step 1 fails
    // half-way.
    const QString file = path(QStringLiteral("mdb/Oravik.mdb"));
    // Builds version 0 and then adds the trigger through a separate connection that is closed
    // before openFile.
    buildVersion0(file);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v0b"));
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(
            q.exec(QStringLiteral("create trigger T after insert on MH_EMail begin "
                                  "insert into MH_AttendDept (Dept_Code) values (new.Missing); end")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v0b"));
    // Whether the rename fails depends on how the linked SQLite checks triggers; where it passes,
    // the failure path cannot be reached, so the test is skipped.
    if (db.openFile(file)) GTEST_SKIP() << "this SQLite accepts the rebuild";
    // The error names the step that failed.
    EXPECT_TRUE(db.error().contains(QStringLiteral("upgrade step 1"))) << db.error().toStdString();
    // Still version 0 with its rows: nothing of the half-done step stayed.
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek2"));
    raw.setDatabaseName(file);
    ASSERT_TRUE(raw.open());
    {
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        // Version, rows and the absence of temporary tables show that whatever the step did before
        // failing is gone.
        EXPECT_EQ(q.value(0).toInt(), 0);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from MH_AttendResourceRecord")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        ASSERT_TRUE(
            q.exec(QStringLiteral("select count(*) from sqlite_master where name like '%_upgrade'")) &&
            q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peek2"));
}
