// Awkward texts typed into the windows' boxes and grids: quotes, backslashes, LIKE wildcards, a statement
// tail, an overlong Chinese text and surrounding blanks. Every statement behind those controls must run
// without an error and store what was typed, cut to its column.

#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "desk/db/Database.h"
#include "desk/db/DatasetModel.h"
#include "desk/db/Schema.h"
#include "desk/ui/DBNavigator.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"
#include "personnel/ui/OverlayPanel.h"
#include "personnel/ui/TfrmACard.h"

#include <QAction>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Answer = Prompter::Answer;

QString longChinese() {
    const QString piece = QStringLiteral("考勤记录中文长文本测试");
    QString out;
    while (out.size() < 200)
        out += piece;
    return out.left(200);
}

struct Typed {
    const char* label;
    QString value;
};

std::vector<Typed> typedValues() {
    return {
        {"quote", QStringLiteral("O'Neil")},
        {"doubled_quote", QStringLiteral("a''b")},
        {"backslashes", QStringLiteral("\\x\\")},
        {"percent", QStringLiteral("100%")},
        {"underscores", QStringLiteral("_a_")},
        {"statement_tail", QStringLiteral("'; drop table MH_CardReg; --")},
        {"long_chinese", longChinese()},
        {"blanks_around", QStringLiteral(" 前后空格 ")},
    };
}

// The column's size from the schema; a text longer than it is stored cut, by characters.
QString cut(const QString& table, const QString& column, const QString& value) {
    const schema::Column* c = schema::table(table)->column(column);
    return c && c->size > 0 ? value.left(c->size) : value;
}

class TypedTextTest : public ::testing::TestWithParam<Typed> {
protected:
    void SetUp() override {
        home.sql({
            seed::department(QStringLiteral("1001"), QStringLiteral("行政部")),
            seed::employee(QStringLiteral("0001"), QStringLiteral("王小东"), QStringLiteral("0000012345"),
                           QStringLiteral("1001"), QStringLiteral("行政部")),
            QStringLiteral("insert into MH_AttendTeamSet (Attend_Team_Code,Attend_Team_Name) values ('01','常白班')"),
        });
        home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("RS485"));
        home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("N"));
        home.set(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("N"));
    }

    const QString& value() const { return GetParam().value; }

    // One row's columns from the home's database, each trimmed as every reader does.
    QStringList row(const QString& statement, const QVariantList& binds = {}) {
        Database db;
        EXPECT_TRUE(db.open(home.home().udlPath(), home.dir())) << db.error().toStdString();
        QSqlQuery q(db.connection());
        q.prepare(statement);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList out;
        if (q.next())
            for (int i = 0; q.value(i).isValid(); ++i)
                out << q.value(i).toString().trimmed();
        return out;
    }

    // Nothing the operator was shown is an error: a failed statement always reaches the prompter.
    void expectNoError() const {
        for (const auto& e : prompter.entries)
            EXPECT_NE(e.icon, Prompter::Icon::Error) << e.text.toStdString();
    }

    static void setCell(QTableView* grid, int row, const char* field, const QVariant& v) {
        auto* model = qobject_cast<DatasetModel*>(grid->model());
        ASSERT_NE(model, nullptr);
        const int column = model->columnOf(QString::fromLatin1(field));
        ASSERT_GE(column, 0) << field;
        EXPECT_TRUE(model->setData(model->index(row, column), v)) << field;
    }

    std::unique_ptr<TfrmMain> openMain() {
        auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock);
        EXPECT_FALSE(w->terminateRequested()) << prompter.texts().join(QLatin1Char('|')).toStdString();
        w->show();
        child<QCheckBox>(&*w, "CheckBox5")->setChecked(false);
        prompter.entries.clear();
        return w;
    }

    TestHome home;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(8, 10, 0))};
};

// The card window: a department named with the text, renamed, an employee whose typed fields carry it,
// and the find overlay looking for it.
TEST_P(TypedTextTest, CardWindowStoresTheTextInDepartmentsAndEmployees) {
    Database shared;
    ASSERT_TRUE(shared.open(home.home().udlPath(), home.dir())) << shared.error().toStdString();
    ScriptedFileDialogs dialogs;
    TfrmACard w(home.home(), shared, prompter, clock, dialogs);
    ASSERT_EQ(w.tag(), 0) << prompter.texts().join(QLatin1Char('|')).toStdString();
    w.show();
    auto* tree = child<QTreeWidget>(&w, "TreeView1");
    tree->setCurrentItem(tree->findItems(QStringLiteral("行政部"), Qt::MatchExactly | Qt::MatchRecursive).first());

    // Add a department under 行政部 named with the text.
    prompter.queue(Answer::Ok);
    QTest::mouseClick(child<QPushButton>(&w, "BitBtn2"), Qt::LeftButton);
    ASSERT_TRUE(child<OverlayPanel>(&w, "PanelDept")->isVisible());
    child<QLineEdit>(&w, "Edit9")->setText(value());
    QTest::keyClick(child<QLineEdit>(&w, "Edit9"), Qt::Key_Return);
    expectNoError();
    const QString deptName = cut(QStringLiteral("MH_AttendDept"), QStringLiteral("Dept_Name"), value().trimmed());
    EXPECT_EQ(row(QStringLiteral("select Dept_Name from MH_AttendDept where Dept_Code='100101'")),
              QStringList{deptName.trimmed()});

    // Rename it: the text with a prefix.
    const QString renamed = QStringLiteral("新") + value();
    QTreeWidgetItem* added = tree->findItems(deptName.trimmed(), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(added, nullptr);
    tree->setCurrentItem(added);
    prompter.queue(Answer::Ok);
    QTest::mouseClick(child<QPushButton>(&w, "BitBtn3"), Qt::LeftButton);
    ASSERT_TRUE(child<OverlayPanel>(&w, "PanelDept")->isVisible()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    child<QLineEdit>(&w, "Edit9")->setText(renamed);
    QTest::keyClick(child<QLineEdit>(&w, "Edit9"), Qt::Key_Return);
    expectNoError();
    const QString renamedCut = cut(QStringLiteral("MH_AttendDept"), QStringLiteral("Dept_Name"), renamed.trimmed());
    EXPECT_EQ(row(QStringLiteral("select Dept_Name from MH_AttendDept where Dept_Code='100101'")),
              QStringList{renamedCut.trimmed()});

    // A deposit that is no number is refused without a statement; then the employee goes in.
    child<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("0100"));
    child<QLineEdit>(&w, "Edit2")->setText(value());
    child<QLineEdit>(&w, "Edit4")->setText(value());
    child<QLineEdit>(&w, "Edit5")->setText(value());
    child<QLineEdit>(&w, "Edit6")->setText(value());
    child<QLineEdit>(&w, "Edit7")->setText(value());
    child<QLineEdit>(&w, "Edit3")->setText(QStringLiteral("0000077777"));
    prompter.entries.clear();
    QTest::mouseClick(child<QPushButton>(&w, "BitBtn1"), Qt::LeftButton);
    expectNoError();
    EXPECT_TRUE(row(QStringLiteral("select Empl_Name from MH_CardReg where Empl_Code='0100'")).isEmpty());

    child<QLineEdit>(&w, "Edit5")->setText(QStringLiteral("12.5"));
    prompter.entries.clear();
    QTest::mouseClick(child<QPushButton>(&w, "BitBtn1"), Qt::LeftButton);
    expectNoError();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("员工增加成功！")});
    const QString t = value().trimmed();
    const QString reg = QStringLiteral("MH_CardReg");
    EXPECT_EQ(row(QStringLiteral("select Empl_Name,Duty,Av_MachNo,Fit_Shift,Dept_Name,Receive_Deposit "
                                 "from MH_CardReg where Empl_Code='0100'")),
              (QStringList{cut(reg, QStringLiteral("Empl_Name"), t).trimmed(),
                           cut(reg, QStringLiteral("Duty"), t).trimmed(),
                           cut(reg, QStringLiteral("Av_MachNo"), t).trimmed(),
                           cut(reg, QStringLiteral("Fit_Shift"), t).trimmed(),
                           cut(reg, QStringLiteral("Dept_Name"), renamedCut.trimmed()).trimmed(),
                           QStringLiteral("12.5")}));

    // Find by the text from the department's list.
    prompter.entries.clear();
    child<QAction>(&w, "F1")->trigger();
    ASSERT_TRUE(child<OverlayPanel>(&w, "PanelFind")->isVisible()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    child<QLineEdit>(&w, "Edit10")->setText(value());
    QTest::keyClick(child<QLineEdit>(&w, "Edit10"), Qt::Key_Return);
    expectNoError();
    // Nothing else in the register changed, and the register is still there.
    EXPECT_EQ(row(QStringLiteral("select count(*) from MH_CardReg")), QStringList{QStringLiteral("2")});
}

// The main window: an employee registered with the text in the name, the department and the card signs
// in through the card box; a trip and a receiver typed into their grids.
TEST_P(TypedTextTest, MainWindowSignsInAndStoresGridRows) {
    const QString reg = QStringLiteral("MH_CardReg");
    const QString card = cut(reg, QStringLiteral("Card_Code"), QStringLiteral("K") + value());
    const QString name = cut(reg, QStringLiteral("Empl_Name"), value());
    const QString dept = cut(reg, QStringLiteral("Dept_Name"), value());
    home.sql({seed::employee(QStringLiteral("0100"), name, card, QStringLiteral("1001"), dept)});
    auto w = openMain();

    auto* box = child<QLineEdit>(&*w, "Edit3");
    // Typed as one input: the test key map has no keys for Chinese characters. The box matches the
    // register's card as it reads it (trimmed) and takes the typed text whole, blanks included.
    box->setText(card.trimmed());
    QTest::keyClick(box, Qt::Key_Return);
    expectNoError();
    EXPECT_EQ(w->statusPanels().panelText(1), QStringLiteral("员工刷卡签到成功！"))
        << prompter.texts().join(QLatin1Char('|')).toStdString();
    const QString swipes = QStringLiteral("MH_AttendResourceRecord");
    EXPECT_EQ(row(QStringLiteral("select Card_Cord,Empl_Name,Dept_Name from MH_AttendResourceRecord "
                                 "where Brush_Date>='2006-01-09'")),
              (QStringList{cut(swipes, QStringLiteral("Card_Cord"), card.trimmed()).trimmed(),
                           cut(swipes, QStringLiteral("Empl_Name"), name.trimmed()).trimmed(),
                           cut(swipes, QStringLiteral("Dept_Name"), dept.trimmed()).trimmed()}));

    // A trip typed into its grid.
    auto* trips = child<QTableView>(&*w, "DBGrid4");
    child<DBNavigator>(&*w, "DBNavigator4")->click(DBNavigator::Button::Insert);
    const int tripRow = trips->model()->rowCount() - 1;
    ASSERT_GE(tripRow, 0);
    for (const char* f : {"Empl_Code", "Empl_Name", "Card_Code", "Evection_Reason"})
        setCell(trips, tripRow, f, value());
    setCell(trips, tripRow, "Start_Date", QDateTime(QDate(2006, 1, 9), QTime(9, 0)));
    setCell(trips, tripRow, "End_Date", QDateTime(QDate(2006, 1, 9), QTime(18, 0)));
    child<DBNavigator>(&*w, "DBNavigator4")->click(DBNavigator::Button::Post);
    expectNoError();
    const QString ev = QStringLiteral("MH_Evection");
    QStringList wanted;
    for (const char* f : {"Empl_Code", "Empl_Name", "Card_Code", "Evection_Reason"})
        wanted << cut(ev, QString::fromLatin1(f), value()).trimmed();
    EXPECT_EQ(row(QStringLiteral("select Empl_Code,Empl_Name,Card_Code,Evection_Reason from MH_Evection")), wanted);

    // A receiver typed into the mail page's grid.
    auto* receivers = child<QTableView>(&*w, "DBGrid5");
    child<DBNavigator>(&*w, "DBNavigator5")->click(DBNavigator::Button::Insert);
    const int receiverRow = receivers->model()->rowCount() - 1;
    ASSERT_GE(receiverRow, 0);
    for (const char* f : {"Empl_Name", "Dept_Name", "Duty", "EMail", "Other"})
        setCell(receivers, receiverRow, f, value());
    child<DBNavigator>(&*w, "DBNavigator5")->click(DBNavigator::Button::Post);
    expectNoError();
    const QString mail = QStringLiteral("MH_EMail");
    wanted.clear();
    for (const char* f : {"Empl_Name", "Dept_Name", "Duty", "EMail", "Other"})
        wanted << cut(mail, QString::fromLatin1(f), value()).trimmed();
    EXPECT_EQ(row(QStringLiteral("select Empl_Name,Dept_Name,Duty,EMail,Other from MH_EMail")), wanted);
    EXPECT_EQ(row(QStringLiteral("select count(*) from MH_CardReg")), QStringList{QStringLiteral("2")});
}

INSTANTIATE_TEST_SUITE_P(Values, TypedTextTest, ::testing::ValuesIn(typedValues()),
                         [](const ::testing::TestParamInfo<Typed>& info) { return std::string(info.param.label); });

} // namespace
