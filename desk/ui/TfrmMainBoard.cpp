// The roster reload, the board rebuild (also the daily reset) and the clock.

#include "desk/ui/TfrmMain.h"
#include "desk/ui/TfrmMainParts.h"

#include "common/Clock.h"
#include "common/Formats.h"
#include "common/Prompter.h"
#include "desk/board/BoardQueries.h"
#include "desk/board/ClockLabels.h"
#include "desk/board/DayBoard.h"
#include "desk/board/EmployeeRoster.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/db/Sql.h"
#include "desk/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The swipe row at the dataset's cursor.
// Reads the day's rows by position, without moving the cursor: a cursor walk would send a change
// signal to the history grid for every one of the day's rows.
std::vector<SignInRecord> swipesFrom(const Dataset& d, int firstRow, const QDate& today) {
    // Each column's position is looked up once by name, so the loop reads every field by index.
    // The names are the columns of the swipe-history query.
    const auto col = [&](const char* name) { return d.fieldIndex(QLatin1String(name)); };
    const int name = col("Empl_Name"), dept = col("Dept_Name"), flag = col("RE_Flag"),
              content = col("RE_Content"), ad = col("ADFlag"), when = col("Brush_Date"),
              hour = col("Brush_Hour"), minute = col("Brush_Minute"), second = col("Brush_Second"),
              card = col("Card_Cord"), address = col("Clock_Address");
    // A null field gives an empty QString, so no record field carries a null value.
    const auto text = [&](int row, int c) {
        const QVariant v = d.value(row, c);
        return v.isNull() ? QString() : v.toString();
    };
    std::vector<SignInRecord> day;
    // Reserves room for the rows from firstRow to the end. std::max keeps the count at zero when
    // firstRow lies past the last row, so 5 rows with firstRow 7 reserves 0 instead of a huge
    // size_t.
    day.reserve(size_t(std::max(0, d.recordCount() - firstRow)));
    for (int row = firstRow; row < d.recordCount(); ++row) {
        SignInRecord r;
        r.Empl_Name = text(row, name);
        r.Dept_Name = text(row, dept);
        r.RE_Flag = text(row, flag);
        r.RE_Content = text(row, content);
        r.ADFlag = text(row, ad);
        const QVariant at = d.value(row, when);
        // A field that already holds a date-time is taken as it is. Any other value is read as
        // text: first in the stored form, then through fmt::parseDateTime with today's date passed
        // in.
        if (at.typeId() == QMetaType::QDateTime) {
            r.Brush_Date = at.toDateTime();
        } else {
            r.Brush_Date = sql::parseStored(at.toString()); // the stored form, parsed by hand
            // The general parser runs only when the stored form gave an invalid date-time. If both
            // fail, Brush_Date stays invalid.
            if (!r.Brush_Date.isValid())
                if (const auto parsed = fmt::parseDateTime(at.toString(), today)) r.Brush_Date = *parsed;
        }
        // The time parts are separate columns; a null or non-numeric value becomes 0 through
        // toInt.
        r.Brush_Hour = d.value(row, hour).toInt();
        r.Brush_Minute = d.value(row, minute).toInt();
        r.Brush_Second = d.value(row, second).toInt();
        r.Card_Cord = text(row, card);
        r.Clock_Address = text(row, address);
        day.push_back(std::move(r));
    }
    return day;
}

} // namespace

// The inner block ends the reading pause and the wait cursor before the card box takes focus, so
// reading resumes as soon as the lists are loaded.
void TfrmMain::R1Click(QObject* Sender) {
    {
        ReadingPause pause(*this);
        WaitCursor wait;
        Dataset query(parts_->ADOConnection1->connection(), board_sql::kRegister);
        const bool rosterRead = query.open();
        // Both lists are cleared before the result is checked, so a failed read leaves them empty
        // rather than stale. showRoster then shows that empty roster.
        parts_->Roster->clear();
        parts_->ReceiverDepts.clear();
        if (rosterRead) {
            std::vector<RegisterRow> rows;
            rows.reserve(size_t(query.recordCount()));
            for (query.first(); !query.eof(); query.next())
                rows.push_back({query.text(QStringLiteral("Empl_Name")),
                                query.text(QStringLiteral("Card_Code")),
                                query.text(QStringLiteral("Dept_Name"))});
            parts_->Roster->load(rows);
        }
        showRoster();
        if (!rosterRead) {
            // The wait cursor is restored before the error is reported, so the message is not
            // shown under a busy cursor.
            wait.restore();
            reportError(query.error());
            return;
        }
        // The same dataset is reused for the departments query; it is closed first so setSql can
        // replace its text.
        query.close();
        query.setSql(board_sql::kDepartments);
        if (!query.open()) {
            wait.restore();
            reportError(query.error());
            return;
        }
        std::vector<DepartmentRow> depts;
        for (query.first(); !query.eof(); query.next())
            depts.push_back(
                {query.text(QStringLiteral("Dept_Code")), query.text(QStringLiteral("Dept_Name"))});
        // Built only when both queries succeed; on either failure ReceiverDepts stays empty.
        parts_->ReceiverDepts = receiverDepartments(depts);
    }
    // Only the R1 command itself moves focus to the card box. Internal calls pass nullptr and
    // leave focus where it is.
    if (Sender == R1) Edit3->setFocus();
}

void TfrmMain::showRoster() {
    EmployeeList->clear();
    EmployeeList->addItems(parts_->Roster->RosterLines());
}

// The pause spans the whole reload, and R1Click's own pause nests inside it. The roster is
// reloaded first because the board rebuild reads it.
void TfrmMain::I1Click(QObject* Sender) {
    Q_UNUSED(Sender);
    ReadingPause pause(*this);
    R1Click(nullptr);

    {
        WaitCursor wait;
        setTodayRange(DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4);
        const bool dayRead = runSwipeHistoryQuery(bound(DateTimePicker1, DateTimePicker2),
                                                  bound(DateTimePicker3, DateTimePicker4));
        std::vector<SignInRecord> day;
        if (dayRead) {
            // From the dataset's current row (the first, just after opening) to its last.
            day = swipesFrom(*parts_->ADOAttResRec, std::max(0, parts_->ADOAttResRec->recNo() - 1),
                             clock_.today());
            parts_->ADOAttResRec->first();
        }
        // When the query failed, day is empty and the board is rebuilt from the roster alone.
        parts_->Board->rebuild(*parts_->Roster, day);
        showBoard();
    }

    // After the board, today's range is set on the other pickers and each record view is refreshed
    // in turn.
    setTodayRange(DateTimePicker9, DateTimePicker10, DateTimePicker11, DateTimePicker12);
    SpeedButton3Click();
    SpeedButton7Click();
    SpeedButton4Click();
    DateTimePicker13->setDate(clock_.today());
    SpeedButton5Click();
}

void TfrmMain::showBoard() {
    SignInPane->setPlainText(parts_->Board->SignInLines().join(QLatin1Char('\n')));
    ExceptionPane->setPlainText(parts_->Board->ExceptionLines().join(QLatin1Char('\n')));
    // The newest swipes are the ones the desk is watched for: show the end of both panes.
    SignInPane->moveCursor(QTextCursor::End);
    ExceptionPane->moveCursor(QTextCursor::End);
    // Each list is cleared and refilled as a whole, so entries from before the rebuild never
    // remain.
    auto fill = [](QListWidget* list, const QStringList& lines) {
        list->clear();
        list->addItems(lines);
    };
    fill(LateListBox, parts_->Board->LateList());
    fill(EarlyListBox, parts_->Board->EarlyList());
    fill(OnDutyAbsentBox, parts_->Board->OnDutyAbsentList().entries());
    fill(OffDutyAbsentBox, parts_->Board->OffDutyAbsentList().entries());
}

bool TfrmMain::runSwipeHistoryQuery(const QDateTime& from, const QDateTime& to) {
    WaitCursor wait;
    // The dataset is closed before its SQL is replaced. On failure it stays closed and the caller
    // gets false.
    parts_->ADOAttResRec->close();
    parts_->ADOAttResRec->setSql(board_sql::swipeHistory(from, to));
    if (parts_->ADOAttResRec->open()) return true;
    wait.restore();
    reportError(parts_->ADOAttResRec->error());
    return false;
}

void TfrmMain::SpeedButton2Click() {
    runSwipeHistoryQuery(bound(DateTimePicker1, DateTimePicker2), bound(DateTimePicker3, DateTimePicker4));
}

void TfrmMain::showClockDate(const ClockLabels& t) {
    YearLabel->setText(t.year);
    MonthLabel->setText(t.month);
    DayLabel->setText(t.day);
    HourLabel->setText(t.hour);
    MinuteLabel->setText(t.minute);
    SecondLabel->setText(t.second);
}

void TfrmMain::Timer4Timer() {
    // Pending events run between the label updates so the window stays responsive during the tick.
    QCoreApplication::processEvents();
    const ClockLabels t = clockLabels(clock_.now());
    showClockDate(t);
    QCoreApplication::processEvents();
    WeekLabel->setText(t.weekday);
    QCoreApplication::processEvents();
    // Maintenance reads the clock again rather than reusing the time behind the labels.
    dailyMaintenance(clock_.now());
}

// Once a day when the maintenance time has come, whatever the report switches say: the day's copy of
// the database when one is due (also on the first tick of a desk started later in the day), and the
// terminal's clock at the moment the time is passed.
void TfrmMain::dailyMaintenance(const QDateTime& now) {
    const QTime at = systemTab()->SysTime->time();
    // passedNow is true only on the tick that crosses the maintenance time. With the time at
    // 02:00, a last tick at 01:59:59 and now 02:00:00 gives true. On the first tick lastTick_ is
    // invalid, so a desk started at 10:00 gets false: its backup still runs, but the terminal
    // clock is not synced.
    const bool passedNow =
        lastTick_.isValid() && (lastTick_.date() < now.date() || lastTick_.time() < at) && now.time() >= at;
    lastTick_ = now;
    // lastDailyCheck_ limits the work to once per date, even though every tick after the
    // maintenance time reaches this line.
    if (now.time() < at || lastDailyCheck_ == now.date()) return;
    lastDailyCheck_ = now.date();
    // When the backup gives text, it is shown in status panel 1.
    if (auto text = windows_->dailyBackup(*parts_->ADOConnection1)) parts_->Panels->setPanelText(1, *text);
    if (passedNow) syncTerminalClock();
}
