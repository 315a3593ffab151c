// The download of the terminal's stored swipes and the clock check, through the terminal library and
// the simulated terminal on a pseudo-terminal, into a real home's database.

#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tools/nv820-sim/Nv820Simulator.h"

#include "common/Clock.h"
#include "desk/board/EmployeeRoster.h"
#include "desk/db/Database.h"
#include "desk/signin/OvertimeFile.h"
#include "desk/terminal/RecordDownload.h"
#include "desk/terminal/TerminalClock.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace terminal;

namespace {

// Card numbers as the simulator stores them. SetUp registers the first two as ten-digit
// zero-padded strings such as "0000012345". kZhao stays unregistered until the first test
// registers it late.
constexpr std::uint32_t kWang = 12345, kLi = 12346, kZhao = 12347;

// Every record falls in the same month and year and carries no seconds, so the stored rows end in
// ":00". For example, rec(kLi, 4, 9, 0) comes back as day 4 at 09:00:00.
nv820::StoredRecord rec(std::uint32_t card, int day, int hour, int minute) {
    return {card, 2024, 3, day, hour, minute};
}

class RecordDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(db.openFile(home.home().databasePath())) << db.error().toStdString();
        register_({{QStringLiteral("王小东"), QStringLiteral("0000012345"), QStringLiteral("行政部")},
                   {QStringLiteral("李明"), QStringLiteral("0000012346"), QStringLiteral("财务部")}});
        ASSERT_EQ(link.openPort(QString::fromStdString(sim.devicePath())), 1);
    }
    void TearDown() override {
        link.closePort();
        sim.stop();
    }
    void register_(std::vector<RegisterRow> rows) { roster.load(rows); }
    void terminalHolds(std::vector<nv820::StoredRecord> records) {
        // Assigning the list replaces whatever records the terminal held before.
        sim.update([&](nv820::TerminalState& s) { s.records = records; });
    }
    // Swipes of unregistered cards are kept in this file. The first test reads it after the second
    // run and expects it removed once the card is registered.
    QString keptPath() const { return home.home().mdbDir() + QStringLiteral("/UnknownCards.txt"); }
    std::unique_ptr<RecordDownload> download() {
        // Each run gets a new RecordDownload, so results carry from one run to the next only
        // through the database, kept file and overtime files. Page retries are limited to one.
        auto d = std::make_unique<RecordDownload>(link, db, roster, clock, home.dir(), keptPath());
        d->setPageRetries(1);
        return d;
    }
    // Rows as "card date time ADFlag RE_Content address", in date order.
    QStringList rows() {
        QStringList out;
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("select Card_Cord, Brush_Date, ADFlag, RE_Content, Clock_Address, "
                                          "Empl_Name from MH_AttendResourceRecord order by Brush_Date, SDID")));
        // An empty RE_Content still adds its separator, so "上  1" shows empty content between the
        // two spaces. trimmed() only strips the ends.
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString())
                       .trimmed();
        return out;
    }

    TestHome home;
    Database db;
    EmployeeRoster roster;
    // The clock is fixed to day 6 at 09:00. Records of days 4 and 5 are past days and leave
    // todayStored false, while the day-6 records of the second test set it.
    FixedClock clock{QDateTime(QDate(2024, 3, 6), QTime(9, 0))};
    nv820::Nv820Simulator sim;
    TervoxRecordLink link;
};

TEST_F(RecordDownloadTest, TwoDaysComeInOnceClassifiedAtTheirOwnTime) {
    // Captured live while the desk was running: the terminal holds the same swipe.
    seed::Swipe live;
    live.name = QStringLiteral("王小东");
    live.dept = QStringLiteral("行政部");
    live.flag.clear();
    live.ad = QStringLiteral("上");
    live.date = QStringLiteral("2024-03-04 08:40:17");
    live.minute = 40;
    live.second = 17;
    live.card = QStringLiteral("0000012345");
    // The seeded row keeps its own Clock_Address (90 in the expected rows), while downloaded rows
    // carry 1. Its single 08:40:17 row therefore shows the terminal's copy was counted as
    // alreadyThere, not stored again.
    home.swipes({seed::swipe(live)});
    terminalHolds({
        rec(kWang, 4, 8, 40),  // the live one
        rec(kLi, 4, 9, 0),     // late 25
        rec(kLi, 4, 17, 0),    // off duty, not early, no overtime
        rec(kWang, 4, 22, 30), // overtime: the grace next morning
        rec(kZhao, 5, 8, 0),   // not registered
        rec(kWang, 5, 9, 50),  // within the grace
        rec(kLi, 5, 9, 50),    // no overtime the day before: late 75
        rec(kWang, 5, 10, 5),  // after the grace: late 5
        rec(kWang, 5, 12, 1),  // off duty, early 299
    });
    // Of the 9 records read, the live duplicate and kZhao's unknown card are not stored, which
    // leaves 7 stored.
    const DownloadSummary s = download()->run();
    EXPECT_TRUE(s.complete);
    EXPECT_TRUE(s.durable);
    EXPECT_EQ(s.onTerminal, 9);
    EXPECT_EQ(s.read, 9);
    EXPECT_EQ(s.stored, 7);
    EXPECT_EQ(s.alreadyThere, 1);
    EXPECT_EQ(s.unknown, 1);
    EXPECT_FALSE(s.todayStored);
    // The expected rows work out to an 08:35 start and a 17:00 end: 09:00 is late 25, 09:50 is
    // late 75, and 12:01 is early 299. After Wang's 22:30 overtime, his 09:50 is unmarked and
    // 10:05 is late 5, so his grace runs to 10:00.
    EXPECT_EQ(rows(), (QStringList{
                          "0000012345 2024-03-04 08:40:17 上  90 王小东",
                          "0000012346 2024-03-04 09:00:00 上 迟到25分钟 1 李明",
                          "0000012346 2024-03-04 17:00:00 下  1 李明",
                          "0000012345 2024-03-04 22:30:00 下  1 王小东",
                          "0000012345 2024-03-05 09:50:00 上  1 王小东",
                          "0000012346 2024-03-05 09:50:00 上 迟到75分钟 1 李明",
                          "0000012345 2024-03-05 10:05:00 上 迟到5分钟 1 王小东",
                          "0000012345 2024-03-05 12:01:00 下 早退299分钟 1 王小东",
                      }));
    // Only the 22:30 swipe writes an overtime line, into day 4's file. Li's 17:00 swipe writes
    // none, and day 5 gets no file at all.
    OvertimeFile overtime(home.dir());
    EXPECT_TRUE(overtime.FindLine(QDate(2024, 3, 4), QStringLiteral("0000012345"), nullptr));
    EXPECT_FALSE(overtime.FindLine(QDate(2024, 3, 4), QStringLiteral("0000012346"), nullptr));
    EXPECT_FALSE(QFile::exists(overtime.filePath(QDate(2024, 3, 5))));

    // Again: nothing new, the unknown card counted again but kept once, the overtime line not doubled.
    const DownloadSummary again = download()->run();
    EXPECT_TRUE(again.complete);
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.alreadyThere, 8);
    EXPECT_EQ(again.unknown, 1);
    EXPECT_EQ(rows().size(), 8);
    QFile kept(keptPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("0000012347,2024-03-05 08:00\r\n"));
    kept.close();
    QFile ot(overtime.filePath(QDate(2024, 3, 4)));
    ASSERT_TRUE(ot.open(QIODevice::ReadOnly));
    EXPECT_EQ(ot.readAll(), QByteArray("0000012345\r\n"));

    // The card is issued; the terminal's records are gone: the kept swipe is signed in from the file.
    register_({{QStringLiteral("王小东"), QStringLiteral("0000012345"), QStringLiteral("行政部")},
               {QStringLiteral("李明"), QStringLiteral("0000012346"), QStringLiteral("财务部")},
               {QStringLiteral("赵云"), QStringLiteral("0000012347"), QStringLiteral("行政部")}});
    // Only kZhao's record stays on the terminal. The kept line is signed in as fromKept and
    // stored, and the terminal's copy of the same swipe then counts as alreadyThere.
    terminalHolds({rec(kZhao, 5, 8, 0)});
    const DownloadSummary late = download()->run();
    EXPECT_EQ(late.fromKept, 1);
    EXPECT_EQ(late.stored, 1);
    EXPECT_EQ(late.alreadyThere, 1); // the terminal's own record of it
    EXPECT_EQ(late.unknown, 0);
    EXPECT_TRUE(rows().contains("0000012347 2024-03-05 08:00:00 上  1 赵云"));
    EXPECT_FALSE(QFile::exists(keptPath()));
}

TEST_F(RecordDownloadTest, TwoSwipesInOneMinuteAndTodaysRecords) {
    // Two identical records in one minute become two rows, and the second run finds both already
    // there. Day 6 is the fixed clock's day, so todayStored is set.
    terminalHolds({rec(kLi, 6, 8, 10), rec(kLi, 6, 8, 10)});
    const DownloadSummary s = download()->run();
    EXPECT_EQ(s.stored, 2);
    EXPECT_TRUE(s.todayStored);
    EXPECT_EQ(download()->run().alreadyThere, 2);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(RecordDownloadTest, SilentTerminalMidwayKeepsWholePagesAndSaysHowFar) {
    std::vector<nv820::StoredRecord> records;
    for (int i = 0; i < 15; ++i)
        records.push_back(rec(i % 2 ? kWang : kLi, 4, 7, i));
    terminalHolds(records);
    DownloadHooks hooks;
    std::vector<int> progress;
    hooks.progress = [&](int done, int total) {
        progress.push_back(done);
        EXPECT_EQ(total, 15);
        // Progress is reported first with 0 and then after each page. With pages of 6, a fault set
        // at the report of 6 leaves the next page unanswered.
        if (done == 6) sim.setFault({nv820::FaultKind::NoAnswer});
    };
    const DownloadSummary s = download()->run(hooks);
    EXPECT_FALSE(s.complete);
    EXPECT_EQ(s.read, 6);
    EXPECT_EQ(s.stored, 6);
    EXPECT_FALSE(s.error.isEmpty());
    EXPECT_TRUE(s.text().contains(QStringLiteral("第6条以后的记录未读取"))) << s.text().toStdString();
    EXPECT_EQ(progress, (std::vector<int>{0, 6}));
    EXPECT_EQ(rows().size(), 6);

    sim.clearFaults();
    const DownloadSummary rest = download()->run();
    EXPECT_TRUE(rest.complete);
    EXPECT_EQ(rest.stored, 9);
    EXPECT_EQ(rest.alreadyThere, 6);
}

TEST_F(RecordDownloadTest, StopBetweenPagesAndClearOnlyWhatWasRead) {
    std::vector<nv820::StoredRecord> records;
    for (int i = 0; i < 8; ++i)
        records.push_back(rec(kWang, 4, 7, i));
    terminalHolds(records);
    int pages = 0;
    DownloadHooks hooks;
    hooks.progress = [&](int done, int) { pages += done > 0; };
    // This is asked between pages. It answers yes once the first page has been reported, so
    // reading stops with 6 read.
    hooks.stopRequested = [&] { return pages == 1; };
    const DownloadSummary s = download()->run(hooks);
    EXPECT_TRUE(s.stopped);
    EXPECT_FALSE(s.complete);
    EXPECT_EQ(s.read, 6);

    auto d = download();
    const DownloadSummary all = d->run();
    EXPECT_TRUE(all.complete);
    // A swipe made since the download: the terminal keeps its records.
    sim.swipe(kLi);
    QString error;
    // The new swipe makes the terminal hold 9 records, so clearing with the run's count of 8 is
    // refused and all records stay. Clearing with the current count of 9 empties the terminal.
    EXPECT_FALSE(d->clearRecords(all.onTerminal, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(sim.state().records.size(), 9u);
    EXPECT_TRUE(d->clearRecords(9, &error)) << error.toStdString();
    EXPECT_TRUE(sim.state().records.empty());
}

TEST_F(RecordDownloadTest, ClockSetWhenOffByMoreThanAMinute) {
    SystemClock desk;
    // Requests whose fifth byte equals this code are counted as clock sets.
    constexpr std::uint8_t kSetDateTime = 0xDD;
    auto setsSent = [&] {
        int n = 0;
        for (const auto& r : sim.requests())
            n += r[4] == kSetDateTime;
        return n;
    };
    // Sets the simulator's clock to real time plus the given offset in seconds, because the check
    // compares against the SystemClock rather than a fixed clock.
    auto terminalAt = [&](qint64 offset) {
        const QDateTime t = QDateTime::currentDateTime().addSecs(offset);
        sim.setClock({t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                      t.time().second()});
    };

    terminalAt(20);
    ClockCheck c = checkTerminalClock(link, 1, desk);
    EXPECT_EQ(c.result, ClockCheck::Result::Right) << c.text.toStdString();
    EXPECT_NEAR(c.driftSeconds, 20, 2);
    EXPECT_EQ(setsSent(), 0);

    terminalAt(-300);
    c = checkTerminalClock(link, 1, desk);
    EXPECT_EQ(c.result, ClockCheck::Result::Set) << c.text.toStdString();
    EXPECT_NEAR(c.driftSeconds, -300, 2);
    // A terminal 300 seconds slow is corrected by exactly one set command. Afterwards its clock
    // lies within 2 seconds of real time.
    EXPECT_EQ(setsSent(), 1);
    const nv820::ClockTime t = sim.clock();
    const QDateTime now = QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 2);

    sim.setFault({nv820::FaultKind::NoAnswer});
    EXPECT_EQ(checkTerminalClock(link, 1, desk).result, ClockCheck::Result::Failed);
}

} // namespace
