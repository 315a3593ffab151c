// The console's conversions and list texts.

#include "common/GbText.h"
#include "console/ConsoleText.h"

#include <gtest/gtest.h>

using namespace console;

namespace {

// Checks the console's text helpers without a terminal: integer parsing and its error text,
// day-count conversion both ways, generated card rows, the name-code list built from a register,
// the saved list's bytes and file name, and message line ends. Each test feeds fixed inputs and
// compares them with literal expected values.
TEST(ConsoleText, WholeNumbersAsThePlatformConvertsThem) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"1", 1},          {" 2", 2},           {"  +7", 7},   {"-3", -3},      {"0", 0},
        {"2 ", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt}, {"abc", std::nullopt}, {"1.5", std::nullopt},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-2147483648", -2147483647 - 1},
        {"99999999999999999999999", std::nullopt},
    };
    // toInt accepts leading blanks and a sign. It rejects trailing blanks, decimals, empty text
    // and anything outside 32-bit int. INT_MIN is written as -2147483647 - 1 because 2147483648
    // alone does not fit an int.
    for (const auto& c : cases)
        EXPECT_EQ(toInt(QString::fromLatin1(c.text)), c.value) << c.text;
    // toInt64 takes values past 32 bits and ignores leading zeros.
    EXPECT_EQ(toInt64(QStringLiteral("4294967296")), 4294967296LL);
    EXPECT_EQ(toInt64(QStringLiteral("0000000123")), 123);
    EXPECT_EQ(conversionError(QStringLiteral("x1")), QStringLiteral("'x1' is not a valid integer value"));
}

TEST(ConsoleText, DayCountsBothWays) {
    const QDateTime t(QDate(2026, 3, 1), QTime(13, 45, 30));
    // Fractions count parts of a day, so noon a day and a half after the count's zero point gives
    // 1.5. Converting back returns the same time to the second.
    EXPECT_DOUBLE_EQ(toDayCount(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
    EXPECT_EQ(fromDayCount(toDayCount(t)), t);
}

TEST(ConsoleText, GeneratedCardsAreSortedNumberedAndPaddedToTheWidestNewOne) {
    QList<CardRow> rows{{QStringLiteral("1"), QStringLiteral("500")}};
    const quint32 draws[] = {4294967294u, 7u, 123456u};
    int i = 0, pumps = 0;
    // Draws are handed out in array order, and the pump callback runs once per generated card,
    // three times here.
    generateCards(rows, 3, [&] { return draws[i++]; }, [&] { ++pumps; });
    EXPECT_EQ(pumps, 3);
    // The new cards merge with the existing 500, sort by value and renumber from 1. All are padded
    // to ten digits, the width of the widest new card, 4294967294.
    const QList<CardRow> expected{{"1", "0000000007"}, {"2", "0000000500"}, {"3", "0000123456"}, {"4", "4294967294"}};
    EXPECT_EQ(rows, expected);
}

TEST(ConsoleText, NameCodeListFromTheRegister) {
    const QList<RegisterEntry> entries{
        {" 123 ", QStringLiteral(" 张三 "), QStringLiteral("办公室")},
        {"12a", QStringLiteral("坏卡"), QStringLiteral("办公室")},          // no number
        {"0", QStringLiteral("零卡"), QStringLiteral("办公室")},            // not above 0
        {"77", QStringLiteral("  "), QStringLiteral("办公室")},             // no name
        {"45", QStringLiteral("欧阳小明同志"), QStringLiteral(" 车间 ")},  // 12 bytes
        {"46", QStringLiteral("ab欧阳小明"), QStringLiteral("车间")},      // the 8th byte halves a character
        {"9", QStringLiteral("Li"), QStringLiteral("车间")},
    };
    // Entries with no number, a number not above 0 or a blank name are dropped. The rest are
    // sorted by card, numbered from 0 and padded to ten digits. Names are trimmed and cut to at
    // most 8 bytes, so 12-byte 欧阳小明同志 keeps 欧阳小明.
    const QList<NameCodeRow> all{{"0", "0000000009", "Li"},
                                 {"1", "0000000045", QStringLiteral("欧阳小明")},
                                 {"2", "0000000046", QStringLiteral("ab欧阳小")},
                                 {"3", "0000000123", QStringLiteral("张三")}};
    // With the all-departments name and true, every valid entry is listed. A single department
    // with false lists only its entries, and ' 车间 ' matches 车间 once trimmed, giving 3 rows.
    EXPECT_EQ(nameCodeList(entries, QStringLiteral("全体部门"), true), all);
    const auto office = nameCodeList(entries, QStringLiteral("办公室"), false);
    ASSERT_EQ(office.size(), 1);
    EXPECT_EQ(office[0], (NameCodeRow{"0", "0000000123", QStringLiteral("张三")}));
    EXPECT_EQ(nameCodeList(entries, QStringLiteral("车间"), false).size(), 3);
    for (const auto& r : all)
        EXPECT_LE(gb::width(r.name), 8);
}

TEST(ConsoleText, SavedListLeavesOutRowZeroAndIsCp936) {
    const QList<NameCodeRow> rows{{"0", "0000000009", "Li"}, {"1", "0000000045", QStringLiteral("欧阳")}, {"2", "0000000046", "Bo"}};
    // Row 0 is left out, and each other row becomes number,card,name plus CRLF, GB-encoded. A list
    // holding only row 0 gives an empty file.
    EXPECT_EQ(nameCodeFile(rows), gb::encode(QStringLiteral("1,0000000045,欧阳\r\n2,0000000046,Bo\r\n")));
    EXPECT_TRUE(nameCodeFile(rows.mid(0, 1)).isEmpty());
    // The file name carries the date as yyMMdd.
    EXPECT_EQ(nameCodeFileName(QDate(2026, 3, 9)), QStringLiteral("DownToNV820_260309.txt"));
}

TEST(ConsoleText, MessageLinesEachEndInCrLf) {
    // Each line end becomes CRLF and one is added after the last line. An existing CRLF is not
    // doubled, and an empty text stays empty.
    EXPECT_EQ(messageText(QStringLiteral("ab")), QStringLiteral("ab\r\n"));
    EXPECT_EQ(messageText(QStringLiteral("ab\ncd")), QStringLiteral("ab\r\ncd\r\n"));
    EXPECT_EQ(messageText(QStringLiteral("ab\r\n")), QStringLiteral("ab\r\n"));
    EXPECT_EQ(messageText(QString()), QString());
    // Thirty Chinese characters in one line take 62 bytes with the line end.
    EXPECT_EQ(gb::encode(messageText(QString(30, QChar(0x4E2D)))).size(), 62);
}

} // namespace
