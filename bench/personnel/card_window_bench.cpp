// Times opening the real card window on a register of 10,000 employees in 200 departments: the second
// connection, the window lists, the tree, the first department's list in the grid, up to the window
// shown and painted. Then the root's whole register in the grid.
//
//   card_window_bench [--runs N]      (runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise)

#include "bench/personnel/BenchRegister.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "personnel/ui/TfrmACard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());

    QTemporaryDir tmp;
    const AppHome home(tmp.path());
    QString err;
    Database shared;
    if (!Database::createFile(home.databasePath(), &err) || !shared.openFile(home.databasePath()) ||
        !benchreg::seed(shared)) {
        std::fprintf(stderr, "cannot build the register: %s\n", qPrintable(err + shared.error()));
        return 1;
    }
    SystemClock clock;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;

    std::vector<double> open, root;
    int firstRows = 0, allRows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        auto w = std::make_unique<TfrmACard>(home, shared, prompter, clock, dialogs);
        w->show();
        QCoreApplication::processEvents();
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        firstRows = w->DBGrid1->model()->rowCount();

        t.restart();
        w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
        QCoreApplication::processEvents();
        root.push_back(double(t.nsecsElapsed()) / 1e6);
        allRows = w->DBGrid1->model()->rowCount();
    }
    std::sort(open.begin(), open.end());
    std::sort(root.begin(), root.end());
    std::printf("register: %d employees, %d departments; %d runs, median\n", benchreg::kEmployees,
                benchreg::kTop * (benchreg::kChildren + 1), runs);
    std::printf("open the card window (first department, %d rows):  %8.1f ms\n", firstRows, open[open.size() / 2]);
    std::printf("select the root (whole register, %d rows):        %8.1f ms\n", allRows, root[root.size() / 2]);
    if (!prompter.entries.empty()) std::printf("messages: %s\n", qPrintable(prompter.texts().join(QLatin1Char('|'))));
    return 0;
}
