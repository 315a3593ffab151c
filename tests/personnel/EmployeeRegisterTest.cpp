/*
 * Tests EmployeeRegister on MH_CardReg: checking and adding entries, the next-code suggestion, the
 * per-department list dataset and its grid edits, deletes, duplicate searches, find, overlay gates
 * and staff moves. The Register fixture seeds two departments, two teams and one employee in 1002,
 * then starts with 1001 shown. Answers to questions are queued on the prompter, and said()
 * collects every message shown.
 */
#include "tests/personnel/PersonnelFixture.h"

using A = Prompter::Answer;

class Register : public PersonnelTest {
protected:
    void SetUp() override {
        PersonnelTest::SetUp();
        dept(QStringLiteral("1001"), QStringLiteral("一部"));
        dept(QStringLiteral("1002"), QStringLiteral("二部"));
        exec("insert into MH_AttendTeamSet values ('02','白班'),('01','常日班')");
        employee(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("11"), QStringLiteral("1002"), QStringLiteral("二部"));
        start(QStringLiteral("1001"));
    }
    EmployeeEntry entry() {
        EmployeeEntry e;
        e.code = QStringLiteral("007");
        e.name = QStringLiteral("O'Neil 100%");
        e.duty = QStringLiteral(" 职员 ");
        e.deposit = QStringLiteral("20.5");
        e.teamCode = QStringLiteral("01");
        e.teamName = QStringLiteral("常日班");
        e.card = QStringLiteral("0000123456");
        return e;
    }
};

TEST_F(Register, AddingStoresTheRowAndPreparesTheNextCode) {
    EXPECT_EQ(reg->teamNames(), (QStringList{"常日班", "白班"}));
    EXPECT_EQ(reg->teamPickList().size(), 3);
    // Adds entry() to 1001, which has no employees yet.
    const auto r = reg->add(entry(), tree.find(QStringLiteral("1001")));
    ASSERT_TRUE(r.added);
    // The next code adds one to 007 and keeps the width, and the focus returns to the code box for
    // the next entry.
    EXPECT_EQ(r.nextCode, QStringLiteral("008"));
    EXPECT_EQ(r.focus, EntryField::Code);
    EXPECT_EQ(said(), QStringList{"员工增加成功！"});
    // Duty is stored trimmed and Stop_Flag as NN. entry() sets no sex, so the value stored here is
    // EmployeeEntry's default.
    EXPECT_EQ(column("select Empl_Code||'|'||Empl_Name||'|'||Card_Code||'|'||Dept_Code||'|'||Dept_Name||'|'||"
                     "sex||'|'||Duty||'|'||Attend_Team_Code||'|'||Attend_Team_Name||'|'||Extend_Date||'|'||"
                     "Receive_Deposit||'|'||Stop_Flag from MH_CardReg where Empl_Code='007'"),
              QStringList{"007|O'Neil 100%|0000123456|1001|一部|男|职员|01|常日班|2024-03-05 09:30:00|20.5|NN"});
    EXPECT_TRUE(reg->hasEmplCode(QStringLiteral("007")));
    // The card lookup trims its input, so the padded card still matches.
    EXPECT_TRUE(reg->hasCardCode(QStringLiteral(" 0000123456 ")));
    EXPECT_EQ(reg->list().recordCount(), 1);
    // The new row is the only one in 1001's list, and its NO field is 1.
    EXPECT_EQ(reg->list().fieldByName(QStringLiteral("NO")).toInt(), 1);
}

// Each case breaks the entry in two ways, so the message shows which check runs first. The order
// is: duplicate code, duplicate card, selection, empty code, name, deposit, card, sex, team code,
// team name, then a deposit that is not a number. " 001 " and "11 " trim to the seeded employee's
// code and card.
TEST_F(Register, AddingRefusesInOrder) {
    struct Case {
        std::function<void(EmployeeEntry&)> change;
        int node; // -1: nothing selected
        const char* message;
        EntryField focus;
    };
    const int d = tree.find(QStringLiteral("1001"));
    const Case cases[] = {
        {[](EmployeeEntry& e) { e.code = QStringLiteral(" 001 "); e.card = QStringLiteral("11"); }, d,
         "该工号已经存在，不能增加！", EntryField::Code},
        {[](EmployeeEntry& e) { e.card = QStringLiteral("11 "); e.name.clear(); }, d, "该卡号已经存在，不能增加！",
         EntryField::Card},
        {[](EmployeeEntry& e) { e.name.clear(); }, -1, "请选择某个部门后再增加！", EntryField::Tree},
        {[](EmployeeEntry& e) { e.code = QStringLiteral("  "); e.name.clear(); }, d, "工号不能为空！", EntryField::Code},
        {[](EmployeeEntry& e) { e.name = QStringLiteral(" "); e.deposit.clear(); }, d, "姓名不能为空！", EntryField::Name},
        {[](EmployeeEntry& e) { e.deposit.clear(); e.card.clear(); }, d, "押金不能为空！", EntryField::Deposit},
        {[](EmployeeEntry& e) { e.card.clear(); e.sex.clear(); }, d, "卡号不能为空！", EntryField::Card},
        {[](EmployeeEntry& e) { e.sex.clear(); e.teamCode.clear(); }, d, "性别不能为空！", EntryField::Sex},
        {[](EmployeeEntry& e) { e.teamCode.clear(); e.teamName.clear(); }, d, "组号不能为空！", EntryField::TeamCode},
        {[](EmployeeEntry& e) { e.teamName.clear(); e.deposit = QStringLiteral("abc"); }, d, "组名不能为空！",
         EntryField::TeamName},
        // A deposit that is no number: no message, the deposit box gets the focus.
        {[](EmployeeEntry& e) { e.deposit = QStringLiteral("abc"); }, d, "", EntryField::Deposit},
    };
    for (const Case& c : cases) {
        prompter.entries.clear();
        EmployeeEntry e = entry();
        c.change(e);
        const auto r = reg->add(e, c.node);
        EXPECT_FALSE(r.added) << c.message;
        EXPECT_EQ(r.focus, c.focus) << c.message;
        EXPECT_EQ(said(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
    // No case stored a row, so only the seeded employee remains.
    EXPECT_EQ(scalar("select count(*) from MH_CardReg").toInt(), 1);
}

// The code is trimmed and cut to 8 characters, the card to 12 and the name to 20. The quoted text
// is stored as plain data.
TEST_F(Register, LongAndQuotedEntriesAreStoredCutToTheirColumns) {
    EmployeeEntry e = entry();
    e.code = QStringLiteral("  12345678901 ");
    e.card = QStringLiteral("1234567890123456");
    e.name = QStringLiteral("'; drop table MH_CardReg; --") + QString(30, QChar(0x4E2D));
    ASSERT_TRUE(reg->add(e, tree.find(QStringLiteral("1001"))).added);
    EXPECT_EQ(column("select Empl_Code||'|'||Card_Code||'|'||length(Empl_Name) from MH_CardReg where Dept_Code='1001'"),
              QStringList{"12345678|123456789012|20"});
    // The cut code is what the lists hold, so the same long entry is refused the second time.
    prompter.entries.clear();
    EXPECT_EQ(reg->add(e, tree.find(QStringLiteral("1001"))).focus, EntryField::Code);
    EXPECT_EQ(said(), QStringList{"该工号已经存在，不能增加！"});
}

// nextCode trims the input and adds one, padding with zeros to the old width ("099" gives "100").
// The result grows when needed ("999" gives "1000"). Input that is empty, has a letter or has a
// minus sign gives an empty string.
TEST(RegisterNextCode, IncrementsKeepingTheWidth) {
    const std::pair<const char*, const char*> cases[] = {
        {"007", "008"}, {"9", "10"}, {"A01", ""}, {"099", "100"}, {"999", "1000"}, {" 12 ", "13"}, {"", ""}, {"-5", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EmployeeRegister::nextCode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// The list for a department holds every code starting with it, so 1002 shows 001 and 002 from
// 100201, and the root shows all three.
TEST_F(Register, TheListOfADepartmentHoldsEveryoneBelowIt) {
    dept(QStringLiteral("100201"), QStringLiteral("二组"));
    employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("12"), QStringLiteral("100201"));
    employee(QStringLiteral("003"), QStringLiteral("丙"), QStringLiteral("13"), QStringLiteral("1001"));
    start(QStringLiteral("1002"));
    EXPECT_EQ(reg->list().recordCount(), 2);
    // The SQL text is checked exactly, double spaces included.
    EXPECT_EQ(EmployeeRegister::listSql(QStringLiteral("1002")),
              QStringLiteral("select * from MH_CardReg where Dept_Code like '1002%'  order by  Dept_Code,Empl_Code"));
    ASSERT_TRUE(reg->reload(DeptTree::root()));
    EXPECT_EQ(reg->list().recordCount(), 3);
}

// In the grid, a department name sets the matching code, and an unknown name leaves the code as it
// was. A team name sets its code, and an empty team name clears the code. post refuses a blank
// code or an empty department name.
TEST_F(Register, GridEditsKeepNamesAndCodesInStep) {
    start(QStringLiteral("10"));
    Dataset& d = reg->list();
    ASSERT_TRUE(d.setField(QStringLiteral("Dept_Name"), QStringLiteral("一部")));
    EXPECT_EQ(d.text(QStringLiteral("Dept_Code")), QStringLiteral("1001"));
    ASSERT_TRUE(d.setField(QStringLiteral("Dept_Name"), QStringLiteral("没有这个部门")));
    EXPECT_EQ(d.text(QStringLiteral("Dept_Code")), QStringLiteral("1001"));
    ASSERT_TRUE(d.setField(QStringLiteral("Attend_Team_Name"), QStringLiteral("白班")));
    EXPECT_EQ(d.text(QStringLiteral("Attend_Team_Code")), QStringLiteral("02"));
    ASSERT_TRUE(d.setField(QStringLiteral("Attend_Team_Name"), QString()));
    EXPECT_EQ(d.text(QStringLiteral("Attend_Team_Code")), QString());
    ASSERT_TRUE(d.setField(QStringLiteral("Empl_Code"), QStringLiteral(" ")));
    EXPECT_FALSE(d.post());
    ASSERT_TRUE(d.setField(QStringLiteral("Empl_Code"), QStringLiteral("001")));
    ASSERT_TRUE(d.setField(QStringLiteral("Dept_Name"), QStringLiteral("")));
    EXPECT_FALSE(d.post());
    EXPECT_EQ(said(), (QStringList{"工号不能为空！", "部门名称不能为空！"}));
    d.cancel();
    // A row appended in the grid gets "NN".
    ASSERT_TRUE(d.append());
    // The appended row gets Dept_Code 1002 from the name 二部.
    d.setField(QStringLiteral("Empl_Code"), QStringLiteral("050"));
    d.setField(QStringLiteral("Dept_Name"), QStringLiteral("二部"));
    ASSERT_TRUE(d.post()) << d.error().toStdString();
    EXPECT_EQ(column("select Stop_Flag||Dept_Code from MH_CardReg where Empl_Code='050'"), QStringList{"NN1002"});
}

TEST_F(Register, DeletingAsksTwiceAndReleasesTheCodes) {
    start(QStringLiteral("1002"));
    // The first question is left unanswered, so nothing is deleted.
    EXPECT_FALSE(reg->deleteCurrent());
    prompter.queue(A::Ok);
    prompter.queue(A::Ok);
    ASSERT_TRUE(reg->deleteCurrent());
    EXPECT_EQ(said(), (QStringList{"你真的删除员工【甲】吗？", "你真的删除员工【甲】吗？", "记录删除后不能恢复，继续吗？"}));
    EXPECT_EQ(scalar("select count(*) from MH_CardReg").toInt(), 0);
    EXPECT_FALSE(reg->hasEmplCode(QStringLiteral("001")));
    // The deleted employee's code and card are free again.
    EXPECT_FALSE(reg->hasCardCode(QStringLiteral("11")));
}

// With no duplicates, both searches keep the name order and put the cursor on the first record.
// With duplicates, the code search sorts by trimmed code and stops on the second row of the first
// pair it finds.
TEST_F(Register, DuplicateSearches) {
    employee(QStringLiteral("003"), QStringLiteral("丙"), QStringLiteral("33"), QStringLiteral("1002"));
    employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("22"), QStringLiteral("1001"));
    start(QStringLiteral("10"));
    reg->list().sortBy(QStringLiteral("Empl_Name"));
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < reg->list().recordCount(); ++i)
            out << reg->list().value(i, QStringLiteral("Empl_Name")).toString();
        return out;
    };
    const QStringList before = names();
    reg->list().last();
    EXPECT_FALSE(reg->searchDuplicateCodes());
    EXPECT_FALSE(reg->searchDuplicateCards());
    EXPECT_EQ(names(), before); // the order stays
    EXPECT_EQ(reg->list().recNo(), 1);
    EXPECT_EQ(said(), (QStringList{"检索完成，没有重复编号！", "检索完成，没有重复卡号！"}));

    // Duplicates: codes 002 twice (one padded), cards 33 twice.
    employee(QStringLiteral("002 "), QStringLiteral("戊"), QStringLiteral("33"), QStringLiteral("1001"));
    employee(QStringLiteral("009"), QStringLiteral("己"), QStringLiteral("99"), QStringLiteral("1001"));
    start(QStringLiteral("10"));
    prompter.entries.clear();
    EXPECT_TRUE(reg->searchDuplicateCodes());
    // 戊 comes after 乙 in the code-sorted list, so 戊 is the row reported and selected.
    EXPECT_EQ(said(), QStringList{"戊的编号[002]与上一个员工的编号重复！"});
    EXPECT_EQ(reg->list().text(QStringLiteral("Empl_Name")), QStringLiteral("戊"));
    QStringList codes;
    for (int i = 0; i < reg->list().recordCount(); ++i)
        codes << reg->list().value(i, QStringLiteral("Empl_Code")).toString().trimmed();
    EXPECT_EQ(codes, (QStringList{"001", "002", "002", "003", "009"}));
    EXPECT_TRUE(reg->searchDuplicateCards());
    // Sorted by card after the sort by code: 戊 (002) stays ahead of 丙 (003).
    EXPECT_EQ(said().last(), QStringLiteral("丙的卡号[33]与上一个员工的卡号重复！"));
}

// find tries codes, then names, then cards. 乙 is both a code (of 丙) and a name (of 077), and the
// code wins.
TEST_F(Register, FindTakesACodeBeforeANameBeforeACard) {
    employee(QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("77"), QStringLiteral("1001"));
    employee(QStringLiteral("077"), QStringLiteral("乙"), QStringLiteral("88"), QStringLiteral("1001"));
    start(QStringLiteral("10"));
    EXPECT_TRUE(reg->find(QStringLiteral("乙")).found);
    EXPECT_EQ(reg->list().text(QStringLiteral("Empl_Code")), QStringLiteral("乙"));
    // The trimmed 丙 matches a name, and that employee's code is 乙.
    EXPECT_TRUE(reg->find(QStringLiteral(" 丙 ")).found);
    EXPECT_EQ(reg->list().text(QStringLiteral("Empl_Code")), QStringLiteral("乙"));
    EXPECT_TRUE(reg->find(QStringLiteral("88")).found);
    EXPECT_EQ(reg->list().text(QStringLiteral("Empl_Code")), QStringLiteral("077"));
    // A blank search keeps the search open and asks for input.
    EXPECT_TRUE(reg->find(QStringLiteral(" ")).stayOpen);
    const auto none = reg->find(QStringLiteral("O'Neil%"));
    EXPECT_FALSE(none.found);
    // When nothing is found the cursor goes to the first record.
    EXPECT_EQ(reg->list().recNo(), 1);
    EXPECT_EQ(said(), (QStringList{"请输入员工工号/姓名或卡号!", "查无此人！"}));
}

// Find stays shut while either code overlay is open, and the new-code overlay cannot be opened
// twice. askOpenNewCard asks its question before checking the overlay, so even an accepted
// question is refused while the new-code overlay is open.
TEST_F(Register, OverlayGates) {
    EXPECT_FALSE(reg->mayOpenFind(Overlay::NewCard));
    EXPECT_FALSE(reg->mayOpenFind(Overlay::NewCode));
    EXPECT_TRUE(reg->mayOpenFind(Overlay::None));
    EXPECT_FALSE(reg->mayOpenNewCode(Overlay::NewCode));
    EXPECT_FALSE(reg->askOpenNewCard(Overlay::None)); // Cancel
    prompter.queue(A::Ok);
    EXPECT_FALSE(reg->askOpenNewCard(Overlay::NewCode));
    EXPECT_EQ(said(), (QStringList{"请先退出修改卡号窗口！", "请先退出修改工号窗口！", "请先退出修改工号窗口！",
                                   "你确定要修改该员工的卡号吗？", "你确定要修改该员工的卡号吗？",
                                   "请先退出修改工号窗口！"}));
}

TEST_F(Register, StaffDropsMovesAndDeletions) {
    employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("12"), QStringLiteral("1002"), QStringLiteral("二部"));
    start(QStringLiteral("1002"));
    // Dropping the current row on 1001 moves it out of the shown list.
    ASSERT_TRUE(reg->dropCurrentOn(tree.find(QStringLiteral("1001"))));
    EXPECT_EQ(reg->list().recordCount(), 1);
    EXPECT_EQ(column("select Dept_Code||Dept_Name from MH_CardReg order by Empl_Code"),
              (QStringList{"1001一部", "1002二部"}));
    ASSERT_TRUE(reg->dropCurrentOn(DeptTree::root()));
    // A drop on the root stores root code 10 and the root's name.
    EXPECT_EQ(column("select Dept_Code||Dept_Name from MH_CardReg where Empl_Code='002'"), QStringList{"10全体部门"});

    // Moving every employee of the root's list to 1002.
    start(QStringLiteral("10"));
    QStringList names, codes;
    // The choices are the stored departments, without the root.
    ASSERT_TRUE(reg->moveStaffChoices(&names, &codes));
    EXPECT_EQ(names, (QStringList{"一部", "二部"}));
    // A blank department name keeps the dialog open.
    EXPECT_TRUE(reg->moveStaff(QStringLiteral(" "), QString()).stayOpen);
    // No answer is queued, so the move question is declined and the dialog stays open.
    EXPECT_TRUE(reg->moveStaff(names[1], codes[1]).stayOpen); // No
    prompter.queue(A::Yes);
    EXPECT_TRUE(reg->moveStaff(names[1], codes[1]).moved);
    EXPECT_EQ(column("select distinct Dept_Code||Dept_Name from MH_CardReg"), QStringList{"1002二部"});

    // A failure half way changes no row.
    exec("create trigger no_002 before update on MH_CardReg when old.Empl_Code='002' begin "
         "select raise(abort, 'locked'); end");
    // The trigger blocks only employee 002, so the move fails part-way.
    const QStringList before = dump("MH_CardReg");
    prompter.queue(A::Yes);
    EXPECT_FALSE(reg->moveStaff(names[0], codes[0]).moved);
    EXPECT_EQ(said().last(), QStringLiteral("调动失败！"));
    // No row changed, and the list still shows 1002.
    EXPECT_EQ(dump("MH_CardReg"), before);
    EXPECT_EQ(reg->list().text(QStringLiteral("Dept_Code")), QStringLiteral("1002"));

    // Deleting all staff of the list, after two questions.
    prompter.entries.clear();
    prompter.queue(A::Ok);
    prompter.queue(A::Ok);
    // From the root, every employee is deleted after two confirmations, and their codes and cards
    // are freed.
    ASSERT_TRUE(reg->deleteAllStaff(DeptTree::root()));
    EXPECT_EQ(said(), (QStringList{"你真的删除部门【全体部门】下的所有员工吗？", "记录删除后不能恢复，继续吗？"}));
    EXPECT_EQ(scalar("select count(*) from MH_CardReg").toInt(), 0);
    EXPECT_FALSE(reg->hasEmplCode(QStringLiteral("001")));
    EXPECT_FALSE(reg->hasCardCode(QStringLiteral("12")));
}
