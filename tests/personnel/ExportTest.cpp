// The export files: the .qdb header and layout, TXT widths, and the XLS, XLSX and XML files read back by
// independent readers.

#include "common/GbText.h"
#include "desk/db/DatasetModel.h"
#include "personnel/core/PersonnelExchange.h"
#include "personnel/exchange/Biff8Workbook.h"
#include "personnel/exchange/ExchangeHeader.h"
#include "personnel/exchange/TDataDownLoad.h"
#include "tests/personnel/ExchangeFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>

namespace {

// The fixture clock's instant; its yyyyMMddhhmmss form opens every header below.
const QDateTime kExportTime(QDate(2008, 3, 5), QTime(14, 7, 9));

TEST(ExchangeHeader, LaysOutNamesAndCountsWithTheirLengths) {
    using exchange::buildHeader;
    // Text fields carry a two-digit length, and the count carries a one-digit length of its own
    // digits. So 25 becomes "225", 1234 becomes "41234" and 7 becomes "17", while "10MH_CardReg"
    // is ten characters. An empty computer name ends the header with "00".
    EXPECT_EQ(buildHeader({kExportTime, QStringLiteral("Rs"), QStringLiteral("MH_CardReg"), 25, QStringLiteral("PC01")}),
              QStringLiteral("20080305140709S06pACard02Rs10MH_CardReg22506SERVER02sa04PC01"));
    EXPECT_TRUE(buildHeader({kExportTime, QStringLiteral("Rs"), QStringLiteral("MH_CardReg"), 1234, QStringLiteral("PC01")})
                    .contains(QStringLiteral("MH_CardReg41234")));
    EXPECT_TRUE(buildHeader({kExportTime, QStringLiteral("Bm"), QStringLiteral("MH_AttendDept"), 7, QStringLiteral("PC01")})
                    .contains(QStringLiteral("13MH_AttendDept17")));
    EXPECT_TRUE(buildHeader({kExportTime, QStringLiteral("Rs"), QStringLiteral("MH_CardReg"), 7, {}})
                    .endsWith(QStringLiteral("02sa00")));

    exchange::Header h;
    // Parsing stops after the count, so the fields that follow it are not required.
    ASSERT_TRUE(exchange::parseHeader("20080305140709S06pACard02Rs10MH_CardReg41234", &h));
    EXPECT_EQ(h.table, QStringLiteral("MH_CardReg"));
    EXPECT_EQ(h.count, 1234);
    EXPECT_EQ(h.marker, 'S');
    // Lengths or counts that are missing or no numbers.
    for (const char* bad : {"", "20080305140709", "20080305140709S", "20080305140709S0xpACard", "20080305140709S06pACard02Rs10MH_CardReg",
                            "20080305140709S06pACard02Rs10MH_CardReg0", "20080305140709S06pACard02Rs10MH_CardReg5123",
                            "20080305140709S06pACard02Rs99MH_CardReg11", "20080305140709S06pACard02Rs10MH_CardReg2x5"})
        EXPECT_FALSE(exchange::parseHeader(bad, &h)) << bad;
}

TEST(Widths, FollowLabelsSizesAndDisplayWidths) {
    // TXT width is the display width unless the label needs more: "自适应班次" is five characters at
    // two bytes each, so 10 beats 4.
    EXPECT_EQ(TDataDownLoad::txtWidth(QStringLiteral("姓名"), 8), 8);
    EXPECT_EQ(TDataDownLoad::txtWidth(QStringLiteral("自适应班次"), 4), 10);
    // The .qdb width is the field size, or the display width when the size is 0. A size of 400 is
    // held to 255 unless the display width is larger, as 300 is.
    EXPECT_EQ(TDataDownLoad::qdbWidth(QStringLiteral("姓名"), 20, 8), 20);
    EXPECT_EQ(TDataDownLoad::qdbWidth(QStringLiteral("序号"), 0, 4), 4);
    EXPECT_EQ(TDataDownLoad::qdbWidth(QStringLiteral("Operater_Date"), 0, 19), 19);
    EXPECT_EQ(TDataDownLoad::qdbWidth(QStringLiteral("x"), 400, 10), 255);
    EXPECT_EQ(TDataDownLoad::qdbWidth(QStringLiteral("x"), 400, 300), 300);
    // The extension test ignores case, and a different extension is kept with .qdb added after it.
    // Format detection ignores case and a trailing blank, and an unknown ending gives None.
    EXPECT_EQ(TDataDownLoad::withExtension(QStringLiteral("a.QDB"), QStringLiteral(".qdb")), QStringLiteral("a.QDB"));
    EXPECT_EQ(TDataDownLoad::withExtension(QStringLiteral("data.txt"), QStringLiteral(".qdb")), QStringLiteral("data.txt.qdb"));
    EXPECT_EQ(TDataDownLoad::formatOfName(QStringLiteral("a.doc")), TDataDownLoad::Format::None);
    EXPECT_EQ(TDataDownLoad::formatOfName(QStringLiteral("a.Xlsx")), TDataDownLoad::Format::Xlsx);
    EXPECT_EQ(TDataDownLoad::formatOfName(QStringLiteral("abc.xls ")), TDataDownLoad::Format::Xls);
}

// Each test starts from the seeded, loaded small register; out() names a file in the home's
// DownData folder.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        seedSmallRegister(h);
        h.start();
    }
    QString out(const QString& name) const { return h.path(QStringLiteral("DownData/") + name); }
    ExchangeHome h;
};

TEST_F(ExportTest, EmployeeExportIsHeaderNamesLabelsAndOneLinePerEmployee) {
    Dataset& list = h.reg->list();
    list.setRecNo(2);
    personnel::ExportHooks hooks;
    hooks.computer = QStringLiteral("PC01");
    std::vector<std::pair<int, int>> progress;
    hooks.progress = [&](int done, int total) { progress.emplace_back(done, total); };
    // Whatever the dialog's type, the .qdb format is written, under the name plus ".qdb".
    const TDataDownLoad::Result r = personnel::exportEmployees(list, out(QStringLiteral("data.txt")), kExportTime, hooks);
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(r.file, out(QStringLiteral("data.txt.qdb")));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("data.txt"))));
    EXPECT_EQ(list.recNo(), 2); // the grid's row is kept

    QFile f(r.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray()); // every line ends in CR LF
    // Header, field names, labels and the three employees make six lines.
    ASSERT_EQ(lines.size(), 6);
    for (const QByteArray& l : lines)
        EXPECT_TRUE(l.endsWith('\r'));
    // The count 3 appears as "13", and the computer from the hooks appears as "04PC01".
    EXPECT_EQ(lines[0], QByteArray("20080305140709S06pACard02Rs10MH_CardReg1306SERVER02sa04PC01\r"));
    EXPECT_TRUE(lines[1].startsWith("NO,EMPL_CODE,EMPL_NAME,CARD_CODE,DEPT_CODE")) << lines[1].constData();
    // Seventeen commas give 18 fields: NO plus the register's 17 columns.
    EXPECT_EQ(lines[1].count(','), 17);
    // Cells: NO is 4 wide, Empl_Code 8, Empl_Name 20 bytes: a two-character name and 16 blanks, in CP936.
    EXPECT_TRUE(lines[2].startsWith(gb::encode(QStringLiteral("序号,工号    ,姓名                ,"))));
    EXPECT_TRUE(lines[3].startsWith(gb::encode(QStringLiteral("1   ,0001    ,张三                ,1000000001  ,"))))
        << lines[3].constData();
    EXPECT_TRUE(lines[4].contains(gb::encode(QStringLiteral(",李四光              ,"))));
    EXPECT_TRUE(lines[3].contains(",2008-01-02 08:30:00,12.5  ,"));
    // Progress is reported from 0 of 3 up to 3 of 3.
    EXPECT_EQ(progress.front(), std::make_pair(0, 3));
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
}

TEST_F(ExportTest, DepartmentExportNamesItsTable) {
    const TDataDownLoad::Result r =
        personnel::exportDepartments(h.db.connection(), out(QStringLiteral("部门")), kExportTime, {{}, {}, QString()});
    ASSERT_TRUE(r.written) << r.error.toStdString();
    const QStringList lines = h.fileLines(r.file);
    // Header, names, labels and the three seeded departments.
    ASSERT_EQ(lines.size(), 6);
    // With an empty computer in the hooks, the header ends in "00".
    EXPECT_EQ(lines[0], QStringLiteral("20080305140709S06pACard02Bm13MH_AttendDept1306SERVER02sa00"));
    EXPECT_EQ(lines[1], QStringLiteral("DEPT_CODE,DEPT_NAME,OPERATER_DATE,FACT_NUMBER"));
}

TEST_F(ExportTest, EmptyListsAndOtherEndingsWriteNothing) {
    DatasetModel grid(&h.reg->list());
    // An unknown ending writes nothing and leaves DownData empty.
    EXPECT_FALSE(personnel::downloadGrid(grid, out(QStringLiteral("员工资料_全体部门.doc"))).written);
    EXPECT_TRUE(QDir(h.path(QStringLiteral("DownData"))).isEmpty());
    Dataset empty(h.db.connection(), QStringLiteral("select * from MH_CardReg where Empl_Code='none'"));
    ASSERT_TRUE(empty.open());
    // A dataset with no rows is not written, yet reports no error: having nothing to export is not
    // a failure.
    const TDataDownLoad::Result r = personnel::exportEmployees(empty, out(QStringLiteral("x")), kExportTime);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(QDir(h.path(QStringLiteral("DownData"))).isEmpty());
}

TEST_F(ExportTest, TxtUsesGridColumnsLabelsAndDisplayWidths) {
    // Only these three grid columns are written, in the grid's order and under the grid's labels.
    DatasetModel grid(&h.reg->list(), {QStringLiteral("Empl_Name"), QStringLiteral("Empl_Code"), QStringLiteral("Fit_Shift")});
    h.reg->list().setRecNo(3);
    const TDataDownLoad::Result r = personnel::downloadGrid(grid, out(QStringLiteral("员工.TXT")));
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(h.reg->list().recNo(), 3);
    QFile f(r.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is decoded from GB text and split at CR LF. The final CR LF leaves an empty fifth
    // piece after the labels and three rows.
    const QStringList lines = gb::decode(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("姓名    ,工号    ,自适应班次  "));
    // Widths count GB bytes, two per Chinese character: "李四光" takes 6 of the name column's 8 and
    // gets two blanks, and the NULL Fit_Shift is all blanks.
    EXPECT_EQ(lines[1], QStringLiteral("张三    ,0001    ,            "));
    EXPECT_EQ(lines[2], QStringLiteral("李四光  ,0002    ,            "));
}

TEST_F(ExportTest, AFolderThatCannotBeWrittenLeavesNoFileAndSaysWhy) {
    // A plain file named notafolder makes every path under it unwritable.
    QFile blocker(h.path(QStringLiteral("notafolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatasetModel grid(&h.reg->list());
    for (const char* name : {"notafolder/a.txt", "notafolder/a.xls", "notafolder/a.xlsx", "notafolder/a.xml"}) {
        const TDataDownLoad::Result r = personnel::downloadGrid(grid, h.path(QString::fromLatin1(name)));
        EXPECT_FALSE(r.written) << name;
        EXPECT_FALSE(r.error.isEmpty()) << name;
    }
    const TDataDownLoad::Result q =
        personnel::exportEmployees(h.reg->list(), h.path(QStringLiteral("nofolder/x.qdb")), kExportTime);
    EXPECT_FALSE(q.written);
    EXPECT_TRUE(q.error.contains(QStringLiteral("无法写入文件"))) << q.error.toStdString();
    // Only the blocker remains among the root's files, hidden ones included, so no failed export
    // leaves a partial or temporary file. The database's folder and DownData are folders and are
    // not listed.
    EXPECT_EQ(QDir(h.dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("notafolder")});
}

// Every cell of the first sheet as text, through Python's xlrd (dates as yyyy-mm-dd hh:mm:ss).
QList<QStringList> readWithPython(const QString& file, const char* script) {
    // Runs the script with python3 -c and the file as its one argument, waiting up to a minute,
    // then reads its JSON list of rows. If the script fails, the list comes back empty and the
    // comparisons fail.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        rows << cells;
    }
    return rows;
}

// Numbers come out as "n:" plus Python's repr, so 1 reads "n:1.0" and 12.5 reads "n:12.5". Date
// cells are read with the workbook's date mode, and empty cells give an empty string.
const char* kXlrd = R"(
import sys, json, xlrd, datetime
book = xlrd.open_workbook(sys.argv[1])
sh = book.sheet_by_index(0)
def text(c):
    if c.ctype == xlrd.XL_CELL_DATE:
        return xlrd.xldate.xldate_as_datetime(c.value, book.datemode).strftime('%Y-%m-%d %H:%M:%S')
    if c.ctype == xlrd.XL_CELL_NUMBER:
        return 'n:' + repr(c.value)
    return c.value
print(json.dumps([[text(sh.cell(r, c)) for c in range(sh.ncols)] for r in range(sh.nrows)]))
)";

// openpyxl gives whole numbers as int, so they are turned into float first to match xlrd's
// "n:1.0"; empty cells are None and become empty strings.
const char* kOpenpyxl = R"(
import sys, json, openpyxl, datetime
sh = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def text(v):
    if v is None: return ''
    if isinstance(v, datetime.datetime): return v.strftime('%Y-%m-%d %H:%M:%S')
    if isinstance(v, (int, float)): return 'n:' + repr(float(v))
    return v
print(json.dumps([[text(c) for c in row] for row in sh.iter_rows(values_only=True)]))
)";

// A second reader, written in C, for the XLS file, producing cells in the same text form as the
// Python scripts. A file it cannot open reads as one row holding <open failed>.
QList<QStringList> readWithFreexl(const QString& file) {
    const void* handle = nullptr;
    QList<QStringList> rows;
    if (freexl_open(QFile::encodeName(file).constData(), &handle) != FREEXL_OK) return {{QStringLiteral("<open failed>")}};
    unsigned int nrows = 0;
    unsigned short ncols = 0;
    EXPECT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    EXPECT_EQ(freexl_worksheet_dimensions(handle, &nrows, &ncols), FREEXL_OK);
    for (unsigned r = 0; r < nrows; ++r) {
        QStringList cells;
        for (unsigned short c = 0; c < ncols; ++c) {
            FreeXL_CellValue v;
            EXPECT_EQ(freexl_get_cell_value(handle, r, c, &v), FREEXL_OK);
            switch (v.type) {
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // Date kinds come as FreeXL's own text, which the expected rows require to read
                // like "2008-01-02 08:30:00".
                cells << QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_INT:
                cells << QStringLiteral("n:%1.0").arg(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                // Doubles print with 15 significant digits and gain ".0" when whole, so 3 reads
                // "n:3.0" and 12.5 reads "n:12.5", the same as Python's repr.
                cells << QStringLiteral("n:") + QString::number(v.value.double_value, 'g', 15) +
                             (v.value.double_value == std::floor(v.value.double_value) ? QStringLiteral(".0") : QString());
                break;
            default:
                cells << QString();
            }
        }
        rows << cells;
    }
    // Reached even after failed EXPECTs, since they do not return, so the handle is always closed
    // once it was opened.
    freexl_close(handle);
    return rows;
}

TEST_F(ExportTest, SpreadsheetsHoldTitlesThenEveryValue) {
    // Seven columns covering a number, texts, a money value, a set date and a NULL date.
    DatasetModel grid(&h.reg->list(), {QStringLiteral("NO"), QStringLiteral("Empl_Code"), QStringLiteral("Empl_Name"),
                                       QStringLiteral("Card_Code"), QStringLiteral("Receive_Deposit"),
                                       QStringLiteral("Extend_Date"), QStringLiteral("Back_Date")});
    const QList<QStringList> expected = {
        {QStringLiteral("序号"), QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("卡号"), QStringLiteral("收押金"),
         QStringLiteral("发卡日期"), QStringLiteral("退卡日期")},
        {QStringLiteral("n:1.0"), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("1000000001"), QStringLiteral("n:12.5"),
         QStringLiteral("2008-01-02 08:30:00"), QString()},
        {QStringLiteral("n:2.0"), QStringLiteral("0002"), QStringLiteral("李四光"), QStringLiteral("1000000002"), QStringLiteral("n:12.5"),
         QStringLiteral("2008-01-02 08:30:00"), QString()},
        {QStringLiteral("n:3.0"), QStringLiteral("0003"), QStringLiteral("O'Neil"), QStringLiteral("1000000003"), QStringLiteral("n:12.5"),
         QStringLiteral("2008-01-02 08:30:00"), QString()}};

    // Standing on row 3 before the XLS export shows that a spreadsheet export moves the grid,
    // unlike the TXT and .qdb exports.
    h.reg->list().setRecNo(3);
    const TDataDownLoad::Result xls = personnel::downloadGrid(grid, out(QStringLiteral("员工资料.xls")));
    ASSERT_TRUE(xls.written) << xls.error.toStdString();
    EXPECT_EQ(h.reg->list().recNo(), 1); // after a spreadsheet the grid stands on its first row
    EXPECT_EQ(readWithPython(xls.file, kXlrd), expected);
    // Both readers must give the same expected rows, with the NULL return date as an empty cell.
    EXPECT_EQ(readWithFreexl(xls.file), expected);

    const TDataDownLoad::Result xlsx = personnel::downloadGrid(grid, out(QStringLiteral("员工资料.xlsx")));
    ASSERT_TRUE(xlsx.written) << xlsx.error.toStdString();
    EXPECT_EQ(readWithPython(xlsx.file, kOpenpyxl), expected);
    // The XLS and XLSX files are the only two files in DownData.
    EXPECT_EQ(QDir(h.path(QStringLiteral("DownData"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(Biff8Workbook, LargeSheetsSpanStringContinuationsAndExtraAllocationSectors) {
    // About 8 MB of distinct long texts: the string table runs over many continuation records (with
    // strings cut across them) and the compound file needs more allocation sectors than its header lists.
    xls::Biff8Workbook book;
    const int rows = 4000;
    for (int r = 0; r < rows; ++r) {
        // Each text is "行" plus the row number and 999 copies of one of 500 characters, so no two
        // rows' texts are equal; column B holds the row number as a number.
        xls::Cell a{xls::Cell::Kind::Text, QStringLiteral("行%1").arg(r) + QString(999, QChar(0x4E00 + r % 500)), 0};
        xls::Cell b{xls::Cell::Kind::Number, {}, double(r)};
        ASSERT_TRUE(book.addRow({a, b}));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xls"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = book.fileBytes();
    // The bytes must exceed 109 × 128 × 512 = 7,143,424 so that the compound file outgrows the
    // allocation sectors its header lists.
    EXPECT_GT(bytes.size(), 109 * 128 * 512);
    f.write(bytes);
    f.close();
    // Reads back the row count, the first 8 characters of column A and column B as text, for the
    // first row, row 1234 and the last row.
    const char* check = R"(
import sys, json, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[str(sh.nrows), sh.cell_value(r, 0)[:8], str(sh.cell_value(r, 1))] for r in (0, 1234, sh.nrows - 1)]))
)";
    const QList<QStringList> got = readWithPython(file, check);
    ASSERT_EQ(got.size(), 3);
    // "行0" is two characters, so six copies of the first character fill out the eight.
    EXPECT_EQ(got[0], (QStringList{QStringLiteral("4000"), QStringLiteral("行0") + QString(6, QChar(0x4E00)), QStringLiteral("0.0")}));
    // "行1234" is five characters, which leaves room for three copies of character 0x4E00 + 1234 %
    // 500, that is 0x4E00 + 234.
    EXPECT_EQ(got[1][1], QStringLiteral("行1234") + QString(3, QChar(0x4E00 + 1234 % 500)));
    EXPECT_EQ(got[2][2], QStringLiteral("3999.0"));
    const QList<QStringList> viaFreexl = readWithFreexl(file);
    ASSERT_EQ(viaFreexl.size(), rows);
    // FreeXL must read all 4000 rows and one whole 1004-character text, which shows that strings
    // cut across continuation records are joined again.
    EXPECT_EQ(viaFreexl[2345][0], QStringLiteral("行2345") + QString(999, QChar(0x4E00 + 2345 % 500)));
}

TEST_F(ExportTest, XmlHoldsTheSchemaAndEveryRow) {
    // The grid shows only Empl_Name, yet the schema and rows below hold all 17 fields of the list.
    DatasetModel grid(&h.reg->list(), {QStringLiteral("Empl_Name")});
    const TDataDownLoad::Result r = personnel::downloadGrid(grid, out(QStringLiteral("员工资料.XML")));
    ASSERT_TRUE(r.written) << r.error.toStdString();
    QFile f(r.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QStringList fields;
    QList<QXmlStreamAttributes> types;
    QList<QXmlStreamAttributes> rows;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.qualifiedName() == QLatin1String("s:AttributeType")) fields << x.attributes().value(QStringLiteral("name")).toString();
        // Datatype elements are collected in field order, so types[i] describes fields[i].
        if (x.qualifiedName() == QLatin1String("s:datatype")) types << x.attributes();
        if (x.qualifiedName() == QLatin1String("z:row")) rows << x.attributes();
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString() << " at line " << x.lineNumber();
    EXPECT_EQ(fields.size(), 17);
    EXPECT_EQ(fields.mid(0, 3), (QStringList{QStringLiteral("Empl_Code"), QStringLiteral("Empl_Name"), QStringLiteral("Card_Code")}));
    EXPECT_EQ(types[1].value(QStringLiteral("dt:type")), QStringLiteral("string"));
    EXPECT_EQ(types[1].value(QStringLiteral("dt:maxLength")), QStringLiteral("20"));
    EXPECT_EQ(types[fields.indexOf(QStringLiteral("Extend_Date"))].value(QStringLiteral("dt:type")), QStringLiteral("dateTime"));
    EXPECT_EQ(types[fields.indexOf(QStringLiteral("Receive_Deposit"))].value(QStringLiteral("dt:type")), QStringLiteral("float"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].value(QStringLiteral("Empl_Name")), QStringLiteral("李四光"));
    EXPECT_EQ(rows[2].value(QStringLiteral("Empl_Name")), QStringLiteral("O'Neil"));
    // Dates are written in ISO form with a T, and the deposit as a plain number.
    EXPECT_EQ(rows[0].value(QStringLiteral("Extend_Date")), QStringLiteral("2008-01-02T08:30:00"));
    EXPECT_EQ(rows[0].value(QStringLiteral("Receive_Deposit")), QStringLiteral("12.5"));
    EXPECT_FALSE(rows[0].hasAttribute(QStringLiteral("Back_Date"))); // NULL values are left out
}

} // namespace
