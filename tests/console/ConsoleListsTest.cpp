// Red list, swipe records, name codes and messages of the console against the simulated terminal,
// and the name-code list from a real register file.

#include "tests/console/ConsoleFixture.h"

#include "common/GbText.h"
#include "desk/db/Database.h"

#include <QSqlQuery>

using nv820::FaultKind;
using nv820::TerminalState;
using console::CardRow;
using console::NameCodeRow;
using console::RecordRow;

namespace {

TEST_F(ConsoleTest, FiveCardsGoAsThreePairsAndComeBackAsFiveRows) {
    // "0000000011" and "22" are sent as numbers, so leading zeros do not matter. 4294967295 is the
    // largest 32-bit card.
    const QList<CardRow> send{{"1", "0000000011"}, {"2", "22"}, {"3", "33"}, {"4", "44"}, {"5", "4294967295"}};
    std::vector<int> gauge;
    int busy = 0;
    // busy counts up on true and down on false, and must end at zero. gauge stores a maximum
    // negated so it can be told apart from a position. The expected run is 0, a maximum of 6,
    // positions 1, 3, 5 and 7, and then 0.
    console.setHooks({{}, [&](bool b) { busy += b ? 1 : -1; }, [&](int max) { gauge.push_back(-max); },
                      [&](int pos) { gauge.push_back(pos); }, [&] { gauge.push_back(0); }});
    ASSERT_TRUE(console.sendRedList(QStringLiteral("1"), send));
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(console.log(), (QStringList{"正在发送红名单 ......", "红名单发送完毕！"}));
    // Cards go two per request after the first request, so five cards take three requests. The
    // last request holds card 5 and an empty slot.
    EXPECT_EQ(codes(), (std::vector<int>{0xD6, 0xE6, 0xE6, 0xE6}));
    const auto last = sim.lastRequest();
    // Bytes 5 to 12 of the last request are card 5 as four 0xFF bytes, followed by four zero bytes
    // where a second card would go.
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 5, last.begin() + 13), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(gauge, (std::vector<int>{0, -6, 1, 3, 5, 7, 0}));
    EXPECT_EQ(sim.state().redList, (std::vector<uint32_t>{11, 22, 33, 44, 4294967295u}));

    sim.clearRequests();
    auto got = console.receiveRedList(QStringLiteral("1"));
    ASSERT_TRUE(got);
    // Received cards are padded to ten digits. 4294967295 already has ten.
    const QList<CardRow> expected{{"1", "0000000011"}, {"2", "0000000022"}, {"3", "0000000033"}, {"4", "0000000044"},
                                  {"5", "4294967295"}};
    EXPECT_EQ(*got, expected);
    std::vector<int> asked;
    // Record numbers are asked two at a time, starting at 1, 3 and 5.
    for (const auto& r : sim.requests())
        if (r[4] == 0xE7) asked.push_back(r[6]);
    EXPECT_EQ(asked, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(console.log(), (QStringList{"正在接收红名单 ......", "接收完毕！"}));

    // Padded and unpadded texts of the same cards compare equal.
    console.clearLog();
    console.compareRedLists(send, *got);
    QList<CardRow> other = *got;
    other[3].card = QStringLiteral("45");
    console.compareRedLists(send, other);
    console.compareRedLists({}, *got);
    console.compareRedLists(send, {});
    // The cases are: equal lists, one different card, empty left, empty right, and unequal counts.
    // Each adds exactly one line to the log.
    console.compareRedLists(send, got->mid(1));
    EXPECT_EQ(console.log(), (QStringList{"检查完毕，两边数据一致！", "卡号不同:[4]44   [4]45", "左边记录为空，无法比较！",
                                          "右边记录为空，无法比较！", "两边记录数不等，无法比较！"}));
}

TEST_F(ConsoleTest, RedListCountAndOneRecord) {
    // The window's log follows the announced lines exactly.
    QStringList shown;
    // The signals must mirror the log exactly, including clears. This is checked at the end
    // against console.log().
    QObject::connect(&console, &console::Nv820Console::lineAdded, [&](const QString& line) { shown << line; });
    QObject::connect(&console, &console::Nv820Console::logCleared, [&] { shown.clear(); });
    sim.update([](TerminalState& s) { s.redList = {7, 8, 9}; });
    EXPECT_EQ(console.redListCount(QStringLiteral("1")), 3);
    // The record number " 3 " is trimmed and gives card 9. Record 4 is past the count of 3. Its
    // read fails, though a zero card line is still logged before the out-of-range message.
    EXPECT_TRUE(console.readRedRecord(QStringLiteral("1"), QStringLiteral(" 3 ")));
    EXPECT_FALSE(console.readRedRecord(QStringLiteral("1"), QStringLiteral("4")));
    EXPECT_EQ(console.log(), (QStringList{"成功读取1号感应机红名单总数3条！", "已成功读取指定记录号的红名单!",
                                          "第3条红名单为:0000000009", "第4条红名单为:0000000000",
                                          "指定记录已超出红名单总条数!"}));
    // With the terminal silent, each call fails and logs one failure line. redListCount yields a
    // false value, not 0.
    sim.setFault({FaultKind::NoAnswer});
    console.clearLog();
    EXPECT_FALSE(console.redListCount(QStringLiteral("1")));
    EXPECT_FALSE(console.sendRedList(QStringLiteral("1"), {{"1", "5"}}));
    EXPECT_FALSE(console.receiveRedList(QStringLiteral("1")));
    EXPECT_EQ(console.log(), (QStringList{"读取1号感应机红名单总数失败！", "无法发送红名单!", "无法接收红名单!"}));
    EXPECT_EQ(shown, console.log());
}

void loadRecords(nv820::Nv820Simulator& sim, int n) {
    // Cards 101 to 100+n. Record i falls on day i of February at 08:i.
    sim.update([n](TerminalState& s) {
        s.records.clear();
        for (int i = 1; i <= n; ++i)
            s.records.push_back({static_cast<uint32_t>(100 + i), 2026, 2, i, 8, i});
    });
}

TEST_F(ConsoleTest, EightRecordsInTwoRequests) {
    loadRecords(sim, 8);
    QList<RecordRow> rows;
    ASSERT_TRUE(console.readRecords(QStringLiteral("1"), rows));
    ASSERT_EQ(rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rows[i].no, QString::number(i + 1));
        EXPECT_EQ(rows[i].card, console::paddedCard(static_cast<uint32_t>(101 + i)));
    }
    // Record 8 is day 8, minute 8, shown with a two-digit year.
    EXPECT_EQ(rows[7].time, QStringLiteral("26-02-08 08:08"));
    std::vector<int> pages;
    for (const auto& r : sim.requests())
        if (r[4] == 0xE8) pages.push_back(r[6]);
    // Two pages for eight records, starting at records 1 and 7.
    EXPECT_EQ(pages, (std::vector<int>{1, 7}));
    EXPECT_EQ(console.log(), QStringList{QStringLiteral("共读取1号感应机共有考勤记录8条！")});
    console.clearLog();
    EXPECT_EQ(console.recordCount(QStringLiteral("1")), 8);
    EXPECT_TRUE(console.deleteRecords(QStringLiteral("1")));
    EXPECT_EQ(console.log(), (QStringList{"读取1号感应机记录总数成功！", "1号感应机共有考勤记录总数8条！", "删除1号感应机记录成功！"}));
}

TEST_F(ConsoleTest, TerminalFallingSilentDuringARecordReadEndsItAfterBoundedRetries) {
    loadRecords(sim, 20);
    // The count is answered; from the first page on the terminal is silent.
    console.setHooks({{}, {}, [&](int) { sim.setFault({FaultKind::NoAnswer}); }, {}, {}});
    QList<RecordRow> rows;
    EXPECT_FALSE(console.readRecords(QStringLiteral("1"), rows));
    // A failed read leaves rows empty, with no partial page in it.
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(console.log(), QStringList{QStringLiteral("读取1号感应机记录失败！")});
    // One count request, then one page request plus three retries, before readRecords gives up.
    EXPECT_EQ(codes(), (std::vector<int>{0xD8, 0xE8, 0xE8, 0xE8, 0xE8})); // the page and three retries

    // The port is usable afterwards.
    console.setHooks({});
    sim.clearFaults();
    ASSERT_TRUE(console.readRecords(QStringLiteral("1"), rows));
    EXPECT_EQ(rows.size(), 20);
    EXPECT_TRUE(console.callTerminal(QStringLiteral("1")).has_value());
}

TEST_F(ConsoleTest, ARetriedPageKeepsTheRowsInOrder) {
    loadRecords(sim, 14);
    // A checksum fault is injected once the count is known. The retried page's rows must land in
    // their own positions, not after later pages.
    console.setHooks({{}, {}, [&](int) { sim.injectFault({FaultKind::WrongChecksum}, 2); }, {}, {}});
    QList<RecordRow> rows;
    ASSERT_TRUE(console.readRecords(QStringLiteral("1"), rows));
    ASSERT_EQ(rows.size(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(rows[i].card, console::paddedCard(static_cast<uint32_t>(101 + i))) << i;
}

class ConsoleRegisterTest : public ConsoleTest {
protected:
    // The register includes a department name with spaces, a department with an empty name, one
    // with a blank code, and a card that is not a number. These test which rows the console keeps.
    void SetUp() override {
        ConsoleTest::SetUp();
        const QString path = dir.filePath(QStringLiteral("mdb/Oravik.mdb"));
        QString error;
        ASSERT_TRUE(Database::createFile(path, &error)) << error.toStdString();
        ASSERT_TRUE(db.openFile(path));
        QSqlQuery q(db.connection());
        for (const char* s : {
                 "insert into MH_AttendDept (Dept_Code, Dept_Name) values ('1002', ' 车间 ')",
                 "insert into MH_AttendDept (Dept_Code, Dept_Name) values ('10', '总部')",
                 "insert into MH_AttendDept (Dept_Code, Dept_Name) values ('1001', '')",
                 "insert into MH_AttendDept (Dept_Code, Dept_Name) values (' ', '无码')",
                 "insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Name) values ('003', '欧阳小明同志', '45', '车间')",
                 "insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Name) values ('001', '张三', '123', '总部')",
                 "insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Name) values ('002', '李四', 'abc', '总部')",
                 "insert into MH_CardReg (Empl_Code, Empl_Name, Card_Code, Dept_Name) values ('004', 'Wu', '9', '车间')",
             })
            ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << s;
        // No pause between name-code requests, so sending does not slow the test.
        console.setNameListPause(0);
    }
    Database db;
};

TEST_F(ConsoleRegisterTest, NameCodesFromTheRegisterAreNumberedFromZeroAndSavedFromRowOne) {
    // The two departments that have both a code and a name are listed trimmed, followed by the
    // all-departments entry.
    EXPECT_EQ(console.departments(db.connection()), (QStringList{"总部", "车间", "全体部门"}));
    // Rows are numbered from 0 in order of card value: 9, 45, 123. The card "abc" is dropped,
    // cards are padded to ten digits, and the six-character name is cut to its first four
    // characters.
    auto rows = console.nameCodesFromRegister(db.connection(), console::Nv820Console::allDepartments());
    ASSERT_TRUE(rows);
    const QList<NameCodeRow> expected{{"0", "0000000009", "Wu"}, {"1", "0000000045", QStringLiteral("欧阳小明")},
                                      {"2", "0000000123", QStringLiteral("张三")}};
    EXPECT_EQ(*rows, expected);
    EXPECT_EQ(console.nameCodesFromRegister(db.connection(), QStringLiteral("车间"))->size(), 2);

    // Saving starts from row one, so a list holding only row 0 has nothing to save.
    EXPECT_FALSE(console::Nv820Console::canSaveNameCodes(rows->mid(0, 1)));
    EXPECT_TRUE(console::Nv820Console::canSaveNameCodes(*rows));
    // The name comes from the fixed clock's date, 2026-03-08, written as 260308.
    EXPECT_EQ(console.proposedNameCodeFile(), QStringLiteral("DownToNV820_260308.txt"));
    const QString file = dir.filePath(console.proposedNameCodeFile());
    ASSERT_TRUE(console.saveNameCodes(file, *rows));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is in code page 936 with CRLF line ends, and row 0 is left out.
    EXPECT_EQ(f.readAll(), gb::encode(QStringLiteral("1,0000000045,欧阳小明\r\n2,0000000123,张三\r\n")));
    EXPECT_EQ(prompter.entries.back().text, QStringLiteral("保存完成！"));
    EXPECT_EQ(prompter.entries.back().title, QStringLiteral("提示"));
    EXPECT_FALSE(console.saveNameCodes(dir.filePath(QStringLiteral("no/such/dir/x.txt")), *rows));

    // Sending asks first; Cancel sends nothing.
    EXPECT_FALSE(console.sendNameCodes(QStringLiteral("1"), *rows));
    EXPECT_EQ(sim.requestCount(), 0u);
    prompter.queue(Prompter::Answer::Ok);
    ASSERT_TRUE(console.sendNameCodes(QStringLiteral("1"), *rows));
    EXPECT_EQ(console.log(), (QStringList{"正在发送编码名单 ......", "Wu[0000000009]编码名单发送成功！",
                                          "欧阳小明[0000000045]编码名单发送成功！", "张三[0000000123]编码名单发送成功！",
                                          "发送完成！其中成功：[3]条，错误：[0]条"}));
    const TerminalState s = sim.state();
    ASSERT_EQ(s.nameCodes.size(), 3u);
    // Names reach the terminal as code page 936 bytes.
    EXPECT_EQ(QByteArray::fromStdString(s.nameCodes[1].name), gb::encode(QStringLiteral("欧阳小明")));

    EXPECT_TRUE(console.readNameCode(QStringLiteral("1"), 1, QStringLiteral("3")));
    EXPECT_EQ(console.log().last(), QStringLiteral("成功读取1感应机第3条编码名单：1 123 张三"));
    EXPECT_EQ(console.nameCodeCount(QStringLiteral("1"), 1), 3);
    EXPECT_EQ(console.log().last(), QStringLiteral("成功读取1感应机共有编码名单3条！"));
}

TEST_F(ConsoleTest, NameCodeChecksBeforeSending) {
    // Each empty or blank input is refused with one prompter message and no request. The empty
    // record number gives an integer-conversion text.
    EXPECT_FALSE(console.sendNameCodes(QStringLiteral("1"), {}));
    EXPECT_FALSE(console.sendTempNameCodes(QStringLiteral("1"), {}));
    EXPECT_FALSE(console.deleteNameCodeOf(QStringLiteral("1"), 1, QStringLiteral("  ")));
    EXPECT_FALSE(console.modifyNameCode(QStringLiteral("1"), 1, QStringLiteral("5"), QString()));
    EXPECT_FALSE(console.readNameCode(QStringLiteral("1"), 2, QString()));
    EXPECT_FALSE(console.sendTempNameCode(QStringLiteral("1"), QString(), QStringLiteral("A")));
    EXPECT_EQ(prompter.texts(), (QStringList{"没有可下发记录！", "没有可下发记录！", "请指定卡号！", "请指定卡号或输入姓名！",
                                             "请指定记录号！", "'' is not a valid integer value"}));
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示框"));
    EXPECT_EQ(sim.requestCount(), 0u);

    // List kind 2 is the temporary list. Card 500 is added and changed, then 600 is added, giving
    // a count of 2. Deleting 500 leaves one entry.
    ASSERT_TRUE(console.sendTempNameCode(QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("王")));
    ASSERT_TRUE(console.modifyNameCode(QStringLiteral("1"), 2, QStringLiteral("500"), QStringLiteral("王五")));
    ASSERT_TRUE(console.sendTempNameCodes(QStringLiteral("1"), {{"0", "0000000600", "Ann"}}));
    EXPECT_EQ(console.nameCodeCount(QStringLiteral("1"), 2), 2);
    ASSERT_TRUE(console.deleteNameCodeOf(QStringLiteral("1"), 2, QStringLiteral("500")));
    EXPECT_EQ(console.log(), (QStringList{"正在发送临时编码名单 ......", "临时编码名单发送完毕！", "成功读取1感应机共有临时编码名单2条！",
                                          "删除指定卡号的临时编码名单成功！"}));
    EXPECT_EQ(sim.state().tempNameCodes.size(), 1u);
}

TEST_F(ConsoleTest, MessagesFitTheirFieldOrAreRefused) {
    const console::Nv820Console::Period today{QDate(2026, 3, 8), QTime(0, 0), QDate(2026, 3, 8), QTime(23, 59, 59)};
    const QString thirty(30, QChar(0x4E2D));
    ASSERT_TRUE(console.sendPublicMessage(QStringLiteral("1"), today, thirty));
    TerminalState s = sim.state();
    ASSERT_TRUE(s.publicMessage);
    // Thirty characters fit. The text is stored in code page 936 with CRLF appended.
    EXPECT_EQ(QByteArray::fromStdString(s.publicMessage->text), gb::encode(thirty + QStringLiteral("\r\n")));
    // The end's month, day, hour and minute are each written so that their hex digits read as the
    // decimal values 03, 08, 23 and 59.
    EXPECT_EQ(s.publicMessage->end, (std::array<uint8_t, 4>{0x03, 0x08, 0x23, 0x59}));
    ASSERT_TRUE(console.sendPersonalMessage(QStringLiteral("1"), QStringLiteral("42"), today, QStringLiteral("a\nb")));
    // The lone LF becomes CRLF, and a final CRLF is added.
    EXPECT_EQ(sim.state().personalMessages.at(42).text, "a\r\nb\r\n");

    const std::size_t before = sim.requestCount();
    // Thirty-two characters do not fit, so they are refused before any request. The single
    // prompter entry is that refusal.
    EXPECT_FALSE(console.sendPublicMessage(QStringLiteral("1"), today, QString(32, QChar(0x4E2D))));
    EXPECT_EQ(sim.requestCount(), before);
    EXPECT_EQ(prompter.entries.size(), 1u);
    ASSERT_TRUE(console.deletePersonalMessage(QStringLiteral("1"), QStringLiteral("42")));
    ASSERT_TRUE(console.deletePublicMessage(QStringLiteral("1")));
    ASSERT_TRUE(console.deleteAllMessages(QStringLiteral("1")));
    EXPECT_EQ(console.log(), (QStringList{"下发公共留言信息成功！", "下发个人留言信息成功！", "删除个人留言信息成功！",
                                          "删除公共留言信息成功！", "删除所有留言信息成功！"}));
}

} // namespace
