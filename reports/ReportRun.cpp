/*
 * Runs the report pipeline for one receiver or for every receiver row, and reaches the window only
 * through ReportRunHooks, any of which may be empty. sendOne and sendAll both refuse when running_
 * is set or prepare is missing. Each builds one ReportComposer and passes every receiver to
 * pipeline, which composes, offers the report to the mail hook, then the SMS hook, then makes a
 * last stopCheck. requestStop sets abortRequested_, which stopCheck and the send-all loop read; a
 * stop confirmed with OK leaves it set, so the loop breaks after the current receiver.
 */
#include "reports/ReportRun.h"

#include "common/Prompter.h"
#include "reports/ScopeExit.h"

namespace reports {

namespace {
// Calls f with the arguments only when the std::function holds a target, so an unwired hook does
// nothing.
template <typename F, typename... A> void call(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}
// Returns the hook's answer, or fallback (false by default) when the hook is empty, so an unwired
// switch reads as off.
template <typename F> bool ask(const F& f, bool fallback = false) {
    return f ? f() : fallback;
}
} // namespace

ReportRun::ReportRun(ReportRunHooks hooks, Prompter& prompter) : hooks_(std::move(hooks)), prompter_(prompter) {}

// Events are processed first so that a click on the stop button during a delivery can set
// abortRequested_ before it is tested. Returns true only on OK.
bool ReportRun::stopCheck() {
    call(hooks_.processEvents);
    if (!abortRequested_) return false;
    call(hooks_.animate, false);
    if (prompter_.ask(kStopQuestion, QStringLiteral("提示"), Prompter::Buttons::OkCancel,
                      Prompter::Icon::Question) == Prompter::Answer::Ok)
        return true;
    abortRequested_ = false;
    call(hooks_.animate, true);
    return false;
}

void ReportRun::pipeline(ReportKind kind, const Receiver& receiver, const ReportComposer& composer,
                         const ContentSwitches& switches, const QDate& subjectDate) {
    call(hooks_.setStatus, kPreparing);
    // Composing comes before any stop check, so a stop requested meanwhile is seen only at a
    // delivery's check or at the final one.
    const ComposedReport report = composer.compose(kind, receiver, switches, subjectDate);

    const StopCheck check = [this] { return stopCheck(); };
    call(hooks_.processEvents);
    // Only EndReceiver skips the SMS step; GoOn, and an unwired or switched-off mail step, fall
    // through to it.
    if (ask(hooks_.mailOn) && hooks_.sendMail &&
        hooks_.sendMail(receiver, report, check) == MailOutcome::EndReceiver)
        return;
    if (ask(hooks_.smsOn) && hooks_.sendSms) {
        const SmsOutcome sms = hooks_.sendSms(receiver, report, check);
        // Only Tried goes on to the final check below.
        if (sms != SmsOutcome::Tried) return;
    }
    // Its answer only decides whether the stop request stays set.
    stopCheck();
}

bool ReportRun::sendOne(ReportKind kind, const Receiver& receiver) {
    if (running_ || !hooks_.prepare) return false;
    running_ = true;
    // Clears running_ on every exit, an exception from a hook included.
    const ScopeExit done([this] { running_ = false; });
    const ReportComposer composer = hooks_.prepare();
    pipeline(kind, receiver, composer, hooks_.switches ? hooks_.switches() : ContentSwitches{},
             hooks_.subjectDate ? hooks_.subjectDate() : QDate());
    return true;
}

SendAllResult ReportRun::sendAll(ReportKind kind) {
    SendAllResult result;
    if (running_ || !hooks_.prepare) return result;
    // An empty or unwired count returns with ran false; a memo is written only for each channel
    // that is switched on.
    if (!hooks_.receiverCount || hooks_.receiverCount() <= 0) {
        if (ask(hooks_.mailOn)) call(hooks_.addMailMemo, kNoMailReceivers);
        if (ask(hooks_.smsOn)) call(hooks_.addSmsMemo, kNoSmsReceivers);
        return result;
    }
    result.ran = true;
    running_ = true;

    // Sampled before the reader is stopped, so the cleanup restarts it only if it was running when
    // the run began.
    const bool wasReading = ask(hooks_.readingActive);
    // Whatever happens inside the run, the window comes back as it was.
    const ScopeExit finish([&] {
        // The count is read again here, so no row is selected when every row is gone by the end of
        // the run.
        if (hooks_.receiverCount && hooks_.receiverCount() > 0) call(hooks_.selectReceiver, 0);
        if (wasReading) call(hooks_.startReading);
        call(hooks_.animate, false);
        call(hooks_.showProgressPanel, false);
        abortRequested_ = false;
        running_ = false;
    });
    if (wasReading) call(hooks_.stopReading);

    call(hooks_.showProgressPanel, true);
    call(hooks_.setStatus, kCounting);
    call(hooks_.animate, true);
    if (ask(hooks_.refreshBeforeSend)) call(hooks_.refreshRoster);
    call(hooks_.clearPanes);

    // Taken once after the refresh, so every receiver of this run gets the same composer, switches
    // and subject date.
    const ReportComposer composer = hooks_.prepare();
    const ContentSwitches switches = hooks_.switches ? hooks_.switches() : ContentSwitches{};
    const QDate subjectDate = hooks_.subjectDate ? hooks_.subjectDate() : QDate();

    // The count is read again every time: a row deleted while the run lets events through ends it early
    // instead of reading past the end.
    for (int row = 0; row < hooks_.receiverCount(); ++row) {
        const Receiver receiver = hooks_.selectReceiver ? hooks_.selectReceiver(row) : Receiver{};
        pipeline(kind, receiver, composer, switches, subjectDate);
        ++result.receivers;
        // Tested after the pipeline and after the count, so the receiver at which the stop was
        // confirmed still counts in result.receivers.
        if (abortRequested_) {
            call(hooks_.addMailMemo, kUserStopped);
            result.stoppedByUser = true;
            break;
        }
    }
    return result;
}

} // namespace reports
