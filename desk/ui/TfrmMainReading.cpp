// Reading cards into the card-number box: start, stop, the poll and the swipe prompt. The reading
// session (desk/reader) does the work; this file wires it to the window's controls and timers.

#include "desk/ui/TfrmMain.h"
#include "desk/ui/TfrmMainParts.h"

#include "common/Prompter.h"
#include "desk/reader/MainReader.h"
#include "desk/reader/TervoxLink.h"
#include "desk/settings/SettingsRules.h"
#include "desk/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QTimer>

reader::MainReader* TfrmMain::cardReader() const {
    return parts_->reading ? parts_->reading->reader.get() : nullptr;
}

TfrmMain::ReadingState& TfrmMain::reading() {
    if (parts_->reading) return *parts_->reading;
    parts_->reading = std::make_unique<ReadingState>();
    reader::MainReader::Hooks hooks;
    // The radio buttons may change while reading: the session asks at every step.
    hooks.kind = [this] { return ReaderKind; };
    hooks.deliver = [this](const QString& card) { return deliverCard(card); };
    hooks.status = [this](const QString& text) {
        parts_->Panels->setPanelText(1, text);
        parts_->Panels->repaint();
    };
    hooks.clearCard = [this] {
        Edit3->clear();
        Edit3->setFocus();
    };
    hooks.setClockAddress = [this](int address) { setClockAddress(address); };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.readingChanged = [this](bool on) {
        if (on) {
            SenTimer->start();
            Timer1->start();
            BitBtn5->show();
            Edit3->setFocus();
        } else {
            SenTimer->stop();
            Timer1->stop();
            BitBtn5->hide();
        }
        renderPrompt();
    };
    parts_->reading->reader =
        std::make_unique<reader::MainReader>(prompter_, &parts_->reading->link, std::move(hooks));
    // A sign-in from an RS485 reader acknowledges the frame as its last step.
    setSignInAck([this] { parts_->reading->reader->sendAck(); });
    return *parts_->reading;
}

bool TfrmMain::startCardReading() {
    // The position in the port list names the port, for the serial readers and the NV820 alike.
    const QString port = QStringLiteral("COM") + QString::number(systemTab()->ComboBox4->currentIndex() + 1);
    return reading().reader->start(settings::portDevice(parts_->Settings->ini(), port));
}

void TfrmMain::ReadCardClick() {
    // A terminal whose clock drifted stores its swipes at the wrong time. Checked when reading is
    // started, not each time a pause ends.
    if (startCardReading() && ReaderKind == QLatin1String("NV820")) checkTerminalClockOnPort();
}

void TfrmMain::BitBtn5Click() {
    if (parts_->reading) {
        parts_->reading->reader->stop();
        return;
    }
    // Never started: the prompt and the timers are put into their stopped state all the same.
    SenTimer->stop();
    Timer1->stop();
    BitBtn5->hide();
    for (QWidget* shape : {Shape1, Shape2, Shape3, Shape4})
        shape->hide();
    SenTrackBar->setValue(1);
    SenTrackBar->hide();
    SenProBar->setValue(1);
    SenProBar->hide();
    HitLab->hide();
}

void TfrmMain::Timer1Timer() {
    if (parts_->reading) parts_->reading->reader->tick();
}

void TfrmMain::SenTimerTimer() {
    if (!parts_->reading) return;
    parts_->reading->reader->promptTick();
    renderPrompt();
}

void TfrmMain::renderPrompt() {
    const reader::SwipePrompt& p = parts_->reading->reader->prompt();
    HitLab->setText(p.labelText());
    HitLab->setVisible(p.labelVisible());
    EllipseShape* shapes[] = {Shape1, Shape2, Shape3, Shape4};
    for (int i = 0; i < 4; ++i)
        shapes[i]->setVisible(p.shapeVisible(i + 1));
    SenTrackBar->setValue(p.barValue());
    SenProBar->setValue(p.barValue());
    SenTrackBar->setVisible(p.barsVisible());
    SenProBar->setVisible(p.barsVisible());
}

bool TfrmMain::deliverCard(const QString& card) {
    Edit3->setText(card);
    Edit3->setFocus();
    Edit3->end(false);
    runSignInFromReader();
    return lastSignInStored();
}

void TfrmMain::runSignInFromReader() {
    Edit3KeyPress(nullptr, 13);
}
