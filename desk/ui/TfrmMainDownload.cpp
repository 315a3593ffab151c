// The NV820 terminal's stored swipes into the swipe table ("下载感应机刷卡记录(&L)") and its clock kept
// right. The download and the clock check (desk/terminal) do the work; this file gives them the port,
// the progress dialog, the summary and the board.

#include "desk/ui/TfrmMain.h"
#include "desk/ui/TfrmMainParts.h"

#include "common/Prompter.h"
#include "desk/settings/SettingsRules.h"
#include "desk/terminal/RecordDownload.h"
#include "desk/terminal/TerminalClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace {
// The terminal the desk reads from.
constexpr int kTerminalAddress = 1;
} // namespace

QString TfrmMain::terminalDevice() const {
    // The position in the port list names the port, as for reading.
    const QString port = QStringLiteral("COM") + QString::number(systemTab()->ComboBox4->currentIndex() + 1);
    return settings::portDevice(parts_->Settings->ini(), port);
}

void TfrmMain::L1Click() {
    ReadingPause pause(*this);
    terminal::TervoxRecordLink link;
    const int opened = link.openPort(terminalDevice());
    if (opened != 1 && opened != 2) {
        prompter_.info(QStringLiteral("找不到NV-820感应机！不能下载刷卡记录！"));
        return;
    }
    const QString kept =
        QFileInfo(connection().filePath()).dir().filePath(QString::fromLatin1(terminal::KeptSwipes::kFileName));
    terminal::RecordDownload download(link, connection(), *parts_->Roster, clock_, home_.dir(), kept);
    download.setTimes(parts_->service->times());
    download.setAddress(kTerminalAddress);

    terminal::DownloadSummary summary;
    {
        QProgressDialog progress(QStringLiteral("正在下载感应机刷卡记录..."), QStringLiteral("停止"), 0, 0, this);
        progress.setObjectName(QStringLiteral("DownloadProgress"));
        progress.setWindowTitle(QStringLiteral("提示"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.show();
        terminal::DownloadHooks hooks;
        hooks.progress = [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
        };
        hooks.stopRequested = [&] {
            QCoreApplication::processEvents();
            return progress.wasCanceled();
        };
        summary = download.run(hooks);
    }
    parts_->Panels->setPanelText(1, QStringLiteral("下载感应机刷卡记录：新存入%1条").arg(summary.stored));
    prompter_.info(summary.text());
    if (summary.complete && summary.durable && summary.onTerminal > 0 && summary.read == summary.onTerminal &&
        prompter_.yes(QStringLiteral("刷卡记录已全部下载并保存，是否清除感应机中的刷卡记录？"))) {
        QString error;
        if (download.clearRecords(summary.onTerminal, &error))
            prompter_.info(QStringLiteral("感应机刷卡记录已清除！"));
        else
            prompter_.info(error);
    }
    // Closed before reading starts again, which opens the port afresh.
    link.closePort();
    if (summary.todayStored) I1Click(nullptr);
}

void TfrmMain::syncTerminalClock() {
    if (ReaderKind != QLatin1String("NV820")) return;
    // Reading holds the terminal's port; otherwise it is opened for the check only.
    terminal::TervoxRecordLink link;
    const bool own = !readingActive();
    if (own) {
        const int opened = link.openPort(terminalDevice());
        if (opened != 1) {
            if (opened == 2) link.closePort();
            showTerminalClock(QStringLiteral("找不到NV-820感应机！不能校准时钟！"));
            return;
        }
    }
    checkTerminalClockOnPort();
    if (own) link.closePort();
}

void TfrmMain::checkTerminalClockOnPort() {
    if (!parts_->Settings->readFlag(settings::SysSet::SyncClock)) return;
    terminal::TervoxRecordLink link;
    showTerminalClock(terminal::checkTerminalClock(link, kTerminalAddress, clock_).text);
}

void TfrmMain::showTerminalClock(const QString& text) {
    parts_->Panels->setPanelText(1, text);
    parts_->Panels->repaint();
    terminal::appendTerminalLog(home_.file(QStringLiteral("NV820.log")), clock_.now(), text);
}
