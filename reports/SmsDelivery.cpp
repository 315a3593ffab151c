/*
 * Sends one report by SMS: it writes a log row flagged 'N', checks the number and the body, cuts
 * the body into CP936 pieces and sends them in order, then flags the row 'Y' when every piece went
 * out. Each piece goes out through std::async on another thread while this thread polls every 20
 * ms and processes events. Because of that, locateRow finds the log row again by SDID before
 * editing it. The outcome comes back in SmsStepResult: end names the step that ended the attempt,
 * and error carries the reason.
 */
#include "reports/SmsDelivery.h"

#include "common/Clock.h"
#include "common/GbText.h"
#include "common/IniFile.h"
#include "desk/db/Dataset.h"
#include "desk/settings/SettingsRules.h"
#include "platform/sms/SmsDll.h"

#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <future>

namespace reports {

namespace {

using End = SmsStepResult::End;

// CP936: a byte from 0x81 to 0xFE starts a two-byte character.
bool leadByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    // A lead byte at the very end of the body has no partner, and smsPieces takes it as a single
    // byte.
    return b >= 0x81 && b <= 0xFE;
}

// Blanks and control characters, as a trim removes them.
bool trimmable(char c) {
    // CP936 trail bytes are 0x40 or above, so trimming never removes half of a two-byte character.
    return static_cast<unsigned char>(c) <= 0x20;
}

QByteArray trimmedBytes(const QByteArray& b) {
    qsizetype from = 0, to = b.size();
    while (from < to && trimmable(b[from]))
        ++from;
    while (to > from && trimmable(b[to - 1]))
        --to;
    return b.mid(from, to - from);
}

template <typename F>
void call(const std::function<F>& f, const auto&... args) {
    if (f) f(args...);
}

} // namespace

bool isValidMobile(const QString& mobile) {
    const QString m = mobile.trimmed();
    // The width is counted in CP936 bytes, so a Chinese character counts 2. An 11-digit number
    // starting with 1 passes; 10 digits, or a leading 0, fails.
    return gb::width(m) == 11 && m.startsWith(QLatin1Char('1'));
}

QList<QByteArray> smsPieces(const QByteArray& body, int pieceBytes) {
    QList<QByteArray> pieces;
    // A limit below 2 is raised to 2, so a two-byte character always fits and every outer pass
    // takes at least one byte.
    if (pieceBytes < 2) pieceBytes = 2;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = start;
        while (end < body.size()) {
            // The piece ends before any character that would pass pieceBytes. With 140: if 139
            // bytes are taken and a two-byte character is next, the piece has 139 bytes and that
            // character opens the next piece.
            const qsizetype len = (leadByte(body[end]) && end + 1 < body.size()) ? 2 : 1;
            if (end + len - start > pieceBytes) break;
            end += len;
        }
        // A piece made only of blanks trims to empty and is still kept in the list.
        pieces << trimmedBytes(body.mid(start, end - start));
        start = end;
    }
    return pieces;
}

QString smsDevice(const IniFile& ini, int port) {
    // An SMSn entry wins; without one, the port falls back to settings::portDevice for COMn.
    const QString own = ini.readString(QStringLiteral("Ports"), QStringLiteral("SMS%1").arg(port), QString());
    if (!own.isEmpty()) return own;
    return settings::portDevice(ini, QStringLiteral("COM%1").arg(port));
}

SmsDelivery::SmsDelivery(Dataset& smsLog, const Clock& clock, SmsDeliveryHooks hooks)
    : log_(smsLog), clock_(clock), hooks_(std::move(hooks)) {}

bool SmsDelivery::locateRow(qint64 sdid) {
    // The events let through while a piece was going out may have moved the log's cursor.
    if (log_.isOpen() && log_.fieldByName(QStringLiteral("SDID")).toLongLong() == sdid) return true;
    for (int row = 0; row < log_.recordCount(); ++row)
        if (log_.value(row, QStringLiteral("SDID")).toLongLong() == sdid) return log_.setRecNo(row + 1);
    return false;
}

SmsStepResult SmsDelivery::send(const QString& receiverName, const QString& mobile, const QString& subject,
                                const QString& body, const SmsSettings& settings) {
    SmsStepResult r;
    // Each stop check processes events first, so a pending stop click is seen.
    auto stopped = [&] {
        call(hooks_.processEvents);
        return hooks_.stopCheck && hooks_.stopCheck();
    };

    if (stopped()) {
        r.end = End::Stopped;
        return r;
    }
    call(hooks_.setStatus, kStatusSending);
    call(hooks_.addMemo, kPreparing);
    const QString number = mobile.trimmed();
    if (stopped()) {
        r.end = End::Stopped;
        return r;
    }

    // The attempt is on record before anything else can go wrong.
    const bool written =
        log_.append() && log_.setField(QStringLiteral("Rec_Man"), receiverName.trimmed()) &&
        log_.setField(QStringLiteral("Mobile"), number) && log_.setField(QStringLiteral("Subject"), subject) &&
        log_.setField(QStringLiteral("Sms_Content"), body) &&
        log_.setField(QStringLiteral("Send_Man"), settings.sender) &&
        log_.setField(QStringLiteral("Send_Time"),
                      clock_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) &&
        log_.setField(QStringLiteral("Send_Flag"), QStringLiteral("N")) &&
        log_.setField(QStringLiteral("Other"), settings.attachment) && log_.post();
    // On a failed step the pending insert is cancelled when the dataset is open and not browsing;
    // nothing is sent.
    if (!written) {
        r.error = log_.error();
        if (log_.state() != Dataset::State::Browse && log_.isOpen()) log_.cancel();
        r.end = End::DatabaseError;
        return r;
    }
    // Read from the row that is current after post.
    r.logRowId = log_.fieldByName(QStringLiteral("SDID")).toLongLong();

    // A bad number or an empty body still leaves the 'N' row and its log line; the number is
    // checked before the body.
    if (!isValidMobile(number)) {
        call(hooks_.addMemo, kBadNumber);
        call(hooks_.addLogLine);
        r.end = End::BadNumber;
        return r;
    }
    if (body.isEmpty()) {
        call(hooks_.addMemo, kEmptyBody);
        call(hooks_.addLogLine);
        r.end = End::EmptyBody;
        return r;
    }

    call(hooks_.addMemo, kSending);
    // An empty device leaves the SMS library's own port mapping in place.
    if (!settings.device.isEmpty())
        SmsSetPortDevice(settings.port, settings.device.toLocal8Bit().constData());
    auto sendPiece = hooks_.send;
    // Without a send hook, SendMobSms is used with the port, speed and time-out copied into the
    // lambda.
    if (!sendPiece) {
        sendPiece = [port = settings.port, baud = settings.baud,
                     timeout = settings.timeoutSeconds](const QByteArray& m, const QByteArray& piece) {
            return SendMobSms(m.constData(), piece.constData(), port, baud, timeout) != 0;
        };
    }

    const QByteArray mobileBytes = gb::encode(number);
    const QList<QByteArray> pieces = smsPieces(gb::encode(body));
    r.pieces = static_cast<int>(pieces.size());
    bool allSent = true;
    for (const QByteArray& piece : pieces) {
        // The worker reads mobileBytes, piece and sendPiece by reference; the loop waits for get()
        // before it moves to the next piece. The library's error is read on the worker thread,
        // right after the failed call.
        auto pending = std::async(std::launch::async, [&] {
            const bool ok = sendPiece(mobileBytes, piece);
            return std::make_pair(ok, ok ? std::string() : sms::lastError());
        });
        while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            call(hooks_.processEvents);
        const auto [ok, why] = pending.get();
        // The first refused piece ends the loop; piecesSent counts the pieces accepted before it.
        if (!ok) {
            r.error = QString::fromStdString(why);
            allSent = false;
            break;
        }
        ++r.piecesSent;
    }

    // Also searched after a failure, because the log line at the end needs the attempt's row
    // current.
    const bool found = locateRow(r.logRowId);
    if (allSent) {
        call(hooks_.addMemo, kDone);
        bool flagged = false;
        if (found) {
            flagged = log_.edit() && log_.setField(QStringLiteral("Send_Flag"), QStringLiteral("Y")) && log_.post();
            // A failed edit is cancelled before the direct update is tried.
            if (!flagged) log_.cancel();
        }
        if (!flagged) {
            // The row left the dataset (a refresh while sending) or the edit failed: write the flag
            // straight to the table, so an attempt that went out is not logged as failed.
            QSqlQuery q(log_.connection());
            q.prepare(QStringLiteral("update MH_SmsRecord set Send_Flag='Y' where SDID=?"));
            q.addBindValue(r.logRowId);
            // Exactly one row must change; otherwise error holds the database's text while end is
            // still Sent.
            if (!q.exec() || q.numRowsAffected() != 1)
                r.error = QStringLiteral("the log row could not be marked as sent: ") + q.lastError().text();
        }
        r.end = End::Sent;
    } else {
        call(hooks_.addMemo, kFailed);
        r.end = End::Failed;
    }
    // When the row cannot be found, no log line is added.
    if (found) call(hooks_.addLogLine);
    return r;
}

} // namespace reports
