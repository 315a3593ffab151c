// The card window's data exchange: the employee and department exports and imports and the grid
// download. The files are written and read by personnel/core; the window chooses the file, shows the
// progress panel and redraws what an import changed.

#include "personnel/ui/TfrmACard.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/core/PersonnelExchange.h"
#include "personnel/ui/EmployeeGridModel.h"

#include <QAction>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

void TfrmACard::setupExchange() {
    PanelProgress = new QFrame(GridArea);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    PanelProgress->setFrameShape(QFrame::StyledPanel);
    PanelProgress->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(PanelProgress);
    Gauge1 = new QProgressBar(PanelProgress);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setMinimumWidth(260);
    Gauge1->setValue(0);
    layout->addWidget(Gauge1);
    PanelProgress->hide();

    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmACard::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TfrmACard::SpeedButton4Click);
    connect(N5, &QAction::triggered, this, &TfrmACard::N5Click);
    connect(N6, &QAction::triggered, this, &TfrmACard::N6Click);
    connect(L1, &QAction::triggered, this, &TfrmACard::L1Click);
}

void TfrmACard::exchangeBusy(bool on) {
    busy(on);
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    if (on) {
        PanelProgress->adjustSize();
        PanelProgress->move((GridArea->width() - PanelProgress->width()) / 2,
                            (GridArea->height() - PanelProgress->height()) / 2);
        PanelProgress->raise();
    }
    PanelProgress->setVisible(on);
    PanelProgress->repaint();
}

// The writers and the import do not yield, so the gauge is repainted here, though not for every row.
void TfrmACard::exchangeProgress(qint64 done, qint64 total) {
    const int max = int(std::clamp<qint64>(total, 1, std::numeric_limits<int>::max()));
    Gauge1->setRange(0, max);
    Gauge1->setValue(int(std::clamp<qint64>(done, 0, max)));
    if (done >= total || done % 200 == 0) Gauge1->repaint();
}

// The save dialog in DownData with the preset name; the chosen name with the default extension, or an
// empty text when the operator cancelled.
QString TfrmACard::askSaveFile(const QString& presetName, const QString& filter, bool withXlsx, const QString& ext) {
    FileDialogs::Request request;
    request.caption = QStringLiteral("另存为");
    request.dir = exchange::downDataFile(home_, presetName);
    request.filter = exchange::dialogFilter(filter, withXlsx);
    const QString file = fileDialogs_.getSaveFileName(request).trimmed();
    return exchange::withDefaultExtension(file, ext);
}

personnel::ExportHooks TfrmACard::exportHooks() {
    personnel::ExportHooks h;
    h.busy = [this](bool on) { exchangeBusy(on); };
    h.progress = [this](int done, int total) { exchangeProgress(done, total); };
    return h;
}

personnel::ImportHooks TfrmACard::importHooks() {
    personnel::ImportHooks h;
    h.busy = [this](bool on) { exchangeBusy(on); };
    h.progress = [this](qint64 done, qint64 total) { exchangeProgress(done, total); };
    return h;
}

void TfrmACard::SpeedButton3Click() {
    if (!listHasRows()) return;
    const QString file = askSaveFile(QStringLiteral("导出员工资料_"), exchange::exchangeSaveFilter(), false,
                                     QStringLiteral("qdb"));
    if (file.isEmpty()) return;
    const TDataDownLoad::Result r =
        personnel::exportEmployees(reg_->list(), file, clock_.now(),
                                   exportHooks());
    if (!r.error.isEmpty()) prompter_.info(r.error);
}

void TfrmACard::N5Click() {
    if (tree_.codeList().isEmpty()) return;
    const QString file = askSaveFile(QStringLiteral("导出部门资料_"), exchange::exchangeSaveFilter(), false,
                                     QStringLiteral("qdb"));
    if (file.isEmpty()) return;
    const TDataDownLoad::Result r =
        personnel::exportDepartments(db_.connection(), file, clock_.now(),
                                     exportHooks());
    if (!r.error.isEmpty()) prompter_.info(r.error);
}

void TfrmACard::L1Click() {
    if (!listHasRows()) return;
    const int node = selectedNode();
    const QString title = node >= 0 ? tree_.node(node).name.trimmed() : QString();
    const QString file = askSaveFile(QStringLiteral("员工资料_") + title, exchange::gridSaveFilter(), true,
                                     QStringLiteral("txt"));
    if (file.isEmpty()) return;
    const TDataDownLoad::Result r = personnel::downloadGrid(
        *model_, file, exportHooks());
    if (!r.error.isEmpty()) prompter_.info(r.error);
}

namespace {
QString askOpenFile(FileDialogs& dialogs, const AppHome& home) {
    FileDialogs::Request request;
    request.caption = QStringLiteral("打开");
    request.dir = exchange::downDataFile(home, QString());
    request.filter = exchange::dialogFilter(exchange::importOpenFilter(), false);
    return exchange::withDefaultExtension(dialogs.getOpenFileName(request).trimmed(), QStringLiteral("qdb"));
}
} // namespace

// The rows go into the shown list, which is not reloaded: they stay visible until the next reload.
void TfrmACard::SpeedButton4Click() {
    if (!reg_->list().isOpen()) return;
    const QString file = askOpenFile(fileDialogs_, home_);
    if (file.isEmpty()) return;
    personnel::importEmployees(*reg_, file, home_.importLogPath(), prompter_, clock_, importHooks());
}

// The import reloads the tree from the table; the window redraws it, keeps the department it showed
// when that is still there, and reloads the list.
void TfrmACard::N6Click() {
    const QString file = askOpenFile(fileDialogs_, home_);
    if (file.isEmpty()) return;
    const int before = selectedNode();
    const QString code = before > 0 ? tree_.node(before).code : QString();
    const exchange::ImportResult r = personnel::importDepartments(db_.connection(), tree_, file, home_.importLogPath(),
                                                                  prompter_, clock_, importHooks());
    if (r.outcome != exchange::ImportResult::Outcome::Done) return;
    mirrorTree();
    int node = before == 0 ? DeptTree::root() : tree_.find(code);
    if (!tree_.isValid(node)) node = tree_.defaultSelection();
    selectNode(node);
}
