// download_bench: the terminal's stored swipes downloaded and signed in, against the simulated terminal
// with its line paced at 9600 baud, compared with reading the same pages through the library alone
// (the protocol's own pacing). The sign-in part is also timed by itself, from pages already in memory.
//
//   download_bench [--records N] [--employees N] [--sign-in-only]

#include "tools/nv820-sim/Nv820Simulator.h"

#include "common/Clock.h"
#include "desk/board/EmployeeRoster.h"
#include "desk/db/Database.h"
#include "desk/reader/Frames.h"
#include "desk/terminal/RecordDownload.h"
#include "tervox/tervox.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Elapsed seconds on the steady clock, which wall-clock changes do not move.
double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same records served from memory at once: what is left of a download is the sign-in.
class MemoryLink : public terminal::RecordLink {
public:
    explicit MemoryLink(std::vector<nv820::StoredRecord> r) : records_(std::move(r)) {}
    int openPort(const QString&) override { return 1; }
    int closePort() override { return 1; }
    int recordCount(int, int& count) override {
        count = static_cast<int>(records_.size());
        return 1;
    }
    // Fills one page from 1-based record number k. Slot i holds records_[k+i-1], and any number
    // past the end becomes an empty entry. With 3000 records, k+i=3001 is empty.
    int records(int, int k, terminal::RecordPage& page) override {
        for (int i = 0; i < terminal::kPageSize; ++i) {
            const std::size_t n = static_cast<std::size_t>(k + i);
            // Zero is caught by n < 1. A negative k+i turns into a huge size_t and is caught by
            // the upper bound.
            if (n < 1 || n > records_.size()) {
                page[i] = {};
                continue;
            }
            const auto& r = records_[n - 1];
            page[i] = {r.card, QDateTime(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute))};
        }
        return 1;
    }
    // Deletion reports success but keeps the records, so repeated runs see the same set.
    int deleteRecords(int) override { return 1; }
    int dateTime(int, QDateTime&) override { return 0; }
    int setDateTime(int, const QDateTime&) override { return 0; }

private:
    std::vector<nv820::StoredRecord> records_;
};

// dir is declared before db, so db is destroyed first and the temporary folder is removed after
// it.
struct Home {
    QTemporaryDir dir;
    Database db;
    bool open() {
        const QString path = dir.filePath(QStringLiteral("mdb/Oravik.mdb"));
        QString error;
        // Both error texts are printed, since either step may be the one that failed.
        if (!Database::createFile(path, &error) || !db.openFile(path)) {
            std::fprintf(stderr, "database: %s %s\n", qPrintable(error), qPrintable(db.error()));
            return false;
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 3000, employees = 100;
    bool signInOnlyRun = false;
    // A first pass finds the flag anywhere among the arguments.
    for (int i = 1; i < argc; ++i)
        signInOnlyRun = signInOnlyRun || !std::strcmp(argv[i], "--sign-in-only");
    // Each value is consumed with ++i so it is not read again as an option. atoi gives 0 for a
    // non-number.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--records")) count = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--employees")) employees = std::atoi(argv[++i]);
    }

    // Every employee swipes in the morning, at noon and in the evening, day after day.
    std::vector<RegisterRow> rows;
    for (int e = 1; e <= employees; ++e)
        rows.push_back({QStringLiteral("员工%1").arg(e), QString::fromStdString(reader::cardDisplay(e, 10)),
                        QStringLiteral("部门")});
    EmployeeRoster roster;
    roster.load(rows);
    std::vector<nv820::StoredRecord> records;
    const QDate first(2024, 3, 1);
    const int times[3][2] = {{8, 30}, {12, 5}, {22, 10}};
    // The employee varies fastest, then the time slot, then the day. With 100 employees, n=250
    // gives card 51 at 22:10+10 = 22:20 on day 0, and n=300 gives card 1 at 08:30 on day 1. The
    // e%20 offset keeps minutes at 49 or below.
    for (int n = 0; static_cast<int>(records.size()) < count; ++n) {
        const int e = n % employees, slot = (n / employees) % 3, day = n / (employees * 3);
        const QDate d = first.addDays(day);
        records.push_back({static_cast<std::uint32_t>(e + 1), d.year(), d.month(), d.day(), times[slot][0],
                           times[slot][1] + e % 20});
    }
    // The clock is fixed 60 days after the first swipe, so results do not depend on the real date.
    // The default 3000 records with 100 employees span 10 days.
    FixedClock clock(QDateTime(first.addDays(60), QTime(9, 0)));

    double protocol = 0, whole = 0;
    auto t0 = std::chrono::steady_clock::now();
    terminal::DownloadSummary s;
    if (!signInOnlyRun) {
        nv820::Options options;
        options.pace9600 = true;
        nv820::Nv820Simulator sim(options);
        if (!sim.start()) {
            std::fprintf(stderr, "no pseudo-terminal\n");
            return 1;
        }
        // Replaces the simulator's stored swipes with the generated ones.
        sim.update([&](nv820::TerminalState& s) { s.records = records; });
        if (OpenPort(sim.devicePath().c_str()) != 1) return 1;

        // The protocol's own pacing: the count and every page through the library, nothing done with them.
        auto t0 = std::chrono::steady_clock::now();
        int32_t n = 0;
        // The bench fails unless the terminal reports exactly the generated count.
        if (GetRecordCount(1, &n) != 1 || n != count) return 1;
        TerminalRecord page[6];
        // Pages start at records 1, 7, 13, and so on. 3000 records take 500 calls.
        for (int k = 1; k <= n; k += 6)
            if (GetRecord(1, k, page, 5) != 1) return 1;
        protocol = since(t0);

        // The paced run gets its own database, so its stored count is independent of the memory
        // run.
        Home paced;
        if (!paced.open()) return 1;
        terminal::TervoxRecordLink link;
        terminal::RecordDownload download(link, paced.db, roster, clock, paced.dir.path(),
                                          paced.dir.filePath(QStringLiteral("mdb/UnknownCards.txt")));
        // This is the block's own t0, not the outer one.
        t0 = std::chrono::steady_clock::now();
        s = download.run();
        whole = since(t0);
        ClosePort();
        sim.stop();
    }

    // The memory run always happens, with or without --sign-in-only.
    Home memory;
    if (!memory.open()) return 1;
    MemoryLink fast(records);
    terminal::RecordDownload signIn(fast, memory.db, roster, clock, memory.dir.path(),
                                    memory.dir.filePath(QStringLiteral("mdb/UnknownCards.txt")));
    t0 = std::chrono::steady_clock::now();
    const terminal::DownloadSummary m = signIn.run();
    const double signInOnly = since(t0);

    // (count+5)/6 rounds the page count up: 3000 gives 500 and 3001 gives 501.
    std::printf("records %d (%d pages), employees %d, 9600-baud pacing\n", count, (count + 5) / 6, employees);
    if (!signInOnlyRun) {
        std::printf("protocol alone (GetRecordCount + GetRecord pages): %8.3f s\n", protocol);
        std::printf(
            "download and sign-in:                              %8.3f s  (%+.2f%%)  stored %d, complete %s\n",
            whole, 100.0 * (whole - protocol) / protocol, s.stored, s.complete ? "yes" : "no");
    }
    std::printf("sign-in alone (pages from memory):                 %8.3f s  stored %d\n", signInOnly,
                m.stored);
    // Exit 0 requires the memory run to store every record, and also the paced run when it was
    // done.
    return (signInOnlyRun || (s.complete && s.stored == count)) && m.stored == count ? 0 : 1;
}
