// The send-all run through the real main window to many receivers against an SMTP server that answers
// slowly, with the simulated modem for the SMS: how long the event loop is ever kept from running.
// A 10 ms probe timer notes the gap between its ticks during the run; the longest gap is the figure
// (target: at most 100 ms, so the stop button, the clock and the memos react at once).
//
//   sendall_bench [--receivers N] [--delay MS] [--no-sms]

#include "tests/reports/SmtpTestServer.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tools/modem-sim/ModemSimulator.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/ui/TfrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    int receivers = 50, delayMs = 200;
    bool sms = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--receivers") && i + 1 < argc) receivers = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--delay") && i + 1 < argc) delayMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-sms")) sms = false;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TestHome home;
    QStringList statements{seed::department(QStringLiteral("1001"), QStringLiteral("行政部"))};
    for (int e = 0; e < 30; ++e)
        statements << seed::employee(QStringLiteral("%1").arg(e, 4, 10, QLatin1Char('0')),
                                     QStringLiteral("员工%1").arg(e), QStringLiteral("%1").arg(1000 + e, 10, 10, QLatin1Char('0')),
                                     QStringLiteral("1001"), QStringLiteral("行政部"));
    for (int r = 0; r < receivers; ++r)
        statements << QStringLiteral("insert into MH_EMail(Empl_Name,Dept_Name,Mobile,EMail) values "
                                     "('经理%1','全体部门','138%2','m%1@corp.example')")
                          .arg(r)
                          .arg(r, 8, 10, QLatin1Char('0'));
    home.sql(statements);

    QTemporaryDir out;
    SmtpTestServer::Options o;
    o.delayMs = delayMs;
    SmtpTestServer server(out.path(), o);
    if (!server.running()) {
        std::fprintf(stderr, "sendall_bench: no SMTP server: %s\n", qPrintable(server.error()));
        return 1;
    }
    modem::ModemSimulator modem;
    if (sms && !modem.start()) {
        std::fprintf(stderr, "sendall_bench: no pseudo-terminal for the modem\n");
        return 1;
    }
    home.set(QStringLiteral("SysSet"), QStringLiteral("AbMail"), QStringLiteral("Y"));
    home.set(QStringLiteral("SysSet"), QStringLiteral("AbSms"), sms ? QStringLiteral("Y") : QStringLiteral("N"));
    if (sms) home.set(QStringLiteral("Ports"), QStringLiteral("SMS1"), QString::fromStdString(modem.devicePath()));
    home.set(QStringLiteral("EMailSet"), QStringLiteral("Smtp"), QStringLiteral("127.0.0.1"));
    home.set(QStringLiteral("EMailSet"), QStringLiteral("Port"), QString::number(server.port()));
    home.set(QStringLiteral("EMailSet"), QStringLiteral("UserName"), o.user);
    home.set(QStringLiteral("EMailSet"), QStringLiteral("Password"), o.password);
    home.set(QStringLiteral("EMailSet"), QStringLiteral("SendWeeks"), QString()); // no scheduled run meanwhile

    ScriptedPrompter prompter;
    SystemClock clock;
    TfrmMain w(home.home(), prompter, clock);
    if (w.terminateRequested()) {
        std::fprintf(stderr, "sendall_bench: the desk did not start: %s\n", qPrintable(prompter.texts().join(u'|')));
        return 1;
    }
    w.show();
    QCoreApplication::processEvents();

    std::vector<qint64> gaps;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        gaps.push_back(sinceTick.restart());
    });

    QElapsedTimer run;
    run.start();
    sinceTick.start();
    probe.start();
    w.mailTab()->BitBtn1->click();
    probe.stop();
    gaps.push_back(sinceTick.elapsed()); // from the last tick to the end of the run
    const double seconds = run.elapsed() / 1000.0;

    std::vector<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const qint64 longest = sorted.back();
    const qint64 p99 = sorted[size_t(double(sorted.size() - 1) * 0.99)];
    std::printf("receivers %d, reply delay %d ms, SMS %s\n", receivers, delayMs, sms ? "on" : "off");
    std::printf("run %.1f s, mails received %d, SMS messages %zu\n", seconds, server.messageCount(),
                sms ? modem.messages().size() : size_t(0));
    std::printf("probe ticks %zu, longest gap %lld ms, 99th percentile %lld ms (target <= 100 ms)\n",
                gaps.size(), static_cast<long long>(longest), static_cast<long long>(p99));
    return longest <= 100 ? 0 : 2;
}
