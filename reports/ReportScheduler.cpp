/*
 * Works out from the wall clock which scheduled action is due and runs it through SchedulerHooks.
 * tick() acts only when the scheduler is free (not sendBusy_, not holding off, no hand-started
 * run). It asks dueAction and runs the answer inside a try that turns any exception into one error
 * text. run() sets sendBusy_ and starts the hold-off before the work, and a ScopeExit sets Timer2
 * from the config as it is then and clears sendBusy_. holdOffTick() counts Timer3 ticks and, after
 * kHoldOffTicks, ends the hold-off and resets the state text.
 */
#include "reports/ReportScheduler.h"

#include "reports/ScopeExit.h"

#include <exception>

namespace reports {

namespace {
template <typename F, typename... A> void call(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}
// Seconds are ignored, so a once-a-second tick matches a report time on every tick of that minute;
// only the hold-off keeps it from firing again.
bool sameMinute(const QTime& a, const QTime& b) {
    return a.hour() == b.hour() && a.minute() == b.minute();
}
bool isMidnight(const QTime& t) { // "hhmmss" is "000000"
    return t.hour() == 0 && t.minute() == 0 && t.second() == 0;
}
} // namespace

QChar weekdayDigit(const QDate& date) {
    // dayOfWeek % 7 maps Sunday (7) to 0 and leaves Monday to Saturday as 1 to 6; adding 1 gives
    // Sunday '1' and Wednesday (3) '4'.
    return QChar(char16_t(u'0' + date.dayOfWeek() % 7 + 1)); // dayOfWeek: 1 Monday ... 7 Sunday
}

ScheduledAction dueAction(const QDateTime& now, const SchedulerConfig& c) {
    // An empty SendWeeks matches no day, so nothing runs, the reset included.
    if (!c.SendWeeks.contains(weekdayDigit(now.date()))) return ScheduledAction::None;
    const QTime t = now.time();
    if (sameMinute(t, c.AMTime)) {
        // A midnight AMTime returns None at once in minute 00:00, so DMTime and SysTime are not
        // tested in that minute.
        if (isMidnight(c.AMTime)) return ScheduledAction::None;
        // With both delivery switches off, a matching report time falls through to the later
        // times, so only the reset can fire.
        if (c.deliveryOn()) return ScheduledAction::OnDutyReport;
    }
    if (sameMinute(t, c.DMTime)) {
        if (isMidnight(c.DMTime)) return ScheduledAction::None;
        if (c.deliveryOn()) return ScheduledAction::OffDutyReport;
    }
    // The reset needs no delivery switch.
    if (sameMinute(t, c.SysTime)) return ScheduledAction::DailyReset;
    return ScheduledAction::None;
}

ReportScheduler::ReportScheduler(SchedulerHooks hooks) : hooks_(std::move(hooks)) {}

void ReportScheduler::deliverySwitched(bool anyDeliveryOn) {
    // Disarming writes an empty text, which clears the state cell.
    call(hooks_.setStateText, anyDeliveryOn ? scheduler_state::kArmed : QString());
    call(hooks_.setSchedulerTimer, anyDeliveryOn);
}

void ReportScheduler::startHoldOff() {
    holdOffCount_ = 0;
    holdOff_ = true;
    call(hooks_.setHoldOffTimer, true);
}

void ReportScheduler::holdOffTick() {
    call(hooks_.processEvents);
    if (!holdOff_) return;
    // Pre-increment: the hold-off ends on the kHoldOffTicks-th tick after startHoldOff.
    if (++holdOffCount_ < kHoldOffTicks) return;
    holdOffCount_ = 0;
    holdOff_ = false;
    call(hooks_.setHoldOffTimer, false);
    const bool on = hooks_.config && hooks_.config().deliveryOn();
    // Shows armed only when no run is busy and a delivery switch is on at this moment; otherwise
    // the cell is cleared.
    call(hooks_.setStateText, !sendBusy_ && on ? scheduler_state::kArmed : QString());
}

ScheduledAction ReportScheduler::tick(const QDateTime& now) {
    call(hooks_.processEvents);
    // Events are processed even when the tick returns early.
    if (sendBusy_ || holdOff_ || !hooks_.config) return ScheduledAction::None;
    if (hooks_.otherRunActive && hooks_.otherRunActive()) return ScheduledAction::None;
    const ScheduledAction action = dueAction(now, hooks_.config());
    if (action == ScheduledAction::None) return action;
    try {
        run(action);
    } catch (const std::exception& e) {
        report(action, e.what());
    } catch (...) {
        report(action, nullptr);
    }
    // The action is returned even when it threw.
    return action;
}

void ReportScheduler::report(ScheduledAction action, const char* what) {
    QString text = action == ScheduledAction::DailyReset ? QStringLiteral("定时初始化当天刷卡记录出错")
                                                          : QStringLiteral("定时发送考勤报告出错");
    // The exception text is appended only when it is non-empty; catch(...) passes nullptr and gets
    // the bare message.
    if (what && *what) text += QStringLiteral("：") + QString::fromUtf8(what);
    if (hooks_.reportError)
        hooks_.reportError(text);
    else
        qWarning("%s", qPrintable(text));
}

void ReportScheduler::run(ScheduledAction action) {
    const bool reset = action == ScheduledAction::DailyReset;
    bool wasReading = false;
    // Runs on every way out, a throwing run included; the error itself is reported by tick().
    const ScopeExit finish([&] {
        const bool on = hooks_.config && hooks_.config().deliveryOn();
        call(hooks_.setSchedulerTimer, on);
        if (reset && wasReading) call(hooks_.startReading);
        sendBusy_ = false;
        // The done text is shown only while the hold-off is still counting; once it has ended,
        // holdOffTick has already set the cell.
        if (holdOff_)
            call(hooks_.setStateText, reset ? scheduler_state::kResetDone : scheduler_state::kRunDone);
    });

    // Only the reset stops the reader around its work, and the cleanup restarts it; the report
    // branch leaves the reader alone here.
    if (reset) {
        call(hooks_.setStateText, scheduler_state::kResetRun);
        sendBusy_ = true;
        startHoldOff();
        // Timer2 stays off while the action runs; the cleanup turns it back on only if a delivery
        // switch is still on.
        call(hooks_.setSchedulerTimer, false);
        wasReading = hooks_.readingActive && hooks_.readingActive();
        if (wasReading) call(hooks_.stopReading);
        call(hooks_.dailyReset);
    } else {
        const bool onDuty = action == ScheduledAction::OnDutyReport;
        startHoldOff();
        call(hooks_.setStateText, onDuty ? scheduler_state::kOnDutyRun : scheduler_state::kOffDutyRun);
        sendBusy_ = true;
        call(hooks_.setSchedulerTimer, false);
        call(hooks_.sendAll, onDuty ? ReportKind::OnDuty : ReportKind::OffDuty);
    }
}

} // namespace reports
