// console_bench: the console's red-list send and receive and its record read against a terminal that
// answers at once, the line paced at 9600 baud, next to the protocol's own pacing: per exchange the
// fixed wait before the read, or the request's and the reply's time on the line when that is longer.
//
//   console_bench [--cards N] [--records N] [--runs N] [--no-pace]

#include "tools/nv820-sim/Nv820Simulator.h"
#include "common/Clock.h"
#include "common/Prompter.h"
#include "console/Nv820Console.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kByteMs = 10.0 / 9.6; // 8N1 at 9600 baud

// One exchange as the protocol paces it: the request crosses the line, the terminal answers at once,
// and the library reads after its fixed wait (counted from the write).
double exchangeMs(int requestBytes, int replyBytes, int waitMs) {
    return std::max<double>(waitMs, (requestBytes + replyBytes) * kByteMs);
}

template <class F> double timeMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void report(const char* what, std::size_t exchanges, double modelMs, const std::vector<double>& runs) {
    std::vector<double> v = runs;
    std::sort(v.begin(), v.end());
    const double median = v[v.size() / 2];
    std::printf("%-28s exchanges %4zu  protocol %9.1f ms  measured median %9.1f ms (min %9.1f, max %9.1f)  %+6.2f %%\n",
                what, exchanges, modelMs, median, v.front(), v.back(), (median / modelMs - 1.0) * 100.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int cards = 300, records = 300, runs = 3;
    bool pace = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cards") && i + 1 < argc)
            cards = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-pace"))
            pace = false;
        else {
            std::fprintf(stderr, "usage: console_bench [--cards N] [--records N] [--runs N] [--no-pace]\n");
            return 2;
        }
    }
    if (cards < 1 || records < 1 || runs < 1) return 2;

    nv820::Options options;
    options.pace9600 = pace;
    nv820::Nv820Simulator sim(options);
    if (!sim.start()) {
        std::fprintf(stderr, "console_bench: no pseudo-terminal\n");
        return 1;
    }
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    SystemClock clock;
    console::Nv820Console console(prompter, clock, dir.filePath(QStringLiteral("Oravik.ini")));
    if (console.openPort(QString::fromStdString(sim.devicePath())) != 1) {
        std::fprintf(stderr, "console_bench: the port did not open\n");
        return 1;
    }
    const QString n = QStringLiteral("1");
    QList<console::CardRow> list;
    console.generateCards(list, cards);
    sim.update([&](nv820::TerminalState& s) {
        s.records.clear();
        for (int i = 0; i < records; ++i)
            s.records.push_back({static_cast<uint32_t>(1000 + i), 2026, 1, 1 + i % 28, i % 24, i % 60});
    });

    // Sending: one deletion, then a pair per exchange. Receiving: the count, then a pair per exchange.
    const std::size_t pairs = static_cast<std::size_t>((cards + 1) / 2);
    const double sendModel = static_cast<double>(1 + pairs) * exchangeMs(15, 15, 100);
    const double receiveModel = static_cast<double>(1 + pairs) * exchangeMs(15, 15, 100);
    // Reading: the count, then six records per 60-byte page after a 120 ms wait.
    const std::size_t pages = static_cast<std::size_t>((records + 5) / 6);
    const double readModel = exchangeMs(15, 15, 100) + static_cast<double>(pages) * exchangeMs(15, 60, 120);

    std::vector<double> sendMs, receiveMs, readMs;
    bool good = true;
    for (int r = 0; r < runs; ++r) {
        sim.clearRequests();
        sendMs.push_back(timeMs([&] { good = console.sendRedList(n, list) && good; }));
        good = good && sim.requestCount() == 1 + pairs && console.log().last() == QStringLiteral("红名单发送完毕！");
        std::optional<QList<console::CardRow>> back;
        receiveMs.push_back(timeMs([&] { back = console.receiveRedList(n); }));
        good = good && back && back->size() == cards;
        QList<console::RecordRow> rows;
        sim.clearRequests();
        readMs.push_back(timeMs([&] { good = console.readRecords(n, rows) && good; }));
        good = good && rows.size() == records && sim.requestCount() == 1 + pages;
    }
    std::printf("console_bench: %d cards, %d records, %d runs, line %s\n", cards, records, runs,
                pace ? "paced at 9600 baud" : "unpaced");
    report("send red list", 1 + pairs, sendModel, sendMs);
    report("receive red list", 1 + pairs, receiveModel, receiveMs);
    report("read all records", 1 + pages, readModel, readMs);
    if (!good) std::printf("console_bench: some operation did not complete as expected\n");
    console.closeWindow();
    sim.stop();
    return good ? 0 : 1;
}
