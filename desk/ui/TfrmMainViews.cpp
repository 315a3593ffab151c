// The record views' date ranges and refreshes, and the windows opened from the main window.

#include "desk/ui/TfrmMain.h"

#include "common/Clock.h"
#include "desk/board/BoardQueries.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/db/DatasetModel.h"
#include "desk/ui/TfrmMainParts.h"
#include "desk/ui/WaitCursor.h"
#include "desk/views/ViewQueries.h"

#include <QHeaderView>
#include <QMenu>
#include <QTime>
#include <algorithm>
#include <tuple>

// The range covers today from 00:00:00 to 23:59:00, and the date comes from the window's clock.
void TfrmMain::setTodayRange(QDateEdit* fromDate, QTimeEdit* fromTime, QDateEdit* toDate, QTimeEdit* toTime) {
    const QDate today = clock_.today();
    fromDate->setDate(today);
    fromTime->setTime(QTime(0, 0, 0));
    toDate->setDate(today);
    toTime->setTime(QTime(23, 59, 0));
}

// The date comes from one picker and the time from another. A date picker showing the 5th and a
// time picker at 08:30 give the 5th at 08:30.
QDateTime TfrmMain::bound(const QDateEdit* date, const QTimeEdit* time) {
    return QDateTime(date->date(), time->time());
}

namespace {

// If both radio buttons report checked, Late wins. With neither checked, All is used.
view_sql::ExceptionKind exceptionKind(const TfrmMain& w) {
    if (w.RadioLate->isChecked()) return view_sql::ExceptionKind::Late;
    if (w.RadioEarly->isChecked()) return view_sql::ExceptionKind::Early;
    return view_sql::ExceptionKind::All;
}

} // namespace

// The wait cursor is restored before any error is reported, so the message box appears with the
// normal cursor.
void TfrmMain::SpeedButton3Click() {
    if (!parts_->views) return;
    WaitCursor wait;
    const QString error = parts_->views->refreshMailLog(
        {bound(mailLogPage()->DateTimePicker5, mailLogPage()->DateTimePicker6),
         bound(mailLogPage()->DateTimePicker7, mailLogPage()->DateTimePicker8)});
    wait.restore();
    if (!error.isEmpty()) reportError(error);
}

// This is the SMS log counterpart of SpeedButton3Click, with its own four pickers.
void TfrmMain::SpeedButton7Click() {
    if (!parts_->views) return;
    WaitCursor wait;
    const QString error =
        parts_->views->refreshSmsLog({bound(smsLogPage()->DateTimePicker14, smsLogPage()->DateTimePicker15),
                                      bound(smsLogPage()->DateTimePicker16, smsLogPage()->DateTimePicker17)});
    wait.restore();
    if (!error.isEmpty()) reportError(error);
}

// The exception grid is refreshed for the range from pickers 9 to 12 and for the kind chosen with
// the radio buttons.
void TfrmMain::SpeedButton4Click() {
    if (!parts_->views) return;
    WaitCursor wait;
    const QString error = parts_->views->refreshExceptions(
        {bound(DateTimePicker9, DateTimePicker10), bound(DateTimePicker11, DateTimePicker12)},
        exceptionKind(*this));
    wait.restore();
    if (!error.isEmpty()) reportError(error);
}

// Trips are refreshed for a single date, with no time bounds.
void TfrmMain::SpeedButton5Click() {
    if (!parts_->views) return;
    WaitCursor wait;
    const QString error = parts_->views->refreshTrips(DateTimePicker13->date());
    wait.restore();
    if (!error.isEmpty()) reportError(error);
}

// A bound is read from its date picker and its time picker at every refresh, so a changed time is the
// bound's time from then on and the date picker keeps only the date.
void TfrmMain::DateTimePicker2Change() {}
void TfrmMain::DateTimePicker4Change() {}
void TfrmMain::DateTimePicker6Change() {}
void TfrmMain::DateTimePicker8Change() {}
void TfrmMain::DateTimePicker10Change() {}
void TfrmMain::DateTimePicker12Change() {}
void TfrmMain::DateTimePicker15Change() {}
void TfrmMain::DateTimePicker17Change() {}

// ---- clear commands ------------------------------------------------------------------------------

void TfrmMain::E1Click() {
    // This uses the same bounds and kind as the exception refresh in SpeedButton4Click. No wait
    // cursor is shown for clears.
    if (!parts_->views) return;
    const views::Cleared c = parts_->views->clearHistory(
        {bound(DateTimePicker9, DateTimePicker10), bound(DateTimePicker11, DateTimePicker12)},
        exceptionKind(*this));
    if (!c.error.isEmpty()) reportError(c.error);
}

// This uses the same four mail log pickers as SpeedButton3Click.
void TfrmMain::E2Click() {
    if (!parts_->views) return;
    const views::Cleared c =
        parts_->views->clearMailLog({bound(mailLogPage()->DateTimePicker5, mailLogPage()->DateTimePicker6),
                                     bound(mailLogPage()->DateTimePicker7, mailLogPage()->DateTimePicker8)});
    if (!c.error.isEmpty()) reportError(c.error);
}

// This clears by the one date in DateTimePicker13, as the trip refresh does.
void TfrmMain::E3Click() {
    if (!parts_->views) return;
    const views::Cleared c = parts_->views->clearTrips(DateTimePicker13->date());
    if (!c.error.isEmpty()) reportError(c.error);
}

// The receivers are cleared without any range.
void TfrmMain::E4Click() {
    if (!parts_->views) return;
    const views::Cleared c = parts_->views->clearReceivers();
    if (!c.error.isEmpty()) reportError(c.error);
}

// This uses the same four SMS log pickers as SpeedButton7Click.
void TfrmMain::N2Click() {
    if (!parts_->views) return;
    const views::Cleared c =
        parts_->views->clearSmsLog({bound(smsLogPage()->DateTimePicker14, smsLogPage()->DateTimePicker15),
                                    bound(smsLogPage()->DateTimePicker16, smsLogPage()->DateTimePicker17)});
    if (!c.error.isEmpty()) reportError(c.error);
}

// ---- navigators ----------------------------------------------------------------------------------

void TfrmMain::navigate(Dataset& ds, DBNavigator::Button button) {
    using B = DBNavigator::Button;
    // ok stays true for the moves and for cancel, so only append, remove and post can report a
    // failure. A failure with empty error text is silent.
    bool ok = true;
    switch (button) {
    case B::First:
        ds.first();
        break;
    case B::Prior:
        ds.prior();
        break;
    case B::Next:
        ds.next();
        break;
    case B::Last:
        ds.last();
        break;
    case B::Insert:
        ok = ds.append();
        break;
    case B::Delete:
        // The dataset asks first; a No leaves the row and says nothing.
        if (!ds.isEmpty()) ok = ds.remove();
        break;
    case B::Post:
        ok = ds.post();
        break;
    case B::Cancel:
        ds.cancel();
        break;
    }
    if (!ok && !ds.error().isEmpty()) reportError(ds.error());
}

// Every button except Insert takes the shared navigate path.
void TfrmMain::DBNavigator4Click(DBNavigator::Button Button) {
    if (Button != DBNavigator::Button::Insert) {
        navigate(*parts_->ADOEvection, Button);
        return;
    }
    // New trips always go after the existing rows.
    const QString error = parts_->views->insertTripAtEnd();
    if (!error.isEmpty()) reportError(error);
}

// The grid's selected row and the dataset's cursor follow each other, so the navigator acts on the row
// the operator sees selected.
void TfrmMain::followCursor(QTableView* grid, Dataset& ds) {
    // This side moves the grid to follow the dataset. Negative rows, a grid without a model and
    // rows beyond the model's count are ignored. A grid already on that row is left alone, so the
    // two connections do not keep triggering each other. The current column is kept, or column 0
    // is used when the grid has none (column -1).
    connect(&ds, &Dataset::currentChanged, grid, [grid](int row) {
        if (row < 0 || !grid->model() || row >= grid->model()->rowCount()) return;
        if (grid->currentIndex().row() == row) return;
        const int column = std::max(grid->currentIndex().column(), 0);
        grid->setCurrentIndex(grid->model()->index(row, column));
    });
    // This side moves the dataset to follow the grid. setRecNo counts from 1, so grid row 4 moves
    // the dataset to record 5. Because &ds is the connection's context, the connection ends when
    // the dataset is destroyed.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, &ds,
            [&ds](const QModelIndex& now) {
                if (now.isValid() && now.row() != ds.currentRow()) ds.setRecNo(now.row() + 1);
            });
}

// The six datasets must already exist: setupViews creates them before calling this method.
void TfrmMain::setupRecordViews() {
    parts_->views = std::make_unique<views::RecordViews>(
        views::RecordViews::Datasets{*parts_->ADOAttResRec, *parts_->ADOAttResRec2, *parts_->ADOEvection,
                                     *parts_->ADOSendMail, *parts_->ADOSendMobile, *parts_->ADOEMail},
        prompter_);

    // The clear command in each grid's pop-up menu.
    auto popup = [this](QTableView* grid, const char* menuName, const char* actionName, const QString& text) {
        // The menu and its action are children of the window, so they live as long as the window
        // does. The click point is mapped from the viewport to global coordinates before the menu
        // pops up.
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(menuName));
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(actionName));
        menu->addAction(action);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
        // The pair lets std::tie store the menu and the action into the window's members.
        return std::pair{menu, action};
    };
    const QString clear = QStringLiteral("清空数据(&E)");
    std::tie(HistoryPopup, E1) = popup(DBGrid1, "HistoryPopup", "E1", clear);
    std::tie(MailLogPopup, E2) = popup(mailLogPage()->DBGrid3, "MailLogPopup", "E2", clear);
    std::tie(TripPopup, E3) = popup(DBGrid4, "TripPopup", "E3", clear);
    std::tie(ReceiverPopup, E4) = popup(mailTab()->DBGrid5, "ReceiverPopup", "E4", clear);
    // The SMS log entry has the same text as the others but without the &E accelerator.
    std::tie(SmsLogPopup, N2) = popup(smsLogPage()->DBGrid6, "SmsLogPopup", "N2", QStringLiteral("清空数据"));
    setupExports();
    connect(E1, &QAction::triggered, this, &TfrmMain::E1Click);
    connect(E2, &QAction::triggered, this, &TfrmMain::E2Click);
    connect(E3, &QAction::triggered, this, &TfrmMain::E3Click);
    connect(E4, &QAction::triggered, this, &TfrmMain::E4Click);
    connect(N2, &QAction::triggered, this, &TfrmMain::N2Click);

    // Each of these time pickers is connected to one of the empty change handlers above.
    const std::pair<QTimeEdit*, void (TfrmMain::*)()> timePickers[] = {
        {DateTimePicker2, &TfrmMain::DateTimePicker2Change},
        {DateTimePicker4, &TfrmMain::DateTimePicker4Change},
        {mailLogPage()->DateTimePicker6, &TfrmMain::DateTimePicker6Change},
        {mailLogPage()->DateTimePicker8, &TfrmMain::DateTimePicker8Change},
        {DateTimePicker10, &TfrmMain::DateTimePicker10Change},
        {DateTimePicker12, &TfrmMain::DateTimePicker12Change},
        {smsLogPage()->DateTimePicker15, &TfrmMain::DateTimePicker15Change},
        {smsLogPage()->DateTimePicker17, &TfrmMain::DateTimePicker17Change},
    };
    for (const auto& [picker, handler] : timePickers)
        connect(picker, &QTimeEdit::timeChanged, this, handler);

    // These five navigators share navigate(). DBNavigator4 is connected on its own because its
    // Insert adds the new trip at the end.
    const std::pair<DBNavigator*, Dataset*> navigators[] = {
        {DBNavigator1, parts_->ADOAttResRec.get()},
        {DBNavigator2, parts_->ADOAttResRec2.get()},
        {mailLogPage()->DBNavigator3, parts_->ADOSendMail.get()},
        {mailTab()->DBNavigator5, parts_->ADOEMail.get()},
        {smsLogPage()->DBNavigator6, parts_->ADOSendMobile.get()},
    };
    for (const auto& [nav, ds] : navigators)
        connect(nav, &DBNavigator::clicked, this, [this, ds](DBNavigator::Button b) { navigate(*ds, b); });
    connect(DBNavigator4, &DBNavigator::clicked, this, &TfrmMain::DBNavigator4Click);
}

// ---- the other windows ---------------------------------------------------------------------------

void TfrmMain::N1Click(QObject* Sender) {
    // The pause lives in an inner block, so reading resumes as soon as the card window closes and
    // before the roster refresh. The wait cursor covers the refresh as well. Focus returns to
    // Edit3 only when the sender is N1 itself.
    WaitCursor wait;
    {
        ReadingPause pause(*this);
        windows_->openCardWindow(this, *parts_->ADOConnection1);
    }
    // The card window may have changed employees and cards.
    R1Click(nullptr);
    wait.restore();
    if (Sender == N1) Edit3->setFocus();
}

// Locals are destroyed in reverse order, so the wait cursor is restored first and the reading
// pause ends after it.
void TfrmMain::S1Click() {
    ReadingPause pause(*this);
    WaitCursor wait;
    windows_->openConsole(this, *parts_->ADOConnection1);
}

// If openBackup returns false, the window stays open.
void TfrmMain::B1Click() {
    if (!windows_->openBackup(this, *parts_->ADOConnection1)) return;
    // A restored database ends the program, without the exit question.
    closeWithoutAsking_ = true;
    close();
}

void TfrmMain::SpeedButton8Click() {
    windows_->openAbout(this);
}

// This goes through close() and leaves closeWithoutAsking_ unchanged, as Label12Click does.
void TfrmMain::X1Click() {
    close();
}
void TfrmMain::Label12Click() {
    close();
}

// The six datasets share the one connection, and both history datasets start from the same query.
// setupRecordViews and setupSignIn run only once the datasets exist, because the sign-in store is
// built on ADOAttResRec.
void TfrmMain::setupViews() {
    const QSqlDatabase db = parts_->ADOConnection1->connection();
    parts_->ADOAttResRec = std::make_unique<Dataset>(db, board_sql::kSwipeHistoryInitial);
    parts_->ADOAttResRec2 = std::make_unique<Dataset>(db, board_sql::kSwipeHistoryInitial);
    parts_->ADOEvection = std::make_unique<Dataset>(db, view_sql::kTripsInitial);
    parts_->ADOEMail = std::make_unique<Dataset>(db, QStringLiteral("select * from MH_EMail"));
    parts_->ADOSendMail =
        std::make_unique<Dataset>(db, QStringLiteral("select * from MH_SendMail order by Send_Time"));
    parts_->ADOSendMobile =
        std::make_unique<Dataset>(db, QStringLiteral("select * from MH_SmsRecord order by Send_Time"));
    // The running numbers, the delete questions and the window's sign-in come with these.
    setupRecordViews();
    setupSignIn();

    // The history grid and the exception grid show the same twelve columns.
    const QStringList swipes{"No",           "Empl_Name",  "Dept_Name",  "RE_Flag",
                             "RE_Content",   "Brush_Date", "Brush_Hour", "Brush_Minute",
                             "Brush_Second", "ADFlag",     "Card_Cord",  "Clock_Address"};
    // The models are kept in parts_, because the grid only holds a pointer to its model and the
    // unique_ptr returned by attachGrid would otherwise destroy it.
    parts_->HistoryModel = attachGrid(DBGrid1, parts_->ADOAttResRec.get(), swipes);
    parts_->ExceptionModel = attachGrid(DBGrid2, parts_->ADOAttResRec2.get(), swipes);
    parts_->TripModel =
        attachGrid(DBGrid4, parts_->ADOEvection.get(),
                   {"Empl_Code", "Empl_Name", "Card_Code", "Start_Date", "End_Date", "Evection_Reason"});
    parts_->ReceiversModel = attachGrid(mailTab()->DBGrid5, parts_->ADOEMail.get(),
                                        {"Empl_Name", "Dept_Name", "Duty", "Mobile", "EMail", "Smtp_Server",
                                         "Mail_User", "Mail_Password", "Other"});
    parts_->MailLogModel = attachGrid(
        mailLogPage()->DBGrid3, parts_->ADOSendMail.get(),
        {"No", "Rec_Man", "Rec_Mail", "Subject", "Body", "Send_Flag", "Send_Time", "Send_Man", "Other"});
    parts_->SmsLogModel = attachGrid(
        smsLogPage()->DBGrid6, parts_->ADOSendMobile.get(),
        {"No", "Rec_Man", "Mobile", "Subject", "Sms_Content", "Send_Flag", "Send_Time", "Send_Man", "Other"});
    // These calls come after attachGrid because followCursor connects to the grid's selection
    // model, which exists only once a model has been set.
    followCursor(DBGrid1, *parts_->ADOAttResRec);
    followCursor(DBGrid2, *parts_->ADOAttResRec2);
    followCursor(mailLogPage()->DBGrid3, *parts_->ADOSendMail);
    followCursor(DBGrid4, *parts_->ADOEvection);
    followCursor(mailTab()->DBGrid5, *parts_->ADOEMail);
    followCursor(smsLogPage()->DBGrid6, *parts_->ADOSendMobile);
}

// Column No is read-only. Each row is the font height plus 6 pixels tall. For a column 10
// characters wide, with a '0' 7 pixels wide and a 50-pixel title, the width is max(10×7+12,
// 50+16), which is 82.
std::unique_ptr<DatasetModel> TfrmMain::attachGrid(QTableView* grid, Dataset* dataset,
                                                   const QStringList& columns) {
    auto model = std::make_unique<DatasetModel>(dataset, columns);
    model->setReadOnly(QStringLiteral("No"));
    grid->setModel(model.get());
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    // Widths are given in characters; a column is never narrower than its title.
    const int charWidth = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const int byWidth = model->displayWidth(c) * charWidth + 12;
        const int byTitle = grid->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 16;
        grid->setColumnWidth(c, std::max(byWidth, byTitle));
    }
    return model;
}
