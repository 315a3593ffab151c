/*
 * Checks ReportRun, which sends reports to all receivers (sendAll) or one (sendOne) through hooks
 * standing in for the window. Around the sending it stops and restarts card reading, shows a panel
 * and an animation, writes memos, and asks through a Prompter before honouring a stop request. The
 * fixture turns each hook call into a line in log, so the tests can assert the exact order of
 * window effects. A ScriptedPrompter gives queued answers and records each question asked.
 */
#include "reports/ReportRun.h"

#include "common/Prompter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace reports;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Drives a ReportRun with hooks that record what the window would show, over a one-employee day.
class RunFixture : public ::testing::Test {
protected:
    // One employee with an empty day, and three receivers (甲, 乙, 丙) who all take every department.
    void SetUp() override {
        roster.load({{u("王小东"), u("1"), u("办公室")}});
        board.rebuild(roster, {});
        for (const char* name : {"甲", "乙", "丙"})
            receivers.push_back({u(name), u("全体部门"), u("x@y.example"), u("13800000000")});

        ReportRunHooks h;
        // Counts processEvents calls; sendOne must let events through at least twice.
        h.processEvents = [this] { ++events; };
        h.setStatus = [this](const QString& t) { log << u("status ") + t; };
        h.showProgressPanel = [this](bool on) { log << (on ? u("panel on") : u("panel off")); };
        h.animate = [this](bool on) { log << (on ? u("animate on") : u("animate off")); };
        h.addMailMemo = [this](const QString& t) { log << u("Memo2 ") + t; };
        h.addSmsMemo = [this](const QString& t) { log << u("Memo1 ") + t; };
        h.clearPanes = [this] { log << u("clear panes"); };
        // These hooks read the fixture flags at call time, so a test can change the flags after
        // the run is built.
        h.mailOn = [this] { return mailOn; };
        h.smsOn = [this] { return smsOn; };
        h.refreshBeforeSend = [this] { return refreshFirst; };
        h.readingActive = [this] { return reading; };
        h.stopReading = [this] {
            reading = false;
            log << u("stop reading");
        };
        h.startReading = [this] {
            reading = true;
            log << u("start reading");
        };
        h.refreshRoster = [this] { log << u("refresh roster"); };
        h.receiverCount = [this] { return int(receivers.size()); };
        h.selectReceiver = [this](int row) {
            log << u("select ") + QString::number(row);
            return receivers.at(size_t(row));
        };
        // The composer comes with no trips and an 08:30 on-duty moment on 2006-01-09, which gives
        // the 060109 subjects.
        h.prepare = [this] { return ReportComposer(board, roster, {}, QDateTime(QDate(2006, 1, 9), QTime(8, 30))); };
        h.switches = [] { return ContentSwitches{}; };
        h.subjectDate = [] { return QDate(2006, 1, 9); };
        // Logs the receiver and subject. The outcome comes from onMail when a test sets it;
        // otherwise the run goes on.
        h.sendMail = [this](const Receiver& r, const ComposedReport& rep, const StopCheck& check) {
            log << u("mail ") + r.Empl_Name.trimmed() + u(" ") + rep.subject;
            return onMail ? onMail(r, check) : MailOutcome::GoOn;
        };
        // With no onSms set, the SMS step reports that it tried.
        h.sendSms = [this](const Receiver& r, const ComposedReport&, const StopCheck& check) {
            log << u("sms ") + r.Empl_Name.trimmed();
            return onSms ? onSms(r, check) : SmsOutcome::Tried;
        };
        run = std::make_unique<ReportRun>(std::move(h), prompter);
    }

    EmployeeRoster roster;
    DayBoard board;
    std::vector<Receiver> receivers;
    ScriptedPrompter prompter;
    QStringList log;
    int events = 0;
    bool mailOn = true, smsOn = true, refreshFirst = false, reading = true;
    std::function<MailOutcome(const Receiver&, const StopCheck&)> onMail;
    std::function<SmsOutcome(const Receiver&, const StopCheck&)> onSms;
    std::unique_ptr<ReportRun> run;
};

// Sets refreshFirst, so the roster is refreshed after the animation starts and before the panes
// are cleared. After the three receivers, row 0 is selected again, then reading restarts and the
// animation and panel go off, in that order.
TEST_F(RunFixture, SendAllRunsEveryReceiverBetweenReaderStopAndRestart) {
    refreshFirst = true;
    const SendAllResult r = run->sendAll(ReportKind::OffDuty);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.receivers, 3);
    EXPECT_FALSE(r.stoppedByUser);
    QStringList expected{u("stop reading"), u("panel on"), u("status 正在统计当前员工考勤记录，请稍等......"),
                         u("animate on"), u("refresh roster"), u("clear panes")};
    for (int row = 0; row < 3; ++row)
        expected << u("select ") + QString::number(row) << u("status 正在准备发送数据，请稍等......")
                 << u("mail ") + receivers[size_t(row)].Empl_Name + u(" 060109下班早退缺勤报告")
                 << u("sms ") + receivers[size_t(row)].Empl_Name;
    expected << u("select 0") << u("start reading") << u("animate off") << u("panel off");
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(prompter.entries.empty());
    EXPECT_FALSE(run->running());
}

// With no receivers, nothing runs, reading is left untouched, and only the memos of the channels
// switched on are written.
TEST_F(RunFixture, NoReceiversOnlyWritesTheMemosOfTheSwitchesThatAreOn) {
    receivers.clear();
    for (const auto& [mail, sms, memos] :
         {std::tuple{true, true, QStringList{u("Memo2 没有可发送的目的邮箱！"), u("Memo1 没有可发送的目的手机！")}},
          std::tuple{false, true, QStringList{u("Memo1 没有可发送的目的手机！")}},
          std::tuple{false, false, QStringList{}}}) {
        log.clear();
        mailOn = mail;
        smsOn = sms;
        EXPECT_FALSE(run->sendAll(ReportKind::OnDuty).ran);
        EXPECT_EQ(log, memos);
        EXPECT_TRUE(reading);
    }
}

// EndReceiver after 甲's mail skips his SMS. A stop set during 乙's refused number ends the run
// without a question, so 丙 is never mailed and the run counts 2 receivers.
TEST_F(RunFixture, FailedLoginEndsTheReceiverAndRefusedNumberSkipsTheFinalCheck) {
    reading = false; // not reading: nothing stopped or restarted
    onMail = [](const Receiver& r, const StopCheck&) {
        return r.Empl_Name == u("甲") ? MailOutcome::EndReceiver : MailOutcome::GoOn;
    };
    // A stop asked for while 乙's number is refused stays set without a question and ends the run.
    onSms = [this](const Receiver& r, const StopCheck&) {
        if (r.Empl_Name != u("乙")) return SmsOutcome::Tried;
        run->requestStop();
        return SmsOutcome::Refused;
    };
    const SendAllResult r = run->sendAll(ReportKind::OnDuty);
    EXPECT_TRUE(r.stoppedByUser);
    EXPECT_EQ(r.receivers, 2);
    EXPECT_FALSE(log.contains(u("sms 甲")));
    EXPECT_TRUE(log.contains(u("sms 乙")));
    EXPECT_FALSE(log.contains(u("mail 丙 060109上班迟到缺勤报告")));
    EXPECT_TRUE(log.contains(u("Memo2 用户终止发送考勤报告！！！")));
    EXPECT_FALSE(log.contains(u("stop reading")));
    EXPECT_FALSE(log.contains(u("start reading")));
    EXPECT_TRUE(prompter.entries.empty());
    EXPECT_FALSE(run->abortRequested());
}

// The stop question is asked inside the mail step through check(). Cancel turns the animation off
// and on again and carries on; Ok ends the run after the first receiver.
TEST_F(RunFixture, StopQuestionOkLeavesTheRunCancelGoesOn) {
    // The stop button is pressed during 甲's mail; the mail step's check asks.
    onMail = [this](const Receiver& r, const StopCheck& check) {
        if (r.Empl_Name != u("甲")) return MailOutcome::GoOn;
        run->requestStop();
        return check() ? MailOutcome::EndReceiver : MailOutcome::GoOn;
    };

    prompter.queue(Prompter::Answer::Cancel);
    SendAllResult r = run->sendAll(ReportKind::OnDuty);
    EXPECT_EQ(r.receivers, 3);
    EXPECT_FALSE(r.stoppedByUser);
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].text, u("您真的要终止发送考勤报告吗？"));
    EXPECT_EQ(prompter.entries[0].title, u("提示"));
    EXPECT_EQ(prompter.entries[0].buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(prompter.entries[0].icon, Prompter::Icon::Question);
    // Cancel restarts the animation.
    const qsizetype asked = log.indexOf(u("mail 甲 060109上班迟到缺勤报告"));
    EXPECT_EQ(log.mid(asked + 1, 3), (QStringList{u("animate off"), u("animate on"), u("sms 甲")}));

    log.clear();
    prompter.entries.clear();
    prompter.queue(Prompter::Answer::Ok);
    r = run->sendAll(ReportKind::OnDuty);
    EXPECT_EQ(r.receivers, 1);
    EXPECT_TRUE(r.stoppedByUser);
    EXPECT_FALSE(log.contains(u("sms 甲")));
    EXPECT_TRUE(log.contains(u("Memo2 用户终止发送考勤报告！！！")));
    EXPECT_FALSE(run->abortRequested()); // cleared at the end of the run
    EXPECT_TRUE(reading);
}

// With SMS off, the stop check after the mail step still asks. 乙's request, answered Ok, ends the
// run after two receivers.
TEST_F(RunFixture, FinalCheckAfterSmsOrWithSmsOff) {
    smsOn = false;
    onMail = [this](const Receiver& r, const StopCheck&) {
        if (r.Empl_Name == u("乙")) run->requestStop();
        return MailOutcome::GoOn;
    };
    prompter.queue(Prompter::Answer::Ok);
    const SendAllResult r = run->sendAll(ReportKind::OnDuty);
    EXPECT_EQ(r.receivers, 2);
    EXPECT_TRUE(r.stoppedByUser);
    EXPECT_EQ(prompter.entries.size(), 1u);
    EXPECT_FALSE(log.contains(u("sms 甲")));
}

// A throw from the SMS step still restarts reading and closes the panel. The run is marked as not
// running, so a later sendAll works.
TEST_F(RunFixture, AThrowingDeliveryStillRestoresTheWindow) {
    onSms = [](const Receiver&, const StopCheck&) -> SmsOutcome { throw std::runtime_error("port gone"); };
    EXPECT_THROW(run->sendAll(ReportKind::OnDuty), std::runtime_error);
    EXPECT_TRUE(reading);
    EXPECT_EQ(log.mid(log.size() - 4),
              (QStringList{u("select 0"), u("start reading"), u("animate off"), u("panel off")}));
    EXPECT_FALSE(run->running());
    onSms = nullptr;
    EXPECT_TRUE(run->sendAll(ReportKind::OnDuty).ran);
}

// sendAll and sendOne both refuse while a run is in progress.
TEST_F(RunFixture, NoSecondRunInsideARun) {
    bool nestedAll = true, nestedOne = true;
    onMail = [&](const Receiver&, const StopCheck&) {
        nestedAll = run->sendAll(ReportKind::OnDuty).ran;
        nestedOne = run->sendOne(ReportKind::OnDuty, receivers[0]);
        return MailOutcome::GoOn;
    };
    EXPECT_TRUE(run->sendAll(ReportKind::OffDuty).ran);
    EXPECT_FALSE(nestedAll);
    EXPECT_FALSE(nestedOne);
}

// sendOne logs only the status, mail and SMS lines: no reader stop, panel, animation or pane
// clearing.
TEST_F(RunFixture, SendOneTouchesNeitherPanelReaderNorPanes) {
    EXPECT_TRUE(run->sendOne(ReportKind::OnDuty, receivers[1]));
    EXPECT_EQ(log, (QStringList{u("status 正在准备发送数据，请稍等......"), u("mail 乙 060109上班迟到缺勤报告"),
                                u("sms 乙")}));
    EXPECT_GE(events, 2); // before the mail step and at the final check
}

} // namespace
