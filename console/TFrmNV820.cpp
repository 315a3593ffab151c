/*
 * Runs a dialog that drives one NV820 terminal through console::Nv820Console: each button handler
 * reads the terminal number and any other field, calls one console action, and writes any returned
 * value back into the controls. The console reports back through the lineAdded and logCleared
 * signals and through the Hooks installed here, which keep the dialog responsive, disable it while
 * busy, and move whichever gauge gauge_ points at. A one-second timer polls the console for the
 * system time and for card numbers. Closing by any path goes through done(), which stops the
 * running operation and closes the console's window.
 */
#include "console/TFrmNV820.h"

#include "common/Clock.h"
#include "desk/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

const QString kInitialiseHint = QStringLiteral(
    "\n功能说明：\n1 将机号设置为 1；\n2 清除红名单记录；\n3 清除刷卡记录；\n4 考勤模式设为0；\n5 红名单模式设为0；\n"
    "6 IC 考勤机公司密码重置为原公司密码；\n7 用户密码设置为全 5A；\n8 考勤机日期时间不变化。");

} // namespace

// ctx_ is declared before console_, so it is already moved in when console_ takes the prompter,
// clock and ini path from it; reordering those two members would hand console_ moved-from
// references.
TFrmNV820::TFrmNV820(Context context, QWidget* parent)
    : QDialog(parent), ctx_(std::move(context)), console_(ctx_.prompter, ctx_.clock, ctx_.iniPath) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(781, 511);
    bbInitialize->setToolTip(kInitialiseHint);

    // edtNo holds the terminal number that n() hands to every action; the range 0..100 and start
    // position 1 make it read "1" when the dialog opens.
    UpDown1->setAssociate(edtNo);
    UpDown1->setRange(0, 100);
    UpDown1->setPosition(1);
    // The port names resolve through the settings' [Ports]; the device is shown as the item's hint.
    for (int i = 0; i < cbPort->count(); ++i)
        cbPort->setItemData(i, console_.portDevice(cbPort->itemText(i)), Qt::ToolTipRole);
    cbPort->setCurrentIndex(0);

    // One validator, owned by the dialog, is shared by all six edits; it accepts digits only,
    // including the empty string.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* e : {EdtPWD, Edit3, Edit5, Edit6, Edit7, Edit8})
        e->setValidator(digits);

    // Started at the end of the constructor, so ticks run from construction, before the window is
    // first shown.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // The log is the console's: the memo shows its lines and follows the last one.
    connect(&console_, &console::Nv820Console::lineAdded, this, [this](const QString& line) {
        Memo->appendPlainText(line);
        Memo->ensureCursorVisible();
    });
    connect(&console_, &console::Nv820Console::logCleared, Memo, &QPlainTextEdit::clear);

    // The console calls these hooks during its work; pump and progress both run the event loop, so
    // user input and timer ticks are handled while an operation is in progress.
    console::Nv820Console::Hooks hooks;
    hooks.pump = [] { QCoreApplication::processEvents(); };
    // Disabling the whole dialog while busy keeps other buttons from starting a second action on
    // the same port.
    hooks.busy = [this](bool busy) { setEnabled(!busy); };
    // Each hook returns at once when no gauge is set; a negative maximum becomes 0, giving a gauge
    // with range 0..0.
    hooks.progressStart = [this](int max) {
        if (!gauge_) return;
        gauge_->setRange(0, std::max(max, 0));
        gauge_->setValue(0);
        gauge_->show();
    };
    // Between two exchanges the window takes its events, so closing it stops the operation.
    hooks.progress = [this](int position) {
        // Clamped so a position beyond the announced maximum still leaves the gauge full rather
        // than out of range.
        if (gauge_) gauge_->setValue(std::min(position, gauge_->maximum()));
        QCoreApplication::processEvents();
    };
    hooks.progressEnd = [this] {
        if (!gauge_) return;
        gauge_->setValue(0);
        gauge_->hide();
    };
    console_.setHooks(std::move(hooks));

    // setupPages must run before connectPages, because it creates PopupMenu1, which holds the S1
    // action that connectPages connects.
    setupPages();
    connectControls();
    connectPages();
    connect(Timer1, &QTimer::timeout, this, &TFrmNV820::Timer1Timer);
    Timer1->start();
}

// closeWindow is paired with the first show, so a dialog destroyed without ever being shown does
// not call it.
TFrmNV820::~TFrmNV820() {
    if (shown_) console_.closeWindow();
}

void TFrmNV820::connectControls() {
    // Each button is wired to its handler by member pointer; turning autoDefault off keeps Enter
    // in an edit from clicking whichever button has focus.
    const std::pair<QPushButton*, void (TFrmNV820::*)()> buttons[] = {
        {bbOpenPort, &TFrmNV820::bbOpenPortClick},
        {bbClosePort, &TFrmNV820::bbClosePortClick},
        {bbCall, &TFrmNV820::bbCallClick},
        {bbGetAddress, &TFrmNV820::bbGetAddressClick},
        {bbSetAddress, &TFrmNV820::bbSetAddressClick},
        {bbSetSystemDateTime, &TFrmNV820::bbSetSystemDateTimeClick},
        {bbSetDateTime, &TFrmNV820::bbSetDateTimeClick},
        {bbGetDateTime, &TFrmNV820::bbGetDateTimeClick},
        {bbOpenService, &TFrmNV820::bbOpenServiceClick},
        {bbCloseService, &TFrmNV820::bbCloseServiceClick},
        {bbReset, &TFrmNV820::bbResetClick},
        {bbInitialize, &TFrmNV820::bbInitializeClick},
        {bbSetKQ, &TFrmNV820::bbSetKQClick},
        {bbSetReadCard, &TFrmNV820::bbSetReadCardClick},
        {bbGetKQModeEx, &TFrmNV820::bbGetKQModeExClick},
        {bbSetRedListModeEx, &TFrmNV820::bbSetRedListModeExClick},
        {bbGetRedListModeEx, &TFrmNV820::bbGetRedListModeExClick},
        {BitBtn1, &TFrmNV820::BitBtn1Click},
        {BitBtn2, &TFrmNV820::BitBtn2Click},
        {BitBtn3, &TFrmNV820::BitBtn3Click},
        {BitBtn4, &TFrmNV820::BitBtn4Click},
        {BitBtn5, &TFrmNV820::BitBtn5Click},
        {BitBtn6, &TFrmNV820::BitBtn6Click},
        {BitBtn7, &TFrmNV820::BitBtn7Click},
        {BitBtn8, &TFrmNV820::BitBtn8Click},
        {BitBtn9, &TFrmNV820::BitBtn9Click},
        {BitBtn10, &TFrmNV820::BitBtn10Click},
    };
    for (const auto& [button, handler] : buttons) {
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
    }
}

void TFrmNV820::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The date pickers and the department list are filled only on the first show; later shows
    // after a hide keep what the user entered.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TFrmNV820::FormShow() {
    const QDateTime now = ctx_.clock.now();
    dtpDate->setDate(now.date());
    dtpTime->setTime(now.time());
    dtpFDate->setDate(now.date());
    dtpLDate->setDate(now.date());
    fillDepartments();
}

// Runs for accept, reject and close alike, so stop() precedes closeWindow() whichever way the
// dialog ends.
void TFrmNV820::done(int result) {
    console_.stop();
    console_.closeWindow();
    QDialog::done(result);
}

void TFrmNV820::keyPressEvent(QKeyEvent* event) {
    // The console closes by its button or the title bar, not by a stray Escape.
    if (event->key() == Qt::Key_Escape) return event->accept();
    QDialog::keyPressEvent(event);
}

QString TFrmNV820::n() const {
    return edtNo->text();
}

void TFrmNV820::Timer1Timer() {
    // The realtime checkbox's enabled state is set only by BitBtn5 and BitBtn6, so tick is told
    // whether realtime was switched on and whether the user wants it followed; a card number is
    // shown only when tick returns one.
    const auto t = console_.tick(CheckBox1->isEnabled(), CheckBox1->isChecked(), n());
    edtSystemDateTime->setText(t.systemDateTime);
    if (t.card) Edit2->setText(QString::number(*t.card));
}

// ---- port, address --------------------------------------------------------------------------------

void TFrmNV820::bbOpenPortClick() {
    console_.openPort(cbPort->currentText());
}

void TFrmNV820::bbClosePortClick() {
    console_.closePort();
}

void TFrmNV820::bbCallClick() {
    console_.callTerminal(n());
}

void TFrmNV820::bbGetAddressClick() {
    console_.getAddress(n());
}

void TFrmNV820::bbSetAddressClick() {
    console_.setAddress(edtOldNo->text(), edtNewNo->text());
}

// ---- clock ------------------------------------------------------------------------------------------

void TFrmNV820::bbSetSystemDateTimeClick() {
    // Only refills the date and time pickers from the clock; bbSetDateTimeClick is what sends them
    // to the terminal.
    const QDateTime now = ctx_.clock.now();
    dtpDate->setDate(now.date());
    dtpTime->setTime(now.time());
}

void TFrmNV820::bbSetDateTimeClick() {
    console_.setDateTime(n(), dtpDate->date(), dtpTime->time());
}

void TFrmNV820::bbGetDateTimeClick() {
    // The pickers are left unchanged when the read returns no value.
    if (auto value = console_.getDateTime(n())) {
        dtpGetDate->setDate(value->date());
        dtpGetTime->setTime(value->time());
    }
}

// ---- special functions, modes ---------------------------------------------------------------------------

void TFrmNV820::bbOpenServiceClick() {
    console_.openService(n());
}

void TFrmNV820::bbCloseServiceClick() {
    console_.closeService(n());
}

void TFrmNV820::bbResetClick() {
    console_.restart(n());
}

void TFrmNV820::bbInitializeClick() {
    // On success both password edits are overwritten with the passwords the console returns.
    if (auto r = console_.initialize(n(), Edit1->text())) {
        Edit1->setText(r->makerPassword);
        EdtPWD->setText(r->factoryPassword);
    }
}

void TFrmNV820::bbSetKQClick() {
    console_.setAttendanceMode(n());
}

void TFrmNV820::bbSetReadCardClick() {
    console_.setCardReaderMode(n());
}

void TFrmNV820::bbGetKQModeExClick() {
    console_.getMode(n());
}

void TFrmNV820::bbSetRedListModeExClick() {
    console_.setRedListMode(n());
}

void TFrmNV820::bbGetRedListModeExClick() {
    console_.setNoRedListMode(n());
}

// ---- log, password, realtime, beep, voice ------------------------------------------------------------------

void TFrmNV820::BitBtn1Click() {
    console_.clearLog();
}

void TFrmNV820::BitBtn2Click() {
    close();
}

void TFrmNV820::BitBtn3Click() {
    console_.setFactoryPassword(n(), EdtPWD->text());
}

void TFrmNV820::BitBtn4Click() {
    if (auto password = console_.readMakerPassword(n())) Edit1->setText(*password);
}

void TFrmNV820::BitBtn5Click() {
    // The checkbox becomes usable only when realtimeOn reports success, which in turn makes
    // Timer1Timer pass it as enabled.
    CheckBox1->setEnabled(console_.realtimeOn(n()));
}

void TFrmNV820::BitBtn6Click() {
    // The current enabled state is passed in, and the checkbox takes whatever enabled state
    // realtimeOff returns.
    CheckBox1->setEnabled(console_.realtimeOff(n(), CheckBox1->isEnabled()));
}

void TFrmNV820::BitBtn7Click() {
    console_.beep(n(), SpinEdit1->value());
}

void TFrmNV820::BitBtn8Click() {
    console_.voiceOn(n());
}

void TFrmNV820::BitBtn9Click() {
    if (auto card = console_.scoutInfo(n())) Edit2->setText(QString::number(*card));
}

void TFrmNV820::BitBtn10Click() {
    console_.voiceOff(n());
}
