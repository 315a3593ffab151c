/*
 * Tests DatasetModel, the item model that shows a Dataset's records as grid rows and columns.
 * Columns come from a list of field names or default to every field; titles come from labels or
 * fall back to the field name. Each test checks display and edit roles, widths, editability and
 * the running-number colours, and that rows follow the dataset through open, append, post, cancel,
 * remove and close. The fixture opens a fresh home database before each test.
 */
#include "desk/db/DatasetModel.h"
#include "tests/support/DbTestSupport.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QColor>

namespace {

// Adds to TempHome a fresh database opened in SetUp, and a helper that reads the horizontal titles
// in column order.
class DatasetModelTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        openFresh();
    }
    static QStringList titles(const DatasetModel& m) {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c)
            out << m.headerData(c, Qt::Horizontal).toString();
        return out;
    }
};

// The model is built before the dataset opens: it has no rows while the dataset is closed, yet its
// titles are already there. Sign_Flag has no label and keeps its field name as title.
TEST_F(DatasetModelTest, ShowsLabelsAndFormatsAndFollowsTheDataset) {
    exec(QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name, Brush_Date, Brush_Hour) values "
                        "('a', '2006-01-09 08:00:00', 8), ('b', '2006-01-09 09:30:00', 9)"));
    Dataset ds(db.connection(), QStringLiteral("select * from MH_AttendResourceRecord Order By Brush_Date"));
    ds.addRecordNumberField();
    // The tester compares column 0 around changes; the running number changes on purpose, so it comes second.
    DatasetModel m(&ds, {QStringLiteral("Empl_Name"), QStringLiteral("No"), QStringLiteral("Brush_Date"),
                         QStringLiteral("Brush_Hour"), QStringLiteral("Sign_Flag")});
    // Fatal mode aborts on any inconsistency between the model's signals and its answers during
    // all the steps below.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(titles(m),
              (QStringList{QStringLiteral("姓名"), QStringLiteral("序号"), QStringLiteral("刷卡时间"),
                           QStringLiteral("小时"), QStringLiteral("Sign_Flag")}));

    ASSERT_TRUE(ds.open());
    ASSERT_EQ(m.rowCount(), 2);
    // The running number counts from 1, so row index 1 shows "2".
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("2"));
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("b"));
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("2006-01-09")); // shown "yyyy-mm-dd"
    EXPECT_EQ(m.data(m.index(1, 2), Qt::EditRole).toString(), QStringLiteral("2006-01-09 09:30:00"));
    EXPECT_EQ(m.displayWidth(1), 4);
    EXPECT_EQ(m.displayWidth(2), 10);
    // The running number cannot be edited; ordinary fields can.
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);

    ds.append();
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), QStringLiteral("1")); // being inserted
    ASSERT_TRUE(m.setData(m.index(2, 0), QStringLiteral("c")));
    ds.post();
    // Once posted, the new record gets its place in the numbering.
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), QStringLiteral("3"));

    // Editing another row posts the one left.
    ASSERT_TRUE(m.setData(m.index(0, 0), QStringLiteral("aa")));
    // Moving the edit to row 1 posts row 0's 'aa', as the count below shows. Row 1's '10' stays
    // pending until the cancel.
    ASSERT_TRUE(m.setData(m.index(1, 3), QStringLiteral("10")));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from MH_AttendResourceRecord where Empl_Name='aa'")).toInt(),
        1);
    // Text that is no number is refused for the integer Brush_Hour.
    EXPECT_FALSE(m.setData(m.index(1, 3), QStringLiteral("ten")));
    ds.cancel();
    EXPECT_EQ(m.data(m.index(1, 3)).toString(), QStringLiteral("9"));

    // Record number 1 is the first row, so 'aa' is removed and 'b' moves to the top.
    ds.setRecNo(1);
    ds.remove();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("b"));
    ds.close();
    EXPECT_EQ(m.rowCount(), 0);
}

// Only the running-number column sets colours; other columns return an invalid variant so the view
// keeps its own.
TEST_F(DatasetModelTest, RunningNumberIsRedOnYellowAndOtherColumnsKeepTheGridsColours) {
    exec(QStringLiteral("insert into MH_AttendResourceRecord (Empl_Name) values ('a')"));
    Dataset ds(db.connection(), QStringLiteral("select * from MH_AttendResourceRecord"));
    ds.addRecordNumberField();
    DatasetModel m(&ds, {QStringLiteral("No"), QStringLiteral("Empl_Name")});
    ASSERT_TRUE(ds.open());
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::ForegroundRole).isValid());
}

// Without a list, columns follow the dataset's field order and SDID keeps its name as title.
// Start_Date in MH_Evection shows the full date-time, 20 wide. setReadOnly matches the name
// whatever its letter case ("email" against EMail), and setTitle replaces a label.
TEST_F(DatasetModelTest, AllFieldsByDefaultWithNamesWhereNoLabelAndReadOnlyColumns) {
    exec(QStringLiteral(
        "insert into MH_Evection (Empl_Name, Start_Date) values ('t', '2006-01-09 09:00:00')"));
    exec(QStringLiteral("insert into MH_EMail (Empl_Name, EMail) values ('r', 'r@example.com')"));
    Dataset trips(db.connection(), QStringLiteral("select * from MH_Evection order by Start_Date"));
    ASSERT_TRUE(trips.open());
    DatasetModel tm(&trips);
    EXPECT_EQ(tm.columnCount(), trips.fieldNames().size());
    EXPECT_EQ(tm.headerData(0, Qt::Horizontal).toString(), QStringLiteral("SDID"));
    EXPECT_FALSE(tm.flags(tm.index(0, 0)) & Qt::ItemIsEditable); // the counter
    const int start = tm.columnOf(QStringLiteral("Start_Date"));
    EXPECT_EQ(tm.data(tm.index(0, start)).toString(), QStringLiteral("2006-01-09 09:00:00"));
    EXPECT_EQ(tm.displayWidth(start), 20);

    Dataset mail(db.connection(), QStringLiteral("select * from MH_EMail"));
    ASSERT_TRUE(mail.open());
    DatasetModel mm(&mail,
                    {QStringLiteral("Empl_Name"), QStringLiteral("EMail"), QStringLiteral("Smtp_Server")});
    EXPECT_EQ(titles(mm),
              (QStringList{QStringLiteral("姓名"), QStringLiteral("EMail"), QStringLiteral("Smtp服务器")}));
    mm.setReadOnly(QStringLiteral("email"));
    EXPECT_FALSE(mm.setData(mm.index(0, 1), QStringLiteral("x@example.com")));
    mm.setTitle(QStringLiteral("EMail"), QStringLiteral("邮箱"));
    EXPECT_EQ(mm.headerData(1, Qt::Horizontal).toString(), QStringLiteral("邮箱"));

    // In a grouped result even the plain Empl_Name column is not editable.
    Dataset grouped(db.connection(),
                    QStringLiteral("select Empl_Name, count(*) n from MH_EMail group by Empl_Name"));
    ASSERT_TRUE(grouped.open());
    DatasetModel gm(&grouped);
    EXPECT_FALSE(gm.flags(gm.index(0, 0)) & Qt::ItemIsEditable);
}

} // namespace
