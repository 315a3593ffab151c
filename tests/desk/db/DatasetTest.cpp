/*
 * Tests the Dataset class against a fresh temporary database. Each test seeds rows with SQL, opens
 * a Dataset over a select, then drives its cursor, edit states and hooks. It checks both the rows
 * held in memory and what the table holds afterwards. The fixture gives every test empty tables.
 * addSwipes seeds six attendance swipes out of time order. names reads back the in-memory side and
 * stored reads back the table side. Every test opens the dataset before moving or editing.
 */
#include "desk/db/Dataset.h"
#include "tests/support/DbTestSupport.h"
#include "desk/db/Sql.h"

#include <QSqlError>

namespace {

// The bounds cover the whole of 2006-01-09, so of addSwipes' six rows only a, b, c and d fall
// inside, returned in time order.
const QString kDay =
    QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>=CDate('2006-01-09 00:00:00') "
                   "and Brush_Date<=CDate('2006-01-09 23:59:00') order by Brush_Date");

class DatasetTest : public TempHome {
protected:
    void SetUp() override {
        // The base setup runs before openFresh, so the new database starts with empty tables for
        // every test.
        TempHome::SetUp();
        openFresh();
    }
    // Swipes: four on 2006-01-09 (names a..d, 08:00 onward), two on the day after (x, y).
    void addSwipes() {
        // Listed out of time order, so the a, b, c, d order seen through kDay comes from the
        // select's order by rather than from insert order.
        const char* rows[][2] = {{"c", "2006-01-09 10:00:00"}, {"a", "2006-01-09 08:00:00"},
                                 {"x", "2006-01-10 08:00:00"}, {"d", "2006-01-09 11:00:00"},
                                 {"b", "2006-01-09 09:00:00"}, {"y", "2006-01-10 09:00:00"}};
        // Names and dates are ASCII literals without quotes, so splicing them into the SQL text
        // with arg needs no escaping.
        for (const auto& r : rows)
            exec(QStringLiteral(
                     "insert into MH_AttendResourceRecord (Empl_Name, Brush_Date) values ('%1', '%2')")
                     .arg(QLatin1String(r[0]), QLatin1String(r[1])));
    }
    // Concatenates Empl_Name of every row in the dataset's current in-memory order, reading by row
    // index rather than by moving the cursor.
    QString names(Dataset& ds) {
        QString out;
        for (int i = 0; i < ds.recordCount(); ++i)
            out += ds.value(i, QStringLiteral("Empl_Name")).toString();
        return out;
    }
    // Counts rows in the table itself, not in the dataset; the default condition 1=1 counts every
    // row, x and y included.
    int stored(const QString& where = QStringLiteral("1=1")) {
        return scalar(QStringLiteral("select count(*) from MH_AttendResourceRecord where ") + where).toInt();
    }
};

// Walks the four-row result of kDay. recNo is 1-based and bof holds on the first row right after
// open. next on the last row sets eof without moving, so the loop visits rows 1 to 4 and recNo
// stays at 4.
TEST_F(DatasetTest, NavigatesAStaticResult) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    ASSERT_TRUE(ds.open()) << ds.error().toStdString();
    // The table name is taken from the select's from clause, and a plain single-table select
    // leaves the result writable.
    EXPECT_EQ(ds.tableName(), QStringLiteral("MH_AttendResourceRecord"));
    EXPECT_FALSE(ds.isReadOnly());
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldNames().first(), QStringLiteral("SDID")); // the rowid stays hidden
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());

    QString seen;
    while (!ds.eof()) {
        // Field names are matched without regard to case: empl_name reads the Empl_Name column.
        seen += ds.text(QStringLiteral("empl_name")) + QString::number(ds.recNo());
        ds.next();
    }
    EXPECT_EQ(seen, QStringLiteral("a1b2c3d4"));
    EXPECT_EQ(ds.recNo(), 4);

    // A jump with last already sets eof, so eof marks standing on the last row and not only trying
    // to pass it; prior from d then lands on c and clears eof.
    ds.last();
    EXPECT_TRUE(ds.eof());
    ds.prior();
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("c"));
    EXPECT_FALSE(ds.eof());
    ds.first();
    // prior on the first row does not move off the data; it stays on row 1 and sets bof.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.setRecNo(3));
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("c"));
    // setRecNo takes 1..recordCount. Five is past the end of four rows, so it returns false
    // without moving, and the date below is still c's.
    EXPECT_FALSE(ds.setRecNo(5));
    // A date reads as yyyy-MM-dd HH:mm:ss text through text and as a QDateTime through dateTime.
    EXPECT_EQ(ds.text(QStringLiteral("Brush_Date")), QStringLiteral("2006-01-09 10:00:00"));
    EXPECT_EQ(ds.dateTime(QStringLiteral("Brush_Date")), QDateTime(QDate(2006, 1, 9), QTime(10, 0)));
    // addSwipes never sets Brush_Hour, so it reads as a null variant and as empty text.
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Brush_Hour")).isNull());
    EXPECT_EQ(ds.text(QStringLiteral("Brush_Hour")), QString());

    // A select with no matches: refresh reruns it, and the empty result has recNo 0 with both bof
    // and eof true.
    ds.setSql(QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>CDate('2007-01-01')"));
    ASSERT_TRUE(ds.refresh());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
}

// A select on an unknown table fails at open and keeps the database's message in error. The
// dataset stays closed, so append refuses too.
TEST_F(DatasetTest, AFailingQueryLeavesItClosed) {
    Dataset ds(db.connection(), QStringLiteral("select * from MH_NoSuchTable"));
    EXPECT_FALSE(ds.open());
    EXPECT_FALSE(ds.error().isEmpty());
    EXPECT_FALSE(ds.isOpen());
    EXPECT_FALSE(ds.append());
}

// With the record number field added, append puts the new row at index 4, after the four rows, and
// emits rowInserted with that index. Post fills SDID from the table and keeps the row at the end,
// though its date sorts outside kDay's range.
TEST_F(DatasetTest, AppendPostFillsTheCounterAndKeepsTheRowAtTheEnd) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    ds.addRecordNumberField();
    ASSERT_TRUE(ds.open());
    int inserted = -1;
    QObject::connect(&ds, &Dataset::rowInserted, [&](int row) { inserted = row; });

    ASSERT_TRUE(ds.append());
    EXPECT_EQ(inserted, 4);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("No")).toInt(), 1); // a row being inserted counts 1
    const QDateTime at(QDate(2006, 1, 11), QTime(8, 36, 5));    // outside the range: still shown
    ASSERT_TRUE(ds.setField(QStringLiteral("Card_Cord"), QStringLiteral("0001234567")));
    ASSERT_TRUE(ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("O'Neil")));
    ASSERT_TRUE(ds.setField(QStringLiteral("Brush_Date"), at));
    // An integer given for Brush_Hour must be stored as an integer, which the typeof query below
    // checks.
    ASSERT_TRUE(ds.setField(QStringLiteral("Brush_Hour"), 8));
    ASSERT_TRUE(ds.setField(QStringLiteral("RE_Content"), QStringLiteral("迟到1分钟")));
    ASSERT_TRUE(ds.post()) << ds.error().toStdString();

    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.recNo(), 5);
    // Once posted, the row is numbered by its position like the others, so No reads 5.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("No")).toInt(), 5);
    const qint64 id = ds.fieldByName(QStringLiteral("SDID")).toLongLong();
    // The SDID shown after post is the one the table assigned; this row was inserted last, so it
    // holds the largest SDID.
    EXPECT_EQ(id, scalar(QStringLiteral("select max(SDID) from MH_AttendResourceRecord")).toLongLong());
    EXPECT_EQ(ds.text(QStringLiteral("Brush_Date")), QStringLiteral("2006-01-11 08:36:05"));
    // The apostrophe in O'Neil and the non-Latin text reach the table unchanged.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select Empl_Name || '|' || Brush_Date || '|' || Brush_Hour || '|' || RE_Content "
                         "from MH_AttendResourceRecord where SDID=%1")
                         .arg(id))
                  .toString(),
              QStringLiteral("O'Neil|2006-01-11 08:36:05|8|迟到1分钟"));
    EXPECT_TRUE(scalar(QStringLiteral(
                           "select typeof(Brush_Hour)='integer' from MH_AttendResourceRecord where SDID=%1")
                           .arg(id))
                    .toBool());
}

// Text longer than its column is cut on post by characters, not bytes. As the results show,
// Empl_Name holds 8 characters, so 9 become 8, and Dept_Name holds 32, so 40 become 32. The same
// cut is applied to the row in memory.
TEST_F(DatasetTest, TextsAreCutToTheirColumnOnPost) {
    Dataset ds(db.connection(), QStringLiteral("select * from MH_AttendResourceRecord Order By Brush_Date"));
    ASSERT_TRUE(ds.open());
    ASSERT_TRUE(ds.append());
    ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("欧阳司马长名字的人")); // 9 characters
    ds.setField(QStringLiteral("Dept_Name"), QString(40, QLatin1Char('d')));
    ds.setField(QStringLiteral("Clock_Address"), QStringLiteral("255"));
    ASSERT_TRUE(ds.post()) << ds.error().toStdString();
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("欧阳司马长名字的"));
    EXPECT_EQ(scalar(QStringLiteral("select Empl_Name from MH_AttendResourceRecord")).toString(),
              QStringLiteral("欧阳司马长名字的"));
    EXPECT_EQ(scalar(QStringLiteral("select length(Dept_Name) from MH_AttendResourceRecord")).toInt(), 32);
    EXPECT_EQ(scalar(QStringLiteral("select Clock_Address from MH_AttendResourceRecord")).toString(),
              QStringLiteral("255"));

    // Editing cuts the same way.
    ASSERT_TRUE(ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("Christopher")));
    // Christopher has 11 characters and is cut to its first 8, Christop, both in memory and in the
    // table.
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("Christop"));
    EXPECT_EQ(scalar(QStringLiteral("select Empl_Name from MH_AttendResourceRecord")).toString(),
              QStringLiteral("Christop"));
}

// Each posted row must hold exactly what a fresh read of the table gives: values, their kinds and nulls.
static void expectSameAsStored(Dataset& posted, QSqlDatabase db) {
    // Reopens the same SQL in a second dataset, so row order must be fixed by the SQL itself for
    // rows to line up.
    Dataset fresh(db, posted.sql());
    ASSERT_TRUE(fresh.open()) << fresh.error().toStdString();
    ASSERT_EQ(fresh.recordCount(), posted.recordCount());
    for (int row = 0; row < posted.recordCount(); ++row)
        for (int c = 0; c < posted.storedFieldCount(); ++c) {
            const QVariant a = posted.value(row, c), b = fresh.value(row, c);
            const std::string where = QStringLiteral("row %1, %2: '%3' (%4) against '%5' (%6)")
                                          .arg(row)
                                          .arg(posted.fieldNames()[c], a.toString(), QString::fromLatin1(a.typeName()),
                                               b.toString(), QString::fromLatin1(b.typeName()))
                                          .toStdString();
            // Type and nullness are checked apart from equality, so a value held as another kind,
            // or as null, still fails even where the values would compare equal.
            EXPECT_EQ(a.typeId(), b.typeId()) << where;
            EXPECT_EQ(a.isNull(), b.isNull()) << where;
            EXPECT_EQ(a, b) << where;
        }
}

// Posts five differently shaped rows, including text for an integer column, a blank date, a typed
// null and a row of nulls. Every posted row must then match a fresh read of the table in value,
// kind and nullness.
TEST_F(DatasetTest, PostedRowsHoldWhatTheTableStored) {
    // Rows with different sets of columns, posted in turn so that each kind of insert is used again.
    Dataset ds(db.connection(), QStringLiteral("select * from MH_AttendResourceRecord order by SDID"));
    ASSERT_TRUE(ds.open());
    // A null QVariant typed as QString, unlike the untyped QVariant used for the row of nulls.
    const QVariant nullText{QMetaType::fromType<QString>()};
    const std::vector<std::vector<std::pair<const char*, QVariant>>> rows = {
        {{"Empl_Name", QStringLiteral("欧阳司马长名字的人")}, {"Brush_Hour", 8}, {"Brush_Date", QStringLiteral("2006-01-09 8:05")}},
        {{"Empl_Name", QString()}, {"Dept_Name", QStringLiteral("")}, {"Clock_Address", QStringLiteral("255")}},
        {{"Empl_Name", QStringLiteral("b")}, {"Brush_Hour", QStringLiteral("9")}, {"Brush_Date", QStringLiteral(" ")}},
        {},
        {{"Empl_Name", QStringLiteral("c")}, {"Brush_Hour", nullText}, {"RE_Content", QStringLiteral("迟到")}},
    };
    // Ten posts in all; the select's order by SDID keeps them in posting order for the fresh read.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& fields : rows) {
            ASSERT_TRUE(ds.append());
            for (const auto& [name, value] : fields)
                ASSERT_TRUE(ds.setField(QLatin1String(name), value)) << name << ": " << ds.error().toStdString();
            if (fields.empty()) ds.setField(QStringLiteral("Empl_Name"), QVariant()); // a row of nulls only
            ASSERT_TRUE(ds.post()) << ds.error().toStdString();
        }
    // Row 0 is the first post; its 9-character name has been cut to 8.
    EXPECT_EQ(ds.value(0, QStringLiteral("Empl_Name")).toString(), QStringLiteral("欧阳司马长名字的"));
    expectSameAsStored(ds, db.connection());

    // A table this system does not describe, with a default, a trigger and a numeric column: the row as
    // the table holds it, whatever the database did to it.
    exec(QStringLiteral("create table Extra (Name TEXT, Made TEXT DEFAULT 'today', Amount NUMERIC, Note TEXT)"));
    // The trigger rewrites Note after each insert and the default fills Made, though the dataset
    // set neither. The posted row must therefore be reread to show ABC and today.
    exec(QStringLiteral("create trigger ExtraNote after insert on Extra begin "
                        "update Extra set Note = upper(new.Name) where rowid = new.rowid; end"));
    Dataset extra(db.connection(), QStringLiteral("select * from Extra"));
    ASSERT_TRUE(extra.open());
    // Amount is a NUMERIC column, so SQLite stores text 12 as an integer and 1.5 as a real. The
    // dataset must show those kinds: qlonglong 12 and double 1.5.
    for (const char* amount : {"12", "1.5"}) {
        ASSERT_TRUE(extra.append());
        ASSERT_TRUE(extra.setField(QStringLiteral("Name"), QStringLiteral("abc")));
        ASSERT_TRUE(extra.setField(QStringLiteral("Amount"), QString::fromLatin1(amount)));
        ASSERT_TRUE(extra.post()) << extra.error().toStdString();
        EXPECT_EQ(extra.text(QStringLiteral("Made")), QStringLiteral("today"));
        EXPECT_EQ(extra.text(QStringLiteral("Note")), QStringLiteral("ABC"));
    }
    EXPECT_EQ(extra.value(0, QStringLiteral("Amount")), QVariant(qlonglong(12)));
    EXPECT_EQ(extra.value(1, QStringLiteral("Amount")), QVariant(1.5));
    expectSameAsStored(extra, db.connection());

    // Reopened after the table changed, posts go to the table as it is now.
    exec(QStringLiteral("drop trigger ExtraNote"));
    // After the schema change, refresh picks up the new Later column, so setField accepts it. With
    // the trigger dropped, Note stays null and reads as empty text.
    exec(QStringLiteral("alter table Extra add column Later TEXT"));
    ASSERT_TRUE(extra.refresh());
    ASSERT_TRUE(extra.append());
    ASSERT_TRUE(extra.setField(QStringLiteral("Later"), QStringLiteral("x")));
    ASSERT_TRUE(extra.setField(QStringLiteral("Name"), QStringLiteral("abc")));
    ASSERT_TRUE(extra.post()) << extra.error().toStdString();
    EXPECT_EQ(extra.text(QStringLiteral("Made")), QStringLiteral("today"));
    EXPECT_EQ(extra.text(QStringLiteral("Note")), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Extra where Later='x'")).toInt(), 1);
    expectSameAsStored(extra, db.connection());
}

// Uses row 2, b. An explicit edit and post stores bb, and setField alone enters Edit. cancel
// restores the last posted value, and next posts a pending change. An appended row left unchanged
// is dropped when the cursor moves.
TEST_F(DatasetTest, EditPostsCancelRestoresAndMovingOffPosts) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    ASSERT_TRUE(ds.open());
    ds.setRecNo(2);
    ASSERT_TRUE(ds.edit());
    ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("bb"));
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(stored(QStringLiteral("Empl_Name='bb'")), 1);

    ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("zz")); // enters Edit by itself
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("zz"));
    ds.cancel();
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("bb"));
    EXPECT_EQ(stored(QStringLiteral("Empl_Name='zz'")), 0);

    // Setting RE_Flag in Browse puts the row in Edit; next then stores it before moving to row 3.
    ds.setField(QStringLiteral("RE_Flag"), QStringLiteral("Y"));
    ds.next(); // leaving a changed row stores it
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(stored(QStringLiteral("Empl_Name='bb' and RE_Flag='Y'")), 1);

    ds.append(); // leaving an untouched appended row drops it
    ds.first();
    EXPECT_EQ(ds.recordCount(), 4);
    // The table still has its six swipes and the dataset its four rows, so the empty append added
    // nothing.
    EXPECT_EQ(stored(), 6);

    // setField returns false for an unparsable date (month 13), for text in an integer column, for
    // the SDID column and for an unknown field. Single-digit parts such as 2006-1-9 7:5 are
    // accepted and stored padded as 2006-01-09 07:05:00.
    EXPECT_FALSE(ds.setField(QStringLiteral("Brush_Date"), QStringLiteral("2006-13-01")));
    EXPECT_FALSE(ds.setField(QStringLiteral("Brush_Hour"), QStringLiteral("eight")));
    EXPECT_FALSE(ds.setField(QStringLiteral("SDID"), 99));
    EXPECT_FALSE(ds.setField(QStringLiteral("NoSuchField"), 1));
    EXPECT_TRUE(ds.setField(QStringLiteral("Brush_Date"), QStringLiteral("2006-1-9 7:5")));
    EXPECT_TRUE(ds.post());
    EXPECT_EQ(stored(QStringLiteral("Brush_Date='2006-01-09 07:05:00'")), 1);
}

// beforePost runs before anything is written. A false return makes post fail with no error and
// keeps the row in Insert. A setField made inside the hook stays on the row and reaches
// onFieldChange like any other.
TEST_F(DatasetTest, BeforePostCanRefuseAndKeepsTheRowInEditing) {
    Dataset ds(db.connection(), QStringLiteral("select * from MH_CardReg order by Empl_Code"));
    ds.beforePost = [](Dataset& d) {
        if (d.state() == Dataset::State::Insert && d.text(QStringLiteral("Stop_Flag")).isEmpty())
            d.setField(QStringLiteral("Stop_Flag"), QStringLiteral("NN"));
        return !d.text(QStringLiteral("Empl_Code")).trimmed().isEmpty();
    };
    QStringList changes;
    ds.onFieldChange = [&](Dataset&, const QString& f) { changes << f; };
    ASSERT_TRUE(ds.open());
    ASSERT_TRUE(ds.append());
    ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("王小东"));
    EXPECT_FALSE(ds.post());
    EXPECT_TRUE(ds.error().isEmpty());
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_CardReg")).toInt(), 0);
    ds.setField(QStringLiteral("Empl_Code"), QStringLiteral("0001"));
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(scalar(QStringLiteral("select Stop_Flag from MH_CardReg")).toString(), QStringLiteral("NN"));
    // Stop_Flag appears once, between the two fields the test set. The refused first post set it
    // in the hook, and the row still held it at the second post, so the hook did not set it again.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("Empl_Name"), QStringLiteral("Stop_Flag"),
                                    QStringLiteral("Empl_Code")}));
}

// beforeDelete is asked on each remove; a refusal returns false with no error and leaves b
// current. Once allowed, remove drops index 1, signals it and moves to the row that followed, c.
// Removing d, the last row, leaves c as the new last row with eof set.
TEST_F(DatasetTest, DeleteAsksTheHookAndLeavesTheCursorOnTheNextRow) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    bool allow = false;
    int asked = 0;
    ds.beforeDelete = [&](Dataset&) {
        ++asked;
        return allow;
    };
    ASSERT_TRUE(ds.open());
    ds.setRecNo(2);
    EXPECT_FALSE(ds.remove());
    EXPECT_TRUE(ds.error().isEmpty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ds.recordCount(), 4);
    // Six counts x and y too, which kDay never showed.
    EXPECT_EQ(stored(), 6);
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("b"));

    allow = true;
    int removed = -1;
    QObject::connect(&ds, &Dataset::rowRemoved, [&](int row) { removed = row; });
    ASSERT_TRUE(ds.remove());
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(names(ds), QStringLiteral("acd"));
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("c"));
    EXPECT_EQ(stored(QStringLiteral("Empl_Name='b'")), 0);
    ds.last();
    ASSERT_TRUE(ds.remove());
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("c")); // the last row now
    EXPECT_TRUE(ds.eof());
}

// Deletes reach only rows of the open result. Removing kDay's four rows leaves x and y. After the
// swipes are added again, the 2006-01-10 select holds x, y, x, y, and removeAll deletes those
// four, keeping the four 2006-01-09 rows.
TEST_F(DatasetTest, ClearingAFilteredViewDeletesOnlyItsRows) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    ds.beforeDelete = [](Dataset&) { return false; };
    ASSERT_TRUE(ds.open());
    ds.beforeDelete = nullptr; // the clear command detaches the confirmation
    // Signals are held back while removing; enableControls afterwards sends a single reset, as the
    // signals test shows.
    ds.disableControls();
    ds.first();
    // Each remove leaves the cursor on the next remaining row, so repeating until empty clears the
    // whole result.
    while (!ds.isEmpty())
        ASSERT_TRUE(ds.remove());
    ds.enableControls();
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(stored(QStringLiteral("Empl_Name in ('x','y')")), 2);

    addSwipes();
    ds.setSql(
        QStringLiteral("select * from MH_AttendResourceRecord where Brush_Date>=CDate('2006-01-10') order by "
                       "Brush_Date"));
    ASSERT_TRUE(ds.open());
    EXPECT_EQ(ds.recordCount(), 4);
    ASSERT_TRUE(ds.removeAll());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(stored(), 4);
    EXPECT_EQ(stored(QStringLiteral("Brush_Date<'2006-01-10'")), 4);
}

// The No field is calculated from the row's position: 1..4 after open, then renumbered after a
// remove so that rows 0 and 2 read 1 and 3. setField refuses it.
TEST_F(DatasetTest, CalculatedNumberFollowsThePosition) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    ds.addRecordNumberField();
    ASSERT_TRUE(ds.open());
    // Looked up as NO though shown as No, since field names match in any case.
    const int no = ds.fieldIndex(QStringLiteral("NO"));
    ASSERT_GE(no, 0);
    EXPECT_TRUE(ds.isCalculated(no));
    for (int i = 0; i < ds.recordCount(); ++i)
        EXPECT_EQ(ds.value(i, no).toInt(), i + 1);
    ds.setRecNo(1);
    ds.remove();
    EXPECT_EQ(ds.value(0, no).toInt(), 1);
    EXPECT_EQ(ds.value(2, no).toInt(), 3);
    EXPECT_FALSE(ds.setField(QStringLiteral("No"), 7));
}

// A select of named columns from one table stays writable and posts to that table. Aggregates,
// expressions, joins, group by and distinct give read-only results that refuse append. An aliased
// r.* with a where still writes.
TEST_F(DatasetTest, OnlySingleTableSelectsWriteBack) {
    exec(
        QStringLiteral("insert into MH_CardReg (Empl_Code, Card_Code, Empl_Name) values ('0002', '22', 'b'), "
                       "('0001', '11', 'a')"));
    Dataset ds(db.connection(),
               QStringLiteral("select Empl_Code,Card_Code from MH_CardReg order by Empl_Code"));
    ASSERT_TRUE(ds.open());
    EXPECT_FALSE(ds.isReadOnly());
    EXPECT_EQ(ds.fieldNames(), (QStringList{QStringLiteral("Empl_Code"), QStringLiteral("Card_Code")}));
    // Order by Empl_Code puts 0001 first, so the current row after open is 0001, the one checked
    // below.
    ds.setField(QStringLiteral("Card_Code"), QStringLiteral("99"));
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(scalar(QStringLiteral("select Card_Code from MH_CardReg where Empl_Code='0001'")).toString(),
              QStringLiteral("99"));

    for (const char* s : {"select count(*) from MH_CardReg", "select Empl_Code || 'x' from MH_CardReg",
                          "select a.Empl_Code from MH_CardReg a, MH_AttendDept b",
                          "select Dept_Code,Count(*) from MH_CardReg group by Dept_Code",
                          "select distinct Empl_Code from MH_CardReg"}) {
        Dataset ro(db.connection(), QString::fromLatin1(s));
        ASSERT_TRUE(ro.open()) << s << ": " << ro.error().toStdString();
        EXPECT_TRUE(ro.isReadOnly()) << s;
        EXPECT_FALSE(ro.append()) << s;
    }
    Dataset aliased(db.connection(),
                    QStringLiteral("select r.* from MH_CardReg r where r.Empl_Code like '000%'"));
    ASSERT_TRUE(aliased.open());
    EXPECT_FALSE(aliased.isReadOnly());
    EXPECT_EQ(aliased.recordCount(), 2);
}

// While controls are disabled, moving, appending, setting and posting emit none of rowChanged,
// currentChanged, rowInserted or reset. enableControls then emits exactly one reset.
TEST_F(DatasetTest, SignalsStayQuietWhileControlsAreDisabled) {
    addSwipes();
    Dataset ds(db.connection(), kDay);
    ASSERT_TRUE(ds.open());
    int notices = 0, resets = 0;
    QObject::connect(&ds, &Dataset::rowChanged, [&] { ++notices; });
    QObject::connect(&ds, &Dataset::currentChanged, [&] { ++notices; });
    QObject::connect(&ds, &Dataset::rowInserted, [&] { ++notices; });
    QObject::connect(&ds, &Dataset::reset, [&] { ++resets; });
    ds.disableControls();
    ds.last();
    ds.append();
    ds.setField(QStringLiteral("Empl_Name"), QStringLiteral("n"));
    ds.post();
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(resets, 0);
    ds.enableControls();
    EXPECT_EQ(resets, 1);
}

// sortBy reorders the rows in memory and keeps the same row current. x is row 3 in insert order
// and is still current after sorting by name. Passing false sorts descending, here by date: y, x,
// then d down to a.
TEST_F(DatasetTest, SortsInMemoryAndKeepsTheCurrentRow) {
    addSwipes();
    Dataset ds(db.connection(), QStringLiteral("select * from MH_AttendResourceRecord"));
    ASSERT_TRUE(ds.open());
    ds.setRecNo(3); // x
    ASSERT_TRUE(ds.sortBy(QStringLiteral("Empl_Name")));
    EXPECT_EQ(names(ds), QStringLiteral("abcdxy"));
    EXPECT_EQ(ds.text(QStringLiteral("Empl_Name")), QStringLiteral("x"));
    ASSERT_TRUE(ds.sortBy(QStringLiteral("Brush_Date"), false));
    EXPECT_EQ(names(ds), QStringLiteral("yxdcba"));
}

} // namespace
