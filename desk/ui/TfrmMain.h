#pragma once
// The main window of the desk. It holds the controls (from TfrmMain.ui; the settings and the two log
// tabs are pages with a class and a .ui of their own, reached through settingsPage(), systemTab(),
// mailTab(), mailLogPage() and smsLogPage()), the timers and the handlers; the rules behind the handlers
// live in window-free classes (settings, roster and day board, sign-in, reading, record views) that the
// window owns through one parts struct (TfrmMainParts.h). The other windows open through DeskWindows.
//
// The slots are split by concern over several files:
//   TfrmMain.cpp         construction, creation, showing, closing, the settings handlers
//   TfrmMainBoard.cpp    roster reload, board rebuild, the clock
//   TfrmMainReading.cpp  start and stop reading, the poll and the swipe prompt
//   TfrmMainSignIn.cpp   the sign-in and the board's live lines
//   TfrmMainViews.cpp    the record views' ranges and refreshes, the windows opened from here
//   TfrmMainReports.cpp  the reports: send buttons, mail settings, scheduler, send-log panes
//   TfrmMainDownload.cpp the terminal's stored records and its clock

#include "common/AppHome.h"
#include "desk/ui/DBNavigator.h"
#include "desk/ui/StatusPanels.h"
#include "ui_TfrmMain.h"

#include "desk/board/DayBoard.h"
#include "desk/reader/ReadingPause.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Clock;
struct ClockLabels;
class Database;
class Dataset;
class DatasetModel;
class DayBoard;
class DeskWindows;
class EmployeeRoster;
class FileDialogs;
class Prompter;
class QMenu;
class QTimer;
class TfrmShape;
namespace reader {
class MainReader;
}

class TfrmMain : public QMainWindow, public Ui::TfrmMain, private ReadingSwitch {
    Q_OBJECT
public:
    // Builds the window and runs its creation steps. When those find the desk unusable (no settings
    // file, no database) they say so through the prompter and terminateRequested() is true: the caller
    // ends the program instead of showing the window. The program entry gives the other windows and
    // the file dialogs; without them the window opens no other window and every file dialog cancels.
    TfrmMain(AppHome home, Prompter& prompter, Clock& clock, DeskWindows& windows, FileDialogs& fileDialogs,
             QWidget* parent = nullptr);
    TfrmMain(AppHome home, Prompter& prompter, Clock& clock, QWidget* parent = nullptr);
    ~TfrmMain() override;

    bool terminateRequested() const { return terminate_; }

    // The splash window that stays up until the window has been shown; the window frees it.
    void setSplash(TfrmShape* splash);

    // Reading is active exactly while the poll timer runs.
    bool readingActive() const override;

    const AppHome& home() const { return home_; }
    const QString& readerKind() const { return ReaderKind; }
    const QString& companyName() const { return CompanyName; }
    const QString& sendWeeks() const { return SendWeeks; }
    bool sendBusy() const;
    bool closeWithoutAsking() const { return closeWithoutAsking_; }
    StatusPanels& statusPanels();
    Database& connection();
    const EmployeeRoster& roster() const;
    const DayBoard& board() const;
    Dataset* swipeDataset() const;
    FileDialogs& fileDialogs() { return *fileDialogs_; }

    // Timers: reader poll, swipe prompt, scheduler, scheduler hold-off, clock.
    QTimer* Timer1 = nullptr;
    QTimer* SenTimer = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;

    // Pop-up menus: employee list, NV820 button, day board.
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;

    // The pages that have a class of their own.
    MailLogPage* mailLogPage() const { return TabSheet4; }
    SmsLogPage* smsLogPage() const { return TabSheet5; }
    SettingsPage* settingsPage() const { return TabSheet7; }
    SystemSettingsTab* systemTab() const { return TabSheet7->TabSheet8; }
    MailSettingsTab* mailTab() const { return TabSheet7->TabSheet9; }

    // ---- card reading (TfrmMainReading.cpp) ----
    // The reading session, created at the first start of reading; null before.
    reader::MainReader* cardReader() const;
    // ---- end of card reading ----

public slots:
    // Lifecycle.
    void FormCreate();
    void FormShow();

    // Settings.
    void RadioButton1Click(QObject* Sender);
    void ATimeChange(QObject* Sender);
    void CheckBox3Click();
    void CheckBox5Click();
    void V1Click(QObject* Sender);

    // Roster and day board.
    void R1Click(QObject* Sender = nullptr);
    void I1Click(QObject* Sender = nullptr);
    void Timer4Timer();
    void SpeedButton2Click();

    // Reading.
    void ReadCardClick();
    void BitBtn5Click();
    void Timer1Timer();
    void SenTimerTimer();

    // Record views.
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton7Click();

    // Windows opened from here, and the close requests.
    void N1Click(QObject* Sender = nullptr);
    void S1Click();
    void B1Click();
    void SpeedButton8Click();
    void X1Click();
    void Label12Click();

    // ---- Sign-in and record views (TfrmMainSignIn.cpp, TfrmMainViews.cpp) ----------------------------
public:
    // The key press of the card-number box: Enter (13) signs the box's card in. Sender is the box when
    // the operator typed; the reader poll calls it with no sender after putting a card into the box.
    void Edit3KeyPress(QObject* Sender, char Key);
    // Whether the last Enter stored a swipe (the reader acknowledges only those).
    bool lastSignInStored() const { return lastSignInStored_; }
    // The reader address stored with the next sign-in (0 at start, 90 after each sign-in).
    void setClockAddress(int address);
    int clockAddress() const;
    // What acknowledges a sign-in that came from the reader poll; the reading code sets it when reading
    // starts (the RS485 acknowledgement frame).
    void setSignInAck(std::function<void()> ack);

private:
    bool lastSignInStored_ = false;

public:
    // Pop-up menus of the grids (the export commands join them).
    QMenu* HistoryPopup = nullptr;
    QMenu* MailLogPopup = nullptr;
    QMenu* TripPopup = nullptr;
    QMenu* ReceiverPopup = nullptr;
    QMenu* SmsLogPopup = nullptr;
    QAction* E1 = nullptr;
    QAction* E2 = nullptr;
    QAction* E3 = nullptr;
    QAction* E4 = nullptr;
    QAction* N2 = nullptr;
    // The export commands of the same menus (TfrmMainExports.cpp).
    QAction* N3 = nullptr; // swipe history
    QAction* D5 = nullptr; // exceptions
    QAction* D3 = nullptr; // business trips
    QAction* D1 = nullptr; // e-mail log
    QAction* D2 = nullptr; // SMS log
    QAction* D4 = nullptr; // receivers

public slots:
    void N3Click();
    void D5Click();
    void D3Click();
    void D1Click();
    void D2Click();
    void D4Click();
    void DateTimePicker2Change();
    void DateTimePicker4Change();
    void DateTimePicker6Change();
    void DateTimePicker8Change();
    void DateTimePicker10Change();
    void DateTimePicker12Change();
    void DateTimePicker15Change();
    void DateTimePicker17Change();
    void E1Click();
    void E2Click();
    void E3Click();
    void E4Click();
    void N2Click();
    void DBNavigator4Click(DBNavigator::Button Button);

private:
    void setupSignIn();
    void setupRecordViews();
    void showSignIn(const QString& text);
    void showBoardChange(const DayBoard::Change& change);
    void navigate(Dataset& ds, DBNavigator::Button button);
    void followCursor(QTableView* grid, Dataset& ds);
    void setupExports();
    // Writes the rows the grid shows to a file the operator chooses (TXT, XLS, XLSX or XML by its ending).
    void ExportGrid(const QString& title, QTableView* grid);
    // ---- end of sign-in and record views ----------------------------------------------------------

    // ---- reports (TfrmMainReports.cpp) ----------------------------------------------------------------
public slots:
    void BitBtn1Click(QObject* Sender);  // BitBtn1 / BitBtn7: the report for every receiver
    void BitBtn4Click(QObject* Sender);  // BitBtn4 / BitBtn6: the report for the current receiver
    void BitBtn10Click();                // stop a run
    void BitBtn8Click(QObject* Sender);  // save the mail settings
    void BitBtn9Click();                 // the mail settings' defaults
    void CheckBox1Click();
    void CheckBox4Click();
    void CheckBox2Click();
    void RB2Click();
    void AbSdLateClick(QObject* Sender);
    void Timer2Timer();
    void Timer3Timer();

private:
    struct ReportsState;
    void setupReports();
    // ---- end of reports ------------------------------------------------------------------------------

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupTimers();
    void setupMenus();
    void setupConnections();
    void setupViews();
    void requestTerminate();
    // A database or file error that ends the current step; the desk goes on.
    void reportError(const QString& text);
    bool iniExists() const;
    QTimeEdit* timePicker(const QString& key) const;
    QRadioButton* readerButton(const QString& caption) const;
    QCheckBox* weekdayBox(int n) const;

    // Board helpers (TfrmMainBoard.cpp).
    void showBoard();
    void showClockDate(const ClockLabels& t);
    void showRoster();
    bool runSwipeHistoryQuery(const QDateTime& from, const QDateTime& to);

    // View helpers (TfrmMainViews.cpp).
    void setTodayRange(QDateEdit* fromDate, QTimeEdit* fromTime, QDateEdit* toDate, QTimeEdit* toTime);
    static QDateTime bound(const QDateEdit* date, const QTimeEdit* time);
    // Shows the dataset's fields in the grid, titled and sized from the schema.
    std::unique_ptr<DatasetModel> attachGrid(QTableView* grid, Dataset* dataset, const QStringList& columns);

    TfrmMain(AppHome home, Prompter& prompter, Clock& clock, DeskWindows* windows, FileDialogs* fileDialogs,
             QWidget* parent);
    // Reading as the pauses see it.
    void stopReading() override { BitBtn5Click(); }
    void startReading() override { startCardReading(); }

    AppHome home_;
    Prompter& prompter_;
    Clock& clock_;
    // Everything else the window owns (TfrmMainParts.h).
    struct Parts;
    std::unique_ptr<Parts> parts_;
    DeskWindows* windows_ = nullptr;
    // The day's maintenance (database copy, terminal clock), run from the clock.
    void dailyMaintenance(const QDateTime& now);
    QDate lastDailyCheck_;
    QDateTime lastTick_;
    FileDialogs* fileDialogs_ = nullptr;

    TfrmShape* splash_ = nullptr;
    QString ReaderKind;
    QString CompanyName;
    QString SendWeeks;
    bool SendBusy = false;
    bool created_ = false;
    bool shown_ = false;
    bool terminate_ = false;
    bool closeWithoutAsking_ = false;
    bool closeQueued_ = false;

    // ---- card reading (TfrmMainReading.cpp) ----
    struct ReadingState;
    ReadingState& reading();
    // Starts reading on the selected port; false when it did not start.
    bool startCardReading();
    void renderPrompt();
    bool deliverCard(const QString& card);
    void runSignInFromReader();
    // ---- end of card reading ----

    // ---- the terminal's stored records and clock (TfrmMainDownload.cpp) ----
public slots:
    void L1Click();

public:
    // Compares the NV820 terminal's clock with the desk's and sets it when they differ by more than a
    // minute ([SysSet] SyncClock); the status bar and NV820.log say what was done. For the daily run at
    // the maintenance time; nothing happens unless the reader kind is NV820.
    void syncTerminalClock();

private:
    QString terminalDevice() const;
    // The check on the terminal port that is open now (reading has just started).
    void checkTerminalClockOnPort();
    void showTerminalClock(const QString& text);
    // ---- end of the terminal's stored records and clock ----
};
