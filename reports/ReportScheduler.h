#pragma once
// The minute scheduler behind Timer2 (once a second while e-mail or SMS reports are on) and its hold-off
// timer Timer3. A tick compares the wall-clock minute with the on-duty report time (AMTime), the
// off-duty report time (DMTime) and the maintenance time (SysTime), in that order, on the weekdays of
// SendWeeks, and runs at most one of: the on-duty send-all, the off-duty send-all, the daily reset.
// Every start also starts a 64-tick hold-off, so the rest of that minute cannot fire again.
//
// A report time of 00:00:00 means "no such report": the tick in minute 00:00 ends there, so with the
// default maintenance time 00:00 the reset does not run that day either.
//
// Whatever a run does, even when it throws, the scheduler ends it with SendBusy clear and Timer2 in
// the state the delivery switches ask for. A run that was already under way when the delivery
// switches were both turned off leaves Timer2 off, so the scheduler never runs with both switches off.

#include "reports/ReportComposer.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>

namespace reports {

struct SchedulerConfig {
    QTime AMTime;      // on-duty report
    QTime DMTime;      // off-duty report
    QTime SysTime;     // daily reset
    QString SendWeeks; // weekday digits, 1 = Sunday ... 7 = Saturday
    bool mailOn = false; // CheckBox1
    bool smsOn = false;  // CheckBox4
    bool deliveryOn() const { return mailOn || smsOn; }
};

enum class ScheduledAction { None, OnDutyReport, OffDutyReport, DailyReset };

// What a free scheduler (not busy, not holding off) does at `now`.
ScheduledAction dueAction(const QDateTime& now, const SchedulerConfig& config);

// The weekday digit of a date: '1' for Sunday ... '7' for Saturday.
QChar weekdayDigit(const QDate& date);

// Texts of the system-state cell (the sixth panel of the status bar).
namespace scheduler_state {
inline const QString kArmed = QStringLiteral("启动定时");
inline const QString kOnDutyRun = QStringLiteral("发上班考勤...");
inline const QString kOffDutyRun = QStringLiteral("发下班考勤...");
inline const QString kRunDone = QStringLiteral("发完等待...");
inline const QString kResetRun = QStringLiteral("正在初始化...");
inline const QString kResetDone = QStringLiteral("初始毕等待...");
} // namespace scheduler_state

struct SchedulerHooks {
    std::function<void()> processEvents;
    std::function<SchedulerConfig()> config;        // read at every tick and at the end of a run
    std::function<void(const QString&)> setStateText; // the state cell, repainted at once
    std::function<void(bool)> setSchedulerTimer;    // Timer2 enabled
    std::function<void(bool)> setHoldOffTimer;      // Timer3 enabled
    std::function<void(ReportKind)> sendAll;        // BitBtn1Click with BitBtn1 (on duty) or BitBtn7
    std::function<void()> dailyReset;               // I1Click
    std::function<bool()> readingActive;
    std::function<void()> stopReading;
    std::function<void()> startReading;
    // A send-all started by hand is under way: the tick waits for it to end, as it waits while busy.
    std::function<bool()> otherRunActive;
    // An error that escaped a run, as a text for the user.
    std::function<void(const QString&)> reportError;
};

class ReportScheduler {
public:
    static constexpr int kHoldOffTicks = 64;

    explicit ReportScheduler(SchedulerHooks hooks);

    // Timer2Timer. Returns what it ran.
    ScheduledAction tick(const QDateTime& now);
    // Timer3Timer.
    void holdOffTick();
    // CheckBox1Click / CheckBox4Click after the key is written, and the end of start-up: arms or disarms
    // the scheduler for the switches as they are now.
    void deliverySwitched(bool anyDeliveryOn);
    // The end of the window's first showing: SendBusy false.
    void ready() { sendBusy_ = false; }

    bool sendBusy() const { return sendBusy_; }
    bool holdingOff() const { return holdOff_; }
    int holdOffCount() const { return holdOffCount_; }

private:
    void startHoldOff();
    void run(ScheduledAction action);
    void report(ScheduledAction action, const char* what);

    SchedulerHooks hooks_;
    bool sendBusy_ = false;
    bool holdOff_ = false;
    int holdOffCount_ = 0;
};

} // namespace reports
