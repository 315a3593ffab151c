// The card window on a real home: its tree and grid at opening, adding a department and an employee
// through its controls, cards read from the simulated reader on a pseudo-terminal, and an employee
// registered there signing in at the main window once the card window closed.

#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/GbText.h"
#include "common/Prompter.h"
#include "desk/app/AppWindows.h"
#include "desk/db/Database.h"
#include "desk/reader/CardReadingSession.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"
#include "personnel/ui/OverlayPanel.h"
#include "personnel/ui/TfrmACard.h"
#include "tools/reader-sim/ReaderSim.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Answer = Prompter::Answer;

// Seeds three departments (1001 with 100101 below it, and 1002), three employees one per
// department, and one shift group, sets the reader type to RS485 and opens the shared database;
// each test then opens its own window.
class CardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.sql({
            seed::department(QStringLiteral("1001"), QStringLiteral("行政部")),
            seed::department(QStringLiteral("100101"), QStringLiteral("人事科")),
            seed::department(QStringLiteral("1002"), QStringLiteral("财务部")),
            seed::employee(QStringLiteral("0001"), QStringLiteral("王小东"), QStringLiteral("0000012345"),
                           QStringLiteral("1001"), QStringLiteral("行政部")),
            seed::employee(QStringLiteral("0002"), QStringLiteral("李明"), QStringLiteral("0000012346"),
                           QStringLiteral("100101"), QStringLiteral("人事科")),
            seed::employee(QStringLiteral("0003"), QStringLiteral("张伟"), QStringLiteral("0000012347"),
                           QStringLiteral("1002"), QStringLiteral("财务部")),
            QStringLiteral("insert into MH_AttendTeamSet (Attend_Team_Code,Attend_Team_Name) values ('01','常白班')"),
        });
        // The reading tests send RS485 frames from the simulator, matching this setting.
        home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("RS485"));
        ASSERT_TRUE(shared.open(home.home().udlPath(), home.dir())) << shared.error().toStdString();
    }

    std::unique_ptr<TfrmACard> open() { return openOn(home, shared); }

    // The window on another home, sharing this fixture's prompter, dialogs and clock.
    std::unique_ptr<TfrmACard> openOn(const TestHome& on, const Database& db) {
        auto w = std::make_unique<TfrmACard>(on.home(), db, prompter, clock, dialogs);
        // Construction must leave tag at 0; otherwise the failure lists the prompts shown while
        // the window was built.
        EXPECT_EQ(w->tag(), 0) << prompter.texts().join(QLatin1Char('|')).toStdString();
        w->show();
        return w;
    }

    QStringList column(const QString& statement) { return column(shared, statement); }
    // Runs a statement and returns its first column, each value trimmed; a failed statement fails
    // the test and gives an empty list.
    static QStringList column(const Database& db, const QString& statement) {
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(statement));
        QStringList out;
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    }

    // Searches the whole tree for an exact name and returns the first match, or null when there is
    // none.
    static QTreeWidgetItem* itemNamed(TfrmACard& w, const QString& name) {
        const auto found = w.TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Types into the entry panel and presses "增加(&A)".
    static void addEmployee(TfrmACard& w, const QString& code, const QString& name, const QString& card) {
        // Fills code, name and card directly, then clicks the add button.
        child<QLineEdit>(&w, "Edit1")->setText(code);
        child<QLineEdit>(&w, "Edit2")->setText(name);
        child<QLineEdit>(&w, "Edit3")->setText(card);
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn1"), Qt::LeftButton);
    }

    TestHome home;
    Database shared;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    // A fixed clock keeps every time the window writes the same on each run.
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(8, 10, 0))};
};

TEST_F(CardWindowTest, OpensWithTheTreeAndTheFirstDepartmentsStaff) {
    auto w = open();
    auto* tree = child<QTreeWidget>(&*w, "TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("全体部门"));
    // Two top departments, 1001 and 1002; 100101 sits under 1001.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("人事科"));
    // The first department is selected: its staff and those below it.
    EXPECT_EQ(tree->currentItem(), root->child(0));
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit8")->text(), QStringLiteral("行政部"));
    auto* grid = child<QTableView>(&*w, "DBGrid1");
    // The selected first department shows its own employee and the one in its sub-department: 2
    // rows, also shown as the count in Label11.
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(child<QLabel>(&*w, "Label11")->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("工号"));
    // In the grid the code column is read-only and the name column can be edited.
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable); // 工号
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, 2)) & Qt::ItemIsEditable);  // 姓名
    // The current employee's rows are red.
    EXPECT_EQ(grid->model()->index(0, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_NE(grid->model()->index(1, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    // The root shows the whole register; the group boxes hold the groups.
    tree->setCurrentItem(root);
    // The root shows all 3 employees.
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // With one shift group seeded, the group box shows it.
    EXPECT_EQ(child<QComboBox>(&*w, "ComboBox3")->currentText(), QStringLiteral("常白班"));
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(CardWindowTest, AddsADepartmentAndAnEmployeeThroughTheControls) {
    auto w = open();
    w->TreeView1->setCurrentItem(itemNamed(*w, QStringLiteral("行政部")));
    prompter.queue(Answer::Ok);
    // The add-department button opens the PanelDept overlay with a default name, and stays
    // disabled while the overlay is open.
    QTest::mouseClick(child<QPushButton>(&*w, "BitBtn2"), Qt::LeftButton);
    auto* panel = child<OverlayPanel>(&*w, "PanelDept");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit9")->text(), QStringLiteral("新部门"));
    EXPECT_FALSE(child<QPushButton>(&*w, "BitBtn2")->isEnabled());

    // The open overlay takes the window's mouse: "增加(&A)" cannot be pressed meanwhile.
    prompter.entries.clear();
    QTest::mouseClick(child<QPushButton>(&*w, "BitBtn1"), Qt::LeftButton);
    // The click lands on the overlay, so no employee is added and no prompt is raised.
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();

    child<QLineEdit>(&*w, "Edit9")->setText(QStringLiteral("档案室"));
    // Return in the name box confirms: under 行政部 (1001), whose one child is 100101, the new
    // department gets code 100102 and a tree item below its parent.
    QTest::keyClick(child<QLineEdit>(&*w, "Edit9"), Qt::Key_Return);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(child<QPushButton>(&*w, "BitBtn2")->isEnabled());
    EXPECT_EQ(column(QStringLiteral("select Dept_Code from MH_AttendDept where Dept_Name='档案室'")),
              QStringList{QStringLiteral("100102")});
    QTreeWidgetItem* added = itemNamed(*w, QStringLiteral("档案室"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent()->text(0), QStringLiteral("行政部"));

    // An employee in the new department; the code box moves on to the next code.
    w->TreeView1->setCurrentItem(added);
    // The new department starts with no employees.
    EXPECT_EQ(child<QTableView>(&*w, "DBGrid1")->model()->rowCount(), 0);
    addEmployee(*w, QStringLiteral("007"), QStringLiteral("O'Neil 欧阳"), QStringLiteral("0000077777"));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("员工增加成功！")});
    // After a successful add the code box moves from 007 to 008, keeping the three-digit width,
    // and the name and card boxes are cleared.
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit1")->text(), QStringLiteral("008"));
    EXPECT_TRUE(child<QLineEdit>(&*w, "Edit2")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&*w, "Edit3")->text().isEmpty());
    EXPECT_EQ(child<QLabel>(&*w, "Label11")->text(), QStringLiteral("1"));
    // The new row takes the selected department, the only shift group and a Stop_Flag of NN.
    EXPECT_EQ(column(QStringLiteral("select Dept_Code||'|'||Empl_Name||'|'||Attend_Team_Name||'|'||Stop_Flag "
                                    "from MH_CardReg where Empl_Code='007'")),
              QStringList{QStringLiteral("100102|O'Neil 欧阳|常白班|NN")});

    // The same card again is refused, wherever it is registered.
    prompter.entries.clear();
    // 0000012347 is the card of the employee in 财务部, not in the selected department.
    addEmployee(*w, QStringLiteral("008"), QStringLiteral("李四"), QStringLiteral("0000012347"));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("该卡号已经存在，不能增加！")});
    // Focus is checked only when the window is active, because Qt reports focus only within the
    // active window.
    EXPECT_TRUE(child<QLineEdit>(&*w, "Edit3")->hasFocus() || !w->isActiveWindow());
}

class CardWindowReadingTest : public CardWindowTest {
protected:
    // Points COM2 at the simulator's pseudo-terminal and selects port 2, so the window reads from
    // the simulator.
    void SetUp() override {
        CardWindowTest::SetUp();
        ASSERT_TRUE(sim.ok());
        home.set(QStringLiteral("Ports"), QStringLiteral("COM2"), QString::fromStdString(sim.slavePath()));
        home.set(QStringLiteral("Comm"), QStringLiteral("PORT"), QStringLiteral("2"));
    }

    // Starts a read attempt, sends the card and waits until the attempt is over.
    // button: "ReadCard", or "SpeedButton13" on the new-card overlay (the only one the overlay lets through).
    void readCard(TfrmACard& w, std::uint32_t card, const char* button = "ReadCard") {
        // The click must start Timer1; if it does not, the failure lists the prompts shown
        // instead.
        QTest::mouseClick(child<QPushButton>(&w, button), Qt::LeftButton);
        ASSERT_TRUE(child<QTimer>(&w, "Timer1")->isActive()) << prompter.texts().join(QLatin1Char('|')).toStdString();
        sim.send(readersim::rs485Frame(card, 7));
        // The attempt is over when Timer1 has stopped and the reading session holds no port,
        // waited for at most 4000 ms; the frame must also be acknowledged within 1000 ms.
        EXPECT_TRUE(waitFor([&] { return !child<QTimer>(&w, "Timer1")->isActive() && !w.readingSession()->hasPort(); }, 4000));
        EXPECT_TRUE(sim.waitAck(1000).has_value()) << "the frame is acknowledged at once";
    }

    readersim::ReaderSim sim;
};

TEST_F(CardWindowReadingTest, ReadCardLandsInTheEntryPanelAndARegisteredOneIsRefused) {
    auto w = open();
    // The port box starts on COM2, from the Comm PORT setting of 2.
    EXPECT_EQ(child<QComboBox>(&*w, "ComboBox4")->currentText(), QStringLiteral("COM2"));
    readCard(*w, 55555);
    // Card 55555 is shown zero-padded to ten digits.
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit3")->text(), QStringLiteral("0000055555"));
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(child<QLabel>(&*w, "HitLab")->isVisibleTo(w.get()));

    // 12346 is the card of employee 0002, so the read is refused and the card box is cleared.
    readCard(*w, 12346);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("该卡号已经存在，请重新刷卡！")});
    EXPECT_TRUE(child<QLineEdit>(&*w, "Edit3")->text().isEmpty());

    // The port box writes its choice back.
    child<QComboBox>(&*w, "ComboBox4")->setCurrentIndex(0);
    // Choosing the first entry stores PORT 1.
    EXPECT_EQ(home.get(QStringLiteral("Comm"), QStringLiteral("PORT")), QStringLiteral("1"));
}

TEST_F(CardWindowReadingTest, WithTheNewCardOverlayOpenTheCardGoesIntoItsBox) {
    auto w = open();
    prompter.queue(Answer::Ok); // "你确定要修改该员工的卡号吗？"
    // P1 asks the queued question, then opens the PanelCard overlay.
    w->P1->trigger();
    ASSERT_TRUE(child<OverlayPanel>(&*w, "PanelCard")->isVisible());

    // Its own "读卡" button reads; a registered card is not refused by the reading but by the change.
    QTest::mouseClick(child<QPushButton>(&*w, "SpeedButton13"), Qt::LeftButton);
    sim.send(readersim::rs485Frame(12347, 7));
    // While the overlay is open the card read goes to its box Edit12, not to Edit3; waited for at
    // most 4000 ms.
    ASSERT_TRUE(waitFor([&] { return !child<QLineEdit>(&*w, "Edit12")->text().isEmpty(); }, 4000));
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit12")->text(), QStringLiteral("0000012347"));
    EXPECT_TRUE(child<QLineEdit>(&*w, "Edit3")->text().isEmpty());
    // Only the confirmation from opening the overlay has been asked, so reading a registered card
    // raises no refusal by itself.
    EXPECT_TRUE(prompter.entries.size() == 1) << prompter.texts().join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(child<QPushButton>(&*w, "PanelCardOk"), Qt::LeftButton);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("该卡号已经存在，请重新输入新的卡号再修改！"));
    // After the refusal the overlay stays open for another card.
    EXPECT_TRUE(child<OverlayPanel>(&*w, "PanelCard")->isVisible());

    // A new card read into the box changes the current employee's card.
    readCard(*w, 88888, "SpeedButton13");
    EXPECT_EQ(child<QLineEdit>(&*w, "Edit12")->text(), QStringLiteral("0000088888"));
    prompter.queue(Answer::Ok);
    // Return in the overlay's box confirms like its OK button; with Ok queued the change goes
    // through and the overlay closes.
    QTest::keyClick(child<QLineEdit>(&*w, "Edit12"), Qt::Key_Return);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("卡号修改成功！"));
    EXPECT_FALSE(child<OverlayPanel>(&*w, "PanelCard")->isVisible());
    EXPECT_EQ(column(QStringLiteral("select Card_Code from MH_CardReg where Empl_Code='0001'")),
              QStringList{QStringLiteral("0000088888")});
}

// The main window's openers, with the card window's real one.
class CardOnlyWindows : public NoDeskWindows {
public:
    // Keeps the context so the card window opener is the application's real one; the other openers
    // are those of NoDeskWindows.
    explicit CardOnlyWindows(AppContext ctx) : ctx_(std::move(ctx)) {}
    void openCardWindow(QWidget* parent, Database& shared) override {
        app_windows::openCardWindow(ctx_, parent, shared);
    }

private:
    AppContext ctx_;
};

TEST_F(CardWindowTest, EmployeeRegisteredInTheCardWindowSignsInAtTheMainWindow) {
    home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("N"));
    home.set(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("N"));
    ScriptedFileDialogs dialogs;
    CardOnlyWindows windows(AppContext{home.home(), prompter, clock, dialogs});
    TfrmMain main(home.home(), prompter, clock, windows, dialogs);
    // Building the main window must not request termination; the failure lists any prompts if it
    // does.
    ASSERT_FALSE(main.terminateRequested()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    main.show();
    child<QCheckBox>(&main, "CheckBox5")->setChecked(false);
    // Cleared so only the prompts raised from the card window are counted below.
    prompter.entries.clear();

    bool seen = false;
    // The card window is modal: it is worked from inside its own event loop.
    QTimer::singleShot(0, &main, [&] {
        // Queued before the trigger, this runs inside the card window's modal loop: it waits up to
        // 3000 ms for the window, adds an employee and clicks BitBtn6, which closes it and lets
        // the trigger return.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<TfrmACard*>(QApplication::activeModalWidget()) != nullptr; }, 3000));
        auto* card = qobject_cast<TfrmACard*>(QApplication::activeModalWidget());
        seen = true;
        addEmployee(*card, QStringLiteral("0100"), QStringLiteral("新员工"), QStringLiteral("0000099999"));
        QTest::mouseClick(child<QPushButton>(card, "BitBtn6"), Qt::LeftButton);
    });
    child<QAction>(&main, "N1")->trigger();
    // seen shows that the timer callback ran and found the card window.
    ASSERT_TRUE(seen);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("员工增加成功！")});

    auto* box = child<QLineEdit>(&main, "Edit3");
    box->clear();
    QTest::keyClicks(box, QStringLiteral("0000099999"));
    // Typing the new card and pressing Return signs the employee in, which panel 1 of the status
    // bar reports.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(main.statusPanels().panelText(1), QStringLiteral("员工刷卡签到成功！"));
    // The swipe row carries the name registered in the card window.
    EXPECT_EQ(column(QStringLiteral("select Empl_Name from MH_AttendResourceRecord where Card_Cord='0000099999'")),
              QStringList{QStringLiteral("新员工")});
}

// A second installation to import into: an empty register, and departments only when asked.
class OtherDesk {
public:
    // Runs the given statements before opening; ok records whether the open worked, for the test
    // to assert.
    explicit OtherDesk(const QStringList& statements = {}) {
        if (!statements.isEmpty()) home.sql(statements);
        ok = db.open(home.home().udlPath(), home.dir());
    }
    TestHome home;
    Database db;
    bool ok = false;
};

// One "code|name|card|department code|department name" line per employee, ordered by code, so two
// homes can be compared row by row.
const QString kEmployeeRows = QStringLiteral(
    "select Empl_Code||'|'||Empl_Name||'|'||Card_Code||'|'||Dept_Code||'|'||Dept_Name from MH_CardReg order by Empl_Code");

TEST_F(CardWindowTest, EmployeesExportedThroughTheButtonImportIntoAnotherHomesWindow) {
    auto w = open();
    // The root item selects the whole register, so all 3 employees are exported.
    w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0)); // the whole register
    // Given without an extension; the export adds .qdb, as the check below shows.
    const QString file = home.home().downDataDir() + QStringLiteral("/staff");
    dialogs.queue(file);
    QTest::mouseClick(child<QToolButton>(&*w, "SpeedButton3"), Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].save);
    // The save dialog suggests a name in the download folder beginning with 导出员工资料_.
    EXPECT_EQ(dialogs.asked[0].request.dir, home.home().downDataDir() + QStringLiteral("/导出员工资料_"));
    EXPECT_TRUE(dialogs.asked[0].request.filter.startsWith(QStringLiteral("NVDataFile(*.QDB) (*.qdb)")));
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".qdb")));
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // The progress panel is hidden again once the export ends.
    EXPECT_FALSE(child<QFrame>(&*w, "PanelProgress")->isVisible());

    // A file that cannot be written is reported, and the window goes on.
    dialogs.queue(home.dir() + QStringLiteral("/no/such/folder/staff.qdb"));
    QTest::mouseClick(child<QToolButton>(&*w, "SpeedButton3"), Qt::LeftButton);
    // One prompt, titled 提示, with a non-empty message; the progress panel is hidden afterwards
    // too.
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示"));
    EXPECT_FALSE(prompter.entries[0].text.isEmpty());
    EXPECT_FALSE(child<QFrame>(&*w, "PanelProgress")->isVisible());
    prompter.entries.clear();

    // The other home has the same departments but no employees.
    OtherDesk other({seed::department(QStringLiteral("1001"), QStringLiteral("行政部")),
                     seed::department(QStringLiteral("100101"), QStringLiteral("人事科")),
                     seed::department(QStringLiteral("1002"), QStringLiteral("财务部"))});
    ASSERT_TRUE(other.ok) << other.db.error().toStdString();
    auto there = openOn(other.home, other.db);
    there->TreeView1->setCurrentItem(there->TreeView1->topLevelItem(0));
    dialogs.queue(file + QStringLiteral(".qdb"));
    prompter.queue(Answer::Yes); // "您真的要从导出文件中导入数据吗？"
    QTest::mouseClick(child<QToolButton>(&*there, "SpeedButton4"), Qt::LeftButton);
    EXPECT_FALSE(dialogs.asked.back().save);
    // The import dialog opens files and offers the .qdb and .txt formats.
    EXPECT_EQ(dialogs.asked.back().request.filter, QStringLiteral("NVDataFile(*.QDB) (*.qdb);;TxtFile(*.TXT) (*.txt)"));
    // All 3 rows are imported, none with errors and none as duplicates.
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("共有记录条数：3; 导入记录条数：3; 错误记录条数：0; 重复记录条数：0"));
    // The other home now holds the same employee rows, department code and name included.
    EXPECT_EQ(column(other.db, kEmployeeRows), column(kEmployeeRows));
    EXPECT_EQ(column(other.db, kEmployeeRows).size(), 3);
    // The imported rows are in the list the window shows.
    EXPECT_EQ(child<QTableView>(&*there, "DBGrid1")->model()->rowCount(), 3);
    // The import also writes a log file in the other home.
    EXPECT_TRUE(QFile::exists(other.home.home().importLogPath()));
}

TEST_F(CardWindowTest, DepartmentsExportedFromTheTreeMenuImportIntoAnotherHomesTree) {
    auto w = open();
    const QString file = home.home().downDataDir() + QStringLiteral("/depts.qdb");
    dialogs.queue(file);
    // N5 exports the departments; the suggested name in the download folder begins with 导出部门资料_.
    child<QAction>(&*w, "N5")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.dir, home.home().downDataDir() + QStringLiteral("/导出部门资料_"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();

    // The other home has one department of its own; the imported ones join it.
    OtherDesk other({seed::department(QStringLiteral("1003"), QStringLiteral("仓库"))});
    ASSERT_TRUE(other.ok) << other.db.error().toStdString();
    auto there = openOn(other.home, other.db);
    // Before the import the other home has no 人事科.
    EXPECT_EQ(itemNamed(*there, QStringLiteral("人事科")), nullptr);
    dialogs.queue(file);
    prompter.queue(Answer::Yes);
    child<QAction>(&*there, "N6")->trigger();
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("共有记录条数：3; 导入记录条数：3; 错误记录条数：0; 重复记录条数：0"));
    // The three imported departments join 1003, the other home's own department.
    EXPECT_EQ(column(other.db, QStringLiteral("select Dept_Code||'|'||Dept_Name from MH_AttendDept order by Dept_Code")),
              (QStringList{QStringLiteral("1001|行政部"), QStringLiteral("100101|人事科"), QStringLiteral("1002|财务部"),
                           QStringLiteral("1003|仓库")}));
    // The tree shows them at the places their codes give, and the list follows the selection.
    QTreeWidgetItem* sub = itemNamed(*there, QStringLiteral("人事科"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->parent()->text(0), QStringLiteral("行政部"));
    ASSERT_NE(itemNamed(*there, QStringLiteral("仓库")), nullptr);
    // 1001, 1002 and 1003 are top departments under the root, while 100101 nests under 1001.
    EXPECT_EQ(there->TreeView1->topLevelItem(0)->childCount(), 3);
    ASSERT_NE(there->TreeView1->currentItem(), nullptr);
    // The name box follows whichever department is current after the reload.
    EXPECT_EQ(child<QLineEdit>(&*there, "Edit8")->text(), there->TreeView1->currentItem()->text(0));

    // The same file again: the window asks, and on No nothing changes.
    const int asked = int(prompter.entries.size());
    dialogs.queue(file);
    prompter.queue(Answer::No);
    // A second import of the same file is recognised and asked about; No keeps the department
    // count at 4.
    child<QAction>(&*there, "N6")->trigger();
    ASSERT_EQ(int(prompter.entries.size()), asked + 1);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("该导出文件数据已导入过！继续吗？"));
    EXPECT_EQ(column(other.db, QStringLiteral("select count(*) from MH_AttendDept")), QStringList{QStringLiteral("4")});
}

TEST_F(CardWindowTest, GridDownloadWritesTheShownRowsToATextFile) {
    auto w = open();
    w->TreeView1->setCurrentItem(itemNamed(*w, QStringLiteral("行政部")));
    ASSERT_EQ(w->DBGrid1->model()->rowCount(), 2);

    // Cancelling the dialog writes nothing.
    child<QAction>(&*w, "L1")->trigger();
    // Nothing is queued, so the dialog returns cancelled; the suggested name ends with the
    // selected department's name.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].request.dir, home.home().downDataDir() + QStringLiteral("/员工资料_行政部"));
    EXPECT_TRUE(dialogs.asked[0].request.filter.startsWith(QStringLiteral("TxtFile(*.TXT) (*.txt)")));
    // Cancelling leaves no file in the download folder.
    EXPECT_TRUE(QDir(home.home().downDataDir()).entryList(QDir::Files).isEmpty());

    const QString file = home.home().downDataDir() + QStringLiteral("/grid");
    dialogs.queue(file);
    child<QAction>(&*w, "L1")->trigger();
    QFile f(file + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is decoded with gb::decode and split on CRLF, dropping empty lines.
    const QStringList lines = gb::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A header line plus one line per shown row: 1 + 2 = 3.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("工号")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("0001")) && lines[1].contains(QStringLiteral("王小东")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("0002")) && lines[2].contains(QStringLiteral("李明")));
    EXPECT_TRUE(prompter.entries.empty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
