#pragma once
// The per-receiver pipeline (compose, then e-mail, then SMS, then the final stop check) and the send-all
// loop over the receiver rows, without a window. The main window wires its controls to the hooks; the
// deliveries are hooks too.
//
// A stop request (the stop button) is honoured at every stop check: the check lets pending events be
// processed, and when a stop was requested it stops the animation and asks "您真的要终止发送考勤报告吗？".
// OK leaves the receiver with the request still set, which ends a send-all run; Cancel clears it and
// restarts the animation.
//
// One run at a time: a send-all or a single send asked for while one is under way (reachable through
// the events a run lets through) is refused, so two runs never move the receivers' cursor or clear the
// panes under each other.

#include "reports/ReportComposer.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Prompter;

namespace reports {

// True when the user confirmed a stop: the delivery step leaves the receiver at once.
using StopCheck = std::function<bool()>;

enum class MailOutcome {
    GoOn,        // the SMS step follows (also after a failed transfer)
    EndReceiver, // server unreachable, login refused or a stop confirmed: nothing more for this receiver
};

enum class SmsOutcome {
    Tried,   // the pieces were sent or one was refused: the final stop check follows
    Refused, // bad number or empty text: the receiver ends without the final stop check
    Stopped, // a stop was confirmed inside the step
};

struct ReportRunHooks {
    // Window.
    std::function<void()> processEvents;
    std::function<void(const QString&)> setStatus;     // HitLab2, repainted at once
    std::function<void(bool)> showProgressPanel;       // Panel25
    std::function<void(bool)> animate;                 // Animate1 running or stopped
    std::function<void(const QString&)> addMailMemo;   // Memo2
    std::function<void(const QString&)> addSmsMemo;    // Memo1
    std::function<void()> clearPanes;                  // RichEdit2, RichEdit4, Memo2, Memo1
    // Switches, read where they are used.
    std::function<bool()> mailOn;            // CheckBox1 "发送EMail"
    std::function<bool()> smsOn;             // CheckBox4 "发送短信"
    std::function<bool()> refreshBeforeSend; // CheckBox2 "发送报告前刷新数据"
    // Reading and roster.
    std::function<bool()> readingActive;
    std::function<void()> stopReading;
    std::function<void()> startReading;
    std::function<void()> refreshRoster; // R1Click
    // Receivers: the number of rows, and moving the receivers' cursor to a row (0-based) returning it.
    std::function<int()> receiverCount;
    std::function<Receiver(int row)> selectReceiver;
    // What to compose from, taken when a run starts (after the roster refresh): a composer over the
    // board, the roster and the trip rows of now, the switches, and the subject date (DateTimePicker1).
    std::function<ReportComposer()> prepare;
    std::function<ContentSwitches()> switches;
    std::function<QDate()> subjectDate;
    // Deliveries. Each gets the stop check to make at its own points.
    std::function<MailOutcome(const Receiver&, const ComposedReport&, const StopCheck&)> sendMail;
    std::function<SmsOutcome(const Receiver&, const ComposedReport&, const StopCheck&)> sendSms;
};

struct SendAllResult {
    bool ran = false;           // false: no receivers, or a run was already under way
    int receivers = 0;          // receivers the pipeline ran for
    bool stoppedByUser = false; // a confirmed stop ended the loop
};

class ReportRun {
public:
    // Status and memo texts.
    static inline const QString kPreparing = QStringLiteral("正在准备发送数据，请稍等......");
    static inline const QString kCounting = QStringLiteral("正在统计当前员工考勤记录，请稍等......");
    static inline const QString kNoMailReceivers = QStringLiteral("没有可发送的目的邮箱！");
    static inline const QString kNoSmsReceivers = QStringLiteral("没有可发送的目的手机！");
    static inline const QString kUserStopped = QStringLiteral("用户终止发送考勤报告！！！");
    static inline const QString kStopQuestion = QStringLiteral("您真的要终止发送考勤报告吗？");

    ReportRun(ReportRunHooks hooks, Prompter& prompter);

    // BitBtn1Click / BitBtn7Click: the report of the kind for every receiver row. Reading is stopped
    // for the run and restarted after it, and the panel hidden again, also when a hook throws (the
    // exception then goes on to the caller).
    SendAllResult sendAll(ReportKind kind);

    // BitBtn4Click / BitBtn6Click: the report for one receiver (the current row), without the panel,
    // the reader stop or clearing the panes. False when a run is under way.
    bool sendOne(ReportKind kind, const Receiver& receiver);

    // BitBtn10Click.
    void requestStop() { abortRequested_ = true; }
    bool abortRequested() const { return abortRequested_; }
    bool running() const { return running_; }

    // The stop check the pipeline and the delivery steps make.
    bool stopCheck();

private:
    // Steps 1 to 9 for one receiver.
    void pipeline(ReportKind kind, const Receiver& receiver, const ReportComposer& composer,
                  const ContentSwitches& switches, const QDate& subjectDate);

    ReportRunHooks hooks_;
    Prompter& prompter_;
    bool abortRequested_ = false;
    bool running_ = false;
};

} // namespace reports
