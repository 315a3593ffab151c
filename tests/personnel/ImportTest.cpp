// The imports: the checks of a file in order, the key tests, the field hooks, the log, the summary, one
// transaction per import, and files that are broken in every way.

#include "common/GbText.h"
#include "desk/db/DatasetModel.h"
#include "personnel/core/PersonnelExchange.h"
#include "personnel/exchange/ExchangeHeader.h"
#include "personnel/exchange/TDataFun.h"
#include "tests/personnel/ExchangeFixture.h"

namespace {

using Answer = Prompter::Answer;
using exchange::ImportResult;

// Matches the fixture clock, whose time ends each import log line.
const QDateTime kExportTime(QDate(2008, 3, 5), QTime(14, 7, 9));
// The register's 17 columns without NO, ordered by code, compared between homes and before and
// after an import.
const QString kColumns = QStringLiteral("SELECT Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name,Attend_Team_Code,"
                                        "Attend_Team_Name,Extend_Date,Receive_Deposit,Back_Date,Back_Deposit,Stop_Flag,"
                                        "sex,Operator,Duty,Av_MachNo,Fit_Shift FROM MH_CardReg ORDER BY Empl_Code");

// The final message: the count from the file's header, then the imported, error and duplicate
// rows.
QString summary(int total, int imported, int errors, int duplicates) {
    return QStringLiteral("共有记录条数：%1; 导入记录条数：%2; 错误记录条数：%3; 重复记录条数：%4")
        .arg(total)
        .arg(imported)
        .arg(errors)
        .arg(duplicates);
}

TEST(TDataFun, SplitsAtTheSeparator) {
    // A trailing separator adds no empty part, and a leading one gives an empty first part. ","
    // gives one empty part and ",," gives two, and blanks around values are kept.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a,b,"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral(",a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral(","), {QString()}},
        {QStringLiteral(",,"), {QString(), QString()}},
        {QStringLiteral(" 张三 , x"), {QStringLiteral(" 张三 "), QStringLiteral(" x")}},
    };
    for (const auto& [text, parts] : cases)
        EXPECT_EQ(TDataFun::SplitText(text, QLatin1Char(',')), parts) << text.toStdString();
}

// Two homes, each with its own folder and database: `from` exports and `to` imports.
class ImportTest : public ::testing::Test {
protected:
    // The small register of `from`, exported to a file.
    QString exportFrom(ExchangeHome& home) {
        const TDataDownLoad::Result r =
            personnel::exportEmployees(home.reg->list(), home.path(QStringLiteral("DownData/员工")), kExportTime);
        EXPECT_TRUE(r.written) << r.error.toStdString();
        return r.file;
    }
    ImportResult importInto(ExchangeHome& home, const QString& file) {
        // The import answers through the target's prompter, logs to its NVImport.log and stamps
        // entries with its clock.
        return personnel::importEmployees(*home.reg, file, home.logPath(), home.prompter, home.clock);
    }
    // A .qdb file written by hand: header for `count` rows of the table, then the lines.
    QString handFile(const QString& name, const QStringList& lines, const QString& table = QStringLiteral("MH_CardReg"),
                     int count = -1) {
        const QString header = exchange::buildHeader(
            {kExportTime, QStringLiteral("Rs"), table, count < 0 ? lines.size() - 2 : count, QStringLiteral("PC01")});
        QFile f(to.path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Written in GB text with CR LF after every line, the last one included, into the target
        // home's folder.
        f.write(gb::encode(header + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return f.fileName();
    }
    void yes(ExchangeHome& home, int n = 1) {
        for (int i = 0; i < n; ++i)
            home.prompter.queue(Answer::Yes);
    }

    ExchangeHome from;
    ExchangeHome to;
};

TEST_F(ImportTest, AnExportGoesIntoAnEmptyRegisterOnceThenOnlyAsDuplicates) {
    seedSmallRegister(from);
    from.start();
    // The target holds department 1001 and group 01 only.
    to.sql({seed::department(QStringLiteral("1001"), QStringLiteral("生产部")),
            QStringLiteral("insert into MH_AttendTeamSet values ('01','早班')")});
    to.start();
    const QString file = exportFrom(from);

    yes(to);
    ImportResult r = importInto(to, file);
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Done);
    EXPECT_EQ(to.prompter.texts(), (QStringList{QStringLiteral("您真的要从导出文件中导入数据吗？"), summary(3, 3, 0, 0)}));
    // All 17 columns arrive equal, including departments 100101 and 1002, which the target does
    // not hold.
    EXPECT_EQ(to.dump(kColumns), from.dump(kColumns));
    EXPECT_EQ(to.reg->list().recordCount(), 3); // the shown list holds them
    EXPECT_TRUE(to.reg->hasCardCode(QStringLiteral("1000000003")));
    QStringList log = to.fileLines(to.logPath());
    ASSERT_EQ(log.size(), 1);
    // The log line is the file's header line followed by the import time from the fixed clock.
    EXPECT_EQ(log[0], to.fileLines(file)[0] + QStringLiteral("20080305140709"));

    to.prompter.entries.clear();
    // The second run asks twice: first the already-imported warning, then the usual question.
    yes(to, 2);
    r = importInto(to, file);
    EXPECT_EQ(to.prompter.texts(), (QStringList{QStringLiteral("该导出文件数据已导入过！继续吗？"),
                                                QStringLiteral("您真的要从导出文件中导入数据吗？"), summary(3, 0, 0, 3)}));
    EXPECT_EQ(to.prompter.entries[0].title, QStringLiteral("警告"));
    EXPECT_EQ(to.fileLines(to.logPath()).size(), 1);
    // All three rows are duplicates and nothing is imported, so no log line is added.
    EXPECT_FALSE(r.logged);

    // No to the question stops before anything.
    to.prompter.entries.clear();
    // Nothing is queued, so the warning gets no Yes and the import stops before the second
    // question.
    r = importInto(to, file);
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Stopped);
    EXPECT_EQ(to.prompter.texts(), QStringList{QStringLiteral("该导出文件数据已导入过！继续吗？")});
}

TEST_F(ImportTest, FilesAreCheckedInOrderBeforeAnythingIsWritten) {
    to.sql({seed::department(QStringLiteral("1001"), QStringLiteral("生产部"))});
    to.start();
    const QStringList before = to.dump(kColumns);
    seedSmallRegister(from);
    from.start();
    const QString depts = personnel::exportDepartments(from.db.connection(), from.path(QStringLiteral("d")), kExportTime).file;
    DatasetModel grid(&from.reg->list());
    const QString txt = personnel::downloadGrid(grid, from.path(QStringLiteral("员工.txt"))).file;
    // SALARY is not a register field.
    const QString unknownField = handFile(QStringLiteral("f.qdb"), {QStringLiteral("EMPL_CODE,SALARY"), QStringLiteral("l")});
    const QString many = handFile(QStringLiteral("t.qdb"), {QStringLiteral("EMPL_CODE"), QStringLiteral("l")});
    QFile::copy(many, to.path(QStringLiteral("t2.qdb")));
    {
        QFile f(to.path(QStringLiteral("t2.qdb")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Offset 14 is the marker right after the 14-digit time, 'S' in a normal header; 'T'
        // brings the question about data from several tables.
        f.seek(14);
        f.write("T");
    }
    // Each file stops at its own check, with only that message: a missing file, another window's
    // table, no .qdb header, an unknown field, and the several-tables question, which gets no Yes.
    const std::vector<std::pair<QString, QString>> cases = {
        {to.path(QStringLiteral("none.qdb")), QStringLiteral("您所选择的文件不存在，不能导入！")},
        {depts, QStringLiteral("非本窗体数据表内容，不能导入！")},
        {txt, QStringLiteral("导入文件非法，不能进行！")},
        {unknownField, QStringLiteral("导出的文件中字段[SALARY]在当前数据表中找不到，不能导入！")},
        {to.path(QStringLiteral("t2.qdb")),
         QStringLiteral("该导出文件数据来源从多个表，强烈建议您不要导入，否则保存数据时可能会出错！继续吗？")},
    };
    for (const auto& [file, said] : cases) {
        to.prompter.entries.clear();
        const ImportResult r = importInto(to, file);
        EXPECT_EQ(r.outcome, ImportResult::Outcome::Stopped) << file.toStdString();
        EXPECT_EQ(to.prompter.texts(), QStringList{said}) << file.toStdString();
    }
    // None of the refused files changed the register or started a log.
    EXPECT_EQ(to.dump(kColumns), before);
    EXPECT_FALSE(QFile::exists(to.logPath()));

    // The department file goes into the tree's import.
    to.prompter.entries.clear();
    yes(to);
    const ImportResult r = personnel::importDepartments(to.db.connection(), to.tree, depts, to.logPath(), to.prompter, to.clock);
    // Three departments are read: 1001 already exists and counts as a duplicate, and the other two
    // go in.
    EXPECT_EQ(to.prompter.texts().last(), summary(3, 2, 0, 1));
    EXPECT_EQ(r.imported, 2);
    EXPECT_GE(to.tree.find(QStringLiteral("100101")), 0);
}

TEST_F(ImportTest, KeysHooksAndChecksDecideEachRow) {
    // The target's 生产部 has code 1003 and its 早班 has code 07, unlike the file's 1001 and 01.
    to.sql({seed::department(QStringLiteral("1003"), QStringLiteral("生产部")),
            QStringLiteral("insert into MH_AttendTeamSet values ('07','早班')"),
            seed::employee(QStringLiteral("0100"), QStringLiteral("老员工"), QStringLiteral("555"), QStringLiteral("1003"),
                           QStringLiteral("生产部"))});
    to.start();
    const QString file = handFile(
        QStringLiteral("rows.qdb"),
        {QStringLiteral("NO,EMPL_CODE,EMPL_NAME,CARD_CODE,DEPT_CODE,DEPT_NAME,ATTEND_TEAM_CODE,ATTEND_TEAM_NAME,STOP_FLAG"),
         QStringLiteral("labels"),
         QStringLiteral("1,0001,甲,111,1001,生产部,01,早班,YY"),         // imported: local department and group codes
         QStringLiteral("2,0002,乙,222,1002,外地部,02,夜班,NN"),         // imported: unknown group emptied
         QStringLiteral("3,0003,丙,555,1001,生产部,01,早班,NN"),         // registered card: duplicate
         QStringLiteral("4,,丁,444,1001,生产部,01,早班,NN"),             // empty code: neither
         QStringLiteral("5,0001,戊,666,1001,生产部,01,早班,NN"),         // code imported above: duplicate
         QStringLiteral("6,0006,己,,1001,生产部,01,早班,NN"),            // empty card: skipped, not counted
         QStringLiteral("7,0007,庚,777,1001,,01,早班,NN"),               // no department name: refused
         QStringLiteral("8,0008,辛,888,1001,生产部,01,早班,NN,extra"),   // too many values
         QStringLiteral("9,0009,壬,999"),                                // short line: the rest stays empty... refused
         QString(),                                                      // empty line: no code
         QStringLiteral("10,0010,癸,1010,1001,生产部")},
        QStringLiteral("MH_CardReg"), 1234);
    yes(to);
    const ImportResult r = importInto(to, file);
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Done);
    // The two department-name messages come from the row with an empty name and from the short
    // line.
    EXPECT_EQ(to.prompter.texts(), (QStringList{QStringLiteral("您真的要从导出文件中导入数据吗？"), QStringLiteral("部门名称不能为空！"),
                                                QStringLiteral("部门名称不能为空！"), summary(1234, 3, 3, 2)}));
    // Imported: 0001, 0002 and 0010. Duplicates: the registered card 555 and the repeated code
    // 0001. Errors: the empty department name, the extra value and the short line. Department and
    // group are matched by name to the target's 1003 and 07; the unknown group's code is emptied
    // but its name kept, and 0001's YY is stored as NN.
    EXPECT_EQ(to.dump(QStringLiteral("select Empl_Code,Dept_Code,Dept_Name,Attend_Team_Code,Attend_Team_Name,Stop_Flag "
                                     "from MH_CardReg order by Empl_Code")),
              (QStringList{QStringLiteral("0001|1003|生产部|07|早班|NN"), QStringLiteral("0002|1002|外地部||夜班|NN"),
                           QStringLiteral("0010|1003|生产部|||NN"), QStringLiteral("0100|1003|生产部|||")}));
}

TEST_F(ImportTest, ADatabaseErrorMidFileLeavesTheRegisterAsItWas) {
    seedSmallRegister(from);
    from.start();
    const QString file = exportFrom(from);
    // The trigger aborts the insert of 0003, after 0001 and 0002 have gone in within the same
    // import.
    to.sql({seed::employee(QStringLiteral("0100"), QStringLiteral("老员工"), QStringLiteral("555"), QStringLiteral("1003"),
                           QStringLiteral("生产部")),
            QStringLiteral("create trigger refuse before insert on MH_CardReg when new.Empl_Code='0003' "
                           "begin select raise(abort, 'disk trouble'); end")});
    to.start();
    const QStringList before = to.dump(kColumns);
    yes(to);
    const ImportResult r = importInto(to, file);
    // The whole import is rolled back, and the second message says so and carries the database's
    // own text.
    EXPECT_EQ(r.outcome, ImportResult::Outcome::RolledBack);
    ASSERT_EQ(to.prompter.texts().size(), 2);
    EXPECT_TRUE(to.prompter.texts()[1].contains(QStringLiteral("本次导入已全部撤消"))) << to.prompter.texts()[1].toStdString();
    EXPECT_TRUE(to.prompter.texts()[1].contains(QStringLiteral("disk trouble")));
    EXPECT_EQ(to.dump(kColumns), before);
    // The shown list still holds only 0100.
    EXPECT_EQ(to.reg->list().recordCount(), 1);
    EXPECT_FALSE(to.reg->hasEmplCode(QStringLiteral("0001")));
    EXPECT_FALSE(QFile::exists(to.logPath()));
}

TEST_F(ImportTest, RegisterAndTreeTravelToAFreshHome) {
    seedSmallRegister(from);
    from.sql({seed::department(QStringLiteral("10010101"), QStringLiteral("一班")),
              QStringLiteral("update MH_CardReg set Duty='组长', Av_MachNo='1,2' where Empl_Code='0002'"),
              QStringLiteral("update MH_CardReg set Back_Date='2009-02-03 00:00:00', Back_Deposit=3 where Empl_Code='0003'")});
    from.start();
    const QString depts = personnel::exportDepartments(from.db.connection(), from.path(QStringLiteral("DownData/部门")), kExportTime).file;
    to.sql({QStringLiteral("insert into MH_AttendTeamSet values ('01','早班')")});
    to.start();
    yes(to);
    personnel::importDepartments(to.db.connection(), to.tree, depts, to.logPath(), to.prompter, to.clock);
    // Departments go in first; start() then loads the tree and the register's lists again with
    // them before the employees are imported.
    to.start();
    yes(to);
    importInto(to, exportFrom(from));
    const QString deptRows = QStringLiteral("select Dept_Code,Dept_Name,Operater_Date,Fact_Number from MH_AttendDept order by Dept_Code");
    EXPECT_EQ(to.dump(deptRows), from.dump(deptRows));
    // The machine list "1,2" holds the separator: it cannot travel (the line has a value too many).
    QStringList expected = from.dump(kColumns);
    // The sorted dump's second row is 0002, the employee with the machine list.
    expected.removeAt(1);
    EXPECT_EQ(to.dump(kColumns), expected);
    EXPECT_TRUE(to.prompter.texts().last().endsWith(QStringLiteral("错误记录条数：1; 重复记录条数：0")));
    std::vector<std::pair<QString, QString>> a, b;
    for (const DeptNode& n : from.tree.nodes())
        a.emplace_back(n.code, n.name);
    for (const DeptNode& n : to.tree.nodes())
        b.emplace_back(n.code, n.name);
    // Both trees must list the same codes and names in the same order.
    EXPECT_EQ(a, b);
}

TEST_F(ImportTest, BrokenFilesAreRefusedOrCountedNeverACrash) {
    to.start();
    // A valid header for three rows.
    const QByteArray good = "20080305140709S06pACard02Rs10MH_CardReg1306SERVER02sa04PC01\r\n";
    QByteArray binary;
    // 4 KB of bytes that are not text.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919) & 0xFF));
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"empty", {}},
        {"truncated header", good.left(30)},
        {"binary", binary},
        {"garbage count", "20080305140709S06pACard02Rs10MH_CardReg9xyz\r\nEMPL_CODE\r\n"},
        {"huge count", "20080305140709S06pACard02Rs10MH_CardReg9999999999\r\nEMPL_CODE\r\n"},
        {"header only", good},
        {"no record lines", good + "EMPL_CODE,CARD_CODE,DEPT_NAME\r\nl\r\n"},
        {"binary rows", good + "EMPL_CODE,CARD_CODE,DEPT_NAME\r\nl\r\n" + binary},
        {"overlong line", good + "EMPL_CODE,CARD_CODE,DEPT_NAME\r\nl\r\n" + QByteArray(2000000, 'x') + "\r\n"},
        {"too many values", good + "EMPL_CODE,CARD_CODE,DEPT_NAME\r\nl\r\n" + QByteArray(200000, ',') + "\r\n"},
        {"utf8 with mark", "\xEF\xBB\xBF" + good},
        {"utf16", QByteArray::fromRawData(reinterpret_cast<const char*>(u"20080305140709S06pACard"), 46)},
        {"odd bytes", good + "EMPL_CODE,CARD_CODE,DEPT_NAME\r\nl\r\n\x81\x30,\xFF\xFE,\x80\r\n9,9,\xA1\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        QFile f(to.path(QString::fromLatin1(name) + QStringLiteral(".qdb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        to.prompter.entries.clear();
        // Three Yes answers let every question pass, so each file reaches its own end.
        yes(to, 3);
        const ImportResult r = importInto(to, f.fileName());
        // Each file must end either as a stop with a message or as a finished import with a
        // summary; any other outcome fails.
        if (r.outcome == ImportResult::Outcome::Stopped) {
            EXPECT_FALSE(to.prompter.texts().isEmpty()) << name;
        } else {
            EXPECT_EQ(r.outcome, ImportResult::Outcome::Done) << name;
            EXPECT_TRUE(to.prompter.texts().last().startsWith(QStringLiteral("共有记录条数："))) << name;
        }
    }
    // The odd bytes' line with a department name imported as whatever those bytes decode to.
    EXPECT_LE(to.dump(kColumns).size(), 1);
}

} // namespace
