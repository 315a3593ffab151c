/*
 * Tests DepartmentEditor against the PersonnelTest fixture. dept() and employee() seed
 * MH_AttendDept and MH_CardReg, and start() then builds the DeptTree and the editors. Prompter
 * answers are queued ahead of each call, and any question left without a queued answer counts as
 * declined. said() lists every question and notice in the order shown. Adding and renaming take
 * two steps: askAdd or askRename asks and switches the editor's mode, then confirmName validates
 * the name and writes it. A drop asks about a move first and then about a swap, and a failed move
 * or swap leaves both tables unchanged.
 */
#include "tests/personnel/PersonnelFixture.h"

using A = Prompter::Answer;

TEST_F(PersonnelTest, AddingUnderAnEmptyTableCreates1001ThenFillsGaps) {
    start();
    // With no department stored, the default selection falls back to the root.
    EXPECT_EQ(tree.defaultSelection(), DeptTree::root());
    QString preset;
    // Ok confirms askAdd's question, so the editor enters Adding mode and preset receives the
    // suggested name.
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->askAdd(DeptTree::root(), &preset));
    EXPECT_EQ(preset, QStringLiteral("新部门"));
    EXPECT_EQ(editor->mode(), DepartmentEditor::Mode::Adding);
    EXPECT_EQ(said(), QStringList{"你真在部门【全体部门】上增加部门吗？"});
    // The stored name is trimmed and keeps its quote and percent sign unchanged.
    const auto r = editor->confirmName(DeptTree::root(), QStringLiteral("  O'Neil 100% 部 "));
    ASSERT_TRUE(r.done);
    EXPECT_EQ(editor->mode(), DepartmentEditor::Mode::Idle);
    // The first child of root code 10 takes the two-digit suffix 01, giving 1001.
    EXPECT_EQ(tree.node(r.node).code, QStringLiteral("1001"));
    EXPECT_EQ(dump("MH_AttendDept"), QStringList{"1001|O'Neil 100% 部|2024-03-05 09:30:00|"});
    EXPECT_EQ(tree.nameList(), QStringList{"O'Neil 100% 部"});

    // 1001, 1002, 1004 stored: the next is 1003.
    dept(QStringLiteral("1002"), QStringLiteral("二部"));
    dept(QStringLiteral("1004"), QStringLiteral("四部"));
    // Rebuilds the tree from the table so that the directly inserted 1002 and 1004 are seen before
    // the next code is chosen.
    start();
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->askAdd(DeptTree::root(), &preset));
    EXPECT_EQ(tree.node(editor->confirmName(DeptTree::root(), QStringLiteral("三部")).node).code,
              QStringLiteral("1003"));
    // Children come back in code order, so the new 1003 sits between 1002 and 1004.
    EXPECT_EQ(tree.childCodes(DeptTree::root()), (QStringList{"1001", "1002", "1003", "1004"}));
}

// The refusals appear in the order they are checked: no selection, depth, the user's cancel, then
// an empty name and a duplicate name inside confirmName.
TEST_F(PersonnelTest, AddingRefusesInOrder) {
    dept(QStringLiteral("1001"), QStringLiteral("一部"));
    dept(QStringLiteral("100101"), QStringLiteral("一组"));
    dept(QStringLiteral("10010101"), QStringLiteral("一班"));
    dept(QStringLiteral("1001010101"), QStringLiteral("一小队"));
    start();
    QString preset;
    // Node -1 means that nothing is selected.
    EXPECT_FALSE(editor->askAdd(-1, &preset));
    // 1001010101 is level 4 (10 plus four pairs), so a child of it would be a fifth level.
    EXPECT_FALSE(editor->askAdd(tree.find(QStringLiteral("1001010101")), &preset));
    // No answer is queued, so the question is declined and the mode stays Idle.
    EXPECT_FALSE(editor->askAdd(DeptTree::root(), &preset)); // Cancel
    EXPECT_EQ(editor->mode(), DepartmentEditor::Mode::Idle);
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->askAdd(tree.find(QStringLiteral("10010101")), &preset));
    // A name of only spaces trims to empty.
    EXPECT_FALSE(editor->confirmName(tree.find(QStringLiteral("10010101")), QStringLiteral("   ")).done);
    // 一组 lives under 1001 and is not a sibling of the new node, so the duplicate check covers
    // names across the whole tree.
    EXPECT_FALSE(editor->confirmName(tree.find(QStringLiteral("10010101")), QStringLiteral(" 一组 ")).done);
    // A refused name keeps the editor in Adding mode, so the user can retry without asking again.
    EXPECT_EQ(editor->mode(), DepartmentEditor::Mode::Adding);
    EXPECT_EQ(said(), (QStringList{"请选择某个部门后再增加！", "部门不能超过4级，请另选上级部门后再增加！",
                                   "你真在部门【全体部门】上增加部门吗？", "你真在部门【一班】上增加部门吗？",
                                   "部门名称不能为空，不能增加！", "该部门名称已经存在，不能增加！"}));
    // An overlong name is cut to the column and stored.
    const auto r = editor->confirmName(tree.find(QStringLiteral("10010101")), QString(40, QLatin1Char('x')));
    ASSERT_TRUE(r.done);
    // The new code is 1001010102 because suffix 01 is taken under 10010101, and the 40-character
    // name is stored cut to 32.
    EXPECT_EQ(column("select Dept_Name from MH_AttendDept where Dept_Code='1001010102'"),
              QStringList{QString(32, QLatin1Char('x'))});
}

// Children 100101 to 100199 use every two-digit suffix, so confirmName refuses and the table keeps
// its 1 + 99 rows.
TEST_F(PersonnelTest, AChildIsRefusedUnderADepartmentWithNinetyNine) {
    dept(QStringLiteral("1001"), QStringLiteral("一部"));
    for (int n = 1; n <= 99; ++n)
        dept(QStringLiteral("1001%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("组%1").arg(n));
    start();
    QString preset;
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->askAdd(tree.find(QStringLiteral("1001")), &preset));
    EXPECT_FALSE(editor->confirmName(tree.find(QStringLiteral("1001")), QStringLiteral("第一百组")).done);
    EXPECT_EQ(said().last(), QStringLiteral("该部门下已有99个下级部门，不能再增加！"));
    EXPECT_EQ(scalar("select count(*) from MH_AttendDept").toInt(), 100);
}

// Renaming rewrites Dept_Name only for employees whose Dept_Code equals the renamed code, so 002
// under 100101 keeps 一组.
TEST_F(PersonnelTest, RenamingChangesTheDepartmentAndItsOwnEmployeesOnly) {
    dept(QStringLiteral("1001"), QStringLiteral("一部"));
    dept(QStringLiteral("100101"), QStringLiteral("一组"));
    dept(QStringLiteral("1002"), QStringLiteral("二部"));
    employee(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("11"), QStringLiteral("1001"), QStringLiteral("一部"));
    employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("12"), QStringLiteral("100101"), QStringLiteral("一组"));
    start();
    const int one = tree.find(QStringLiteral("1001"));
    QString preset;
    // The root cannot be renamed, and no question is asked.
    EXPECT_FALSE(editor->askRename(DeptTree::root(), &preset));
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->askRename(one, &preset));
    // The preset for a rename is the department's current name.
    EXPECT_EQ(preset, QStringLiteral("一部"));
    EXPECT_FALSE(editor->confirmName(one, QStringLiteral("二部")).done);
    // Keeping its own name is accepted and does not count as a duplicate.
    EXPECT_TRUE(editor->confirmName(one, QStringLiteral("一部")).done); // its own name
    // A done confirmName returns the editor to Idle, so a second rename has to ask again.
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->askRename(one, &preset));
    EXPECT_TRUE(editor->confirmName(one, QStringLiteral("Ann's 50%")).done);
    EXPECT_EQ(said(), (QStringList{"请选择某个部门后再改！", "你真的要修改部门【一部】吗？",
                                   "该部门名称已经存在，不能修改！", "你真的要修改部门【一部】吗？"}));
    // Sorted by Empl_Code: 001 in 1001 is renamed, while 002 in 100101 keeps its name.
    EXPECT_EQ(column("select Dept_Name from MH_CardReg order by Empl_Code"), (QStringList{"Ann's 50%", "一组"}));
    EXPECT_EQ(column("select Dept_Name from MH_AttendDept where Dept_Code='1001'"), QStringList{"Ann's 50%"});
    EXPECT_EQ(tree.node(one).name, QStringLiteral("Ann's 50%"));
    EXPECT_EQ(tree.nameList().first(), QStringLiteral("Ann's 50%"));
}

// A department with an employee anywhere in its subtree is refused. Otherwise two questions are
// asked, a confirmation and then a warning, and the whole subtree is removed.
TEST_F(PersonnelTest, DeletingOnlyEmptyDepartmentsWithEverythingBelow) {
    dept(QStringLiteral("1001"), QStringLiteral("一部"));
    dept(QStringLiteral("100101"), QStringLiteral("一组"));
    dept(QStringLiteral("10010101"), QStringLiteral("一班"));
    dept(QStringLiteral("1002"), QStringLiteral("二部"));
    dept(QStringLiteral("100201"), QStringLiteral("二组"));
    employee(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("11"), QStringLiteral("100201"));
    start();
    // 1002 itself has no employee, but 100201 below it does.
    EXPECT_FALSE(editor->remove(tree.find(QStringLiteral("1002"))).confirmed);   // an employee below
    // The root with employees anywhere gets the same non-empty message.
    EXPECT_FALSE(editor->remove(DeptTree::root()).confirmed);                     // employees anywhere
    prompter.queue(A::Ok); // then Cancel on the warning
    const auto half = editor->remove(tree.find(QStringLiteral("1001")));
    // The first question was accepted, so confirmed is true, but the declined warning stops the
    // delete.
    EXPECT_TRUE(half.confirmed);
    EXPECT_FALSE(half.deleted);
    prompter.queue(A::Ok);
    prompter.queue(A::Ok);
    EXPECT_TRUE(editor->remove(tree.find(QStringLiteral("1001"))).deleted);
    EXPECT_EQ(said(), (QStringList{"不能删除非空部门！", "不能删除非空部门！", "你真的删除部门【一部】吗？",
                                   "记录删除后不能恢复，继续吗？", "你真的删除部门【一部】吗？",
                                   "记录删除后不能恢复，继续吗？"}));
    // Entry 3 is the second-stage warning of the first attempt, after two refusals and one
    // confirmation.
    EXPECT_EQ(prompter.entries[3].title, QStringLiteral("警告"));
    // 1001, 100101 and 10010101 are all removed, and the 1002 branch is untouched.
    EXPECT_EQ(column("select Dept_Code from MH_AttendDept order by Dept_Code"), (QStringList{"1002", "100201"}));
    EXPECT_EQ(tree.codeList(), (QStringList{"1002", "100201"}));
    EXPECT_EQ(tree.find(QStringLiteral("10010101")), -1);

    // Even with no employee at all, the root is refused, with its own message.
    exec("delete from MH_CardReg");
    // Clearing the entries leaves said() with only the next message.
    prompter.entries.clear();
    EXPECT_FALSE(editor->remove(DeptTree::root()).confirmed);
    EXPECT_EQ(said(), QStringList{"请选择某个部门后再删除！"});
}

// A refresh inserts one department row per Dept_Code that employees use and the department table
// lacks, with Fact_Number set to the number of those employees. Root code 10, empty codes and the
// existing 1001 add no row.
TEST_F(PersonnelTest, RefreshAddsOneRowPerMissingCodeWithItsCount) {
    dept(QStringLiteral("1001"), QStringLiteral("一部"));
    employee(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("11"), QStringLiteral("1001"));
    employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("12"), QStringLiteral("1003"), QStringLiteral("三部a"));
    employee(QStringLiteral("003"), QStringLiteral("丙"), QStringLiteral("13"), QStringLiteral("1003"), QStringLiteral("三部b"));
    employee(QStringLiteral("004"), QStringLiteral("丁"), QStringLiteral("14"), QStringLiteral("100301"), QStringLiteral("O'K"));
    employee(QStringLiteral("005"), QStringLiteral("戊"), QStringLiteral("15"), QStringLiteral("10"), QStringLiteral("全体部门"));
    employee(QStringLiteral("006"), QStringLiteral("己"), QStringLiteral("16"), QString(), QString());
    // A row with a NULL code is stored, and the refresh does not count it as covering any code.
    exec("insert into MH_AttendDept (Dept_Code,Dept_Name) values (NULL,'无代号')");
    start();
    EXPECT_FALSE(editor->refreshFromMenu()); // Cancel
    // Both rows are still there: 1001 and the NULL-code row.
    EXPECT_EQ(scalar("select count(*) from MH_AttendDept").toInt(), 2);
    prompter.queue(A::Ok);
    ASSERT_TRUE(editor->refreshFromMenu());
    // The question appears once for the cancelled try and once for the accepted one, followed by
    // the success notice.
    EXPECT_EQ(said(), (QStringList{"您真的要刷新部门资料吗？", "您真的要刷新部门资料吗？", "刷新成功！！！"}));
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("警告"));
    // Only the inserted rows carry a Fact_Number. 1003 has two employees and takes the name 三部b of
    // employee 003.
    EXPECT_EQ(column("select Dept_Code||'|'||Dept_Name||'|'||Fact_Number from MH_AttendDept "
                     "where Fact_Number is not null order by Dept_Code"),
              (QStringList{"1003|三部b|2", "100301|O'K|1"}));
    // The tree is rebuilt, so the inserted 100301 sits under the inserted 1003.
    EXPECT_EQ(tree.childCodes(tree.find(QStringLiteral("1003"))), QStringList{"100301"});
    // The default selection is now the first top-level department, not the root.
    EXPECT_EQ(tree.node(tree.defaultSelection()).code, QStringLiteral("1001"));
    int added = -1;
    QString err;
    // After the refresh no code is missing, so repair adds nothing.
    ASSERT_TRUE(editor->repair(&err, &added));
    EXPECT_EQ(added, 0);
}


// Builds three top-level branches of different depths, with employees on levels 1, 2 and 3. depts
// and staff are snapshots taken after start(), used to prove that a refused or failed change left
// the tables alone.
class DeptMoves : public PersonnelTest {
protected:
    void SetUp() override {
        PersonnelTest::SetUp();
        dept(QStringLiteral("1001"), QStringLiteral("一部"));
        dept(QStringLiteral("100101"), QStringLiteral("一组"));
        dept(QStringLiteral("1002"), QStringLiteral("二部"));
        dept(QStringLiteral("100201"), QStringLiteral("二组"));
        dept(QStringLiteral("1003"), QStringLiteral("三部"));
        dept(QStringLiteral("100301"), QStringLiteral("三组"));
        dept(QStringLiteral("10030101"), QStringLiteral("三班"));
        employee(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("11"), QStringLiteral("1003"));
        employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("12"), QStringLiteral("10030101"));
        employee(QStringLiteral("003"), QStringLiteral("丙"), QStringLiteral("13"), QStringLiteral("100201"));
        employee(QStringLiteral("004"), QStringLiteral("丁"), QStringLiteral("14"), QStringLiteral("1001"));
        start();
        depts = dump("MH_AttendDept");
        staff = dump("MH_CardReg");
    }
    QStringList codes() { return column("select Dept_Code from MH_AttendDept order by Dept_Code"); }
    QStringList staffCodes() { return column("select Empl_Code||'@'||Dept_Code from MH_CardReg order by Empl_Code"); }
    QStringList depts, staff;
};

TEST_F(DeptMoves, AThreeLevelSubtreeFitsUnderAFirstLevelDepartmentOnly) {
    // Under second-level 100101: 2 + 3 levels would make five.
    const int s = tree.find(QStringLiteral("1003"));
    // Yes answers the move question. The depth check runs only after it, which is why the error
    // follows the question.
    prompter.queue(A::Yes);
    const auto refused = editor->drop(s, tree.find(QStringLiteral("100101")));
    EXPECT_FALSE(refused.rebuilt);
    EXPECT_EQ(said(), (QStringList{"你真的要将[三部]移到[一组]下面吗？", "部门级别不能超过4级！"}));
    EXPECT_EQ(dump("MH_AttendDept"), depts);
    QString err;
    // move() works on codes, asks nothing, and reports the same depth error through err.
    EXPECT_FALSE(editor->move(QStringLiteral("1003"), QStringLiteral("100101"), &err));
    EXPECT_EQ(err, QStringLiteral("部门级别不能超过4级！"));

    // Under first-level 1001 (a sibling: the move question is answered Yes).
    prompter.entries.clear();
    int busyCalls = 0;
    // Counts calls to the busy callback, which a successful move invokes twice.
    editor->busy = [&](bool) { ++busyCalls; };
    prompter.queue(A::Yes);
    const auto moved = editor->drop(tree.find(QStringLiteral("1003")), tree.find(QStringLiteral("1001")));
    ASSERT_TRUE(moved.rebuilt);
    EXPECT_EQ(busyCalls, 2);
    // After a move the drop target is the one to select.
    EXPECT_EQ(moved.selectCode, QStringLiteral("1001"));
    EXPECT_EQ(said(), QStringList{"你真的要将[三部]移到[一部]下面吗？"});
    // 1003 becomes 100102, the lowest free suffix under 1001, and its subtree is rebased: 100301
    // becomes 10010201 and 10030101 becomes 1001020101.
    EXPECT_EQ(codes(), (QStringList{"1001", "100101", "100102", "10010201", "1001020101", "1002", "100201"}));
    // Each employee follows its department's new code. 003 and 004 were outside the moved branch
    // and keep theirs.
    EXPECT_EQ(staffCodes(), (QStringList{"001@100102", "002@1001020101", "003@100201", "004@1001"}));
    // Names and dates stay; the tree shows the stored state.
    EXPECT_EQ(column("select Dept_Name from MH_AttendDept where Dept_Code='1001020101'"), QStringList{"三班"});
    // The rebuilt tree places the deepest moved node at level 4.
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("1001020101"))).level, 4);
}

// For siblings the move question is declined and the swap question accepted. The two subtrees then
// trade codes: 二部's branch takes 1003's codes and the other way round.
TEST_F(DeptMoves, SwappingTwoTopLevelDepartmentsExchangesEveryCodeBelowThem) {
    prompter.queue(A::No);  // not a move
    prompter.queue(A::Yes); // a swap
    const auto r = editor->drop(tree.find(QStringLiteral("1002")), tree.find(QStringLiteral("1003")));
    ASSERT_TRUE(r.rebuilt);
    EXPECT_EQ(said(), (QStringList{"你真的要将[二部]移到[三部]下面吗？", "你是否想将[二部]和[三部]对调？"}));
    EXPECT_EQ(column("select Dept_Code||'='||Dept_Name from MH_AttendDept order by Dept_Code"),
              (QStringList{"1001=一部", "100101=一组", "1002=三部", "100201=三组", "10020101=三班", "1003=二部",
                           "100301=二组"}));
    // 001 goes 1003→1002, 002 goes 10030101→10020101 and 003 goes 100201→100301. 004 in 1001 is
    // untouched.
    EXPECT_EQ(staffCodes(), (QStringList{"001@1002", "002@10020101", "003@100301", "004@1001"}));
    // Only the five rewritten rows (1002, 100201, 10020101, 1003, 100301) get the operator stamp,
    // while 1001 and 100101 keep the one they were seeded with.
    EXPECT_EQ(column("select count(*) from MH_AttendDept where Operater_Date='2024-03-05 09:30:00'"),
              QStringList{"5"});
    // The dragged department now sits where the target was, which is selected.
    EXPECT_EQ(tree.node(tree.find(r.selectCode)).name, QStringLiteral("二部"));
    EXPECT_EQ(tree.childCodes(DeptTree::root()), (QStringList{"1001", "1002", "1003"}));

    // Declining both questions changes nothing; a department of another parent is only asked to move.
    prompter.entries.clear();
    // Siblings: both questions are asked and declined, giving two messages.
    EXPECT_FALSE(editor->drop(tree.find(QStringLiteral("1001")), tree.find(QStringLiteral("1002"))).rebuilt);
    // Different parents: only the move question is asked, giving one message, three in all.
    EXPECT_FALSE(editor->drop(tree.find(QStringLiteral("100101")), tree.find(QStringLiteral("1003"))).rebuilt);
    EXPECT_EQ(said().size(), 3);
}

TEST_F(DeptMoves, DropsThatWouldBreakTheTreeAreNotAccepted) {
    const int one = tree.find(QStringLiteral("1001"));
    const int group = tree.find(QStringLiteral("100101"));
    EXPECT_FALSE(editor->acceptsDrop(one, one));
    EXPECT_FALSE(editor->acceptsDrop(group, one));                 // onto its parent
    EXPECT_FALSE(editor->acceptsDrop(one, group));                 // onto its child
    EXPECT_FALSE(editor->acceptsDrop(DeptTree::root(), one));      // the root
    // Dropping a department on the root is allowed.
    EXPECT_TRUE(editor->acceptsDrop(group, DeptTree::root()));
    EXPECT_TRUE(editor->acceptsDrop(one, tree.find(QStringLiteral("100201"))));
    QString err;
    // A department cannot move under its own descendant, and the tables stay as they were.
    EXPECT_FALSE(editor->move(QStringLiteral("1003"), QStringLiteral("10030101"), &err)); // into itself
    EXPECT_EQ(dump("MH_AttendDept"), depts);
}

TEST_F(DeptMoves, AFailureHalfWayLeavesEveryTableAsBefore) {
    // The employees are rewritten before the departments; the departments refuse.
    exec("create trigger no_dept_change before update on MH_AttendDept begin "
         "select raise(abort, 'department table locked'); end");
    prompter.queue(A::Yes);
    const auto r = editor->drop(tree.find(QStringLiteral("1003")), tree.find(QStringLiteral("1001")));
    // rebuilt is true even when the move fails, so the tree is reloaded from the restored tables.
    EXPECT_TRUE(r.rebuilt);
    EXPECT_EQ(said().last(), QStringLiteral("移动失败！按确定后退回原状！"));
    EXPECT_EQ(dump("MH_AttendDept"), depts);
    // The employee updates that ran before the failing department update are undone as well.
    EXPECT_EQ(dump("MH_CardReg"), staff);

    exec("drop trigger no_dept_change");
    // This trigger refuses employee updates into codes under 1002, which the swap of 1003 and 1002
    // needs.
    exec("create trigger no_staff_change before update on MH_CardReg when new.Dept_Code like '1002%' begin "
         "select raise(abort, 'register locked'); end");
    prompter.queue(A::No);
    prompter.queue(A::Yes);
    editor->drop(tree.find(QStringLiteral("1003")), tree.find(QStringLiteral("1002")));
    EXPECT_EQ(said().last(), QStringLiteral("对调失败！按确定后退回原状！"));
    EXPECT_EQ(dump("MH_AttendDept"), depts);
    EXPECT_EQ(dump("MH_CardReg"), staff);
    // The tree still shows 100301 under 1003.
    EXPECT_EQ(tree.childCodes(tree.find(QStringLiteral("1003"))), QStringList{"100301"});
}
