// Builds a swipe table of 1,000,000 rows (10,000 employees, two swipes a day for 50 days) in a
// temporary folder and times what the desk does with it: open one day through a Dataset (the board
// rebuild and the history view), walk it reading the board's fields, and append+post one swipe.
//
//   dataset_bench [--dir DIR] [--days N] [--journal MODE] [--sync LEVEL]

#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/db/Sql.h"
#include "desk/signin/DatasetSwipeStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Size of the register, and also half the swipes inserted per day, since each employee swipes
// twice.
constexpr int kEmployees = 10000;

// Sorts a copy and takes index size/2, the upper middle for an even count. An empty vector gives
// 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Deterministic in i. The surname comes from i%20 and the first given character from (i/20)%25. A
// second given character from (i/500)%25 is added when i is not a multiple of 3. For i = 123 that
// is surname 3 and given 6, with no second character since 123%3 == 0.
QString nameOf(int i) {
    static const char16_t surnames[] = u"王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗";
    static const char16_t given[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华";
    QString s;
    s += QChar(surnames[i % 20]);
    s += QChar(given[(i / 20) % 25]);
    if (i % 3) s += QChar(given[(i / 500) % 25]);
    return s;
}

// Register and swipe inserts run in one transaction. The function returns false at the first
// failed insert; otherwise it returns the result of the commit.
bool build(Database& db, int days) {
    QSqlDatabase c = db.connection();
    // Fixed seed, so the swipe times are the same on every build.
    QRandomGenerator rng(820);
    c.transaction();
    QSqlQuery reg(c);
    reg.prepare(
        QStringLiteral("insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Code, Dept_Name) "
                       "values (?,?,?,?,?)"));
    // Empl_Code is e+1 over five digits, and the card is 1000000+e over ten. The department code
    // is "10" followed by e%40 in two digits, so e = 45 gives "1005". The department name carries
    // e%40+1.
    for (int e = 0; e < kEmployees; ++e) {
        reg.addBindValue(QStringLiteral("%1").arg(e + 1, 5, 10, QLatin1Char('0')));
        reg.addBindValue(nameOf(e));
        reg.addBindValue(QStringLiteral("%1").arg(1000000 + e, 10, 10, QLatin1Char('0')));
        reg.addBindValue(QStringLiteral("10%1").arg(e % 40, 2, 10, QLatin1Char('0')));
        reg.addBindValue(QStringLiteral("第%1车间").arg(e % 40 + 1));
        if (!reg.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(reg.lastError().text()));
            return false;
        }
    }
    QSqlQuery ins(c);
    ins.prepare(QStringLiteral(
        "insert into MH_AttendResourceRecord (Empl_Name, Dept_Name, RE_Flag, RE_Content, ADFlag, "
        "Brush_Date, Brush_Hour, Brush_Minute, Brush_Second, Card_Cord, Clock_Address) "
        "values (?,?,?,?,?,?,?,?,?,?,?)"));
    const QDate start(2006, 1, 1);
    struct Swipe {
        int secs;
        int employee;
        bool on;
    };
    // Reused every day; both slots of each employee are overwritten before the sort, so nothing
    // carries over between days.
    std::vector<Swipe> day(kEmployees * 2);
    for (int d = 0; d < days; ++d) {
        for (int e = 0; e < kEmployees; ++e) {
            // bounded() excludes its bound. On-duty times therefore fall in 7:30:00..8:59:59 and
            // off-duty times in 16:30:00..18:59:59.
            day[size_t(2 * e)] = {7 * 3600 + 30 * 60 + int(rng.bounded(90 * 60)), e, true};
            day[size_t(2 * e + 1)] = {16 * 3600 + 30 * 60 + int(rng.bounded(150 * 60)), e, false};
        }
        // Rows go in ordered by time across all employees. std::sort is not stable, so swipes
        // sharing a second may come in any order.
        std::sort(day.begin(), day.end(), [](const Swipe& a, const Swipe& b) { return a.secs < b.secs; });
        const QString date = start.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
        for (const Swipe& s : day) {
            const int h = s.secs / 3600, m = s.secs / 60 % 60, sec = s.secs % 60;
            // Late minutes count whole minutes past 8:35:59, truncated. At 8:40:30 (31230 s),
            // 31230 − 30959 = 271, which gives 4. Anything up to 8:36:58 gives 0 and is not late.
            const int late = s.on ? (s.secs - (8 * 3600 + 35 * 60 + 59)) / 60 : 0;
            // Early minutes count whole minutes before 17:00:00. At 16:45:10 (60310 s), 61200 −
            // 60310 = 890, which gives 14.
            const int early = s.on ? 0 : (17 * 3600 - s.secs) / 60;
            QString flag, content;
            // A swipe that is neither late nor early gets an empty flag and an empty content.
            if (late > 0) {
                flag = QStringLiteral("Y");
                content = QStringLiteral("迟到%1分钟").arg(late);
            } else if (early > 0) {
                flag = QStringLiteral("Y");
                content = QStringLiteral("早退%1分钟").arg(early);
            }
            ins.addBindValue(nameOf(s.employee));
            ins.addBindValue(QStringLiteral("第%1车间").arg(s.employee % 40 + 1));
            ins.addBindValue(flag);
            ins.addBindValue(content);
            ins.addBindValue(s.on ? QStringLiteral("上") : QStringLiteral("下"));
            // Brush_Date is stored as "yyyy-MM-dd hh:mm:ss" text, with the hour, minute and second
            // also kept in their own columns.
            ins.addBindValue(QString::asprintf("%s %02d:%02d:%02d", qPrintable(date), h, m, sec));
            ins.addBindValue(h);
            ins.addBindValue(m);
            ins.addBindValue(sec);
            ins.addBindValue(QStringLiteral("%1").arg(1000000 + s.employee, 10, 10, QLatin1Char('0')));
            ins.addBindValue(QStringLiteral("1"));
            if (!ins.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(ins.lastError().text()));
                return false;
            }
        }
    }
    return c.commit();
}

// Bounds run from 00:00 to 23:59 through sql::cdate. Every generated swipe is at or before
// 18:59:59, so none is cut off.
QString daySql(const QDate& d) {
    return QStringLiteral("select * from MH_AttendResourceRecord ") + QStringLiteral("where Brush_Date>=") +
           sql::cdate(QDateTime(d, QTime(0, 0))) + QStringLiteral(" and Brush_Date<=") +
           sql::cdate(QDateTime(d, QTime(23, 59))) + QStringLiteral(" order by Brush_Date");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString base = QDir::tempPath();
    int days = 50;
    QString journal, sync; // overrides, to compare settings
    const QStringList args = app.arguments();
    // Reads each flag together with the value after it. A flag in last position has no value and
    // is ignored, as are unknown flags.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir"))
            base = args[i + 1];
        else if (args[i] == QLatin1String("--days"))
            days = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--journal"))
            journal = args[i + 1];
        else if (args[i] == QLatin1String("--sync"))
            sync = args[i + 1];
    }
    // The XXXXXX part is filled in to make a unique folder. The folder and the database inside it
    // are removed when main returns.
    QTemporaryDir dir(base + QStringLiteral("/dataset_bench-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("mdb/Oravik.mdb"));
    QString err;
    if (!dir.isValid() || !Database::createFile(file, &err)) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(err));
        return 1;
    }
    Database db;
    if (!db.openFile(file)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }

    QElapsedTimer t;
    t.start();
    if (!build(db, days)) return 1;
    // Covers inserting and committing the whole table.
    const double buildSecs = t.elapsed() / 1000.0;
    QSqlQuery count(db.connection());
    count.exec(QStringLiteral("select count(*) from MH_AttendResourceRecord"));
    count.next();
    std::printf("database: %s rows in %s, built in %.1f s\n", qPrintable(count.value(0).toString()),
                qPrintable(file), buildSecs);
    // Ends the count query so its result is released before the later statements run.
    count.finish();

    {
        QSqlQuery p(db.connection());
        // Overrides are applied after the build, so the build runs with the Database's own
        // settings. The values printed are the ones SQLite reports after the overrides.
        if (!journal.isEmpty()) p.exec(QStringLiteral("PRAGMA journal_mode=") + journal);
        if (!sync.isEmpty()) p.exec(QStringLiteral("PRAGMA synchronous=") + sync);
        p.exec(QStringLiteral("PRAGMA journal_mode"));
        p.next();
        const QString j = p.value(0).toString();
        p.exec(QStringLiteral("PRAGMA synchronous"));
        p.next();
        std::printf("journal_mode %s, synchronous %s\n", qPrintable(j), qPrintable(p.value(0).toString()));
    }
    // The middle day: with 50 days that is 2006-01-26. The rounds open that day and the two after
    // it in turn, through i%3.
    const QDate day = QDate(2006, 1, 1).addDays(days / 2);
    Dataset ds(db.connection());
    // Adds the "No" field that the walk reads below.
    ds.addRecordNumberField();
    std::vector<double> opens, walks;
    for (int i = 0; i < 7; ++i) {
        ds.close();
        ds.setSql(daySql(day.addDays(i % 3)));
        t.restart();
        if (!ds.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(ds.error()));
            return 1;
        }
        opens.push_back(t.nsecsElapsed() / 1e6);
        // What the board rebuild reads of every row.
        t.restart();
        // The lengths are summed so the reads feed a result; the sum is printed about only when
        // nothing was read.
        qsizetype bytes = 0;
        for (ds.first(); !ds.eof(); ds.next()) {
            bytes += ds.text(QStringLiteral("Empl_Name")).trimmed().size();
            bytes += ds.text(QStringLiteral("Dept_Name")).trimmed().size();
            bytes += ds.text(QStringLiteral("Brush_Date")).replace(QLatin1Char('-'), QLatin1Char('.')).size();
            bytes += ds.text(QStringLiteral("RE_Content")).trimmed().size();
            bytes += ds.text(QStringLiteral("RE_Flag")).trimmed().toUpper().size();
            bytes += ds.text(QStringLiteral("ADFlag")).trimmed().size();
            bytes += ds.fieldByName(QStringLiteral("No")).toInt() & 1;
        }
        walks.push_back(t.nsecsElapsed() / 1e6);
        if (bytes == 0) std::printf("(nothing read)\n");
    }
    // recordCount is that of the last day opened.
    std::printf("open one day (%d rows): median %.1f ms, min %.1f ms, max %.1f ms\n", ds.recordCount(),
                median(opens), *std::min_element(opens.begin(), opens.end()),
                *std::max_element(opens.begin(), opens.end()));
    std::printf("walk the day reading the board's fields: median %.1f ms\n", median(walks));

    // Each post adds the running count in seconds to this time, so no two swipes share a stamp.
    const QDateTime now(day, QTime(9, 0));
    int posted = 0;
    // Through the sign-in's own store, as the main window appends a swipe.
    DatasetSwipeStore store(ds);
    const auto postSwipes = [&](int n) {
        std::vector<double> posts;
        // posted is shared by both calls, so the second batch continues at seconds 200..399.
        for (int i = 0; i < n; ++i, ++posted) {
            t.restart();
            SignInRecord r;
            r.Card_Cord = QStringLiteral("0001000123");
            r.Empl_Name = nameOf(123);
            r.Dept_Name = QStringLiteral("第4车间");
            r.Brush_Date = now.addSecs(posted);
            r.ADFlag = QStringLiteral("上");
            r.RE_Flag = QStringLiteral("Y");
            r.RE_Content = QStringLiteral("迟到25分钟");
            r.Brush_Hour = 9;
            // Minute and second follow from posted: 75 gives minute 1, second 15.
            r.Brush_Minute = posted / 60 % 60;
            r.Brush_Second = posted % 60;
            r.Clock_Address = QStringLiteral("1");
            QString error;
            if (!store.append(r, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                // An empty vector signals failure; main exits with 1 when the first batch comes
                // back empty.
                return std::vector<double>{};
            }
            posts.push_back(t.nsecsElapsed() / 1e6);
        }
        return posts;
    };
    const std::vector<double> posts = postSwipes(200);
    if (posts.empty()) return 1;
    std::printf("append+post one swipe: median %.2f ms, max %.2f ms over %zu posts\n", median(posts),
                *std::max_element(posts.begin(), posts.end()), posts.size());
    // The same without waiting for the disk: what the dataset and SQLite themselves cost.
    QSqlQuery(db.connection()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    const std::vector<double> unsynced = postSwipes(200);
    std::printf("append+post without disk syncs: median %.2f ms\n", median(unsynced));
    return 0;
}
