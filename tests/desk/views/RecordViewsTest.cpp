/*
 * Tests views::RecordViews against a real database file created in a temporary directory. Each
 * test seeds rows with plain SQL inserts, then calls a refresh, clear or insert method of the
 * views. It checks the Dataset that method drives, the rows left in the table and the questions
 * put to the scripted prompter. The fixture builds six Datasets on one connection and hands them
 * to RecordViews together with the prompter and a mail log pane that records the Rec_Man of each
 * row shown. Every refresh returns an empty string on success and an error text otherwise, which
 * the tests assert before looking at the data.
 */
#include "desk/views/RecordViews.h"

#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using view_sql::ExceptionKind;
using views::Range;

// Fixes every timestamp in January 2006, so a day number alone picks the day; seconds default to
// zero.
QDateTime at(int day, int h, int m, int s = 0) {
    return QDateTime(QDate(2006, 1, day), QTime(h, m, s));
}
// A whole day as the views take it: from midnight to 23:59:00, so a swipe at 23:59:30 falls
// outside it.
Range dayRange(int day) {
    return {at(day, 0, 0), at(day, 23, 59)};
}

class RecordViewsTest : public ::testing::Test {
protected:
    // Creates a fresh database file for each test, so no test sees another's rows; a failed ASSERT
    // returns from SetUp before any Dataset is built on a connection that did not open.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("mdb/Oravik.mdb"));
        QString err;
        ASSERT_TRUE(Database::createFile(file, &err)) << err.toStdString();
        ASSERT_TRUE(db.openFile(file)) << db.error().toStdString();
        const QSqlDatabase c = db.connection();
        // The history and log Datasets start with unfiltered queries, the exception Dataset with
        // no statement, and the trips Dataset with view_sql::kTripsInitial; refreshes replace
        // these statements.
        history = std::make_unique<Dataset>(
            c, QStringLiteral("select * from MH_AttendResourceRecord Order By Brush_Date"));
        exceptions = std::make_unique<Dataset>(c);
        trips = std::make_unique<Dataset>(c, view_sql::kTripsInitial);
        mailLog =
            std::make_unique<Dataset>(c, QStringLiteral("select * from MH_SendMail order by Send_Time"));
        smsLog =
            std::make_unique<Dataset>(c, QStringLiteral("select * from MH_SmsRecord order by Send_Time"));
        receivers = std::make_unique<Dataset>(c, QStringLiteral("select * from MH_EMail"));
        // The first callback empties the captured lines and the second appends one line per row,
        // so mailPaneLines mirrors what the pane lists after a refresh.
        views::LogPane mailPane{
            [this] { mailPaneLines.clear(); },
            [this](const Dataset& d) { mailPaneLines << d.text(QStringLiteral("Rec_Man")); }};
        // RecordViews gets the Datasets by reference, so they must outlive it; recordViews is
        // declared last among the members and is therefore destroyed first.
        recordViews = std::make_unique<views::RecordViews>(
            views::RecordViews::Datasets{*history, *exceptions, *trips, *mailLog, *smsLog, *receivers},
            prompter, mailPane);
    }

    // An ASSERT inside a helper only returns from the helper, so the calling test keeps running
    // after a failed statement; the message carries the driver's error and the statement.
    void exec(const QString& statement) {
        QSqlQuery q(db.connection());
        ASSERT_TRUE(q.exec(statement))
            << q.lastError().text().toStdString() << " in " << statement.toStdString();
    }
    // Returns -1 when the query yields no row, a value no expected count in these tests matches.
    int count(const QString& table) {
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from ") + table));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Values are spliced in with arg(), not bound, so a name or content holding a quote would
    // break the statement. The first arg() fills %1 to %4, and each later arg(int) fills the
    // lowest marker left: %5, %6, %7. ADFlag is always '上'.
    void swipe(const QString& name, const QDateTime& when, const QString& flag = {},
               const QString& content = {}) {
        exec(QStringLiteral(
                 "insert into MH_AttendResourceRecord (Empl_Name, RE_Flag, RE_Content, ADFlag, "
                 "Brush_Date, Brush_Hour, Brush_Minute, Brush_Second) values ('%1', '%2', '%3', '上', "
                 "'%4', %5, %6, %7)")
                 .arg(name, flag, content, when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                 .arg(when.time().hour())
                 .arg(when.time().minute())
                 .arg(when.time().second()));
    }
    // Sets only the name and the two times; the trip's other columns keep their defaults.
    void trip(const QString& name, const QDateTime& start, const QDateTime& end) {
        const QString f = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        exec(QStringLiteral(
                 "insert into MH_Evection (Empl_Name, Start_Date, End_Date) values ('%1', '%2', '%3')")
                 .arg(name, start.toString(f), end.toString(f)));
    }
    // Every mail row is marked sent with Send_Flag 'Y'.
    void mail(const QString& man, const QDateTime& when) {
        exec(
            QStringLiteral("insert into MH_SendMail (Rec_Man, Send_Flag, Send_Time) values ('%1', 'Y', '%2')")
                .arg(man, when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    }
    // Reads one field of every row by index, so the list follows the Dataset's order; the computed
    // No field reads the same way.
    static QStringList column(const Dataset& d, const QString& name) {
        QStringList out;
        for (int row = 0; row < d.recordCount(); ++row)
            out << d.value(row, name).toString();
        return out;
    }

    QTemporaryDir dir;
    Database db;
    std::unique_ptr<Dataset> history, exceptions, trips, mailLog, smsLog, receivers;
    ScriptedPrompter prompter;
    QStringList mailPaneLines;
    std::unique_ptr<views::RecordViews> recordViews;
};

// Statement texts are compared character for character: range bounds go into CDate literals as
// yyyy-MM-dd hh:mm:ss. The exception kinds differ only in an InStr test on RE_Content placed after
// RE_Flag='Y'; All has no InStr test.
TEST_F(RecordViewsTest, QueryTextsAreExact) {
    const Range r = dayRange(9);
    ASSERT_EQ(recordViews->refreshHistory(r), QString());
    EXPECT_EQ(history->sql(),
              QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>=CDate('2006-01-09 "
                             "00:00:00') and Brush_Date<=CDate('2006-01-09 23:59:00') order by "
                             "Brush_Date"));
    const QString flagged =
        QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>=CDate('2006-01-09 "
                       "00:00:00') and Brush_Date<=CDate('2006-01-09 23:59:00') and RE_Flag='Y'");
    // Each refresh reuses the same exception Dataset, so each kind's statement must replace the
    // previous one rather than add to it.
    const struct {
        ExceptionKind kind;
        QString text;
    } kinds[] = {
        {ExceptionKind::Late,
         flagged + QStringLiteral(" and InStr(1,RE_Content,'迟到',1)>0 order by Brush_Date")},
        {ExceptionKind::Early,
         flagged + QStringLiteral(" and InStr(1,RE_Content,'早退',1)>0 order by Brush_Date")},
        {ExceptionKind::All, flagged + QStringLiteral(" order by Brush_Date")},
    };
    for (const auto& k : kinds) {
        ASSERT_EQ(recordViews->refreshExceptions(r, k.kind), QString());
        EXPECT_EQ(exceptions->sql(), k.text);
    }
    // Trips take a date, not a range: a trip covers the day when it starts by 23:59:00 of that day
    // and ends on or after its midnight.
    ASSERT_EQ(recordViews->refreshTrips(QDate(2006, 1, 9)), QString());
    EXPECT_EQ(trips->sql(),
              QStringLiteral("select * from MH_Evection where Start_Date<=CDate('2006-01-09 23:59:00') "
                             "and End_Date>=CDate('2006-01-09') order by Start_Date"));
    ASSERT_EQ(recordViews->refreshMailLog(r), QString());
    EXPECT_EQ(mailLog->sql(),
              QStringLiteral("select * from MH_SendMail where Send_Time>=CDate('2006-01-09 00:00:00') "
                             "and Send_Time<=CDate('2006-01-09 23:59:00') order by Send_Time"));
    ASSERT_EQ(recordViews->refreshSmsLog(r), QString());
    EXPECT_EQ(smsLog->sql(), QStringLiteral("select * from MH_SmsRecord where Send_Time>=CDate('2006-01-09 "
                                            "00:00:00') and Send_Time<=CDate('2006-01-09 23:59:00') order by "
                                            "Send_Time"));
}

// 乙 has no flag and 戊 is on the next day, so neither appears under any kind. Early lists 丙 before
// 丁 because rows come in Brush_Date order.
TEST_F(RecordViewsTest, ExceptionViewByChoice) {
    swipe(QStringLiteral("甲"), at(9, 8, 40), QStringLiteral("Y"), QStringLiteral("迟到5分钟"));
    swipe(QStringLiteral("乙"), at(9, 9, 0));
    swipe(QStringLiteral("丙"), at(9, 16, 30), QStringLiteral("Y"), QStringLiteral("早退30分钟"));
    swipe(QStringLiteral("丁"), at(9, 16, 50), QStringLiteral("Y"), QStringLiteral("早退10分钟"));
    swipe(QStringLiteral("戊"), at(10, 8, 50), QStringLiteral("Y"), QStringLiteral("迟到15分钟")); // next day
    const struct {
        ExceptionKind kind;
        QStringList names;
    } cases[] = {
        {ExceptionKind::Late, {QStringLiteral("甲")}},
        {ExceptionKind::Early, {QStringLiteral("丙"), QStringLiteral("丁")}},
        {ExceptionKind::All, {QStringLiteral("甲"), QStringLiteral("丙"), QStringLiteral("丁")}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(recordViews->refreshExceptions(dayRange(9), c.kind), QString());
        // The kind is streamed as its number so that a failure names its case.
        EXPECT_EQ(column(*exceptions, QStringLiteral("Empl_Name")), c.names) << int(c.kind);
        // Every listed row has a No value.
        EXPECT_EQ(column(*exceptions, QStringLiteral("No")).size(), c.names.size());
    }
}

// The to-bound 12:00:00 takes the swipe at exactly 12:00:00 and drops the one a second later; 戊,
// one second before the day starts, is out too. No counts the rows from 1 in the Dataset's order.
TEST_F(RecordViewsTest, HistoryToBoundIncludesItsSecondOnly) {
    swipe(QStringLiteral("甲"), at(9, 0, 0));
    swipe(QStringLiteral("乙"), at(9, 12, 0, 0));
    swipe(QStringLiteral("丙"), at(9, 12, 0, 1));
    swipe(QStringLiteral("丁"), at(9, 23, 59, 30));
    swipe(QStringLiteral("戊"), at(8, 23, 59, 59));
    ASSERT_EQ(recordViews->refreshHistory({at(9, 0, 0), at(9, 12, 0)}), QString());
    EXPECT_EQ(column(*history, QStringLiteral("Empl_Name")),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(column(*history, QStringLiteral("No")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The default to-time 23:59:00 leaves out the last minute of the day.
    ASSERT_EQ(recordViews->refreshHistory(dayRange(9)), QString());
    EXPECT_EQ(column(*history, QStringLiteral("Empl_Name")),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
}

// 乙's trip runs from the 8th to the 12th, so it appears on each of those days. On the 9th it comes
// before 甲 because it starts earlier, and the 13th, past its end, returns no rows.
TEST_F(RecordViewsTest, TripCoversItsDayOnly) {
    trip(QStringLiteral("甲"), at(9, 9, 0), at(9, 18, 0));
    trip(QStringLiteral("乙"), at(8, 9, 0), at(12, 18, 0));
    const struct {
        int day;
        QStringList names;
    } cases[] = {
        {8, {QStringLiteral("乙")}},
        {9, {QStringLiteral("乙"), QStringLiteral("甲")}},
        {10, {QStringLiteral("乙")}},
        {13, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(recordViews->refreshTrips(QDate(2006, 1, c.day)), QString());
        EXPECT_EQ(column(*trips, QStringLiteral("Empl_Name")), c.names) << c.day;
    }
}

// The history shows only the 9th while the exception view spans the 8th to the 10th. clearHistory
// deletes the rows of the range the history shows and then refreshes the exception view with the
// range and kind it is given.
TEST_F(RecordViewsTest, ClearAsksTwiceAndDeletesOnlyTheRangeShown) {
    using A = Prompter::Answer;
    swipe(QStringLiteral("前"), at(8, 8, 40), QStringLiteral("Y"), QStringLiteral("迟到5分钟"));
    swipe(QStringLiteral("甲"), at(9, 8, 40), QStringLiteral("Y"), QStringLiteral("迟到5分钟"));
    swipe(QStringLiteral("乙"), at(9, 9, 0));
    swipe(QStringLiteral("后"), at(10, 8, 40), QStringLiteral("Y"), QStringLiteral("迟到5分钟"));
    ASSERT_EQ(recordViews->refreshHistory(dayRange(9)), QString());
    ASSERT_EQ(recordViews->refreshExceptions({at(8, 0, 0), at(10, 23, 59)}, ExceptionKind::All), QString());
    ASSERT_EQ(exceptions->recordCount(), 3);

    const struct {
        std::vector<A> answers;
        int questions;
    } declined[] = {{{A::No}, 1}, {{A::Yes, A::No}, 2}, {{}, 1}};
    for (const auto& d : declined) {
        prompter.entries.clear();
        prompter.answers.assign(d.answers.begin(), d.answers.end());
        const views::Cleared c = recordViews->clearHistory({at(8, 0, 0), at(10, 23, 59)}, ExceptionKind::All);
        EXPECT_FALSE(c.done);
        EXPECT_TRUE(c.error.isEmpty());
        EXPECT_EQ(int(prompter.entries.size()), d.questions);
        // A refusal deletes nothing in the table and leaves the history's two rows of the 9th
        // shown.
        EXPECT_EQ(count(QStringLiteral("MH_AttendResourceRecord")), 4);
        EXPECT_EQ(history->recordCount(), 2);
    }

    prompter.entries.clear();
    prompter.answers = {A::Yes, A::Yes};
    const views::Cleared c = recordViews->clearHistory({at(8, 0, 0), at(10, 23, 59)}, ExceptionKind::All);
    EXPECT_TRUE(c.done) << c.error.toStdString();
    // rows counts the deleted swipes of the 9th: 甲 and 乙.
    EXPECT_EQ(c.rows, 2);
    ASSERT_EQ(prompter.entries.size(), 2u);
    // The two questions come in this order, each with the same title, buttons and icon, as the
    // loop below checks.
    EXPECT_EQ(prompter.texts(), (QStringList{views::kClearQuestion, views::kClearAgainQuestion}));
    for (const auto& e : prompter.entries) {
        EXPECT_EQ(e.title, QStringLiteral("提示"));
        EXPECT_EQ(e.buttons, Prompter::Buttons::YesNo);
        EXPECT_EQ(e.icon, Prompter::Icon::Question);
    }
    EXPECT_EQ(history->recordCount(), 0);
    EXPECT_EQ(count(QStringLiteral("MH_AttendResourceRecord")), 2); // the days around it stay
    // The exception view was refreshed: the day's late swipe is gone from it.
    EXPECT_EQ(column(*exceptions, QStringLiteral("Empl_Name")),
              (QStringList{QStringLiteral("前"), QStringLiteral("后")}));

    // The per-row question is back after the clear.
    ASSERT_EQ(recordViews->refreshHistory({at(8, 0, 0), at(10, 23, 59)}), QString());
    prompter.entries.clear();
    // remove() asks kDeleteQuestion; with no answer scripted it deletes nothing and returns false.
    EXPECT_FALSE(history->remove());
    EXPECT_EQ(prompter.texts(), QStringList{views::kDeleteQuestion});
}

// The pane is filled through the fixture's callbacks, so 丙's mail of the 10th stays out of it. The
// clear asks twice like the history clear; afterwards the pane is empty and only the 10th's row is
// left in MH_SendMail.
TEST_F(RecordViewsTest, ClearingALogEmptiesItsPaneAndShowsTheRangeAgain) {
    mail(QStringLiteral("甲"), at(9, 8, 0));
    mail(QStringLiteral("乙"), at(9, 9, 0));
    mail(QStringLiteral("丙"), at(10, 9, 0));
    ASSERT_EQ(recordViews->refreshMailLog(dayRange(9)), QString());
    EXPECT_EQ(mailPaneLines, (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    // After a refresh the cursor stands on the first row, and record numbers count from 1.
    EXPECT_EQ(mailLog->recNo(), 1);
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Yes};
    const views::Cleared c = recordViews->clearMailLog(dayRange(9));
    EXPECT_TRUE(c.done) << c.error.toStdString();
    EXPECT_TRUE(mailPaneLines.isEmpty());
    EXPECT_EQ(mailLog->recordCount(), 0);
    EXPECT_EQ(count(QStringLiteral("MH_SendMail")), 1);
}

// Every Dataset, the exception view and the unfiltered receivers included, asks the same question
// before a delete, and a No leaves both the Dataset and its table unchanged.
TEST_F(RecordViewsTest, EveryDatasetAsksBeforeADelete) {
    swipe(QStringLiteral("甲"), at(9, 8, 40), QStringLiteral("Y"), QStringLiteral("迟到5分钟"));
    trip(QStringLiteral("甲"), at(9, 9, 0), at(9, 18, 0));
    mail(QStringLiteral("甲"), at(9, 8, 0));
    exec(
        QStringLiteral("insert into MH_SmsRecord (Rec_Man, Send_Time) values ('甲', '2006-01-09 08:00:00')"));
    exec(QStringLiteral("insert into MH_EMail (Empl_Name) values ('甲')"));
    ASSERT_EQ(recordViews->refreshHistory(dayRange(9)), QString());
    ASSERT_EQ(recordViews->refreshExceptions(dayRange(9), ExceptionKind::All), QString());
    ASSERT_EQ(recordViews->refreshTrips(QDate(2006, 1, 9)), QString());
    ASSERT_EQ(recordViews->refreshMailLog(dayRange(9)), QString());
    ASSERT_EQ(recordViews->refreshSmsLog(dayRange(9)), QString());
    // The receivers Dataset has no refresh in RecordViews, so it is opened directly on its initial
    // statement.
    ASSERT_TRUE(receivers->open());
    const struct {
        Dataset* ds;
        QString table;
    } all[] = {{history.get(), QStringLiteral("MH_AttendResourceRecord")},
               {trips.get(), QStringLiteral("MH_Evection")},
               {mailLog.get(), QStringLiteral("MH_SendMail")},
               {smsLog.get(), QStringLiteral("MH_SmsRecord")},
               {receivers.get(), QStringLiteral("MH_EMail")},
               {exceptions.get(), QStringLiteral("MH_AttendResourceRecord")}};
    for (const auto& d : all) {
        prompter.entries.clear();
        prompter.answers = {Prompter::Answer::No};
        EXPECT_FALSE(d.ds->remove()) << d.table.toStdString();
        EXPECT_EQ(d.ds->recordCount(), 1);
        // The table is counted as well as the Dataset, so a refusal that only hid the row would
        // fail here.
        EXPECT_EQ(count(d.table), 1);
        ASSERT_EQ(prompter.entries.size(), 1u);
        EXPECT_EQ(prompter.entries[0].text, QStringLiteral("记录删除后将无法恢复，继续吗？"));
        EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示"));
        EXPECT_EQ(prompter.entries[0].buttons, Prompter::Buttons::YesNo);
        EXPECT_EQ(prompter.entries[0].icon, Prompter::Icon::Question);
    }
    // Yes deletes (the exception view's row went with the history's: same table, now gone).
    for (Dataset* d : {trips.get(), mailLog.get(), smsLog.get(), receivers.get()}) {
        prompter.answers = {Prompter::Answer::Yes};
        EXPECT_TRUE(d->remove());
        EXPECT_EQ(d->recordCount(), 0);
    }
    EXPECT_EQ(count(QStringLiteral("MH_Evection")) + count(QStringLiteral("MH_SendMail")) +
                  count(QStringLiteral("MH_SmsRecord")) + count(QStringLiteral("MH_EMail")),
              0);
}

// insertTripAtEnd appends after the last row even with the cursor on the first. A second press on
// the untouched new row keeps that insert, so recNo stays 3 after two stored rows.
TEST_F(RecordViewsTest, TripInsertAppendsAtTheEnd) {
    trip(QStringLiteral("甲"), at(9, 8, 0), at(9, 18, 0));
    trip(QStringLiteral("乙"), at(9, 9, 0), at(9, 18, 0));
    ASSERT_EQ(recordViews->refreshTrips(QDate(2006, 1, 9)), QString());
    trips->first();
    ASSERT_EQ(recordViews->insertTripAtEnd(), QString());
    EXPECT_EQ(trips->state(), Dataset::State::Insert);
    // Pressing insert again on the untouched row starts no second one.
    ASSERT_EQ(recordViews->insertTripAtEnd(), QString());
    EXPECT_EQ(trips->recNo(), 3);
    ASSERT_TRUE(trips->setField(QStringLiteral("Empl_Name"), QStringLiteral("丙")));
    // No check of the values: a trip that starts after it ends is stored as typed.
    ASSERT_TRUE(trips->setField(QStringLiteral("Start_Date"), QStringLiteral("2006-01-09 07:00:00")));
    ASSERT_TRUE(trips->setField(QStringLiteral("End_Date"), QStringLiteral("2006-01-08 07:00:00")));
    // The typed start and end are posted as given; post reports the driver's error if the insert
    // fails.
    ASSERT_TRUE(trips->post()) << trips->error().toStdString();
    EXPECT_EQ(column(*trips, QStringLiteral("Empl_Name")),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(count(QStringLiteral("MH_Evection")), 3);
    // A typed row is stored when insert is pressed again, and the next new row goes after it.
    trips->first();
    ASSERT_EQ(recordViews->insertTripAtEnd(), QString());
    ASSERT_TRUE(trips->setField(QStringLiteral("Empl_Name"), QStringLiteral("丁")));
    // This second press posts the row typed with 丁 and starts another after it: four stored rows,
    // and the new one at recNo 5.
    ASSERT_EQ(recordViews->insertTripAtEnd(), QString());
    EXPECT_EQ(count(QStringLiteral("MH_Evection")), 4);
    EXPECT_EQ(trips->recNo(), 5);
}

// An appended row not yet posted shows No as 1, not the next number after the loaded rows; cancel
// drops it, leaving the Dataset as it was loaded.
TEST_F(RecordViewsTest, RecordNumberOfAnInsertedRowIsOne) {
    mail(QStringLiteral("甲"), at(9, 8, 0));
    mail(QStringLiteral("乙"), at(9, 9, 0));
    ASSERT_EQ(recordViews->refreshMailLog(dayRange(9)), QString());
    EXPECT_EQ(column(*mailLog, QStringLiteral("No")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    ASSERT_TRUE(mailLog->append());
    EXPECT_EQ(mailLog->fieldByName(QStringLiteral("No")).toInt(), 1);
    mailLog->cancel();
}

// Dropping the table makes the refresh statement fail. The error text is returned, the Dataset
// ends closed, and the pane is not refilled, so its one earlier line stays.
TEST_F(RecordViewsTest, FailingQueryReportsAndLeavesTheViewClosed) {
    mail(QStringLiteral("甲"), at(9, 8, 0));
    ASSERT_EQ(recordViews->refreshMailLog(dayRange(9)), QString());
    ASSERT_EQ(mailPaneLines.size(), 1);
    exec(QStringLiteral("drop table MH_SendMail"));
    const QString error = recordViews->refreshMailLog(dayRange(9));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(mailLog->isOpen());
    EXPECT_EQ(mailPaneLines.size(), 1); // the pane is left as it was
}

} // namespace
