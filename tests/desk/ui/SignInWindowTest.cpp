// The sign-in and the record views as the main window runs them: a card typed into the box and Enter,
// the row in the database file, the board and the history grid; the views' queries, clear and delete.

#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Dataset.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Panel 1 of the status bar is expected to show this text after a swipe is stored; several tests
// compare against it.
const QString kStored = QStringLiteral("员工刷卡签到成功！");

// Fixes the fourth roster field to "1001" for every employee, so each test names only the code,
// name, card and department.
QString employee(const char* code, const QString& name, const char* card, const QString& dept) {
    return seed::employee(QString::fromLatin1(code), name, QString::fromLatin1(card), QStringLiteral("1001"),
                          dept);
}

// Builds one stored swipe with the department always 行政部. Name, content and the 上/下 mark are read
// as UTF-8 because they carry Chinese text, while flag and date are plain Latin-1.
SignInRecord swipe(const char* name, const char* flag, const char* content, const char* ad,
                   const char* when) {
    seed::Swipe s;
    s.name = QString::fromUtf8(name);
    s.dept = QStringLiteral("行政部");
    s.flag = QString::fromLatin1(flag);
    s.content = QString::fromUtf8(content);
    s.ad = QString::fromUtf8(ad);
    s.date = QString::fromLatin1(when);
    return seed::swipe(s);
}

// An empty pane gives an empty list rather than one empty string, because splitting "" yields one
// element; tests count the lines and expect zero for an empty board.
QStringList lines(const QPlainTextEdit* pane) {
    const QString text = pane->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class SignInWindowTest : public ::testing::Test {
protected:
    // Creates three employees and one swipe from the day before the clock's date, so the date
    // filters in the views and in today() always have a row to leave out.
    void SetUp() override {
        home.sql({
            employee("0001", QStringLiteral("王小东"), "0000012345", QStringLiteral("行政部")),
            employee("0002", QStringLiteral("李明"), "0000012346", QStringLiteral("行政部")),
            // Longer than the swipe table's columns (8 and 32): the swipe is kept, the texts cut.
            employee("0003", QStringLiteral("欧阳诸葛司马上官明"), "0000012347",
                     QString(40, QLatin1Char('D'))),
        });
        // Dated 2006-01-08, one day before the fixture clock: stored() returns it and today() does
        // not.
        home.swipes({swipe("王小东", "", "", "上", "2006-01-08 08:00:00")}); // yesterday
    }

    // Rows of the swipe table in the home's file, read through a connection of its own.
    std::vector<QStringList> stored(const QString& where = QStringLiteral("1=1")) const {
        std::vector<QStringList> out;
        // A fresh connection name per call keeps it apart from the window's own connection and
        // from earlier calls.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(home.home().databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(
                q.exec(QStringLiteral("select Card_Cord,Empl_Name,Dept_Name,Brush_Date,ADFlag,RE_Flag,"
                                      "RE_Content,Brush_Hour,Brush_Minute,Brush_Second,Clock_Address "
                                      "from MH_AttendResourceRecord where ") +
                       where + QStringLiteral(" order by rowid")));
            while (q.next()) {
                QStringList row;
                // Eleven columns in the order of the select list; index 10 is Clock_Address, which
                // the reader tests check.
                for (int i = 0; i < 11; ++i)
                    row << q.value(i).toString();
                out.push_back(row);
            }
        }
        // The database handle and the query have been destroyed by the closing brace above;
        // removing the connection while they are alive would leave it in use.
        QSqlDatabase::removeDatabase(name);
        return out;
    }
    // Brush_Date is text of the form yyyy-MM-dd hh:mm:ss, so a string comparison with '2006-01-09'
    // keeps every swipe from that day on, e.g. '2006-01-09 08:47:10' >= '2006-01-09'.
    std::vector<QStringList> today() const { return stored(QStringLiteral("Brush_Date>='2006-01-09'")); }

    // Fails the test with the prompter's texts if the window asks to terminate. It unchecks
    // CheckBox5 and clears the prompts raised while opening, so later checks see only what the
    // test itself caused.
    std::unique_ptr<TfrmMain> open() {
        auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock);
        EXPECT_FALSE(w->terminateRequested()) << prompter.texts().join(QLatin1Char('|')).toStdString();
        w->show();
        child<QCheckBox>(&*w, "CheckBox5")->setChecked(false);
        prompter.entries.clear();
        return w;
    }

    // The operator types the card and presses Enter.
    static void type(TfrmMain& w, const QString& card) {
        // keyClicks appends to the existing text, so the box is emptied first.
        child<QLineEdit>(&w, "Edit3")->clear();
        QTest::keyClicks(child<QLineEdit>(&w, "Edit3"), card);
        QTest::keyClick(child<QLineEdit>(&w, "Edit3"), Qt::Key_Return);
    }

    TestHome home;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(8, 47, 10))};
};

TEST_F(SignInWindowTest, TypedCardIsStoredShownOnTheBoardAndInTheHistory) {
    auto w = open();
    const int before = child<QTableView>(&*w, "DBGrid1")->model()->rowCount();
    type(*w, QStringLiteral("0000012346"));

    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->statusPanels().panelText(1), kStored);
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000012346")); // the box keeps its text
    ASSERT_EQ(today().size(), 1u);
    // The fields are in the select order of stored(). The final "0" is the clock address, because
    // no reader frame came before this typed card.
    EXPECT_EQ(today()[0], (QStringList{"0000012346", "李明", "行政部", "2006-01-09 08:47:10", "上", "Y",
                                       "迟到12分钟", "8", "47", "10", "0"}));

    // The board: one sign-in line, the exception, the late line; the name leaves the on-duty absents.
    ASSERT_EQ(lines(child<QPlainTextEdit>(&*w, "SignInPane")).size(), 1);
    EXPECT_TRUE(
        lines(child<QPlainTextEdit>(&*w, "SignInPane"))[0].startsWith(QStringLiteral("001      李明")));
    EXPECT_TRUE(lines(child<QPlainTextEdit>(&*w, "SignInPane"))[0].endsWith(QStringLiteral("迟到12分钟")));
    EXPECT_EQ(lines(child<QPlainTextEdit>(&*w, "ExceptionPane")).size(), 1);
    EXPECT_EQ(items(child<QListWidget>(&*w, "LateListBox")).size(), 1);
    EXPECT_FALSE(items(child<QListWidget>(&*w, "OnDutyAbsentBox")).contains(QStringLiteral("李明")));
    EXPECT_TRUE(items(child<QListWidget>(&*w, "OffDutyAbsentBox")).contains(QStringLiteral("李明")));
    // The history grid gains exactly the new row, measured against the count taken before typing.
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid1")->model()->rowCount(), before + 1);

    // Later sign-ins store 90; the same card again is stored again, the late list does not grow.
    clock.set(QDateTime(QDate(2006, 1, 9), QTime(8, 50, 0)));
    type(*w, QStringLiteral("0000012346"));
    ASSERT_EQ(today().size(), 2u);
    // The second sign-in of the day stores 90 as its address instead of 0.
    EXPECT_EQ(today()[1][10], QStringLiteral("90"));
    EXPECT_EQ(lines(child<QPlainTextEdit>(&*w, "SignInPane")).size(), 2);
    EXPECT_TRUE(lines(child<QPlainTextEdit>(&*w, "SignInPane"))[1].startsWith(QStringLiteral("002")));
    EXPECT_EQ(items(child<QListWidget>(&*w, "LateListBox")).size(), 1);
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid1")->model()->rowCount(), before + 2);
}

// Each refused input must leave the status text, the swipe table, the board and the absent list as
// they were.
TEST_F(SignInWindowTest, EmptyAndUnknownCardsStoreNothing) {
    auto w = open();
    const struct {
        const char* box;
        QString status;
    } cases[] = {
        {"", QStringLiteral("卡号不能为空!")},
        {"   ", QStringLiteral("卡号不能为空!")},
        {" 0000012345", QStringLiteral("该卡号未开户!")}, // not trimmed for the lookup
        {"99", QStringLiteral("该卡号未开户!")},
    };
    const QStringList absent = items(child<QListWidget>(&*w, "OnDutyAbsentBox"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // The panel is reset before each case so a message left by the previous case cannot pass
        // the check.
        w->statusPanels().setPanelText(1, {});
        type(*w, QString::fromLatin1(c.box));
        EXPECT_EQ(w->statusPanels().panelText(1), c.status);
        EXPECT_TRUE(today().empty());
        EXPECT_TRUE(lines(child<QPlainTextEdit>(&*w, "SignInPane")).empty());
        EXPECT_EQ(items(child<QListWidget>(&*w, "OnDutyAbsentBox")), absent);
        EXPECT_EQ(w->clockAddress(), 0);
        // Focus returns to the card box; in a run where the window never becomes active, focus
        // cannot be checked.
        EXPECT_TRUE(child<QLineEdit>(&*w, "Edit3")->hasFocus() || !w->isActiveWindow());
    }
    // A card in another letter case is found.
    home.sql({employee("0009", QStringLiteral("赵六"), "AB12", QStringLiteral("行政部"))});
    // The new employee was added after the window opened; the test calls R1Click before typing the
    // card.
    w->R1Click();
    type(*w, QStringLiteral("ab12"));
    EXPECT_EQ(w->statusPanels().panelText(1), kStored);
    ASSERT_EQ(today().size(), 1u);
    // The stored card is the typed form ab12, not the roster's AB12.
    EXPECT_EQ(today()[0][0], QStringLiteral("ab12"));
}

TEST_F(SignInWindowTest, ReaderSwipesCarryTheAddressAndAreAcknowledged) {
    // The reader kind is set before opening so the window reads RS485.
    home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("RS485"));
    auto w = open();
    ASSERT_EQ(w->readerKind(), QStringLiteral("RS485"));
    int acks = 0;
    w->setSignInAck([&] { ++acks; });

    // A reader frame of an unknown card leaves its address for the next sign-in, even a typed one.
    w->setClockAddress(7);
    child<QLineEdit>(&*w, "Edit3")->setText(QStringLiteral("424242"));
    // Key code 13 (carriage return) sent directly stands for a reader frame, unlike type(), which
    // goes through the widget.
    w->Edit3KeyPress(nullptr, 13);
    EXPECT_EQ(acks, 0);
    // The unknown card 424242 stored nothing, so this typed card is stored with the address 7 that
    // the frame left behind.
    type(*w, QStringLiteral("0000012345"));
    EXPECT_EQ(acks, 0); // typed: no acknowledgement
    w->setClockAddress(12);
    child<QLineEdit>(&*w, "Edit3")->setText(QStringLiteral("0000012346"));
    w->Edit3KeyPress(nullptr, 'x'); // only Enter signs in
    w->Edit3KeyPress(nullptr, 13);
    // Only the reader-path Enter for a known card is acknowledged; the unknown card, the typed
    // card and the 'x' key were not.
    EXPECT_EQ(acks, 1);
    ASSERT_EQ(today().size(), 2u);
    EXPECT_EQ(today()[0][10], QStringLiteral("7"));
    EXPECT_EQ(today()[1][10], QStringLiteral("12"));
    // After a stored sign-in the address reads 90, the value the first test saw stored for a later
    // sign-in.
    EXPECT_EQ(w->clockAddress(), 90);
}

// A sign-in that runs while another is still going (the reader poll runs during the first one's
// acknowledgement and name call) is drawn after it, as it is stored after it.
TEST_F(SignInWindowTest, NestedSignInIsDrawnAfterTheOneItInterrupts) {
    home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("RS485"));
    auto w = open();
    auto* box = child<QLineEdit>(&*w, "Edit3");
    bool nested = false;
    // The acknowledgement starts a second sign-in only once; the flag stops the inner one from
    // nesting again.
    w->setSignInAck([&] {
        if (nested) return;
        nested = true;
        box->setText(QStringLiteral("0000012346"));
        w->Edit3KeyPress(nullptr, 13);
    });
    box->setText(QStringLiteral("0000012345"));
    w->Edit3KeyPress(nullptr, 13);

    ASSERT_EQ(today().size(), 2u);
    // SkipEmptyParts drops a trailing empty line, so the count is just the drawn sign-ins.
    const QStringList panes =
        child<QPlainTextEdit>(&*w, "SignInPane")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(panes.size(), 2);
    // Pane lines are matched to stored rows by name in rowid order, so drawing order must follow
    // storage order.
    EXPECT_TRUE(panes[0].contains(today()[0][1])) << panes[0].toStdString();
    EXPECT_TRUE(panes[1].contains(today()[1][1])) << panes[1].toStdString();
}

// The name is cut to 8 characters and the 40-character department to 32, matching the column sizes
// noted in SetUp.
TEST_F(SignInWindowTest, LongRosterTextsAreCutAndTheSwipeKept) {
    auto w = open();
    type(*w, QStringLiteral("0000012347"));
    EXPECT_EQ(w->statusPanels().panelText(1), kStored);
    ASSERT_EQ(today().size(), 1u);
    EXPECT_EQ(today()[0][1], QStringLiteral("欧阳诸葛司马上官"));
    EXPECT_EQ(today()[0][2], QString(32, QLatin1Char('D')));
    EXPECT_EQ(lines(child<QPlainTextEdit>(&*w, "SignInPane")).size(), 1);
}

TEST_F(SignInWindowTest, RefusedRowIsReportedAndLeavesTheBoard) {
    auto w = open();
    const int before = child<QTableView>(&*w, "DBGrid1")->model()->rowCount();
    // The trigger makes SQLite abort every insert into the swipe table with the message checked
    // below.
    home.sql({QStringLiteral("create trigger refuse before insert on MH_AttendResourceRecord "
                             "begin select raise(abort, 'disk says no'); end")});
    type(*w, QStringLiteral("0000012345"));
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].icon, Prompter::Icon::Error);
    EXPECT_TRUE(prompter.entries[0].text.contains(QStringLiteral("disk says no")));
    EXPECT_TRUE(today().empty());
    EXPECT_TRUE(lines(child<QPlainTextEdit>(&*w, "SignInPane")).empty());
    // The refused employee stays among the on-duty absents.
    EXPECT_TRUE(items(child<QListWidget>(&*w, "OnDutyAbsentBox")).contains(QStringLiteral("王小东")));
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid1")->model()->rowCount(), before);
    EXPECT_EQ(w->clockAddress(), 0);
}

TEST_F(SignInWindowTest, OvertimeFileErrorStoresNothing) {
    auto w = open();
    // At 22:30 a sign-in touches the AddShift folder; the test expects the error prompt to name
    // it.
    clock.set(QDateTime(QDate(2006, 1, 9), QTime(22, 30, 0)));
    // A file where the folder should be.
    QFile block(QDir(home.dir()).filePath(QStringLiteral("AddShift")));
    // Any folder of that name is removed, then a plain file is created in its place so the folder
    // cannot be used.
    QDir(block.fileName()).removeRecursively();
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    type(*w, QStringLiteral("0000012345"));
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_TRUE(prompter.entries[0].text.contains(QStringLiteral("AddShift")));
    EXPECT_TRUE(today().empty());
    EXPECT_TRUE(lines(child<QPlainTextEdit>(&*w, "SignInPane")).empty());
}

TEST_F(SignInWindowTest, NameCallWithoutRecordingSaysSoAfterStoring) {
    auto w = open();
    child<QCheckBox>(&*w, "CheckBox5")->setChecked(true);
    type(*w, QStringLiteral("0000012345"));
    EXPECT_EQ(today().size(), 1u);
    // The swipe is stored before the name call fails, and the failure only changes the status
    // text.
    EXPECT_EQ(w->statusPanels().panelText(1), QStringLiteral("该员工没有录音，播叫失败！"));
}

TEST_F(SignInWindowTest, ExceptionViewFollowsTheRadioGroup) {
    // Today holds two exceptions, one normal swipe and, by the 8th, one more exception; "所有" shows
    // only today's two.
    home.swipes({swipe("李明", "Y", "迟到12分钟", "上", "2006-01-09 08:47:00"),
                 swipe("王小东", "Y", "早退30分钟", "下", "2006-01-09 16:30:00"),
                 swipe("王小东", "", "", "上", "2006-01-09 08:10:00"),
                 swipe("李明", "Y", "迟到3分钟", "上", "2006-01-08 08:38:00")}); // yesterday
    auto w = open();
    const QAbstractItemModel* grid = child<QTableView>(&*w, "DBGrid2")->model();
    EXPECT_EQ(grid->rowCount(), 2); // "所有" at start
    const std::pair<QRadioButton*, int> cases[] = {{child<QRadioButton>(&*w, "RadioLate"), 1},
                                                   {child<QRadioButton>(&*w, "RadioEarly"), 1},
                                                   {child<QRadioButton>(&*w, "RadioAll"), 2}};
    for (const auto& [radio, rows] : cases) {
        SCOPED_TRACE(radio->text().toStdString());
        radio->setChecked(true);
        // Clicking SpeedButton4 reruns the exception query with the checked radio button.
        child<QToolButton>(&*w, "SpeedButton4")->click();
        EXPECT_EQ(grid->rowCount(), rows);
    }
    child<QRadioButton>(&*w, "RadioLate")->setChecked(true);
    w->SpeedButton4Click();
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid2")->model()->index(0, 4).data().toString(),
              QStringLiteral("迟到12分钟"));
    // Column 0 is a running number starting at 1.
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid2")->model()->index(0, 0).data().toString(),
              QStringLiteral("1")); // No
    // The range's to-time: swipes after 12:00 leave the view.
    child<QRadioButton>(&*w, "RadioAll")->setChecked(true);
    // Lowering the range's end to 12:00 drops the 16:30 early leave, leaving only the 08:47 late
    // swipe.
    child<QTimeEdit>(&*w, "DateTimePicker12")->setTime(QTime(12, 0));
    w->SpeedButton4Click();
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(SignInWindowTest, ClearingTheHistoryAsksTwiceAndDeletesOnlyTheRangeShown) {
    home.swipes({swipe("李明", "Y", "迟到12分钟", "上", "2006-01-09 08:47:00"),
                 swipe("王小东", "", "", "上", "2006-01-09 08:10:00")});
    auto w = open();
    ASSERT_NE(child<QAction>(&*w, "E1"), nullptr);
    // The main-menu action carries an accelerator and the popup action N2 does not; E1 is also
    // placed in the history popup.
    EXPECT_EQ(child<QAction>(&*w, "E1")->text(), QStringLiteral("清空数据(&E)"));
    EXPECT_EQ(child<QAction>(&*w, "N2")->text(), QStringLiteral("清空数据"));
    EXPECT_TRUE(child<QMenu>(&*w, "HistoryPopup")->actions().contains(child<QAction>(&*w, "E1")));

    // No to the second question: nothing goes.
    prompter.queue(Prompter::Answer::Yes);
    prompter.queue(Prompter::Answer::No);
    child<QAction>(&*w, "E1")->trigger();
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("您确定真的要清空下表数据吗？"),
                                             QStringLiteral("数据清空后无法恢复，继续吗？")}));
    EXPECT_EQ(today().size(), 2u);

    prompter.entries.clear();
    prompter.queue(Prompter::Answer::Yes);
    prompter.queue(Prompter::Answer::Yes);
    child<QAction>(&*w, "E1")->trigger();
    EXPECT_EQ(prompter.entries.size(), 2u); // nothing asked per row
    EXPECT_TRUE(today().empty());
    // Only the range shown is deleted; SetUp's swipe of the 8th remains.
    EXPECT_EQ(stored().size(), 1u); // yesterday's swipe was outside the range
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid1")->model()->rowCount(), 0);
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid2")->model()->rowCount(), 0); // the exception view was refreshed
}

TEST_F(SignInWindowTest, DeleteAsksAndNoKeepsTheRow) {
    home.swipes({swipe("李明", "Y", "迟到12分钟", "上", "2006-01-09 08:47:00"),
                 swipe("王小东", "", "", "上", "2006-01-09 08:10:00")});
    auto w = open();
    // The selected grid row is the one deleted.
    child<QTableView>(&*w, "DBGrid1")->selectRow(1);
    EXPECT_EQ(w->swipeDataset()->recNo(), 2);
    prompter.queue(Prompter::Answer::No);
    child<DBNavigator>(&*w, "DBNavigator1")->click(DBNavigator::Button::Delete);
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("记录删除后将无法恢复，继续吗？"));
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示"));
    EXPECT_EQ(today().size(), 2u);

    prompter.queue(Prompter::Answer::Yes);
    child<DBNavigator>(&*w, "DBNavigator1")->click(DBNavigator::Button::Delete);
    ASSERT_EQ(today().size(), 1u);
    // The deleted grid row 1 held 李明's swipe, which was stored before 王小东's, so grid order need
    // not match rowid order.
    EXPECT_EQ(today()[0][1], QStringLiteral("王小东"));
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid1")->model()->rowCount(), 1);
}

TEST_F(SignInWindowTest, TripInsertAppendsAtTheEnd) {
    home.sql(
        {QStringLiteral("insert into MH_Evection (Empl_Code,Empl_Name,Card_Code,Start_Date,End_Date) "
                        "values ('0001','王小东','0000012345','2006-01-09 09:00:00','2006-01-09 18:00:00')"),
         QStringLiteral("insert into MH_Evection (Empl_Code,Empl_Name,Card_Code,Start_Date,End_Date) "
                        "values ('0002','李明','0000012346','2006-01-08 09:00:00','2006-01-10 18:00:00')")});
    auto w = open();
    const QAbstractItemModel* grid = child<QTableView>(&*w, "DBGrid4")->model();
    // Both trips are in view on the 9th: one lies on that day and the other spans the 8th to the
    // 10th.
    ASSERT_EQ(grid->rowCount(), 2);
    child<QTableView>(&*w, "DBGrid4")->selectRow(0);
    child<DBNavigator>(&*w, "DBNavigator4")->click(DBNavigator::Button::Insert);
    EXPECT_EQ(grid->rowCount(), 3);
    // Insert appends a blank row at the end even though row 0 was selected.
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid4")->currentIndex().row(), 2);
    EXPECT_TRUE(grid->index(2, 1).data().toString().isEmpty());

    // The trip of one day is not in the next day's view.
    child<DBNavigator>(&*w, "DBNavigator4")->click(DBNavigator::Button::Cancel);
    child<QDateEdit>(&*w, "DateTimePicker13")->setDate(QDate(2006, 1, 10));
    child<QToolButton>(&*w, "SpeedButton5")->click();
    // On the 10th only the trip spanning the 8th to the 10th remains.
    EXPECT_EQ(grid->rowCount(), 1);
}

} // namespace
