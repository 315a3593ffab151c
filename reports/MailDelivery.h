#pragma once
// The e-mail step for one receiver: a row of the mail log (MH_SendMail) with Send_Flag "N" before the
// connection, the SMTP session on a worker thread while the interface thread goes on processing events,
// the progress lines at the moment the session reaches each stage, and "Y" once the server accepted the
// message.
//
// Every signal is sent on the thread that owns the object (the interface thread). The log dataset is
// touched only there. The password goes to the sender and nowhere else.

#include "reports/MailSettings.h"
#include "reports/SmtpSender.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class Clock;
class Dataset;

struct MailReport {
    QString receiverName;  // the receiver's Empl_Name
    QString receiverEmail; // the receiver's EMail; may list several addresses
    QString subject;
    QString body;
};

struct MailOutcome {
    enum class End {
        Sent,          // the server accepted the message; the row is "Y"
        SendFailed,    // connected and logged in, the message was refused or the session broke
        ConnectFailed, // the receiver ends here
        AuthFailed,    // the receiver ends here
        Stopped,       // a stop was accepted (before the row, or during the session); the receiver ends
        Busy,          // another mail is still under way; nothing was done
    };
    End end = End::Stopped;
    bool rowWritten = false; // a log row exists for the attempt and is the current row of the log
    QString detail;          // why it failed, for the user; never the password

    // The SMS step follows a sent mail and a failed sending, not a failed connection or login or a stop.
    bool continueWithSms() const { return end == End::Sent || end == End::SendFailed; }
};
Q_DECLARE_METATYPE(MailOutcome)

class MailDelivery : public QObject {
    Q_OBJECT
public:
    // The pipeline's stop check, made right after pending events were processed: true when a stop was
    // asked for and confirmed.
    using StopCheck = std::function<bool()>;

    // log: the e-mail log dataset, open on MH_SendMail; rows are appended to it and it keeps them.
    MailDelivery(Dataset& log, const Clock& clock, QObject* parent = nullptr);
    ~MailDelivery() override; // ends a running session and waits for its thread

    // Runs the step up to the connection on the calling thread, then the session on a worker thread;
    // finished() follows. False (and no signal) when a mail is still under way.
    bool start(const MailSettings& settings, const MailReport& report, const StopCheck& stopCheck = {});
    // start() and wait for finished(), processing events meanwhile (timers and the stop button keep
    // working). The outcome is that of finished().
    MailOutcome deliver(const MailSettings& settings, const MailReport& report,
                        const StopCheck& stopCheck = {});
    // Ends a running session at once; its row stays "N". Nothing happens when none runs.
    void stop();
    bool isBusy() const { return busy_; }

signals:
    void memoLine(const QString& text);   // one line of the progress memo (Memo2)
    void statusText(const QString& text); // the status line of the progress panel (HitLab2)
    void gaugeShown();                    // the message transfer begins
    void gaugeProgress(qint64 position, qint64 maximum);
    void gaugeHidden();
    // The attempt is over; when outcome.rowWritten, the log row is final and current.
    void finished(const MailOutcome& outcome);

private:
    void onStep(smtp::Step step);
    void onSessionEnd(const smtp::Result& result);
    void end(MailOutcome outcome);
    void joinWorker();
    bool markSent(QString* error);

    Dataset& log_;
    const Clock& clock_;
    bool busy_ = false;
    bool gauge_ = false;
    qlonglong rowId_ = -1;
    MailOutcome pending_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
