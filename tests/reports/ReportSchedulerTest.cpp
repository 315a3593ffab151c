/*
 * Checks timed reports. dueAction picks an action from the time and the settings. ReportScheduler
 * applies it on each Timer2 tick, then holds off with Timer3 after a run, shows a state text, and
 * stops reading around the daily reset. The fixture records every hook call and ticks a FixedClock
 * one second per step, so the minute boundaries and hold-off counts are exact.
 */
#include "reports/ReportScheduler.h"

#include "common/Clock.h"
#include "desk/settings/SettingsRules.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace reports;
namespace st = reports::scheduler_state;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// 2006-01-08 is a Sunday.
QDateTime on(int weekday /* 1 Sunday ... 7 Saturday */, int h, int m, int s = 0) {
    return QDateTime(QDate(2006, 1, 7 + weekday), QTime(h, m, s));
}

// On-duty at 10:15, off-duty at 18:00, reset at 00:00, Monday to Friday (digits 2 to 6), mail on.
SchedulerConfig defaults() {
    SchedulerConfig c;
    c.AMTime = QTime(10, 15);
    c.DMTime = QTime(18, 0);
    c.SysTime = QTime(0, 0);
    c.SendWeeks = u("23456");
    c.mailOn = true;
    return c;
}

TEST(SchedulerDecision, TableOverTimesAndWeekdays) {
    using A = ScheduledAction;
    // Returns a copy of defaults() changed by the given lambda, so each case stays independent.
    const auto with = [](auto change) {
        SchedulerConfig c = defaults();
        change(c);
        return c;
    };
    const auto same = [](SchedulerConfig&) {};
    // The table shows that matching is by minute, with seconds ignored. Within one minute the
    // on-duty report wins over the off-duty one, and both win over the reset. With delivery off, a
    // report minute falls through to the reset. A report time of exactly 00:00:00 fires nothing
    // and blocks the 00:00 reset, while 00:00:30 fires in that minute.
    const struct {
        const char* what;
        SchedulerConfig config;
        QDateTime now;
        ScheduledAction expected;
    } cases[] = {
        {"on-duty minute, first second", defaults(), on(2, 10, 15, 0), A::OnDutyReport},
        {"on-duty minute, last second", defaults(), on(6, 10, 15, 59), A::OnDutyReport},
        {"next minute", defaults(), on(2, 10, 16, 0), A::None},
        {"off-duty minute", defaults(), on(4, 18, 0, 30), A::OffDutyReport},
        {"maintenance minute", defaults(), on(3, 0, 0, 5), A::DailyReset},
        {"Sunday not chosen", defaults(), on(1, 10, 15), A::None},
        {"Saturday not chosen", defaults(), on(7, 0, 0), A::None},
        {"digits in any order", with([](SchedulerConfig& c) { c.SendWeeks = u("7531"); }), on(7, 10, 15),
         A::OnDutyReport},
        {"Sunday chosen", with([](SchedulerConfig& c) { c.SendWeeks = u("1"); }), on(1, 18, 0), A::OffDutyReport},
        {"no weekday chosen: no report", with([](SchedulerConfig& c) { c.SendWeeks.clear(); }), on(2, 10, 15),
         A::None},
        {"no weekday chosen: no reset", with([](SchedulerConfig& c) { c.SendWeeks.clear(); }), on(2, 0, 0),
         A::None},
        {"on-duty 00:00:00 stops the reset at 00:00",
         with([](SchedulerConfig& c) { c.AMTime = QTime(0, 0); }), on(2, 0, 0, 10), A::None},
        {"off-duty 00:00:00 stops the reset at 00:00",
         with([](SchedulerConfig& c) { c.DMTime = QTime(0, 0); }), on(2, 0, 0, 10), A::None},
        {"on-duty 00:00:30 is a report time", with([](SchedulerConfig& c) { c.AMTime = QTime(0, 0, 30); }),
         on(2, 0, 0, 10), A::OnDutyReport},
        {"both reports in one minute: on duty first",
         with([](SchedulerConfig& c) { c.DMTime = QTime(10, 15, 40); }), on(2, 10, 15, 50), A::OnDutyReport},
        {"report and reset in one minute: the report",
         with([](SchedulerConfig& c) { c.SysTime = QTime(18, 0); }), on(2, 18, 0), A::OffDutyReport},
        {"delivery off: no report", with([](SchedulerConfig& c) { c.mailOn = false; }), on(2, 10, 15), A::None},
        {"delivery off: report minute falls through to the reset",
         with([](SchedulerConfig& c) {
             c.mailOn = false;
             c.SysTime = QTime(10, 15);
         }),
         on(2, 10, 15), A::DailyReset},
        {"SMS alone is delivery", with([](SchedulerConfig& c) {
             c.mailOn = false;
             c.smsOn = true;
         }),
         on(2, 10, 15), A::OnDutyReport},
        {"seconds of a report time do not count", with([](SchedulerConfig& c) { c.AMTime = QTime(9, 5, 59); }),
         on(5, 9, 5, 0), A::OnDutyReport},
        {"unchanged defaults at noon", with(same), on(2, 12, 0), A::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dueAction(c.now, c.config), c.expected) << c.what;
}

// The check boxes write their digits in ascending order, so "7531" read in becomes "1357". The
// tick reads that string as a set of weekdays.
TEST(SchedulerDecision, WeekdayDigitsAndBoxes) {
    for (int d = 1; d <= 7; ++d)
        EXPECT_EQ(weekdayDigit(on(d, 0, 0).date()), QChar(u'0' + d));
    // The boxes' string, as the weekday handler writes it, is what the tick reads.
    const QString weeks = settings::sendWeeksText(settings::weekdayBoxes(u("7531")));
    EXPECT_EQ(weeks, u("1357"));
    SchedulerConfig c = defaults();
    c.SendWeeks = weeks;
    EXPECT_EQ(dueAction(on(1, 10, 15), c), ScheduledAction::OnDutyReport);
    EXPECT_EQ(dueAction(on(2, 10, 15), c), ScheduledAction::None);
}

// A scheduler with hooks that record what the window would do, ticking a fixed clock second by second.
class SchedulerFixture : public ::testing::Test {
protected:
    // The sendAll hook asserts that the scheduler is busy and Timer2 is off during a run. The
    // reset hook asserts that reading is stopped. deliverySwitched(true) and ready() arm the
    // scheduler before any test begins.
    void SetUp() override {
        SchedulerHooks h;
        h.config = [this] { return config; };
        h.setStateText = [this](const QString& t) { cell = t, cells << t; };
        h.setSchedulerTimer = [this](bool on) { timer2 = on; };
        h.setHoldOffTimer = [this](bool on) { timer3 = on; };
        h.sendAll = [this](ReportKind k) {
            EXPECT_TRUE(scheduler->sendBusy());
            EXPECT_FALSE(timer2);
            runs << (k == ReportKind::OnDuty ? u("on") : u("off"));
            if (during) during();
        };
        h.dailyReset = [this] {
            EXPECT_TRUE(scheduler->sendBusy());
            EXPECT_FALSE(reading);
            runs << u("reset");
            if (during) during();
        };
        h.readingActive = [this] { return reading; };
        h.stopReading = [this] { reading = false; };
        h.startReading = [this] { reading = true; };
        h.otherRunActive = [this] { return manualRun; };
        h.reportError = [this](const QString& t) { errors << t; };
        scheduler = std::make_unique<ReportScheduler>(std::move(h));
        scheduler->deliverySwitched(true);
        scheduler->ready();
    }
    // Ticks Timer2 and, while it runs, Timer3 once a second for `seconds` seconds from the clock's time.
    void runFor(int seconds) {
        // Ticks only while the matching timer is on, as the real timers would, then moves the
        // clock on one second.
        for (int k = 0; k < seconds; ++k) {
            if (timer2) scheduler->tick(clock.now());
            if (timer3) scheduler->holdOffTick();
            clock.advance(1000);
        }
    }

    SchedulerConfig config = defaults();
    // The clock starts at 10:14:50, so the eleventh tick lands on 10:15:00, the on-duty minute.
    FixedClock clock{on(2, 10, 14, 50)};
    std::unique_ptr<ReportScheduler> scheduler;
    QString cell;
    QStringList cells, runs, errors;
    bool timer2 = false, timer3 = false, reading = true, manualRun = false;
    std::function<void()> during;
};

// The hold-off counts ticks, not clock time. The run's own tick plus 62 more make 63, the 64th
// ends the hold-off and re-arms. The remaining minutes bring no repeat run.
TEST_F(SchedulerFixture, OneRunPerMinuteThenArmedAgainAfterTheHoldOff) {
    EXPECT_EQ(cell, st::kArmed);
    EXPECT_TRUE(timer2);
    config.DMTime = QTime(10, 15); // both reports in one minute: only the on-duty one goes
    runFor(11);                    // up to 10:15:00
    EXPECT_EQ(runs, QStringList{u("on")});
    EXPECT_EQ(cells.mid(1), (QStringList{st::kOnDutyRun, st::kRunDone}));
    EXPECT_TRUE(scheduler->holdingOff());
    EXPECT_TRUE(timer2);
    EXPECT_FALSE(scheduler->sendBusy());
    EXPECT_TRUE(reading); // the send-all run stops reading itself

    runFor(62); // the run's own second counted first: 63 hold-off ticks by 10:16:02
    EXPECT_EQ(scheduler->holdOffCount(), 63);
    EXPECT_EQ(cell, st::kRunDone);
    runFor(1);
    EXPECT_FALSE(scheduler->holdingOff());
    EXPECT_FALSE(timer3);
    EXPECT_EQ(cell, st::kArmed);
    runFor(120);
    EXPECT_EQ(runs, QStringList{u("on")});
}

// 70 hold-off ticks during the run pass the 64-tick hold-off. It ends while the run is still
// going, so the cell is left empty instead of showing the done text, and the same minute can fire
// again.
TEST_F(SchedulerFixture, ARunLongerThanTheHoldOffLeavesTheCellEmpty) {
    // Timer3 keeps ticking while the run lets events through.
    during = [this] {
        for (int k = 0; k < 70; ++k)
            scheduler->holdOffTick();
    };
    runFor(11);
    EXPECT_EQ(runs, QStringList{u("on")});
    EXPECT_EQ(cells.mid(1), (QStringList{st::kOnDutyRun, QString()}));
    EXPECT_EQ(cell, QString());
    EXPECT_FALSE(scheduler->holdingOff());
    EXPECT_TRUE(timer2);
    // Free again within the same minute: the minute fires again, as the hold-off no longer covers it.
    runFor(1);
    EXPECT_EQ(runs.size(), 2);
}

// The third tick reaches 00:00:00 on Wednesday, a chosen day, and runs the reset. When reading was
// off before the reset, it is not started afterwards.
TEST_F(SchedulerFixture, DailyResetStopsAndRestartsReading) {
    clock.set(on(3, 23, 59, 58));
    runFor(3);
    EXPECT_EQ(runs, QStringList{u("reset")});
    EXPECT_EQ(cells.mid(1), (QStringList{st::kResetRun, st::kResetDone}));
    EXPECT_TRUE(reading);
    EXPECT_TRUE(timer2);

    // Not reading: stays so.
    reading = false;
    clock.set(on(4, 23, 58, 0));
    runFor(130);
    EXPECT_EQ(runs, (QStringList{u("reset"), u("reset")}));
    EXPECT_FALSE(reading);
}

// tick returns the action even when the run throws. The error is reported with a prefix naming the
// job, and the busy flag is cleared.
TEST_F(SchedulerFixture, AnErrorInARunLeavesTheSchedulerFree) {
    during = [] { throw std::runtime_error("database is locked"); };
    clock.set(on(2, 18, 0));
    EXPECT_EQ(scheduler->tick(clock.now()), ScheduledAction::OffDutyReport);
    EXPECT_FALSE(scheduler->sendBusy());
    EXPECT_TRUE(timer2);
    EXPECT_EQ(errors, QStringList{u("定时发送考勤报告出错：database is locked")});
    EXPECT_EQ(cell, st::kRunDone);

    // The hold-off of the failed run ends 64 ticks later; the reset then fails too.
    clock.set(on(2, 23, 58, 30));
    runFor(95);
    EXPECT_EQ(runs.last(), u("reset"));
    EXPECT_TRUE(reading);
    EXPECT_FALSE(scheduler->sendBusy());
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.last(), u("定时初始化当天刷卡记录出错：database is locked"));
}

// Switching delivery off during a run keeps Timer2 off afterwards. With both channels off, the end
// of the hold-off leaves the cell empty.
TEST_F(SchedulerFixture, SwitchesOffDuringARunKeepTheTimerOff) {
    during = [this] {
        config.mailOn = false;
        scheduler->deliverySwitched(false);
    };
    runFor(11);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_FALSE(timer2);
    runFor(64);
    EXPECT_EQ(cell, QString()); // end of the hold-off with both switches off
}

// While another run is active, ticks from 10:14:50 to 10:15:09 do nothing. At 10:15:10 the minute
// is still current, so the report goes then.
TEST_F(SchedulerFixture, BusyOrAManualRunHoldsTheTickBack) {
    manualRun = true;
    runFor(20);
    EXPECT_TRUE(runs.isEmpty());
    manualRun = false;
    runFor(1); // 10:15:10, still the on-duty minute
    EXPECT_EQ(runs, QStringList{u("on")});

    // A tick reached while the run lets events through does nothing.
    during = [this] { EXPECT_EQ(scheduler->tick(clock.now()), ScheduledAction::None); };
    clock.set(on(2, 17, 58, 0));
    runFor(180);
    EXPECT_EQ(runs, (QStringList{u("on"), u("off")}));
}

} // namespace
