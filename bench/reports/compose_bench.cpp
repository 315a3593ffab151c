// Report composition for a send-all run of both reports: 50 receivers, 10,000 employees in 50
// departments, about half signed in, some late and some early, a few on business trips.
//
//   compose_bench [ROUNDS]   prints the time of each round (both reports for every receiver) and the
//                            median; ROUNDS defaults to 5

#include "reports/ReportComposer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace reports;

namespace {

constexpr int kEmployees = 10000;
constexpr int kDepartments = 50;
constexpr int kReceivers = 50;
const QDate kDay(2006, 1, 9);

QString u(const char* s) {
    return QString::fromUtf8(s);
}

SignInRecord swipe(const QString& name, const QString& content, const char* duty, const QDateTime& when) {
    SignInRecord r;
    r.Empl_Name = name;
    r.RE_Content = content;
    r.RE_Flag = content.isEmpty() ? u("N") : u("Y");
    r.ADFlag = u(duty);
    r.Brush_Date = when;
    return asStored(r);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::mt19937 rng(2006);
    const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "欧阳", "司马"};
    const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "小东", "建国", "海燕"};

    std::vector<RegisterRow> rows;
    for (int i = 0; i < kEmployees; ++i) {
        QString name = u(surnames[rng() % std::size(surnames)]) + u(given[rng() % std::size(given)]);
        if (rng() % 3 == 0) name += u(given[rng() % std::size(given)]);
        rows.push_back({name, QString::number(100000 + i), u("部门") + QString::number(rng() % kDepartments)});
    }
    EmployeeRoster roster;
    roster.load(rows);

    // About half sign in on duty (one in ten late) and most of those sign off (one in ten early).
    std::vector<SignInRecord> day;
    const QDateTime start(kDay, QTime(7, 30));
    for (int i = 0; i < kEmployees; ++i) {
        if (rng() % 2) continue;
        const QString& name = roster.NameList()[i];
        const bool late = rng() % 10 == 0;
        day.push_back(swipe(name, late ? u("迟到%1分钟").arg(rng() % 60 + 1) : QString(), "上",
                            start.addSecs(int(rng() % 7200))));
        if (rng() % 5 == 0) continue;
        const bool early = rng() % 10 == 0;
        day.push_back(swipe(name, early ? u("早退%1分钟").arg(rng() % 60 + 1) : QString(), "下",
                            QDateTime(kDay, QTime(16, 0)).addSecs(int(rng() % 7200))));
    }
    std::sort(day.begin(), day.end(),
              [](const SignInRecord& a, const SignInRecord& b) { return a.Brush_Date < b.Brush_Date; });
    DayBoard board;
    board.rebuild(roster, day);

    std::vector<TripRow> trips;
    for (int i = 0; i < 200; ++i)
        trips.push_back({roster.NameList()[int(rng() % kEmployees)], QDateTime(kDay, QTime(0, 0)),
                         QDateTime(kDay, QTime(23, 0)), true});

    // Five receivers hear about every department, the others about one each (with blanks around some).
    std::vector<Receiver> receivers;
    for (int i = 0; i < kReceivers; ++i) {
        Receiver r;
        r.Empl_Name = u("经理") + QString::number(i);
        r.Dept_Name = i % 10 == 0 ? kAllDepartments : (i % 3 ? u("") : u(" ")) + u("部门") + QString::number(i);
        receivers.push_back(r);
    }
    const ContentSwitches all{true, true, true, true};

    std::printf("board: %lld late, %lld early, %d on-duty absent, %d off-duty absent; %d receivers\n",
                qlonglong(board.LateList().size()), qlonglong(board.EarlyList().size()),
                board.OnDutyAbsentList().size(), board.OffDutyAbsentList().size(), kReceivers);

    std::vector<double> ms;
    qint64 bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        bytes = 0;
        // One composer per send-all run, as the run prepares it; both runs of the day.
        for (ReportKind kind : {ReportKind::OnDuty, ReportKind::OffDuty}) {
            const ReportComposer composer(board, roster, trips, QDateTime(kDay, QTime(8, 30)));
            for (const Receiver& r : receivers)
                bytes += composer.compose(kind, r, all, kDay).body.size();
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("round %d: %.1f ms (%lld characters composed)\n", round + 1, ms.back(), bytes);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median: %.1f ms for %d reports\n", ms[ms.size() / 2], 2 * kReceivers);
    return 0;
}
