// The day board as the main window shows it: a home with a few employees and the day's swipes.

#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Dataset.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Builds a seeded swipe whose hour, minute and second are parsed from the when string, so the
// separate fields match the date. Every swipe gets address "3".
SignInRecord swipe(const char* name, const char* dept, const char* flag, const char* content, const char* ad,
                   const char* when, const char* card) {
    seed::Swipe s;
    s.name = QString::fromUtf8(name);
    s.dept = QString::fromUtf8(dept);
    s.flag = QString::fromLatin1(flag);
    s.content = QString::fromUtf8(content);
    s.ad = QString::fromUtf8(ad);
    s.date = QString::fromLatin1(when);
    const QTime t = QDateTime::fromString(s.date, QStringLiteral("yyyy-MM-dd hh:mm:ss")).time();
    s.hour = t.hour();
    s.minute = t.minute();
    s.second = t.second();
    s.card = QString::fromLatin1(card);
    s.address = QStringLiteral("3");
    return seed::swipe(s);
}

QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Splitting empty text would yield one empty line, so an empty pane returns an empty list.
QStringList lines(const QPlainTextEdit* pane) {
    const QString text = pane->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

class BoardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Employee 0003 has no card, and department 1003 of employee 0004 has no MH_AttendDept
        // row. The tests still expect the window to start without any prompt.
        home.sql({
            QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('10','总部')"),
            QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('1001','行政部')"),
            QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('','无代号')"),
            QStringLiteral(
                "insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                "('0001','王小东','0000012345','1001','行政部')"),
            QStringLiteral(
                "insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                "('0002','李明','0000012346','1001','行政部')"),
            // No card: left out of the roster, but it keeps its number.
            QStringLiteral(
                "insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                "('0003','张伟','','1001','行政部')"),
            QStringLiteral(
                "insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                "('0004','刘洋','0000012348','1003','生产部')"),
        });
        // One swipe falls on the day before the fixed clock's day, which the board leaves out. The
        // other three fall on that day.
        home.swipes({
            swipe("刘洋", "生产部", "", "", "上", "2006-01-08 08:00:00", "0000012348"), // yesterday
            swipe("王小东", "行政部", "", "", "上", "2006-01-09 08:20:10", "0000012345"),
            swipe("李明", "行政部", "Y", "迟到12分钟", "上", "2006-01-09 08:47:00", "0000012346"),
            swipe("刘洋", "生产部", "Y", "早退40分钟", "下", "2006-01-09 16:20:05", "0000012348"),
        });
    }

    TestHome home;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(17, 30, 0))};
};

TEST_F(BoardWindowTest, PanesAndListsShowTheDay) {
    TfrmMain w(home.home(), prompter, clock);
    // If startup fails, the prompter's texts are printed to show why.
    ASSERT_FALSE(w.terminateRequested()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    w.show();
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();

    // The list shows employee codes in three digits and leaves out 0003, which has no card. The
    // status panel's 3 matches this roster count.
    EXPECT_EQ(
        items(child<QListWidget>(&w, "EmployeeList")),
        (QStringList{QStringLiteral("001|王小东"), QStringLiteral("002|李明"), QStringLiteral("004|刘洋")}));
    EXPECT_EQ(w.statusPanels().panelText(3), QStringLiteral("3"));

    // Widths in CP936 bytes: a Chinese character counts two.
    auto pad = [](int n) { return QString(n, QLatin1Char(' ')); };
    // Each line has a three-digit count, two spaces, the name right-aligned in 8 bytes, two
    // spaces, the department right-aligned in 16, two spaces, the time, two spaces, then the
    // content right-aligned in 20. For example, 李明 (4 bytes) gets 4 spaces and 迟到12分钟 (10 bytes)
    // gets 10.
    const QString l1 = QStringLiteral("001") + pad(2) + pad(2) + QStringLiteral("王小东") + pad(2) + pad(10) +
                       QStringLiteral("行政部") + pad(2) + QStringLiteral("2006.01.09 08:20:10") + pad(2) +
                       pad(20);
    const QString l2 = QStringLiteral("002") + pad(2) + pad(4) + QStringLiteral("李明") + pad(2) + pad(10) +
                       QStringLiteral("行政部") + pad(2) + QStringLiteral("2006.01.09 08:47:00") + pad(2) +
                       pad(10) + QStringLiteral("迟到12分钟");
    // The count runs by line, so 刘洋, employee 0004, is numbered 003 here.
    const QString l3 = QStringLiteral("003") + pad(2) + pad(4) + QStringLiteral("刘洋") + pad(2) + pad(10) +
                       QStringLiteral("生产部") + pad(2) + QStringLiteral("2006.01.09 16:20:05") + pad(2) +
                       pad(10) + QStringLiteral("早退40分钟");
    EXPECT_EQ(lines(child<QPlainTextEdit>(&w, "SignInPane")), (QStringList{l1, l2, l3}));
    // Exception lines: their own count from 000, then the sign-in line from the name field on.
    EXPECT_EQ(lines(child<QPlainTextEdit>(&w, "ExceptionPane")),
              (QStringList{QStringLiteral("000") + l2.mid(5), QStringLiteral("001") + l3.mid(5)}));
    // Late and early items hold a two-digit count and a space, the name padded to 8 bytes, a
    // space, then two spaces before the 10-byte content.
    EXPECT_EQ(items(child<QListWidget>(&w, "LateListBox")),
              QStringList{QStringLiteral("01 ") + pad(4) + QStringLiteral("李明 ") + pad(2) +
                          QStringLiteral("迟到12分钟")});
    EXPECT_EQ(items(child<QListWidget>(&w, "EarlyListBox")),
              QStringList{QStringLiteral("01 ") + pad(4) + QStringLiteral("刘洋 ") + pad(2) +
                          QStringLiteral("早退40分钟")});
    // 刘洋 swiped only off duty on this day, and his on-duty swipe of the day before does not count.
    // 王小东 and 李明 have no off-duty swipe.
    EXPECT_EQ(items(child<QListWidget>(&w, "OnDutyAbsentBox")), QStringList{QStringLiteral("刘洋")});
    EXPECT_EQ(items(child<QListWidget>(&w, "OffDutyAbsentBox")),
              (QStringList{QStringLiteral("王小东"), QStringLiteral("李明")}));

    // The history view holds the day, ordered by Brush_Date, and its range is today.
    ASSERT_NE(w.swipeDataset(), nullptr);
    // Only three of the four seeded rows belong to the day, and the first is current. Row 3 is 刘洋,
    // whose 16:20 swipe has the latest Brush_Date.
    EXPECT_EQ(w.swipeDataset()->recordCount(), 3);
    EXPECT_EQ(w.swipeDataset()->recNo(), 1);
    const QAbstractItemModel* grid = child<QTableView>(&w, "DBGrid1")->model();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->columnCount(), 12);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    EXPECT_EQ(grid->index(2, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(grid->index(2, 1).data().toString(), QStringLiteral("刘洋"));
    EXPECT_EQ(child<QDateEdit>(&w, "DateTimePicker1")->date(), QDate(2006, 1, 9));
    EXPECT_EQ(child<QTimeEdit>(&w, "DateTimePicker2")->time(), QTime(0, 0));
    EXPECT_EQ(child<QTimeEdit>(&w, "DateTimePicker4")->time(), QTime(23, 59));
    EXPECT_EQ(child<QDateEdit>(&w, "DateTimePicker13")->date(), QDate(2006, 1, 9));
    // The send logs show today from 00:00:00 to 23:59:00.
    EXPECT_EQ(child<QDateEdit>(&w, "DateTimePicker5")->date(), QDate(2006, 1, 9));
    EXPECT_EQ(child<QTimeEdit>(&w, "DateTimePicker6")->time(), QTime(0, 0));
    EXPECT_EQ(child<QDateEdit>(&w, "DateTimePicker16")->date(), QDate(2006, 1, 9));
    EXPECT_EQ(child<QTimeEdit>(&w, "DateTimePicker17")->time(), QTime(23, 59));
}

// Rows added after the window is shown appear only once I1 rebuilds the board.
TEST_F(BoardWindowTest, RebuildFromTheMenuTakesTheDayAgain) {
    TfrmMain w(home.home(), prompter, clock);
    ASSERT_FALSE(w.terminateRequested());
    w.show();
    home.swipes({swipe("刘洋", "生产部", "", "", "上", "2006-01-09 08:30:00", "0000012348")});
    home.sql(
        {QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                        "('0005','陈静','0000012349','1003','生产部')")});
    child<QAction>(&w, "I1")->trigger();
    const QStringList signIns = lines(child<QPlainTextEdit>(&w, "SignInPane"));
    // The new 08:30 swipe sorts second, between 08:20 and 08:47. The 6 spaces before 刘洋 are the
    // two separators plus 4 bytes of name padding.
    ASSERT_EQ(signIns.size(), 4);
    EXPECT_TRUE(
        signIns[1].startsWith(QStringLiteral("002") + QString(6, QLatin1Char(' ')) + QStringLiteral("刘洋")))
        << signIns[1].toStdString();
    // 刘洋 now has an on-duty swipe, which leaves only the newly added 陈静 absent, and the employee
    // list grows to 4.
    EXPECT_EQ(items(child<QListWidget>(&w, "OnDutyAbsentBox")), QStringList{QStringLiteral("陈静")});
    EXPECT_EQ(items(child<QListWidget>(&w, "EmployeeList")).size(), 4);
    // The count in the status bar is set at creation only.
    EXPECT_EQ(w.statusPanels().panelText(3), QStringLiteral("3"));
}

TEST_F(BoardWindowTest, DayWithoutSwipesListsEveryoneAbsent) {
    // The clock moves to the next day before the window is built, so none of the seeded swipes
    // belong to its day.
    clock.set(QDateTime(QDate(2006, 1, 10), QTime(9, 0)));
    TfrmMain w(home.home(), prompter, clock);
    ASSERT_FALSE(w.terminateRequested());
    EXPECT_TRUE(lines(child<QPlainTextEdit>(&w, "SignInPane")).isEmpty());
    EXPECT_TRUE(lines(child<QPlainTextEdit>(&w, "ExceptionPane")).isEmpty());
    const QStringList everyone{QStringLiteral("王小东"), QStringLiteral("李明"), QStringLiteral("刘洋")};
    // Both boxes hold the three card holders. 张伟, who has no card, is in neither.
    EXPECT_EQ(items(child<QListWidget>(&w, "OnDutyAbsentBox")), everyone);
    EXPECT_EQ(items(child<QListWidget>(&w, "OffDutyAbsentBox")), everyone);
}

} // namespace
