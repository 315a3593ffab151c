// Board rebuild and live sign-in timings with a realistic day: 10,000 employees, 20,000 swipes.
//
//   board_bench [DIR]   DIR holds the SQLite file (default: a temporary folder)

#include "common/Clock.h"
#include "desk/board/BoardQueries.h"
#include "desk/board/DayBoard.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/signin/DatasetSwipeStore.h"
#include "desk/signin/SignInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int kEmployees = 10000;
constexpr int kSwipes = 20000;
const QDate kDay(2006, 1, 9);
// Every part of the bench shares this one Database: exec, TableStore, readDay and main. As a
// function-local static it is built on first use and lives until the program exits.
Database& benchDb() {
    static Database db;
    return db;
}

// Each call draws from rng, so the register depends on the seed and on any earlier draws. A name
// is one surname and one given name, plus a second given name when a draw is divisible by 3 (about
// one in three). Card_Code is 1000000 + i*7, zero-padded to ten digits: i = 2 gives "0001000014".
// The step keeps every code distinct.
std::vector<RegisterRow> makeRegister(std::mt19937& rng) {
    const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴",   "周",   "徐",  "孙",
                              "马", "朱", "胡", "郭", "何", "高", "林", "罗", "欧阳", "司马", "诸葛"};
    const char* given[] = {"伟",   "芳", "娜", "秀英", "敏",   "静",   "丽",  "强", "磊",
                           "军",   "洋", "勇", "艳",   "杰",   "娟",   "涛",  "明", "超",
                           "秀兰", "霞", "平", "刚",   "小东", "建国", "海燕"};
    const char* depts[] = {"办公室", "生产部", "销售部",     "财务部",
                           "技术部", "质检部", "仓储物流部", "人力资源部"};
    std::vector<RegisterRow> rows;
    for (int i = 0; i < kEmployees; ++i) {
        RegisterRow r;
        r.Empl_Name = QString::fromUtf8(surnames[rng() % std::size(surnames)]) +
                      QString::fromUtf8(given[rng() % std::size(given)]);
        if (rng() % 3 == 0) r.Empl_Name += QString::fromUtf8(given[rng() % std::size(given)]);
        r.Card_Code = QStringLiteral("%1").arg(1000000 + i * 7, 10, 10, QLatin1Char('0'));
        r.Dept_Name = QString::fromUtf8(depts[rng() % std::size(depts)]);
        rows.push_back(r);
    }
    return rows;
}

bool exec(const QString& sql) {
    QSqlQuery q(benchDb().connection());
    if (q.exec(sql)) return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// The desk's own store: rows appended through a dataset on the swipe table, as the main window does.
struct TableStore {
    // The condition 1 = 0 gives the dataset the swipe table's columns but no rows, so appends
    // never load existing rows. ds is declared before store, so it is constructed first and store
    // gets a dataset that already exists.
    Dataset ds{benchDb().connection(), QStringLiteral("select * from MH_AttendResourceRecord where 1 = 0")};
    DatasetSwipeStore store{ds};
};

// Keeps each record in a vector and always reports success. The live timing through it then covers
// classification and the board update without any database work.
class MemoryStore : public SwipeStore {
public:
    bool append(const SignInRecord& r, QString*) override {
        rows.push_back(r);
        return true;
    }
    std::vector<SignInRecord> rows;
};

// "yyyy-mm-dd hh:mm:ss" read by hand; QDateTime::fromString with a format takes tens of microseconds a
// call, about half a second for a day like this one.
QDateTime parseStamp(const QString& s) {
    // A text shorter than 19 characters gives a null QDateTime. Fields are read by position (year
    // 0–3, month 5–6, day 8–9, hour 11–12, minute 14–15, second 17–18), and the separators are
    // skipped without being checked. "2006-01-09 08:05:30" gives num(0,4) = 2006 and num(11,2) =
    // 8.
    if (s.size() < 19) return {};
    auto num = [&s](int at, int len) {
        int v = 0;
        for (int k = at; k < at + len; ++k)
            v = v * 10 + (s[k].unicode() - '0');
        return v;
    };
    return QDateTime(QDate(num(0, 4), num(5, 2), num(8, 2)), QTime(num(11, 2), num(14, 2), num(17, 2)));
}

// The day's rows as the swipe-history query returns them. SQLite has no CDate here (the desk's
// connection registers one); on "yyyy-mm-dd hh:mm:ss" texts the plain comparison is the same.
std::vector<SignInRecord> readDay() {
    // Uses the board's own swipe-history SQL, with bounds running from the start to the end of
    // kDay.
    QString sql = board_sql::swipeHistory(board_sql::dayStart(kDay), board_sql::dayEnd(kDay));
    // Every "CDate(" occurrence is replaced, not only the first.
    sql.replace(QStringLiteral("CDate("), QStringLiteral("(")); // keeps the bounds and their quotes
    QSqlQuery q(benchDb().connection());
    // Forward-only lets the driver drop rows once they have been read.
    q.setForwardOnly(true);
    std::vector<SignInRecord> out;
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return out;
    }
    out.reserve(kSwipes);
    // Column positions are looked up once from the result's record, so the loop reads each row by
    // index rather than by name.
    const QSqlRecord rec = q.record();
    const int name = rec.indexOf(QStringLiteral("Empl_Name")),
              dept = rec.indexOf(QStringLiteral("Dept_Name")), flag = rec.indexOf(QStringLiteral("RE_Flag")),
              content = rec.indexOf(QStringLiteral("RE_Content")),
              duty = rec.indexOf(QStringLiteral("ADFlag")), date = rec.indexOf(QStringLiteral("Brush_Date"));
    while (q.next()) {
        SignInRecord r;
        r.Empl_Name = q.value(name).toString();
        r.Dept_Name = q.value(dept).toString();
        r.RE_Flag = q.value(flag).toString();
        r.RE_Content = q.value(content).toString();
        r.ADFlag = q.value(duty).toString();
        // Goes through parseStamp rather than a format string. The comment above parseStamp gives
        // the cost.
        r.Brush_Date = parseStamp(q.value(date).toString());
        out.push_back(std::move(r));
    }
    return out;
}

// Takes a copy, so sorting leaves the caller's order alone; main still reads front() as the first
// run afterwards. With seven samples it returns index 3. With an even count it takes the upper of
// the two middles, for example index 100 of 200. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The index is floor(n*p), capped at n-1. For 200 samples at p = 0.9 that is index 180; for 2000
// samples it is 1800. The cap keeps p = 1.0 in range.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// CPU time of the calling thread only, in milliseconds, so time spent by other processes on a
// shared machine is not counted.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The temporary folder is created even when DIR is given, and is removed with its contents
    // when main returns.
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString dbPath = QDir(dir).filePath(QStringLiteral("board_bench.db"));
    // Removing any earlier file means each run starts from a freshly created database.
    QFile::remove(dbPath);

    // Fixed seed: the register, the swipe times and the live card picks repeat from run to run.
    // One rng feeds all three in turn, so reordering any of those draws changes them all.
    std::mt19937 rng(20060109);
    const std::vector<RegisterRow> reg = makeRegister(rng);

    QString error;
    if (!Database::createFile(dbPath, &error) || !benchDb().openFile(dbPath)) {
        std::fprintf(stderr, "%s%s\n", qPrintable(error), qPrintable(benchDb().error()));
        return 1;
    }
    // Rollback journal and full sync apply to the load and to the first live run. The WAL run
    // switches mode later.
    exec(QStringLiteral("pragma journal_mode=delete"));
    exec(QStringLiteral("pragma synchronous=full"));

    // The day: everyone on duty, most off duty, a few several times; lates and earlies among them.
    EmployeeRoster roster;
    // The roster is indexed like reg: lineName(i), DeptList()[i] and CardList()[i] all refer to
    // employee i.
    roster.load(reg);
    {
        const TimeSettings times;
        std::vector<SignInRecord> day;
        day.reserve(kSwipes);
        // Seconds since midnight: 7:40 to 9:30 is 27600..34200, and the evening range 16:00 to
        // 19:00 is 57600..68400. Both bounds are inclusive.
        std::uniform_int_distribution<int> morning(7 * 3600 + 40 * 60, 9 * 3600 + 30 * 60);
        std::uniform_int_distribution<int> evening(16 * 3600, 19 * 3600);
        for (int k = 0; k < kSwipes; ++k) {
            // The first kEmployees swipes go to employee k, in order, and are all on duty. Each
            // later swipe picks an employee at random and is on duty one time in three.
            const int i = k < kEmployees ? k : int(rng() % kEmployees);
            const bool onDuty = k < kEmployees || rng() % 3 == 0;
            // The drawn seconds are multiplied by 1000 because the time is built from milliseconds
            // since midnight.
            const QTime t = QTime::fromMSecsSinceStartOfDay((onDuty ? morning(rng) : evening(rng)) * 1000);
            const Classification c = classify(t, times, false);
            SignInRecord r;
            r.Empl_Name = roster.lineName(i);
            r.Dept_Name = roster.DeptList()[i];
            r.ADFlag = c.ADFlag;
            r.RE_Flag = c.RE_Flag;
            r.RE_Content = c.RE_Content;
            r.Brush_Date = QDateTime(kDay, t);
            r.Brush_Hour = t.hour();
            r.Brush_Minute = t.minute();
            r.Brush_Second = t.second();
            r.Card_Cord = roster.CardList()[i];
            r.Clock_Address = QStringLiteral("90");
            day.push_back(r);
        }
        TableStore table;
        // Wraps all the appends in one explicit transaction, so SQLite commits them together at
        // the commit.
        exec(QStringLiteral("begin"));
        for (const SignInRecord& r : day)
            if (!table.store.append(r, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        exec(QStringLiteral("commit"));
    }

    std::printf("board_bench: %d employees, %d swipes on %s\n", kEmployees, kSwipes,
                qPrintable(kDay.toString()));
    // Wall and CPU time of each step; the machine may be shared, CPU time shows our own share.
    std::vector<double> wall[3], cpu[3];
    DayBoard board;
    std::vector<SignInRecord> day;
    // Seven rounds: the first run is printed on its own via front(), and the median is the fourth
    // sorted value.
    for (int round = 0; round < 7; ++round) {
        for (int step = 0; step < 3; ++step) {
            QElapsedTimer t;
            t.start();
            const double c0 = cpuMs();
            // Each round rebuilds the board from the rows read in step 0 of that same round, with
            // the roster reloaded in step 1.
            if (step == 0) day = readDay();
            if (step == 1) roster.load(reg);
            if (step == 2) board.rebuild(roster, day);
            cpu[step].push_back(cpuMs() - c0);
            wall[step].push_back(ms(t));
        }
    }
    const char* steps[] = {"read the day (plain query, not the Dataset)",
                           "roster load                                ",
                           "board rebuild                              "};
    // The row count shown comes from the last round's read.
    std::printf("rebuild, %zu rows (first run / median of 7):\n", day.size());
    double totalWall = 0, totalCpu = 0;
    for (int step = 0; step < 3; ++step) {
        std::printf("  %s  wall %7.2f / %7.2f ms   cpu %7.2f / %7.2f ms\n", steps[step], wall[step].front(),
                    median(wall[step]), cpu[step].front(), median(cpu[step]));
        totalWall += median(wall[step]);
        totalCpu += median(cpu[step]);
    }
    std::printf("  total (medians)                              wall %7.2f ms             cpu %7.2f ms\n",
                totalWall, totalCpu);
    std::printf("  board: %lld sign-in, %lld exception, %lld late, %lld early lines; absent %d on, %d off\n",
                qlonglong(board.SignInLines().size()), qlonglong(board.ExceptionLines().size()),
                qlonglong(board.LateList().size()), qlonglong(board.EarlyList().size()),
                board.OnDutyAbsentList().size(), board.OffDutyAbsentList().size());

    // Live sign-ins on the rebuilt board, through the real file and through memory.
    FixedClock clock(QDateTime(kDay, QTime(19, 30)));
    QTemporaryDir home;
    // Builds a new service on each call, but over the shared roster, board and clock, so the board
    // keeps growing across the three runs. Each time is recorded before the result is checked, so
    // a failed sign-in still appears in the figures. The loop stops at the first result that is
    // not Stored.
    auto run = [&](SwipeStore& store, int count) {
        SignInService service(roster, board, clock, store, home.path());
        std::vector<double> times;
        for (int k = 0; k < count; ++k) {
            // Cards are drawn from the shared rng, so repeat cards among the picks are possible.
            const QString card = roster.CardList()[int(rng() % kEmployees)];
            clock.advance(1500);
            QElapsedTimer t;
            t.start();
            const auto o = service.signIn(card, false);
            times.push_back(ms(t));
            if (o.result != SignInService::Result::Stored) {
                std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(o.error));
                break;
            }
        }
        return times;
    };
    // A second store on the same file, which still holds the day's 20,000 rows.
    TableStore sqlite;
    const std::vector<double> disk = run(sqlite.store, 200);
    // WAL applies only to the second run of 200. Afterwards the file goes back to the rollback
    // journal.
    exec(QStringLiteral("pragma journal_mode=wal"));
    const std::vector<double> wal = run(sqlite.store, 200);
    exec(QStringLiteral("pragma journal_mode=delete"));
    MemoryStore memory;
    const std::vector<double> mem = run(memory, 2000);
    std::printf("live sign-in (classification + store + board update):\n");
    // Holds references to the three result vectors, so nothing is copied for printing.
    const struct {
        const char* what;
        const std::vector<double>& times;
    } lines[] = {{"SQLite, rollback journal, synchronous=FULL", disk},
                 {"SQLite, WAL, synchronous=FULL             ", wal},
                 {"memory store (the desk's own part)        ", mem}};
    for (const auto& l : lines)
        std::printf("  %s  median %7.3f ms  p90 %7.3f ms  (%zu swipes)\n", l.what, median(l.times),
                    percentile(l.times, 0.9), l.times.size());
    return 0;
}
