// The reports in the main window: the send buttons and the progress panel, the mail settings, the
// scheduler's switches, weekdays and timers, and the send-log panes. The work itself is done by the
// report run, the mail and SMS deliveries and the scheduler of the reports library; the handlers here
// read the controls and show what those report.

#include "desk/ui/TfrmMain.h"
#include "desk/ui/TfrmMainParts.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "reports/ReportInputs.h"
#include "reports/SendLogLines.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Any sender other than the off-duty button, including nullptr, counts as on-duty. For example,
// BitBtn1 gives OnDuty and BitBtn7 gives OffDuty, and the scheduler's sendAll hook depends on this
// when it passes one of those two buttons.
reports::ReportKind kindOf(QObject* sender, QObject* offDutyButton) {
    return sender == offDutyButton ? reports::ReportKind::OffDuty : reports::ReportKind::OnDuty;
}

} // namespace

// Until setupReports has built the scheduler, the answer comes from the window's SendBusy field.
// Once the scheduler exists, its own flag is the answer and SendBusy is not read.
bool TfrmMain::sendBusy() const {
    return parts_->reports && parts_->reports->scheduler ? parts_->reports->scheduler->sendBusy() : SendBusy;
}

// The pieces are built into a local ReportsState and moved into parts_->reports only near the end.
// Several hooks read parts_->reports when they are called, not when they are created, so none of
// them may run before that move. The order is mail delivery, SMS delivery, report run, then
// scheduler.
void TfrmMain::setupReports() {
    auto state = std::make_unique<ReportsState>();
    MailSettingsTab* tab = mailTab();
    SystemSettingsTab* sys = systemTab();

    // The send-log panes: the refreshes and the deliveries add the current row's line.
    parts_->views->setLogPanes(
        {[this] { mailLogPage()->clearLog(); },
         [this](const Dataset& ds) { mailLogPage()->addLogLine(reports::sendLogLine(reports::SendLog::Mail, ds)); }},
        {[this] { smsLogPage()->clearLog(); },
         [this](const Dataset& ds) { smsLogPage()->addLogLine(reports::sendLogLine(reports::SendLog::Sms, ds)); }});
    mailLogPage()->followDetail();
    smsLogPage()->followDetail();
    // The pick list is passed as a function, so the tab reads parts_->ReceiverDepts each time it
    // asks for it.
    tab->setDepartmentPickList([this] { return parts_->ReceiverDepts; });

    // Mail delivery: the memo lines, the status line and the gauge as the session reaches them.
    state->mail = std::make_unique<MailDelivery>(*parts_->ADOSendMail, clock_);
    // Memo2 is the mail pane and Memo1 the SMS pane. The run's addMailMemo and addSmsMemo hooks
    // write to the same two panes.
    connect(state->mail.get(), &MailDelivery::memoLine, this,
            [tab](const QString& t) { MailSettingsTab::addMemoLine(tab->Memo2, t); });
    // repaint() draws at once, so the status text is visible while the send keeps the event loop
    // busy.
    connect(state->mail.get(), &MailDelivery::statusText, this, [this](const QString& t) {
        HitLab2->setText(t);
        HitLab2->repaint();
    });
    connect(state->mail.get(), &MailDelivery::gaugeShown, tab, &MailSettingsTab::showGauge);
    connect(state->mail.get(), &MailDelivery::gaugeProgress, tab, &MailSettingsTab::gaugeProgress);
    connect(state->mail.get(), &MailDelivery::gaugeHidden, tab, &MailSettingsTab::hideGauge);

    // stopCheck asks the report run, so a stop requested through BitBtn10 also reaches an SMS send
    // that is already under way.
    reports::SmsDeliveryHooks smsHooks;
    smsHooks.processEvents = [] { QCoreApplication::processEvents(); };
    smsHooks.stopCheck = [this] { return parts_->reports->run->stopCheck(); };
    smsHooks.setStatus = [this](const QString& t) {
        HitLab2->setText(t);
        HitLab2->repaint();
    };
    smsHooks.addMemo = [tab](const QString& t) { MailSettingsTab::addMemoLine(tab->Memo1, t); };
    // The line describes whatever row of the SMS dataset is current when this hook is called.
    smsHooks.addLogLine = [this] {
        smsLogPage()->addLogLine(reports::sendLogLine(reports::SendLog::Sms, *parts_->ADOSendMobile));
    };
    state->sms = std::make_unique<reports::SmsDelivery>(*parts_->ADOSendMobile, clock_, std::move(smsHooks));

    // Each hook reads the controls when it is called, so a switch changed between receivers takes
    // effect for the next one.
    reports::ReportRunHooks h;
    h.processEvents = [] { QCoreApplication::processEvents(); };
    h.setStatus = [this](const QString& t) {
        HitLab2->setText(t);
        HitLab2->repaint();
    };
    h.showProgressPanel = [this](bool on) {
        Panel25->setVisible(on);
        if (on) Panel25->raise();
    };
    // A busy bar stands for the animation: a range of 0..0 keeps it moving.
    h.animate = [this](bool on) { Animate1->setRange(0, on ? 0 : 1); };
    h.addMailMemo = [tab](const QString& t) { MailSettingsTab::addMemoLine(tab->Memo2, t); };
    h.addSmsMemo = [tab](const QString& t) { MailSettingsTab::addMemoLine(tab->Memo1, t); };
    h.clearPanes = [this, tab] {
        mailLogPage()->clearLog();
        smsLogPage()->clearLog();
        tab->Memo2->clear();
        tab->Memo1->clear();
    };
    // CheckBox1 turns mail on, CheckBox4 turns SMS on and CheckBox2 asks for a refresh before
    // sending. These are the same boxes whose click handlers below save them.
    h.mailOn = [sys] { return sys->CheckBox1->isChecked(); };
    h.smsOn = [sys] { return sys->CheckBox4->isChecked(); };
    h.refreshBeforeSend = [sys] { return sys->CheckBox2->isChecked(); };
    // Pausing and resuming reading go through the same handlers as the Stop and Read buttons. A
    // resume therefore also repeats the NV820 terminal clock check that ReadCardClick performs.
    h.readingActive = [this] { return readingActive(); };
    h.stopReading = [this] { BitBtn5Click(); };
    h.startReading = [this] { ReadCardClick(); };
    h.refreshRoster = [this] { R1Click(nullptr); };
    h.receiverCount = [this] { return parts_->ADOEMail->recordCount(); };
    // setRecNo counts from 1, so row 0 moves the dataset to record 1. The receiver is then read
    // from the same row.
    h.selectReceiver = [this](int row) {
        parts_->ADOEMail->setRecNo(row + 1);
        return reports::receiverAt(*parts_->ADOEMail, row);
    };
    // Each call builds a fresh composer from the board, the roster, the trip rows and an on-duty
    // moment taken from today's date and the ATime setting.
    h.prepare = [this, sys] {
        return reports::ReportComposer(*parts_->Board, *parts_->Roster, reports::tripRows(*parts_->ADOEvection),
                                       reports::onDutyMoment(clock_.today(), sys->ATime->time()));
    };
    h.switches = [sys] {
        return reports::ContentSwitches{sys->AbSdLate->isChecked(), sys->AbSdEarly->isChecked(),
                                        sys->AbSdAbsence->isChecked(), sys->AbSdAttend->isChecked()};
    };
    h.subjectDate = [this] { return DateTimePicker1->date(); };
    // A log line is added only when the delivery wrote a row. continueWithSms() decides between
    // GoOn and EndReceiver.
    h.sendMail = [this, tab](const reports::Receiver& r, const reports::ComposedReport& report,
                             const reports::StopCheck& check) {
        const ::MailOutcome out = parts_->reports->mail->deliver(
            tab->mailSettings(), MailReport{r.Empl_Name, r.EMail, report.subject, report.body}, check);
        if (out.rowWritten)
            mailLogPage()->addLogLine(reports::sendLogLine(reports::SendLog::Mail, *parts_->ADOSendMail));
        return out.continueWithSms() ? reports::MailOutcome::GoOn : reports::MailOutcome::EndReceiver;
    };
    // The stop check passed in is not used here, because the SMS delivery sees a stop through
    // smsHooks.stopCheck. The port is the list index plus one, the same numbering startCardReading
    // uses, so index 2 gives port 3.
    h.sendSms = [this, tab, sys](const reports::Receiver& r, const reports::ComposedReport& report,
                                 const reports::StopCheck&) {
        reports::SmsSettings s;
        s.sender = tab->Edit4->text();
        s.attachment = tab->Edit8->text();
        s.port = sys->ComboBox4->currentIndex() + 1;
        s.device = reports::smsDevice(parts_->Settings->ini(), s.port);
        const reports::SmsStepResult res =
            parts_->reports->sms->send(r.Empl_Name, r.Mobile, report.subject, report.body, s);
        using End = reports::SmsStepResult::End;
        // Sent and Failed both count as Tried. Only a database error is shown to the operator.
        // BadNumber, EmptyBody and any value not listed fall through to Refused.
        switch (res.end) {
        case End::Sent:
        case End::Failed:
            return reports::SmsOutcome::Tried;
        case End::Stopped:
            return reports::SmsOutcome::Stopped;
        case End::DatabaseError:
            reportError(res.error);
            return reports::SmsOutcome::Refused;
        case End::BadNumber:
        case End::EmptyBody:
            break;
        }
        return reports::SmsOutcome::Refused;
    };
    // The run uses the window's prompter for its questions.
    state->run = std::make_unique<reports::ReportRun>(std::move(h), prompter_);

    // The scheduler reads its configuration afresh on each call, including the SendWeeks string
    // that RB2Click rebuilds.
    reports::SchedulerHooks sh;
    sh.processEvents = [] { QCoreApplication::processEvents(); };
    sh.config = [this, sys] {
        reports::SchedulerConfig c;
        c.AMTime = sys->AMTime->time();
        c.DMTime = sys->DMTime->time();
        c.SysTime = sys->SysTime->time();
        c.SendWeeks = SendWeeks;
        c.mailOn = sys->CheckBox1->isChecked();
        c.smsOn = sys->CheckBox4->isChecked();
        return c;
    };
    sh.setStateText = [this](const QString& t) {
        parts_->Panels->setPanelText(5, t);
        StatusBar1->repaint();
    };
    // Timer2 drives tick and Timer3 drives holdOffTick; both timeouts are connected at the end of
    // this method.
    sh.setSchedulerTimer = [this](bool on) { on ? Timer2->start() : Timer2->stop(); };
    sh.setHoldOffTimer = [this](bool on) { on ? Timer3->start() : Timer3->stop(); };
    // The scheduled send goes through the same handler as the buttons. It passes BitBtn7 for
    // OffDuty so that kindOf maps the button back to the same kind.
    sh.sendAll = [this](reports::ReportKind kind) {
        BitBtn1Click(kind == reports::ReportKind::OffDuty ? static_cast<QObject*>(mailTab()->BitBtn7)
                                                          : static_cast<QObject*>(mailTab()->BitBtn1));
    };
    // The day's database copy and the terminal's clock are the clock's business (Timer4Timer), so
    // they happen with the report switches off too.
    sh.dailyReset = [this] { I1Click(nullptr); };
    sh.readingActive = [this] { return readingActive(); };
    sh.stopReading = [this] { BitBtn5Click(); };
    sh.startReading = [this] { ReadCardClick(); };
    // This lets the scheduler see a run that is already going, whether an operator started it or
    // the scheduler did.
    sh.otherRunActive = [this] { return parts_->reports->run->running(); };
    sh.reportError = [this](const QString& t) { reportError(t); };
    state->scheduler = std::make_unique<reports::ReportScheduler>(std::move(sh));
    // From this point the hooks that read parts_->reports find their objects.
    parts_->reports = std::move(state);

    // Port and security are read with the other mail settings at creation; the six edit boxes again
    // when the window is first shown.
    tab->showMailSettings(MailSettings::load(*parts_->Settings));

    // Each pair of buttons shares one handler, and the button passed in selects on-duty or
    // off-duty. BitBtn1 and BitBtn7 send to all receivers; BitBtn4 and BitBtn6 send to the current
    // receiver.
    connect(tab->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(mailTab()->BitBtn1); });
    connect(tab->BitBtn7, &QPushButton::clicked, this, [this] { BitBtn1Click(mailTab()->BitBtn7); });
    connect(tab->BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(mailTab()->BitBtn4); });
    connect(tab->BitBtn6, &QPushButton::clicked, this, [this] { BitBtn4Click(mailTab()->BitBtn6); });
    connect(BitBtn10, &QPushButton::clicked, this, &TfrmMain::BitBtn10Click);
    // BitBtn8 passes itself, so a successful save shows the confirmation. BitBtn9Click calls the
    // same handler with nullptr and shows none.
    connect(tab->BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(mailTab()->BitBtn8); });
    connect(tab->BitBtn9, &QPushButton::clicked, this, &TfrmMain::BitBtn9Click);
    connect(sys->CheckBox1, &QCheckBox::clicked, this, &TfrmMain::CheckBox1Click);
    connect(sys->CheckBox4, &QCheckBox::clicked, this, &TfrmMain::CheckBox4Click);
    connect(sys->CheckBox2, &QCheckBox::clicked, this, &TfrmMain::CheckBox2Click);
    // All seven weekday boxes share RB2Click, which rebuilds the whole day string on every click.
    for (int n = 1; n <= 7; ++n)
        connect(weekdayBox(n), &QCheckBox::clicked, this, &TfrmMain::RB2Click);
    // Each lambda captures its own box, because the handler uses the box's name as the settings
    // key.
    for (QCheckBox* box : {sys->AbSdLate, sys->AbSdEarly, sys->AbSdAbsence, sys->AbSdAttend})
        connect(box, &QCheckBox::clicked, this, [this, box] { AbSdLateClick(box); });
    connect(Timer2, &QTimer::timeout, this, &TfrmMain::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::Timer3Timer);
}

// ---- send buttons -------------------------------------------------------------------------------

void TfrmMain::BitBtn1Click(QObject* Sender) {
    // Clicks that arrive before setupReports has run do nothing.
    if (!parts_->reports) return;
    parts_->reports->run->sendAll(kindOf(Sender, mailTab()->BitBtn7));
}

// A current row below zero means the receivers dataset has no current row, and nothing is sent.
void TfrmMain::BitBtn4Click(QObject* Sender) {
    if (!parts_->reports) return;
    const Dataset& receivers = *parts_->ADOEMail;
    if (receivers.currentRow() < 0) return; // no receiver row to send to
    parts_->reports->run->sendOne(kindOf(Sender, mailTab()->BitBtn6),
                                  reports::receiverAt(receivers, receivers.currentRow()));
}

// This only asks the run to stop. The run notices the request at its next stop check.
void TfrmMain::BitBtn10Click() {
    if (parts_->reports) parts_->reports->run->requestStop();
}

// ---- mail settings ------------------------------------------------------------------------------

void TfrmMain::BitBtn8Click(QObject* Sender) {
    // Without a settings file nothing is saved and no message is shown.
    if (!iniExists()) return;
    const MailSettings s = mailTab()->mailSettings();
    // Each write sits to the left of && ok, so it still runs after an earlier failure. If save()
    // fails, the Port and Security writes are still attempted and ok stays false.
    bool ok = s.save(*parts_->Settings);
    ok = parts_->Settings->write(settings::EMailSet::Port, s.port) && ok;
    ok = parts_->Settings->write(settings::EMailSet::Security, s.security) && ok;
    // A failed write has been reported by the store.
    if (ok && Sender == mailTab()->BitBtn8) prompter_.info(QStringLiteral("保存成功！"));
}

// The defaults are shown in the tab first, because BitBtn8Click saves whatever the tab shows.
void TfrmMain::BitBtn9Click() {
    mailTab()->showMailSettings(MailSettings::defaults());
    BitBtn8Click(nullptr);
}

// ---- scheduler switches, weekdays, content switches -----------------------------------------------

void TfrmMain::CheckBox1Click() {
    // The flag is saved first. The scheduler is then told whether either delivery is still on; for
    // example, mail off with SMS on still passes true.
    parts_->Settings->writeFlag(settings::SysSet::AbMail, systemTab()->CheckBox1->isChecked());
    if (parts_->reports)
        parts_->reports->scheduler->deliverySwitched(systemTab()->CheckBox1->isChecked() ||
                                                     systemTab()->CheckBox4->isChecked());
}

// This mirrors CheckBox1Click, with the SMS flag saved instead.
void TfrmMain::CheckBox4Click() {
    parts_->Settings->writeFlag(settings::SysSet::AbSms, systemTab()->CheckBox4->isChecked());
    if (parts_->reports)
        parts_->reports->scheduler->deliverySwitched(systemTab()->CheckBox1->isChecked() ||
                                                     systemTab()->CheckBox4->isChecked());
}

// This box is only saved here. The run reads it through refreshBeforeSend at the time of each
// send.
void TfrmMain::CheckBox2Click() {
    parts_->Settings->writeFlag(settings::SysSet::MailInit, systemTab()->CheckBox2->isChecked());
}

// With boxes tagged 1, 3 and 5 checked, the string becomes "135" and is written whole.
void TfrmMain::RB2Click() {
    // Visited RB1 to RB7, whatever order the string had; each box carries its digit as its tag.
    SendWeeks.clear();
    for (int n = 1; n <= 7; ++n) {
        QCheckBox* box = weekdayBox(n);
        if (box->isChecked()) SendWeeks += QString::number(box->property("tag").toInt());
    }
    parts_->Settings->write(settings::EMailSet::SendWeeks, SendWeeks);
}

// A null sender or a sender that is not a check box fails the cast, and nothing is written. A
// checked box writes "Y" and an unchecked one writes "N".
void TfrmMain::AbSdLateClick(QObject* Sender) {
    auto* box = qobject_cast<QCheckBox*>(Sender);
    if (!box) return;
    // The key is the box's own name.
    parts_->Settings->write(QString::fromLatin1(settings::section::EMailSet), box->objectName(),
                            box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

// ---- timers --------------------------------------------------------------------------------------

void TfrmMain::Timer2Timer() {
    // The scheduler is given the window clock's current time on each Timer2 tick.
    if (parts_->reports) parts_->reports->scheduler->tick(clock_.now());
}

// Each Timer3 tick advances the scheduler's hold-off.
void TfrmMain::Timer3Timer() {
    if (parts_->reports) parts_->reports->scheduler->holdOffTick();
}
