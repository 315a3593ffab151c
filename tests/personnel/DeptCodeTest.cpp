/*
 * Checks the deptcode helpers and DeptTree::build without touching the database. A code is 10 for
 * the root plus two digits per level, up to four levels. A child takes the lowest free suffix, and
 * build places rows under parents that exist while listing the other rows as unplaced.
 */
#include "tests/personnel/PersonnelFixture.h"
#include "personnel/core/DeptCode.h"

// Each case lists the existing children of a parent and the expected new code. Examples: {1001,
// 1002, 1004} gives 1003, {1002} gives 1001, and full without 100201 frees 01 again.
TEST(DeptCode, ChildCodeIsTheLowestFreeNumber) {
    struct Case {
        const char* parent;
        QStringList children;
        const char* code; // empty: refused
    };
    QStringList full;
    for (int n = 1; n <= 99; ++n)
        full << QStringLiteral("1002%1").arg(n, 2, 10, QLatin1Char('0'));
    const Case cases[] = {
        {"10", {}, "1001"},
        {"10", {"1001", "1002", "1004"}, "1003"},
        {"10", {"1001", "1002", "1003"}, "1004"},
        {"10", {"1002"}, "1001"},
        {"1002", {}, "100201"},
        {"10020304", {}, "1002030401"},
        {"1002030401", {}, ""},
        {"1002", full, ""},
        {"1002", full.mid(1), "100201"},
    };
    for (const Case& c : cases) {
        const deptcode::NewCode nc = deptcode::childCode(QString::fromUtf8(c.parent), c.children);
        // ok must be true exactly when a code is expected.
        EXPECT_EQ(nc.ok, *c.code != 0) << c.parent;
        EXPECT_EQ(nc.code, QString::fromUtf8(c.code)) << c.parent;
        if (!nc.ok) {
            EXPECT_FALSE(nc.error.isEmpty());
        }
    }
    EXPECT_EQ(deptcode::childCode(QStringLiteral("1002030401"), {}).error,
              QStringLiteral("部门不能超过4级，请另选上级部门后再增加！"));
    EXPECT_EQ(deptcode::childCode(QStringLiteral("1002"), full).error,
              QStringLiteral("该部门下已有99个下级部门，不能再增加！"));
}

// level counts the digit pairs after 10. An odd length, a prefix other than 10, or a non-digit
// gives -1.
TEST(DeptCode, LevelsAndRanges) {
    EXPECT_EQ(deptcode::level(QStringLiteral("10")), 0);
    EXPECT_EQ(deptcode::level(QStringLiteral("1001")), 1);
    EXPECT_EQ(deptcode::level(QStringLiteral("1001020304")), 4);
    EXPECT_EQ(deptcode::level(QStringLiteral("100")), -1);
    EXPECT_EQ(deptcode::level(QStringLiteral("2001")), -1);
    EXPECT_EQ(deptcode::level(QStringLiteral("10a1")), -1);
    EXPECT_EQ(deptcode::parentOf(QStringLiteral("100203")), QStringLiteral("1002"));
    // The last digit 9 becomes ':', the next character, so every code beginning with 1009 sorts
    // below this bound.
    EXPECT_EQ(deptcode::upperBound(QStringLiteral("1009")), QStringLiteral("100:"));
    // The prefix 1003 is replaced by 100107, so 100305 becomes 100107 followed by 05.
    EXPECT_EQ(deptcode::rebase(QStringLiteral("100305"), QStringLiteral("1003"), QStringLiteral("100107")),
              QStringLiteral("10010705"));
}

// The rows are given unsorted, and one of them has a missing parent while another has a malformed
// code.
TEST(DeptTreeBuild, PlacesByLengthUnderTheParentAndListsEveryRow) {
    DeptTree t;
    t.build({{QStringLiteral("100201"), QStringLiteral("二组")},
             {QStringLiteral("1001"), QStringLiteral("一部")},
             {QStringLiteral("1002"), QStringLiteral("二部")},
             {QStringLiteral("100301"), QStringLiteral("无上级")}, // its parent 1003 is missing
             {QStringLiteral("123"), QStringLiteral("坏代号")},
             {QStringLiteral("10020101"), QStringLiteral("二组甲")}});
    // codeList is in code order and includes the unplaced rows.
    EXPECT_EQ(t.codeList(), (QStringList{"1001", "1002", "100201", "10020101", "100301", "123"}));
    EXPECT_EQ(t.nameList().size(), 6);
    EXPECT_EQ(t.childCodes(DeptTree::root()), (QStringList{"1001", "1002"}));
    EXPECT_EQ(t.childCodes(t.find(QStringLiteral("1002"))), QStringList{"100201"});
    EXPECT_EQ(t.node(t.find(QStringLiteral("10020101"))).level, 3);
    EXPECT_EQ(t.find(QStringLiteral("100301")), -1);
    EXPECT_EQ(t.unplaced(), (QStringList{"100301", "123"}));
    // height counts the levels from the node down, counting the node itself: 1002, 100201,
    // 10020101 gives 3.
    EXPECT_EQ(t.height(t.find(QStringLiteral("1002"))), 3);
    EXPECT_EQ(t.height(t.find(QStringLiteral("1001"))), 1);
    EXPECT_EQ(t.node(t.defaultSelection()).code, QStringLiteral("1001"));

    // An empty build leaves only the root, which becomes the default selection.
    t.build({});
    EXPECT_EQ(t.defaultSelection(), DeptTree::root());
    EXPECT_EQ(t.node(DeptTree::root()).name, QStringLiteral("全体部门"));
}
