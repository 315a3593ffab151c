#pragma once
// SMS delivery of one composed report to one receiver: the log row in MH_SmsRecord, the number check,
// the body cut into pieces of at most 140 CP936 bytes and one SendMobSms call per piece, the progress
// lines of the SMS memo. No window: the main window passes hooks for its status line, memo and log pane.
//
// Each SendMobSms call runs on a worker thread while this thread keeps letting events through, so the
// window stays alive for up to the modem's time-out; the database is only touched on this thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class Clock;
class Dataset;
class IniFile;

namespace reports {

// One SMS attempt's settings, read where the step runs.
struct SmsSettings {
    QString sender;     // Send_Man: the mail sender address of the mail settings (Edit4)
    QString attachment; // Other: the mail attachment path of the mail settings (Edit8)
    int port = 1;       // the port box's item index plus 1 (1 for COM1)
    QString device;     // the port's device (smsDevice); empty leaves the SMS library's own mapping
    int baud = 9600;
    int timeoutSeconds = 10; // how long each modem answer is awaited
};

struct SmsDeliveryHooks {
    std::function<void()> processEvents;
    // The stop check of the report run: true when a stop was confirmed and the receiver ends at once.
    std::function<bool()> stopCheck;
    std::function<void(const QString&)> setStatus; // HitLab2
    std::function<void(const QString&)> addMemo;   // Memo1, repainted at once
    // Adds the SMS log dataset's current row, formatted, to the SMS log pane (RichEdit4). Called with the
    // attempt's own row current.
    std::function<void()> addLogLine;
    // One SendMobSms call (mobile and piece as CP936 bytes). Runs on a worker thread. Default: the SMS
    // library's SendMobSms with the settings' port, speed and time-out.
    std::function<bool(const QByteArray& mobile, const QByteArray& piece)> send;
};

struct SmsStepResult {
    enum class End {
        Sent,          // every piece accepted: the row is 'Y' (error says so when the flag could not be written)
        Failed,        // a piece was refused: the rest not sent, the row stays 'N'
        BadNumber,     // not 11 characters, or not starting with "1"
        EmptyBody,
        Stopped,       // a stop confirmed before the row was written
        DatabaseError, // the log row could not be written; nothing was sent
    };
    End end = End::Failed;
    int pieces = 0;     // pieces the body was cut into
    int piecesSent = 0; // pieces accepted, in order
    QString error;      // the database's or the SMS library's reason, for logs; never shown as a memo line
    qint64 logRowId = -1; // SDID of the row written, -1 when none

    // Whether the report run makes its final stop check after this step (it does when sending was tried).
    bool finalStopCheck() const { return end == End::Sent || end == End::Failed; }
};

class SmsDelivery {
public:
    static inline const QString kStatusSending = QStringLiteral("正在发送短信，请稍等......");
    static inline const QString kPreparing = QStringLiteral("准备发送短信......");
    static inline const QString kBadNumber = QStringLiteral("接收手机号不对，发送失败！");
    static inline const QString kEmptyBody = QStringLiteral("发送数据不能为空，发送失败！");
    static inline const QString kSending = QStringLiteral("正在发送短信......");
    static inline const QString kDone = QStringLiteral("发送完成");
    static inline const QString kFailed = QStringLiteral("发送失败！！！");
    static constexpr int kPieceBytes = 140;

    // smsLog: the SMS log dataset of the main window ("select * from MH_SmsRecord ..."), open.
    SmsDelivery(Dataset& smsLog, const Clock& clock, SmsDeliveryHooks hooks);

    // The SMS step for one receiver: name and mobile as in the receiver row, the report's subject and
    // body.
    SmsStepResult send(const QString& receiverName, const QString& mobile, const QString& subject,
                       const QString& body, const SmsSettings& settings);

private:
    bool locateRow(qint64 sdid);

    Dataset& log_;
    const Clock& clock_;
    SmsDeliveryHooks hooks_;
};

// A mobile number the SMS step accepts: exactly 11 characters (CP936 bytes), the first "1". The other
// characters are not examined. The number is trimmed first.
bool isValidMobile(const QString& mobile);

// The pieces of a CP936 body: at most 140 bytes each, taken in order, each trimmed of blanks and control
// characters at both ends. A two-byte character is never cut in half: when one would straddle the
// 140-byte mark, the piece ends before it and the next piece starts with it.
QList<QByteArray> smsPieces(const QByteArray& body, int pieceBytes = SmsDelivery::kPieceBytes);

// The device of port n (1 for COM1) for the SMS library. SMSn in [Ports] names a modem of its own where
// the card reader and the modem are not one line (a USB modem beside a serial reader); otherwise the
// port resolves as the desk resolves COMn: its [Ports] entry, else /dev/ttyS<n-1>.
QString smsDevice(const IniFile& ini, int port);

} // namespace reports
