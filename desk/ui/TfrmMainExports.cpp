// The record views' export commands: the grid the operator sees, written to a file chosen in the save
// dialog, with the progress panel while it is written.

#include "desk/ui/TfrmMain.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "desk/db/Dataset.h"
#include "desk/db/DatasetModel.h"
#include "desk/ui/MailLogPage.h"
#include "desk/ui/MailSettingsTab.h"
#include "desk/ui/SmsLogPage.h"
#include "desk/ui/WaitCursor.h"
#include "personnel/exchange/ExportDialogs.h"
#include "personnel/exchange/TDataDownLoad.h"

#include <QMenu>
#include <QProgressBar>

void TfrmMain::setupExports() {
    // Each action belongs to the window, takes the given object name and caption, and triggers its
    // slot with no arguments.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, void (TfrmMain::*slot)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The progress panel is shown only while an export is being written.
    ExportPanel->hide();
    N3 = add(HistoryPopup, "N3", QStringLiteral("下载历史刷卡数据(&D)"), &TfrmMain::N3Click);
    D5 = add(HistoryPopup, "D5", QStringLiteral("下载缺勤人员记录(&D)"), &TfrmMain::D5Click);
    D3 = add(TripPopup, "D3", QStringLiteral("下载出差人员记录(&D)"), &TfrmMain::D3Click);
    D1 = add(MailLogPopup, "D1", QStringLiteral("下载邮件发送记录(&D)"), &TfrmMain::D1Click);
    D2 = add(SmsLogPopup, "D2", QStringLiteral("下载短信发送记录(&D)"), &TfrmMain::D2Click);
    D4 = add(ReceiverPopup, "D4", QStringLiteral("下载接收人员资料(&D)"), &TfrmMain::D4Click);
    // The exception grid has a menu of its own with its download.
    auto* exceptions = new QMenu(this);
    exceptions->setObjectName(QStringLiteral("ExceptionPopup"));
    // add() first put D5 on the history menu. Moving it here leaves it only on the exception
    // grid's own menu.
    exceptions->addAction(D5);
    HistoryPopup->removeAction(D5);
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this, exceptions](const QPoint& at) { exceptions->popup(DBGrid2->viewport()->mapToGlobal(at)); });
}

void TfrmMain::ExportGrid(const QString& title, QTableView* grid) {
    auto* model = dynamic_cast<DatasetModel*>(grid->model());
    // Returns silently when the grid has no dataset model, or its dataset is closed or empty, so
    // no empty file is ever offered.
    if (!model || !model->dataset() || !model->dataset()->isOpen() || model->dataset()->isEmpty()) return;
    FileDialogs::Request request;
    request.caption = title;
    request.dir = exchange::downDataFile(home_, exchange::presetName(title, clock_.now()));
    request.filter = exchange::dialogFilter(exchange::gridSaveFilter(), true);
    // Without file dialogs the name is empty and the export stops at the next check. A chosen name
    // without an ending gets ".txt".
    const QString file = exchange::withDefaultExtension(fileDialogs_ ? fileDialogs_->getSaveFileName(request) : QString(),
                                                        QStringLiteral("txt"));
    if (file.trimmed().isEmpty()) return;

    WaitCursor wait;
    ExportPanel->show();
    // A range of 0 to 0 makes the bar an indefinite busy indicator until the writer finishes.
    Animate2->setRange(0, 0);
    Gauge2->setValue(0);
    ExportPanel->repaint();
    TDataDownLoad writer;
    writer.progress = [this](int done, int total) {
        // std::max keeps the range non-empty when there are no rows to write.
        Gauge2->setRange(0, std::max(total, 1));
        Gauge2->setValue(done);
        // The gauge repaints only every 200 rows and at the last one, so a large export does not
        // repaint once per row.
        if (done == total || done % 200 == 0) Gauge2->repaint();
    };
    const TDataDownLoad::Result r = writer.WriteGridByName(*model, file);
    Animate2->setRange(0, 1);
    ExportPanel->hide();
    Gauge2->setValue(0);
    wait.restore();
    // Only a failure is reported; a finished export shows no message.
    if (!r.error.isEmpty()) prompter_.info(r.error);
}

void TfrmMain::N3Click() {
    ExportGrid(QStringLiteral("刷卡记录"), DBGrid1);
}
void TfrmMain::D5Click() {
    ExportGrid(QStringLiteral("缺勤记录"), DBGrid2);
}
void TfrmMain::D3Click() {
    ExportGrid(QStringLiteral("出差记录"), DBGrid4);
}
void TfrmMain::D1Click() {
    ExportGrid(QStringLiteral("邮件发送记录"), mailLogPage()->DBGrid3);
}
void TfrmMain::D2Click() {
    ExportGrid(QStringLiteral("短信发送记录"), smsLogPage()->DBGrid6);
}
void TfrmMain::D4Click() {
    ExportGrid(QStringLiteral("邮箱资料"), mailTab()->DBGrid5);
}
