// Construction, creation, showing and closing of the main window, and the settings handlers.

#include "desk/ui/TfrmMain.h"
#include "desk/ui/TfrmMainParts.h"

#include "common/Clock.h"
#include "common/Formats.h"
#include "common/Prompter.h"
#include "desk/board/ClockLabels.h"
#include "desk/board/DayBoard.h"
#include "desk/board/EmployeeRoster.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/db/DatasetModel.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "desk/settings/SettingsStore.h"
#include "desk/ui/TfrmShape.h"
#include "desk/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>

// The public constructors differ only in the window and file-dialog implementations they pass on
// to the private one.
TfrmMain::TfrmMain(AppHome home, Prompter& prompter, Clock& clock, DeskWindows& windows,
                   FileDialogs& fileDialogs, QWidget* parent)
    : TfrmMain(std::move(home), prompter, clock, &windows, &fileDialogs, parent) {}

TfrmMain::TfrmMain(AppHome home, Prompter& prompter, Clock& clock, QWidget* parent)
    : TfrmMain(std::move(home), prompter, clock, nullptr, nullptr, parent) {}

TfrmMain::TfrmMain(AppHome home, Prompter& prompter, Clock& clock, DeskWindows* windows,
                   FileDialogs* fileDialogs, QWidget* parent)
    : QMainWindow(parent), home_(std::move(home)), prompter_(prompter), clock_(clock),
      parts_(std::make_unique<Parts>()) {
    // When the caller gives no implementations, the no-op ones held in parts_ are used, so
    // windows_ and fileDialogs_ are never null and last as long as parts_.
    windows_ = windows ? windows : &parts_->noWindows;
    fileDialogs_ = fileDialogs ? fileDialogs : &parts_->noFileDialogs;
    parts_->Settings = std::make_unique<settings::SettingsStore>(home_.iniPath(), prompter);
    setupUi(this);
    // Six panels: panels 0, 2 and 4 carry the captions set below, panel 3 gets the employee count
    // in FormCreate and panel 5 the timer state.
    parts_->Panels = std::make_unique<StatusPanels>(StatusBar1, QList<int>{80, 300, 80, 60, 80, 0});
    parts_->Panels->setPanelText(0, QStringLiteral("刷卡提示："));
    parts_->Panels->setPanelText(2, QStringLiteral("总计人数："));
    parts_->Panels->setPanelText(4, QStringLiteral("系统状态："));

    // The pickers' built-in values are the settings' defaults (the mail fields' come with their tab).
    for (const auto& t : settings::timeSettings())
        timePicker(t.key->keyName())->setTime(t.defaultTime());
    // The page control shows its tabs as flat buttons: no frame round the page, no base line, a tab
    // outlined only when it is the current one or under the pointer.
    PageControl1->tabBar()->setDrawBase(false);
    PageControl1->setStyleSheet(QStringLiteral(
        "QTabWidget#PageControl1 > QTabBar::tab { border: 1px solid transparent; padding: 4px 10px;"
        " margin: 2px 1px; background: palette(window); }"
        "QTabWidget#PageControl1 > QTabBar::tab:hover { border: 1px solid palette(mid); }"
        "QTabWidget#PageControl1 > QTabBar::tab:selected { border: 1px solid palette(dark);"
        " background: palette(midlight); }"));

    // The timers must exist before FormCreate starts or stops Timer2. The pickers already got
    // their defaults above, before setupConnections wires timeChanged, so those defaults are not
    // written to the ini.
    setupTimers();
    setupMenus();
    setupConnections();
    // The clock shows the time from the start, not only after its first tick.
    const ClockLabels now = clockLabels(clock_.now());
    showClockDate(now);
    WeekLabel->setText(now.weekday);
    // FormCreate runs inside the constructor, so a start that it ends with requestTerminate still
    // leaves a constructed window.
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The grids' models refer to the datasets, the datasets to the connection: let go in that order.
    for (auto* view :
         {DBGrid1, DBGrid2, mailLogPage()->DBGrid3, DBGrid4, mailTab()->DBGrid5, smsLogPage()->DBGrid6})
        view->setModel(nullptr);
    // The parts go in the reverse order of their declaration (TfrmMainParts.h), the reading session first.
    parts_.reset();
    // FormShow hands the splash to deleteLater and clears the pointer, so this delete only covers
    // a splash whose window never got through FormShow.
    if (splash_) delete splash_;
}

StatusPanels& TfrmMain::statusPanels() {
    return *parts_->Panels;
}
Database& TfrmMain::connection() {
    return *parts_->ADOConnection1;
}
const EmployeeRoster& TfrmMain::roster() const {
    return *parts_->Roster;
}
const DayBoard& TfrmMain::board() const {
    return *parts_->Board;
}
Dataset* TfrmMain::swipeDataset() const {
    return parts_->ADOAttResRec.get();
}

void TfrmMain::setSplash(TfrmShape* splash) {
    splash_ = splash;
}

// Reading counts as active exactly while Timer1, ticking every 100 ms, runs; closeEvent calls
// BitBtn5Click while it does.
bool TfrmMain::readingActive() const {
    return Timer1->isActive();
}

void TfrmMain::setupTimers() {
    // Each timer is made stopped, owned by the window and named after its member.
    auto make = [this](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        return t;
    };
    Timer1 = make("Timer1", 100);
    SenTimer = make("SenTimer", 300);
    Timer2 = make("Timer2", 1000);
    Timer3 = make("Timer3", 1000);
    Timer4 = make("Timer4", 1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(SenTimer, &QTimer::timeout, this, &TfrmMain::SenTimerTimer);
    connect(Timer4, &QTimer::timeout, this, &TfrmMain::Timer4Timer);
    // The clock runs from the start and is never stopped.
    Timer4->start();
}

void TfrmMain::setupMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({N1, R1});
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addActions({S1, L1});
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addActions({I1, V1, B1, X1});

    // customContextMenuRequested fires only when the widget's context menu policy is
    // Qt::CustomContextMenu. The point comes in widget coordinates, hence mapToGlobal.
    auto popupOn = [this](QWidget* w, QMenu* menu) {
        connect(w, &QWidget::customContextMenuRequested, this,
                [w, menu](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
    };
    popupOn(EmployeeList, PopupMenu1);
    popupOn(RadioButton4, PopupMenu2);
    // The sign-in pane and the exception pane share one menu.
    popupOn(SignInPane, PopupMenu3);
    popupOn(ExceptionPane, PopupMenu3);
}

void TfrmMain::setupConnections() {
    // The four reader buttons share one handler, which is told which button was clicked.
    for (auto* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(b, &QRadioButton::clicked, this, [this, b] { RadioButton1Click(b); });
    for (const auto& t : settings::timeSettings()) {
        QTimeEdit* picker = timePicker(t.key->keyName());
        // Each picker writes its own key at every change, whether the user or the code made it,
        // which is why FormCreate blocks its signals while loading.
        connect(picker, &QTimeEdit::timeChanged, this, [this, picker] { ATimeChange(picker); });
    }
    // clicked comes only from the user or from click(), not from setChecked, so loading these
    // boxes writes nothing back.
    connect(systemTab()->CheckBox3, &QCheckBox::clicked, this, &TfrmMain::CheckBox3Click);
    connect(systemTab()->CheckBox5, &QCheckBox::clicked, this, &TfrmMain::CheckBox5Click);
    // V1 is checkable: Qt toggles its mark before the handler runs.
    connect(V1, &QAction::triggered, this, [this] { V1Click(V1); });

    connect(N1, &QAction::triggered, this, [this] { N1Click(N1); });
    connect(R1, &QAction::triggered, this, [this] { R1Click(R1); });
    connect(S1, &QAction::triggered, this, &TfrmMain::S1Click);
    connect(L1, &QAction::triggered, this, &TfrmMain::L1Click);
    connect(I1, &QAction::triggered, this, [this] { I1Click(I1); });
    connect(B1, &QAction::triggered, this, &TfrmMain::B1Click);
    connect(X1, &QAction::triggered, this, &TfrmMain::X1Click);
    connect(systemTab()->SpeedButton8, &QPushButton::clicked, this, &TfrmMain::SpeedButton8Click);

    connect(ReadCard, &QPushButton::clicked, this, &TfrmMain::ReadCardClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TfrmMain::BitBtn5Click);

    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmMain::SpeedButton2Click);
    connect(mailLogPage()->SpeedButton3, &QToolButton::clicked, this, &TfrmMain::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TfrmMain::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TfrmMain::SpeedButton5Click);
    connect(smsLogPage()->SpeedButton7, &QToolButton::clicked, this, &TfrmMain::SpeedButton7Click);

    // The round exit label: hover shows the black ellipse, a click asks to close.
    Label12->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only Label12 is handled; every other event goes on to the base filter.
    if (watched == Label12) {
        switch (event->type()) {
        case QEvent::Enter:
            ExitHoverShape->show();
            break;
        case QEvent::Leave:
            ExitHoverShape->hide();
            break;
        case QEvent::MouseButtonRelease:
            // The event type makes this a QMouseEvent. Only the left button asks to close, and the
            // release is consumed so that it does not reach the label.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                Label12Click();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- creation -------------------------------------------------------------------------------------

void TfrmMain::requestTerminate() {
    terminate_ = true;
    // Only takes effect when the event loop already runs; otherwise the caller sees terminateRequested().
    QCoreApplication::exit(1);
}

void TfrmMain::reportError(const QString& text) {
    // Errors go through the prompter, with the application's name as the title.
    prompter_.message(text, QCoreApplication::applicationName(), Prompter::Icon::Error);
}

bool TfrmMain::iniExists() const {
    return parts_->Settings->exists();
}

// The match ignores case: a key named "atime" finds ATime. Every key in timeSettings must name one
// of these eight pickers, because the constructor and setupConnections use the result without a
// check.
QTimeEdit* TfrmMain::timePicker(const QString& key) const {
    const SystemSettingsTab& s = *systemTab();
    for (QTimeEdit* p : {s.ATime, s.DTime, s.ADTime, s.AMTime, s.DMTime, s.ASTime, s.ASATime, s.SysTime})
        if (p->objectName().compare(key, Qt::CaseInsensitive) == 0) return p;
    return nullptr;
}

// Buttons are matched by exact caption, which is the same text RadioButton1Click stores as the
// reader kind; no match gives null.
QRadioButton* TfrmMain::readerButton(const QString& caption) const {
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        if (b->text() == caption) return b;
    return nullptr;
}

QCheckBox* TfrmMain::weekdayBox(int n) const {
    const SystemSettingsTab& s = *systemTab();
    QCheckBox* boxes[] = {s.RB1, s.RB2, s.RB3, s.RB4, s.RB5, s.RB6, s.RB7};
    // n counts from 1, so 1 is RB1 and 7 is RB7; any other n gives null.
    return n >= 1 && n <= 7 ? boxes[n - 1] : nullptr;
}

void TfrmMain::FormCreate() {
    using namespace settings;

    // Without the ini nothing is set up, and created_ stays false.
    if (!iniExists()) {
        prompter_.info(QStringLiteral("系统设置文件不存在，无法使用！"));
        requestTerminate();
        return;
    }

    WaitCursor wait;
    // A failed open shows its message and goes on to the isOpen check, which ends the start
    // whenever the connection is still closed.
    if (!parts_->ADOConnection1->open(home_.udlPath(), home_.dir())) {
        // The hourglass is dropped before each message box, so the box is not shown under it.
        wait.restore();
        prompter_.info(QStringLiteral("连接数据库时出错，不能使用！"));
    }
    if (!parts_->ADOConnection1->isOpen()) {
        wait.restore();
        prompter_.info(QStringLiteral("无法连接数据库，不能使用！"));
        requestTerminate();
        return;
    }
    // Views and reports are set up only on an open connection.
    setupViews();
    setupReports();

    // The send logs show today.
    setTodayRange(mailLogPage()->DateTimePicker5, mailLogPage()->DateTimePicker6,
                  mailLogPage()->DateTimePicker7, mailLogPage()->DateTimePicker8);
    SpeedButton3Click();
    setTodayRange(smsLogPage()->DateTimePicker14, smsLogPage()->DateTimePicker15,
                  smsLogPage()->DateTimePicker16, smsLogPage()->DateTimePicker17);
    SpeedButton7Click();

    I1Click(nullptr);

    if (!parts_->ADOEvection->isOpen()) parts_->ADOEvection->open();
    parts_->ADOEMail->open();

    parts_->Panels->setPanelText(3, QString::number(EmployeeList->count()));

    // When the stored kind names no button, no button is checked, but ReaderKind still holds the
    // value.
    ReaderKind = settings::readerKind(parts_->Settings->read(SysSet::MachType));
    if (QRadioButton* b = readerButton(ReaderKind)) b->setChecked(true);

    for (const TimeSetting& t : timeSettings()) {
        const auto parsed = fmt::parseTime(parts_->Settings->read(*t.key));
        if (!parsed) continue; // a value that is no time keeps the picker's
        QTimeEdit* picker = timePicker(t.key->keyName());
        // Blocking timeChanged keeps the loaded value from being written straight back to the ini.
        const QSignalBlocker quiet(picker);
        picker->setTime(*parsed);
    }

    CompanyName = parts_->Settings->read(SysSet::CoApellation);
    Label11->setText(CompanyName + QStringLiteral("实时考勤管理系统"));

    systemTab()->CheckBox1->setChecked(parts_->Settings->readFlag(SysSet::AbMail));
    systemTab()->CheckBox2->setChecked(parts_->Settings->readFlag(SysSet::MailInit));
    systemTab()->CheckBox4->setChecked(parts_->Settings->readFlag(SysSet::AbSms));
    // Timer2 runs when either the AbMail switch or the AbSms switch is on, and panel 5 shows 启动定时
    // while it runs.
    if (systemTab()->CheckBox1->isChecked() || systemTab()->CheckBox4->isChecked()) {
        parts_->Panels->setPanelText(5, QStringLiteral("启动定时"));
        Timer2->start();
    } else {
        parts_->Panels->setPanelText(5, QString());
        Timer2->stop();
    }

    systemTab()->CheckBox5->setChecked(parts_->Settings->readFlag(SysSet::CallName));
    // Reached only when no early return was taken.
    created_ = true;
}

// ---- showing --------------------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising. FormShow
    // runs once, at the first show the program itself asks for.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow() {
    using namespace settings;

    // A missing ini at show time marks the window for a close without the exit question;
    // paintEvent then queues that close.
    if (!iniExists()) {
        prompter_.info(QStringLiteral("系统设置文件不存在，不能启动本系统！"));
        closeWithoutAsking_ = true;
        update(); // the close happens at the next paint
        return;
    }

    // setChecked does not emit clicked, so the loaded value is not written back. ReadCardClick or
    // BitBtn5Click then runs, depending on the loaded value.
    systemTab()->CheckBox3->setChecked(parts_->Settings->readFlag(SysSet::AutoBrush));
    if (systemTab()->CheckBox3->isChecked())
        ReadCardClick();
    else
        BitBtn5Click();

    // Each mail field keeps its text when its key is missing.
    const IniFile& ini = parts_->Settings->ini();
    const std::pair<QLineEdit*, const Key*> fields[] = {
        {mailTab()->Edit4, &EMailSet::EMail},    {mailTab()->Edit5, &EMailSet::Smtp},
        {mailTab()->Edit6, &EMailSet::UserName}, {mailTab()->Edit7, &EMailSet::Password},
        {mailTab()->Edit8, &EMailSet::AttMent},  {mailTab()->Edit9, &EMailSet::OutTime},
    };
    for (const auto& [edit, key] : fields)
        edit->setText(ini.readString(key->sectionName(), key->keyName(), edit->text()));
    SendWeeks = parts_->Settings->read(EMailSet::SendWeeks);
    // QAction::setChecked emits toggled, not triggered, so V1Click does not run from here; it is
    // run explicitly below.
    V1->setChecked(parts_->Settings->readFlag(VideoSet::VideoEnb));
    const std::pair<QCheckBox*, const Key*> switches[] = {
        {systemTab()->AbSdLate, &EMailSet::AbSdLate},
        {systemTab()->AbSdEarly, &EMailSet::AbSdEarly},
        {systemTab()->AbSdAbsence, &EMailSet::AbSdAbsence},
        {systemTab()->AbSdAttend, &EMailSet::AbSdAttend},
    };
    for (const auto& [box, key] : switches)
        box->setChecked(parts_->Settings->readFlag(*key));

    Edit3->setFocus();

    // setChecked does not run the boxes' click handler, so nothing is written back.
    const auto weekdays = weekdayBoxes(SendWeeks);
    // Boxes are only checked here, never cleared, so a box that is already checked stays checked
    // whatever SendWeeks holds.
    for (int n = 1; n <= 7; ++n)
        if (weekdays[size_t(n - 1)]) weekdayBox(n)->setChecked(true);

    SendBusy = false;

    // Run with no sender, V1Click writes the same flag back and shows the video window when the
    // action is enabled.
    if (V1->isChecked()) V1Click(nullptr);

    // The pointer is cleared after deleteLater, so the destructor does not delete the splash a
    // second time.
    if (splash_) {
        splash_->hide();
        splash_->deleteLater();
        splash_ = nullptr;
    }
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // A window marked at show time closes at its first paint, without the exit question.
    if (closeWithoutAsking_ && !closeQueued_) {
        // closeQueued_ stops later paints from queuing more closes, and the zero-delay timer runs
        // the close after this paint has finished.
        closeQueued_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// ---- closing --------------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Unless the close was marked at show time, any answer but Yes keeps the window open.
    if (!closeWithoutAsking_ &&
        prompter_.ask(QStringLiteral("您确定真的要退出本系统吗？"), QStringLiteral("提示"),
                      Prompter::Buttons::YesNo, Prompter::Icon::Question) != Prompter::Answer::Yes) {
        event->ignore();
        return;
    }
    // While Timer1 runs, BitBtn5Click runs before the window accepts the close.
    if (readingActive()) BitBtn5Click();
    event->accept();
}

// ---- settings handlers ----------------------------------------------------------------------------

void TfrmMain::RadioButton1Click(QObject* Sender) {
    auto* button = qobject_cast<QRadioButton*>(Sender);
    // A sender that is not a radio button changes nothing.
    if (!button) return;
    // The caption itself is stored as MachType, and FormCreate finds the button again by that
    // caption.
    parts_->Settings->write(settings::SysSet::MachType, button->text());
    ReaderKind = button->text();
}

void TfrmMain::ATimeChange(QObject* Sender) {
    auto* picker = qobject_cast<QTimeEdit*>(Sender);
    if (!picker) return;
    // The key is the picker's own name.
    parts_->Settings->write(QString::fromLatin1(settings::section::SysSet), picker->objectName(),
                            fmt::time(picker->time()));
}

void TfrmMain::CheckBox3Click() {
    // Only user clicks reach this handler, so the flag written is the box's state after the click.
    parts_->Settings->writeFlag(settings::SysSet::AutoBrush, systemTab()->CheckBox3->isChecked());
}

void TfrmMain::CheckBox5Click() {
    parts_->Settings->writeFlag(settings::SysSet::CallName, systemTab()->CheckBox5->isChecked());
}

void TfrmMain::V1Click(QObject* Sender) {
    // From the menu Qt has already toggled the check mark; run with no sender it stays.
    Q_UNUSED(Sender);
    // The flag is written whenever the ini exists, even when the action is disabled; the video
    // window itself is shown or closed only while V1 is enabled.
    if (iniExists()) parts_->Settings->writeFlag(settings::VideoSet::VideoEnb, V1->isChecked());
    if (!V1->isEnabled()) return;
    windows_->showVideo(this, V1->isChecked());
}
