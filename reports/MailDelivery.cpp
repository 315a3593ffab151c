/*
 * Runs one mail attempt in two halves. start() does the preparation on the calling thread: it
 * writes the log row with Send_Flag "N", builds the message, and hands the SMTP session to a
 * worker thread. The worker lambda touches no member but stop_. Its steps, progress and result
 * come back to the owner's thread as queued calls. onSessionEnd joins the worker, settles the row
 * through markSent and passes the outcome to end(), which clears busy_ and emits finished().
 * deliver() wraps all of this in a local event loop.
 */
#include "reports/MailDelivery.h"

#include "common/Clock.h"
#include "desk/db/Dataset.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kConnecting = QStringLiteral("正在连接服务器......");

} // namespace

MailDelivery::MailDelivery(Dataset& log, const Clock& clock, QObject* parent)
    : QObject(parent), log_(log), clock_(clock) {
    // Registered so that finished() can also be connected across threads, where a queued
    // connection copies the MailOutcome.
    qRegisterMetaType<MailOutcome>();
}

MailDelivery::~MailDelivery() {
    stop_ = true;
    joinWorker();
}

void MailDelivery::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

void MailDelivery::stop() {
    // Only while busy_, so a stop asked between attempts cannot cancel the next one; start()
    // clears stop_ anyway.
    if (busy_) stop_ = true;
}

bool MailDelivery::start(const MailSettings& settings, const MailReport& report, const StopCheck& stopCheck) {
    if (busy_) return false;
    busy_ = true;
    // Per-attempt reset: a leftover rowId_ would let markSent flag the previous attempt's row.
    stop_ = false;
    gauge_ = false;
    rowId_ = -1;
    pending_ = MailOutcome{};

    // Pending events are processed first, so a stop click queued since the last check reaches
    // stopCheck. Without a stopCheck, nothing stops here.
    auto stopAccepted = [&] {
        QCoreApplication::processEvents();
        return stopCheck && stopCheck();
    };
    if (stopAccepted()) {
        // end() emits finished() synchronously here, before start() returns.
        end({MailOutcome::End::Stopped, false, {}});
        return true;
    }
    emit memoLine(QStringLiteral("准备发送邮件......"));
    const QString to = report.receiverEmail.trimmed();
    const QString attachment = settings.attachment;
    if (stopAccepted()) {
        end({MailOutcome::End::Stopped, false, {}});
        return true;
    }

    // The row goes in before the connection, so every attempt leaves a trace even if the program dies.
    QDateTime now = clock_.now();
    // Drops the milliseconds, so 10:15:30.742 is stored as 10:15:30.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    log_.append();
    log_.setField(QStringLiteral("Rec_Man"), report.receiverName.trimmed());
    log_.setField(QStringLiteral("Rec_Mail"), to);
    log_.setField(QStringLiteral("Subject"), report.subject);
    log_.setField(QStringLiteral("Body"), report.body);
    log_.setField(QStringLiteral("Send_Man"), settings.email);
    log_.setField(QStringLiteral("Send_Time"), now);
    log_.setField(QStringLiteral("Send_Flag"), QStringLiteral("N"));
    log_.setField(QStringLiteral("Other"), attachment);
    if (log_.post()) {
        pending_.rowWritten = true;
        // The key read back after post() is how markSent and onSessionEnd find this row again,
        // because the log's cursor may move while the session runs.
        rowId_ = log_.fieldByName(QStringLiteral("SDID")).toLongLong();
    } else {
        // The mail still goes out; the outcome tells why there is no row.
        pending_.detail = QStringLiteral("邮件记录无法保存：%1").arg(log_.error());
        // rowId_ stays -1 and rowWritten stays false, which onSessionEnd reads as no row to mark.
        log_.cancel();
    }

    smtp::Message message;
    message.from = settings.email;
    message.to = smtp::splitAddresses(to);
    message.subject = report.subject;
    message.body = report.body;
    if (!attachment.isEmpty()) {
        // A missing attachment file is only reported in the memo; the mail goes without it.
        if (QFileInfo(attachment).isFile()) {
            emit memoLine(QStringLiteral("加载附件：[") + attachment + u']');
            message.attachmentPath = attachment;
        } else {
            emit memoLine(QStringLiteral("附件：[") + attachment + QStringLiteral("]不存在"));
        }
    }

    emit memoLine(kConnecting);
    emit statusText(kConnecting);
    smtp::Account account;
    QString settingsError;
    // A bad port or security value ends the attempt as ConnectFailed without a thread.
    // onSessionEnd runs synchronously, so finished() comes before start() returns, and the row
    // stays "N".
    if (!settings.account(&account, &settingsError)) {
        smtp::Result bad;
        bad.failure = smtp::Failure::Connect;
        bad.detail = settingsError;
        onSessionEnd(bad);
        return true;
    }

    // Normally the previous worker was already joined in onSessionEnd; assigning to a still
    // joinable std::thread would call std::terminate.
    joinWorker();
    worker_ = std::thread([this, account, message] {
        smtp::Hooks hooks;
        hooks.stop = &stop_;
        // Each hook posts a queued call back to this object, so handlers and signals run on the
        // owner's thread, the only one that touches the log.
        hooks.onStep = [this](smtp::Step s) {
            QMetaObject::invokeMethod(this, [this, s] { onStep(s); }, Qt::QueuedConnection);
        };
        hooks.onProgress = [this](qint64 sent, qint64 total) {
            QMetaObject::invokeMethod(
                this, [this, sent, total] { emit gaugeProgress(sent, total); }, Qt::QueuedConnection);
        };
        const smtp::Result r = smtp::SmtpSender().send(account, message, hooks);
        // Posted after every step and progress call of the session, and queued calls from one
        // thread keep their order.
        QMetaObject::invokeMethod(this, [this, r] { onSessionEnd(r); }, Qt::QueuedConnection);
    });
    return true;
}

MailOutcome MailDelivery::deliver(const MailSettings& settings, const MailReport& report,
                                  const StopCheck& stopCheck) {
    // Checked here because start() would refuse, and no finished() would ever end the local loop.
    if (busy_) return {MailOutcome::End::Busy, false, QStringLiteral("上一封邮件还在发送")};
    MailOutcome result;
    bool done = false;
    QEventLoop loop;
    // Connected before start(), which may emit finished() synchronously; done then skips exec().
    const QMetaObject::Connection c =
        connect(this, &MailDelivery::finished, &loop, [&](const MailOutcome& o) {
            result = o;
            done = true;
            loop.quit();
        });
    start(settings, report, stopCheck);
    if (!done) loop.exec();
    disconnect(c);
    return result;
}

void MailDelivery::onStep(smtp::Step step) {
    // A step queued before the session ended but delivered after end() is dropped.
    if (!busy_) return;
    switch (step) {
    case smtp::Step::Connected:
        emit memoLine(QStringLiteral("正在验证发件人身份......"));
        break;
    case smtp::Step::Authenticated:
        emit memoLine(QStringLiteral("验证通过"));
        emit memoLine(QStringLiteral("开始发送邮件......"));
        gauge_ = true;
        emit gaugeShown();
        break;
    case smtp::Step::Sent:
        break;
    }
}

bool MailDelivery::markSent(QString* error) {
    // No row for this attempt: nothing to mark, and *error is left untouched.
    if (rowId_ < 0) return false;
    // The user may have moved the log's cursor meanwhile: find the row by its key, and make it current.
    int row = -1;
    for (int i = 0; i < log_.recordCount() && row < 0; ++i)
        if (log_.value(i, QStringLiteral("SDID")).toLongLong() == rowId_) row = i;
    // setRecNo takes a 1-based record number, hence row + 1.
    if (row >= 0 && log_.setRecNo(row + 1)) {
        if (log_.setField(QStringLiteral("Send_Flag"), QStringLiteral("Y")) && log_.post()) return true;
        *error = log_.error();
        log_.cancel();
        return false;
    }
    // The log was refreshed to another range or the row deleted: the table still gets its "Y".
    QSqlQuery q(log_.connection());
    q.prepare(QStringLiteral("update MH_SendMail set Send_Flag='Y' where SDID=?"));
    q.addBindValue(rowId_);
    if (q.exec()) return true;
    *error = q.lastError().text();
    return false;
}

void MailDelivery::onSessionEnd(const smtp::Result& result) {
    joinWorker();
    MailOutcome out = pending_;
    // Joins the parts with a line break and skips empty ones: a row-saving error plus a server
    // message give two lines.
    auto addDetail = [&out](const QString& d) {
        if (d.isEmpty()) return;
        out.detail = out.detail.isEmpty() ? d : out.detail + u'\n' + d;
    };
    addDetail(result.detail);
    switch (result.failure) {
    case smtp::Failure::None: {
        QString error;
        // A sent mail without a row is still Sent, since detail already explains the missing row.
        // Only an existing row that cannot become "Y" turns the end into SendFailed.
        if (markSent(&error) || !out.rowWritten) {
            emit memoLine(QStringLiteral("发送完成"));
            out.end = MailOutcome::End::Sent;
        } else {
            emit memoLine(QStringLiteral("发送失败"));
            addDetail(QStringLiteral("邮件已发出，但记录无法改为成功：%1").arg(error));
            out.end = MailOutcome::End::SendFailed;
        }
        break;
    }
    case smtp::Failure::Connect:
        emit memoLine(QStringLiteral("连接服务器失败"));
        if (!result.detail.isEmpty()) emit memoLine(result.detail);
        out.end = MailOutcome::End::ConnectFailed;
        break;
    case smtp::Failure::Authenticate:
        emit memoLine(QStringLiteral("验证未通过"));
        out.end = MailOutcome::End::AuthFailed;
        break;
    case smtp::Failure::Send:
        emit memoLine(QStringLiteral("发送失败"));
        if (!result.detail.isEmpty()) emit memoLine(result.detail);
        out.end = MailOutcome::End::SendFailed;
        break;
    case smtp::Failure::Stopped:
        out.end = MailOutcome::End::Stopped;
        break;
    }
    if (gauge_) emit gaugeHidden();
    gauge_ = false;
    if (out.rowWritten && rowId_ >= 0 && out.end != MailOutcome::End::Sent) {
        // Leave the attempt's row current for the log pane, as after a success.
        for (int i = 0; i < log_.recordCount(); ++i)
            if (log_.value(i, QStringLiteral("SDID")).toLongLong() == rowId_) {
                log_.setRecNo(i + 1);
                break;
            }
    }
    if (out.end == MailOutcome::End::Sent || out.end == MailOutcome::End::SendFailed)
        emit statusText(QStringLiteral("邮件发送完成！"));
    end(out);
}

void MailDelivery::end(MailOutcome outcome) {
    // busy_ is cleared before the signal, so a handler of finished() may start the next attempt at
    // once.
    busy_ = false;
    stop_ = false;
    emit finished(outcome);
}
