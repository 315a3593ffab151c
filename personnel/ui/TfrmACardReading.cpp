// Card reading in the card window: the read buttons, the port box, the three timers and the prompt. The
// reading session (desk/reader) does the work; a read card lands in the card box, or in the new-card
// overlay's box while that is open.

#include "personnel/ui/TfrmACard.h"

#include "common/IniFile.h"
#include "desk/reader/CardReadingSession.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/ui/OverlayPanel.h"

#include <QTimer>

namespace {
QString readKey(const IniFile& ini, const settings::Key& key) {
    return ini.readString(QString::fromLatin1(key.section), QString::fromLatin1(key.name),
                          QString::fromUtf8(key.def));
}
} // namespace

void TfrmACard::setupReading(reader::TerminalLink* link) {
    const IniFile ini(home_.iniPath());
    machType_ = readKey(ini, settings::SysSet::MachType).toUpper();
    provider_ = readKey(ini, settings::SysSet::Provider);
    // The port box stands on [Comm] PORT; its changes are written back.
    const int port = ini.readInteger(QStringLiteral("Comm"), QStringLiteral("PORT"), 1);
    ComboBox4->setCurrentIndex(port >= 1 && port <= ComboBox4->count() ? port - 1 : 0);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TfrmACard::ComboBox4Change);
    portAtStart_ = port;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    SenTimer = new QTimer(this);
    SenTimer->setObjectName(QStringLiteral("SenTimer"));
    SenTimer->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TfrmACard::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TfrmACard::Timer2Timer);
    connect(SenTimer, &QTimer::timeout, this, &TfrmACard::SenTimerTimer);
    connect(ReadCard, &QPushButton::clicked, this, &TfrmACard::ReadCardClick);

    reader::CardReadingSession::Hooks hooks;
    hooks.deliver = [this](const QString& card) {
        Edit3->setText(card);
        if (PanelCard->isOpen()) {
            PanelCard->box()->setText(Edit3->text());
            Edit3->clear();
            PanelCard->focusBox();
        } else {
            Edit3->setFocus();
            Edit3->end(false);
        }
    };
    hooks.clearTarget = [this] {
        Edit3->clear();
        if (PanelCard->isOpen()) {
            PanelCard->box()->clear();
            PanelCard->focusBox();
        } else {
            Edit3->setFocus();
        }
    };
    // The card box is checked: with the new-card overlay open it was emptied, and the change's own
    // duplicate check refuses a registered card when the change is confirmed.
    hooks.isRegistered = [this](const QString&) { return reg_ && reg_->hasCardCode(Edit3->text().trimmed()); };
    hooks.timersChanged = [this] {
        const auto follow = [](QTimer* t, bool on) {
            if (on && !t->isActive()) t->start();
            if (!on && t->isActive()) t->stop();
        };
        follow(Timer1, session_->pollActive());
        follow(Timer2, session_->assemblyActive());
        follow(SenTimer, session_->promptActive());
        renderPrompt();
    };
    session_ = std::make_unique<reader::CardReadingSession>(machType_, provider_, prompter_, link, std::move(hooks));
}

void TfrmACard::ReadCardClick() {
    const IniFile ini(home_.iniPath());
    // The NV820 is on the port read at creation; the serial readers on the port box's.
    const QString port = machType_ == QStringLiteral("NV820") ? QStringLiteral("COM") + QString::number(portAtStart_)
                                                              : ComboBox4->currentText();
    session_->start(settings::portDevice(ini, port));
    renderPrompt();
    if (session_->pollActive()) (PanelCard->isOpen() ? static_cast<QWidget*>(PanelCard->box()) : Edit3)->setFocus();
}

void TfrmACard::ComboBox4Change(int index) {
    IniFile ini(home_.iniPath());
    ini.writeInteger(QStringLiteral("Comm"), QStringLiteral("PORT"), index + 1);
}

void TfrmACard::Timer1Timer() {
    session_->tick();
}

void TfrmACard::Timer2Timer() {
    session_->assemblyTick();
}

void TfrmACard::SenTimerTimer() {
    session_->promptTick();
    renderPrompt();
}

void TfrmACard::renderPrompt() {
    const reader::SwipePrompt& p = session_->prompt();
    HitLab->setText(p.labelText());
    HitLab->setVisible(p.labelVisible());
    SenTrackBar->setValue(p.barValue());
    SenTrackBar->setVisible(p.barsVisible());
    SenProBar->setValue(p.barValue());
    SenProBar->setVisible(p.barsVisible());
    const QList<QWidget*> shapes{Shape1, Shape2, Shape3, Shape4};
    for (int i = 0; i < 4; ++i)
        shapes[i]->setVisible(p.shapeVisible(i + 1));
}
