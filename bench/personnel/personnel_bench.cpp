// Times what the card window does with a register of 10,000 employees in 200 departments: loading
// the tree, the window lists and the whole register's list; moving a department with 2,000 employees
// below it (with the rebuild the window does after it); the two duplicate searches.
//
//   personnel_bench [--dir DIR] [--runs N]

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "personnel/core/DepartmentEditor.h"
#include "personnel/core/DeptTree.h"
#include "personnel/core/EmployeeRegister.h"
#include "bench/personnel/BenchRegister.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace benchreg;

// Calls setup untimed before each run, times only work, sorts the times and returns the middle
// one: with 7 runs that is index 3, and with an even count, such as 4, the upper middle (index 2).
// runs must be at least 1, which main ensures.
double medianMs(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (setup) setup();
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
    QString dir;
    int runs = 7;
    const QStringList args = app.arguments();
    // Stopping one short of the end means a flag given as the last argument, with no value, is
    // ignored; a --runs value of 0 or a non-number becomes 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir")) dir = args[i + 1];
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir tmp;
    // Without --dir, the database lives in a temporary directory that is deleted when main
    // returns.
    if (dir.isEmpty()) dir = tmp.path();
    const QString file = dir + QStringLiteral("/mdb/Oravik.mdb");
    QString err;
    // Removed first so the register is always built from scratch.
    QFile::remove(file);
    Database db;
    if (!Database::createFile(file, &err) || !db.openFile(file)) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(err + db.error()));
        return 1;
    }
    if (!seed(db)) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    std::printf("register: %d employees, %d departments; %d runs, median\n", kEmployees, kTop * (kChildren + 1),
                runs);

    SystemClock clock;
    ScriptedPrompter prompter;
    DeptTree tree;
    // The editor and the register share the tree and the connection, so the tree must be loaded
    // before defaultSelection or find gives anything to reload.
    DepartmentEditor editor(db.connection(), tree, prompter, clock);
    EmployeeRegister reg(db.connection(), tree, prompter, clock);

    const double loadTree = medianMs(runs, {}, [&] { tree.load(db.connection(), &err); });
    const double loadLists = medianMs(runs, {}, [&] { reg.loadLists(&err); });
    const double loadFirst = medianMs(runs, {}, [&] { reg.reload(tree.defaultSelection()); });
    // Counted after the last timed reload, since each reload replaces the list.
    const int firstRows = reg.list().recordCount();
    const double loadAll = medianMs(runs, {}, [&] { reg.reload(DeptTree::root()); });
    std::printf("load the department tree:                %8.1f ms (%d nodes)\n", loadTree, int(tree.nodes().size()));
    std::printf("load the groups and code and card lists: %8.1f ms\n", loadLists);
    std::printf("open the first department's list:        %8.1f ms (%d rows)\n", loadFirst, firstRows);
    std::printf("open the whole register's list:          %8.1f ms (%d rows)\n", loadAll, reg.list().recordCount());

    // Move 1001 (2,000 employees, 20 departments) under 1002 and back to the top level; one run is both.
    QString top = QStringLiteral("1001");
    bool ok = true;
    int moved = 0;
    // there moves top under 1002 and writes the department's new code into *below; back returns it
    // to the top level and writes the restored code into top, so the next run starts from a real
    // code. After the first failure, ok stays false and the && skips all later moves.
    const auto there = [&](QString* below) {
        ok = ok && editor.move(top, QStringLiteral("1002"), &err, below);
    };
    const auto back = [&](const QString& below) { ok = ok && editor.move(below, QStringLiteral("10"), &err, &top); };
    const double move = medianMs(runs, {}, [&] {
        QString below;
        there(&below);
        back(below);
    });
    {
        // One untimed extra pair counts the employees whose Dept_Code starts with the moved code,
        // which covers the department and everything below it.
        QString below;
        there(&below);
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("select count(*) from MH_CardReg where Dept_Code like '") + below + QStringLiteral("%'"));
        moved = q.next() ? q.value(0).toInt() : 0;
        back(below);
    }
    // Halved because each timed run makes two moves.
    std::printf("move a department with %d employees below it: %8.1f ms per move (%s)\n", moved, move / 2,
                ok ? "ok" : qPrintable(err));
    const double moveRebuild = medianMs(runs, {}, [&] {
        QString below;
        there(&below);
        // The department's codes changed, so the tree is reloaded before find looks up the target.
        tree.load(db.connection(), &err);
        reg.reload(tree.find(QStringLiteral("1002")));
        back(below);
        tree.load(db.connection(), &err);
        reg.reload(tree.find(QStringLiteral("10")));
    });
    std::printf("the same with the tree rebuild and the target's list reload: %8.1f ms per move (%s)\n",
                moveRebuild / 2, ok ? "ok" : qPrintable(err));

    // Loads the whole register so both searches cover every row.
    reg.reload(DeptTree::root());
    const double noDup = medianMs(runs, {}, [&] {
        reg.searchDuplicateCodes();
        reg.searchDuplicateCards();
    });
    std::printf("both duplicate searches, no duplicates, %d rows: %8.1f ms\n", reg.list().recordCount(), noDup);

    // Copies employee 009999 with the same code and card, adding one row and giving exactly one
    // duplicate pair to each search.
    QSqlQuery(db.connection())
        .exec(QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) "
                             "select Empl_Code,'重复',Card_Code,Dept_Code,Dept_Name from MH_CardReg "
                             "where Empl_Code='009999'"));
    // Each run gets an untimed reload, so every search works on a freshly loaded list, not on the
    // one the previous search left.
    const double dupCodes = medianMs(runs, [&] { reg.reload(DeptTree::root()); }, [&] { reg.searchDuplicateCodes(); });
    // Taken before the card search adds its own message.
    const QString codeHit = prompter.texts().last();
    const double dupCards = medianMs(runs, [&] { reg.reload(DeptTree::root()); }, [&] { reg.searchDuplicateCards(); });
    std::printf("duplicate codes found (sort and stop on the pair), %d rows: %8.1f ms -> %s\n",
                reg.list().recordCount(), dupCodes, qPrintable(codeHit));
    std::printf("duplicate cards found (sort and stop on the pair): %8.1f ms -> %s\n", dupCards,
                qPrintable(prompter.texts().last()));
    // Fails if any move failed.
    return ok ? 0 : 1;
}
