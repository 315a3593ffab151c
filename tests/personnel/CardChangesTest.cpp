/*
 * Drives the card and code changes of CardChanges directly on a personnel fixture with one
 * department and two employees, the first (code 001, card 100) current after start. SetUp also
 * puts two rows, one per card, into each table that cardTables lists, so a change can be checked
 * everywhere the card appears. Confirmations come from Ok answers queued on the prompter before
 * each call, and said() gives back every prompt text. SQLite triggers that raise an abort make
 * single updates or the log insert fail, and the tests then check that the register, the card
 * tables, the change log and the register lookups stay as they were.
 */
#include "tests/personnel/PersonnelFixture.h"

using A = Prompter::Answer;

class Changes : public PersonnelTest {
protected:
    void SetUp() override {
        PersonnelTest::SetUp();
        dept(QStringLiteral("1001"), QStringLiteral("一部"));
        // The quote in the first employee's name runs through every prompt and statement of the
        // changes below.
        employee(QStringLiteral("001"), QStringLiteral("O'Neil"), QStringLiteral("100"), QStringLiteral("1001"));
        employee(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("200"), QStringLiteral("1001"));
        // Each of the six tables holds a row of the employee and one of another.
        int count = 0;
        // cardTables returns the table list and writes its length into count.
        const CardChanges::CardTable* t = CardChanges::cardTables(&count);
        for (int i = 0; i < count; ++i)
            for (const char* card : {"100", "200"})
                exec(QStringLiteral("insert into %1 (Empl_Code,%2) values ('x','%3')")
                         .arg(QLatin1String(t[i].table), QLatin1String(t[i].column), QLatin1String(card)));
        start(QStringLiteral("1001"));
        ASSERT_EQ(reg->list().text(QStringLiteral("Empl_Code")), QStringLiteral("001"));
    }
    QStringList cardsEverywhere() {
        int count = 0;
        const CardChanges::CardTable* t = CardChanges::cardTables(&count);
        // Register cards by employee code, then each table's card column by SDID, so 100 comes
        // before 200: 2 + 6 × 2 = 14 values.
        QStringList out = column("select Card_Code from MH_CardReg order by Empl_Code");
        for (int i = 0; i < count; ++i)
            out += column(QStringLiteral("select %2 from %1 order by SDID").arg(QLatin1String(t[i].table),
                                                                                QLatin1String(t[i].column)));
        return out;
    }
};

TEST_F(Changes, ACardChangeReachesTheSixTablesAndWritesOneLogRow) {
    QStringList progress;
    changes->progress = [&](const QString& text) { progress << text; };
    // Blank after trimming is refused; " 100 " trims to the current card and is Unchanged with no
    // prompt; 200 belongs to the other employee; 300 with no Ok queued is Declined.
    EXPECT_EQ(changes->changeCard(QStringLiteral("  ")), CardChanges::Outcome::Refused);
    EXPECT_EQ(changes->changeCard(QStringLiteral(" 100 ")), CardChanges::Outcome::Unchanged);
    EXPECT_EQ(changes->changeCard(QStringLiteral("200")), CardChanges::Outcome::Refused);
    EXPECT_EQ(changes->changeCard(QStringLiteral("300")), CardChanges::Outcome::Declined);
    EXPECT_EQ(dump("MH_ChangeCardRec"), QStringList{});
    prompter.queue(A::Ok);
    EXPECT_EQ(changes->changeCard(QStringLiteral(" 300 ")), CardChanges::Outcome::Changed);
    // The confirmation shows twice, declined once and accepted once.
    EXPECT_EQ(said(), (QStringList{"请在“卡号”后面输入[O'Neil]的新卡号！", "该卡号已经存在，请重新输入新的卡号再修改！",
                                   "你真的要将员工[O'Neil]的卡号“100”修改为：“300”吗？",
                                   "你真的要将员工[O'Neil]的卡号“100”修改为：“300”吗？", "卡号修改成功！"}));
    EXPECT_EQ(prompter.entries[2].title, QStringLiteral("警告"));
    EXPECT_EQ(cardsEverywhere(), (QStringList{"300", "200", "300", "200", "300", "200", "300", "200", "300", "200",
                                              "300", "200", "300", "200"}));
    // One log row: code, name, old card, new card and a time.
    EXPECT_EQ(dump("MH_ChangeCardRec"), QStringList{"001|O'Neil|100|300|2024-03-05 09:30:00"});
    // One progress text per table in order, then an empty text at the end.
    EXPECT_EQ(progress, (QStringList{"正在修改原始刷卡数据表......", "正在修改排班记录表......",
                                     "正在修改排班规律记录表......", "正在修改考勤日报记录表......",
                                     "正在修改考勤月报记录表......", "正在修改考勤明细记录表......", ""}));
    EXPECT_EQ(reg->list().text(QStringLiteral("Card_Code")), QStringLiteral("300"));
    EXPECT_TRUE(reg->hasCardCode(QStringLiteral("300")));
    EXPECT_FALSE(reg->hasCardCode(QStringLiteral("100")));
}

TEST_F(Changes, ACardChangeFailingInTheMiddleChangesNothing) {
    exec("create trigger no_month before update on MH_AttResMon begin select raise(abort, 'month closed'); end");
    const QStringList before = cardsEverywhere();
    prompter.queue(A::Ok);
    EXPECT_EQ(changes->changeCard(QStringLiteral("300")), CardChanges::Outcome::Failed);
    EXPECT_EQ(said().last(), QStringLiteral("卡号修改失败！"));
    // Every card is as before, so the updates already made are undone along with the failing one.
    EXPECT_EQ(cardsEverywhere(), before);
    EXPECT_EQ(dump("MH_ChangeCardRec"), QStringList{});
    EXPECT_EQ(reg->list().text(QStringLiteral("Card_Code")), QStringLiteral("100"));
    EXPECT_EQ(reg->list().text(QStringLiteral("Empl_Code")), QStringLiteral("001"));
    EXPECT_TRUE(reg->hasCardCode(QStringLiteral("100")));
    EXPECT_FALSE(reg->hasCardCode(QStringLiteral("300")));

    // The log refusing undoes the rest as well.
    exec("drop trigger no_month");
    // Now the card updates can go through and only the log insert aborts; the cards are still
    // restored.
    exec("create trigger no_log before insert on MH_ChangeCardRec begin select raise(abort, 'log full'); end");
    prompter.queue(A::Ok);
    EXPECT_EQ(changes->changeCard(QStringLiteral("300")), CardChanges::Outcome::Failed);
    EXPECT_EQ(cardsEverywhere(), before);
}

TEST_F(Changes, ACodeChangeTouchesTheRegisterOnly) {
    EXPECT_EQ(changes->changeCode(QString()), CardChanges::Outcome::Refused);
    // The same rules as for cards: blank is refused, the trimmed current code is Unchanged, and
    // another employee's code is refused.
    EXPECT_EQ(changes->changeCode(QStringLiteral(" 001 ")), CardChanges::Outcome::Unchanged);
    EXPECT_EQ(changes->changeCode(QStringLiteral("002")), CardChanges::Outcome::Refused);
    prompter.queue(A::Ok);
    EXPECT_EQ(changes->changeCode(QStringLiteral("A'1%")), CardChanges::Outcome::Changed);
    EXPECT_EQ(said(), (QStringList{"请输入[O'Neil]的新工号！", "该工号已经存在，请重新输入新的工号再修改！",
                                   "你真的要将员工[O'Neil]的工号“001”修改为：“A'1%”吗？", "工号修改成功！"}));
    // The new code is stored as typed, quote and percent sign included.
    EXPECT_EQ(column("select Empl_Code from MH_CardReg order by rowid"), (QStringList{"A'1%", "002"}));
    EXPECT_TRUE(reg->hasEmplCode(QStringLiteral("A'1%")));
    EXPECT_FALSE(reg->hasEmplCode(QStringLiteral("001")));

    // Aborting register updates makes the code change fail, and the lookups keep the previous
    // code.
    exec("create trigger no_code before update on MH_CardReg begin select raise(abort, 'locked'); end");
    prompter.queue(A::Ok);
    EXPECT_EQ(changes->changeCode(QStringLiteral("777")), CardChanges::Outcome::Failed);
    EXPECT_EQ(said().last(), QStringLiteral("工号修改失败！"));
    EXPECT_TRUE(reg->hasEmplCode(QStringLiteral("A'1%")));
    EXPECT_FALSE(reg->hasEmplCode(QStringLiteral("777")));
}
