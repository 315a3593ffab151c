// Times the exports of a register of 10,000 employees to each file format, and the import of its
// exchange file into an empty register.
//
//   exchange_bench [--runs N]

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "desk/db/DatasetModel.h"
#include "personnel/core/DeptTree.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/core/PersonnelExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The number of employees inserted, and the count the import must reach for exit code 0.
constexpr int kEmployees = 10000;

// A temporary folder holding a fresh database and a register over it. The members are built in
// declaration order before the constructor body runs; reg is created in the body, after the file
// is open. The errors collected in err are not checked. start() must come after the data is
// inserted, so the tree, the lists and the register see the rows.
struct Home {
    Home() {
        QString err;
        Database::createFile(QDir(dir.path()).filePath(QStringLiteral("mdb/Oravik.mdb")), &err);
        db.openFile(QDir(dir.path()).filePath(QStringLiteral("mdb/Oravik.mdb")));
        reg = std::make_unique<EmployeeRegister>(db.connection(), tree, prompter, clock);
    }
    void start() {
        QString err;
        tree.load(db.connection(), &err);
        reg->loadLists(&err);
        reg->reload(DeptTree::root());
    }
    QTemporaryDir dir;
    Database db;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
    ScriptedPrompter prompter;
    DeptTree tree;
    std::unique_ptr<EmployeeRegister> reg;
};

// setup runs outside the timer and only work is timed. main never passes runs below 1, so t is
// never empty. The result is the upper middle of the sorted times.
double medianMs(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3;
    const QStringList args = app.arguments();
    // A missing or non-numeric value after --runs reads as 0 and is raised to 1.
    if (args.indexOf(QStringLiteral("--runs")) > 0) runs = std::max(1, args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt());

    Home from;
    {
        QSqlDatabase db = from.db.connection();
        // All the inserts share one transaction and are committed together.
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("insert into MH_AttendTeamSet values ('01','早班')"));
        // Twenty departments, with codes 1010..1029.
        for (int d = 0; d < 20; ++d)
            q.exec(QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('10%1','部门%1')").arg(d + 10));
        q.prepare(QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name,Attend_Team_Code,"
                                 "Attend_Team_Name,Extend_Date,Receive_Deposit,Stop_Flag,sex,Duty) values (?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kEmployees; ++i) {
            // Each employee lands in one of those departments: i = 25 gives d = 15, which is code
            // "1015".
            const int d = i % 20 + 10;
            // Twelve values in the column order of the insert. Empl_Code is i over six digits, and
            // the card is 1000000000+i.
            for (const QVariant& v :
                 {QVariant(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))), QVariant(QStringLiteral("员工%1号").arg(i)),
                  QVariant(QString::number(1000000000 + i)), QVariant(QStringLiteral("10%1").arg(d)),
                  QVariant(QStringLiteral("部门%1").arg(d)), QVariant(QStringLiteral("01")), QVariant(QStringLiteral("早班")),
                  QVariant(QStringLiteral("2024-01-02 08:30:00")), QVariant(10.5), QVariant(QStringLiteral("NN")),
                  QVariant(QStringLiteral("男")), QVariant(QStringLiteral("职员"))})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    }
    // Loads the tree and the register only once the commit has made the rows visible.
    from.start();
    const QString out = QDir(from.dir.path()).filePath(QStringLiteral("DownData"));
    QDir().mkpath(out);
    DatasetModel grid(&from.reg->list());
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 0));

    std::printf("register of %d employees, median of %d runs\n", from.reg->list().recordCount(), runs);
    auto report = [](const char* what, double ms) { std::printf("  %-28s %8.1f ms%s\n", what, ms, ms < 1000 ? "" : "  (over 1 s)"); };
    // The label is the text after "e." in upper case, so "e.xlsx" becomes "XLSX".
    for (const char* name : {"e.txt", "e.xls", "e.xlsx", "e.xml"}) {
        const QString file = QDir(out).filePath(QString::fromLatin1(name));
        report((QStringLiteral("export ") + QString::fromLatin1(name).mid(2).toUpper()).toUtf8().constData(),
               medianMs(runs, [] {}, [&] { personnel::downloadGrid(grid, file); }));
    }
    const QString qdb = QDir(out).filePath(QStringLiteral("e.qdb"));
    // The QDB file written here is the source for the import below.
    report("export QDB", medianMs(runs, [] {}, [&] { personnel::exportEmployees(from.reg->list(), qdb, now); }));

    std::unique_ptr<Home> to;
    exchange::ImportResult result;
    report("import QDB into empty", medianMs(
                                        runs,
                                        [&] {
                                            // Each run gets a new, empty Home built outside the
                                            // timer. Reassigning `to` destroys the previous Home
                                            // along with its folder. The team row is inserted
                                            // before start(), the same way as for the source.
                                            to = std::make_unique<Home>();
                                            to->db.exec(QStringLiteral("insert into MH_AttendTeamSet values ('01','早班')"));
                                            to->start();
                                            to->prompter.queue(Prompter::Answer::Yes);
                                        },
                                        [&] {
                                            // Only the import is timed. result holds the figures
                                            // of the last run.
                                            result = personnel::importEmployees(*to->reg, qdb, QDir(to->dir.path()).filePath(QStringLiteral("NVImport.log")),
                                                                                to->prompter, to->clock);
                                        }));
    std::printf("  imported %d, errors %d, duplicates %d\n", result.imported, result.errors, result.duplicates);
    // Exit code 0 only when the last import brought in every employee.
    return result.imported == kEmployees ? 0 : 1;
}
