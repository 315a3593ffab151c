/*
 * Sends one e-mail through libcurl's easy interface. buildMessage first builds the whole MIME text
 * in memory. Header values are stripped of control characters, and non-ASCII subjects and file
 * names are encoded. send checks the host, port and recipients, builds the message, sets up one
 * curl handle and blocks in curl_easy_perform. A Session shared by three callbacks follows the
 * attempt: onRead feeds the prebuilt bytes, onTrace reads the protocol trace to reach the
 * Connected and Authenticated steps, and onProgress reports bytes and polls the stop flag. The
 * result is classified by how far the Session got, and the password is scrubbed from its detail
 * text.
 */
#include "reports/SmtpSender.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include <curl/curl.h>

#include <cstring>
#include <sys/socket.h>
#include <mutex>

namespace smtp {

namespace {

bool isControl(char32_t c) {
    // C0 controls, DEL with the C1 range, and the Unicode line and paragraph separators all count,
    // so a value without them holds no CR or LF.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

QString withoutControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Works on code points from toUcs4, so a surrogate pair is tested and kept as one character.
    for (const char32_t c : text.toUcs4())
        if (!isControl(c)) out += QString::fromUcs4(&c, 1);
    return out;
}

// base64 broken into lines of 76 characters, each ended by CRLF.
QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Room for the base64 text plus two CRLF bytes per line: 200 base64 characters give lines of
    // 76, 76 and 48, so 200/76*2+2 = 6 extra bytes.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    // Every line gets a CRLF, the short last one included; empty data gives an empty result.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

QByteArray encodedWord(const QByteArray& utf8) {
    // Callers pass at most 45 bytes: 60 base64 characters plus 12 of framing, so 72 characters.
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

bool plainAscii(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// A file name for Content-Disposition: quoted ASCII, or the RFC 2231 form for anything else.
QByteArray filenameParams(const QString& name) {
    // A quote or backslash would need escaping inside the quoted string, so names holding one take
    // the percent-encoded filename* form.
    if (plainAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')))
        return "; filename=\"" + name.toLatin1() + "\"";
    return "; filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

QByteArray nameParam(const QString& name) {
    if (plainAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')))
        return "; name=\"" + name.toLatin1() + "\"";
    // Non-ASCII names reuse encodeSubject's encoded words inside the quotes.
    return "; name=\"" + encodeSubject(name) + "\"";
}

QByteArray rfc5322Date(const QDateTime& date) {
    // offsetFromUtc is in seconds, so this is minutes: UTC+5:30 gives 330, rendered as +0530.
    const int offset = date.offsetFromUtc() / 60;
    const int a = offset < 0 ? -offset : offset;
    // QLocale::c keeps the day and month names in English whatever the system locale is.
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
           QStringLiteral(" %1%2%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(a / 60, 2, 10, QLatin1Char('0'))
               .arg(a % 60, 2, 10, QLatin1Char('0'))
               .toLatin1();
}

QByteArray randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw) c = char(QRandomGenerator::global()->bounded(256));
    // Two hex characters per byte, so 8 random bytes give 16 characters.
    return raw.toHex();
}

QByteArray messageIdFor(const QString& from, const QDateTime& date) {
    // Takes the text after the first '@' of the raw sender field.
    QString domain = from.section(QLatin1Char('@'), 1);
    QString clean;
    for (const QChar c : domain)
        if ((c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('.') || c == QLatin1Char('-'))
            clean += c;
    // Fallback domain, used when nothing survives the filter.
    if (clean.isEmpty()) clean = QStringLiteral("oravik.localdomain");
    // A 14-digit UTC timestamp, 16 random hex characters and the domain, inside angle brackets.
    return "<" + date.toUTC().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + "." + randomHex(8) +
           "@" + clean.toLatin1() + ">";
}

void globalInit() {
    static std::once_flag once;
    // curl_global_init must run once before any handle exists; call_once ensures a single call
    // even when sends start on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the session has reached, read from the protocol trace as it happens.
struct Session {
    // Must be set before curl runs, because step and onProgress dereference it without checking.
    const Hooks* hooks = nullptr;
    // The three flags only ever go from false to true during one send.
    bool connected = false;
    bool authenticating = false;
    bool authenticated = false;
    QByteArray lastReply; // the server's last line; the client's lines are never kept
    // The complete prebuilt message that onRead streams out.
    QByteArray message;
    // Bytes of message already handed to curl.
    qsizetype offset = 0;
    // Last upload count reported; -1 so the first callback after login always reports.
    qint64 lastProgress = -1;

    void step(Step s) {
        // onStep may be empty; then nothing is reported.
        if (hooks->onStep) hooks->onStep(s);
    }
    void reachConnected() {
        // Idempotent, so each step is reported at most once however often the trace triggers it.
        if (connected) return;
        connected = true;
        step(Step::Connected);
    }
    void reachAuthenticated() {
        // Reaching Authenticated implies Connected, so Connected is reported first even when no
        // AUTH line was ever seen.
        reachConnected();
        if (authenticated) return;
        authenticated = true;
        step(Step::Authenticated);
    }
};

int onTrace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* s = static_cast<Session*>(user);
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(size));
    // HEADER_OUT lines are the client's commands; HEADER_IN lines are the server's replies.
    if (type == CURLINFO_HEADER_OUT) {
        // Only the command word is looked at: the lines after AUTH carry the credentials.
        if (line.startsWith("AUTH ")) {
            // The client issues AUTH only after the greeting and any TLS upgrade, so the session
            // counts as connected here.
            s->reachConnected();
            s->authenticating = true;
        } else if (line.startsWith("MAIL FROM")) {
            // MAIL FROM follows a successful login, or comes straight after the greeting when no
            // login is made.
            s->reachAuthenticated();
        }
    } else if (type == CURLINFO_HEADER_IN) {
        // Trimmed and capped at 300 bytes, ready to append to a failure detail.
        s->lastReply = line.trimmed().left(300);
        // 235 is the SMTP success reply to authentication; it counts only after an AUTH command
        // was seen.
        if (s->authenticating && line.startsWith("235")) s->reachAuthenticated();
    }
    // A debug callback must return 0.
    return 0;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* s = static_cast<Session*>(user);
    const qsizetype room = qsizetype(size * count);
    // Copies the next slice of the message. Once offset reaches the end this returns 0, which
    // tells curl the upload is complete.
    const qsizetype n = std::min(room, s->message.size() - s->offset);
    std::memcpy(buffer, s->message.constData() + s->offset, size_t(n));
    s->offset += n;
    return size_t(n);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* s = static_cast<Session*>(user);
    // A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which send maps to
    // Failure::Stopped.
    if (s->hooks->stop && s->hooks->stop->load()) return 1;
    // Reports only after login, and only when the byte count changed, because curl calls this
    // repeatedly with the same figures.
    if (s->authenticated && s->hooks->onProgress && ulnow != s->lastProgress) {
        s->lastProgress = ulnow;
        s->hooks->onProgress(qint64(ulnow), qint64(s->message.size()));
    }
    return 0;
}

Result failure(Failure f, const QString& detail) {
    Result r;
    r.failure = f;
    r.detail = detail;
    return r;
}

QString hostForUrl(const QString& host) {
    // An IPv6 literal gets brackets so the port colon stays unambiguous: ::1 becomes [::1].
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) return u'[' + host + u']';
    return host;
}

// Neither the password nor its base64 form may reach a text the user or a log sees.
QString scrubbed(QString text, const QString& password) {
    // A very short password could match ordinary text, so nothing is replaced below three
    // characters.
    if (password.size() >= 3) {
        text.replace(password, QStringLiteral("******"));
        // The base64 form of the UTF-8 password is what AUTH LOGIN puts on the wire.
        text.replace(QString::fromLatin1(password.toUtf8().toBase64()), QStringLiteral("******"));
    }
    return text;
}

} // namespace

bool parseSecurity(const QString& text, Security* out) {
    // Trimmed and uppercased, so " starttls " matches.
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty() || t == QLatin1String("NONE")) *out = Security::None;
    else if (t == QLatin1String("STARTTLS") || t == QLatin1String("TLS")) *out = Security::StartTls;
    else if (t == QLatin1String("SSL") || t == QLatin1String("SMTPS")) *out = Security::Ssl;
    else return false;
    // On false, *out is left untouched.
    return true;
}

QString securityName(Security s) {
    switch (s) {
    case Security::StartTls: return QStringLiteral("STARTTLS");
    case Security::Ssl: return QStringLiteral("SSL");
    case Security::None: break;
    }
    // None falls through to "none", and so does any value the switch does not list.
    return QStringLiteral("none");
}

QStringList splitAddresses(const QString& list) {
    QStringList out;
    for (QString part : withoutControls(list).split(QRegularExpression(QStringLiteral("[,;]")))) {
        part.remove(QLatin1Char('<'));
        part.remove(QLatin1Char('>'));
        // simplified only collapses blanks, so the remaining inner spaces are removed too.
        part = part.simplified().remove(QLatin1Char(' '));
        if (!part.isEmpty()) out << part;
    }
    return out;
}

QString headerValue(const QString& text) {
    return withoutControls(text);
}

QByteArray encodeSubject(const QString& subject) {
    const QString s = headerValue(subject);
    // Short printable ASCII goes out verbatim, unless it holds "=?", which a reader would take as
    // the start of an encoded word.
    if (plainAscii(s) && s.size() <= 76 && !s.contains(QLatin1String("=?"))) return s.toLatin1();
    // Encoded words of at most 75 characters: 45 bytes of text each, never splitting a character.
    QList<QByteArray> words;
    QByteArray chunk;
    // Splits by code point so no UTF-8 sequence is cut. Three-byte characters fit 15 to a 45-byte
    // chunk, and the 16th starts a new word.
    for (const char32_t c : s.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words << encodedWord(chunk);
            chunk.clear();
        }
        chunk += bytes;
    }
    // Flushes the last partial chunk.
    if (!chunk.isEmpty() || words.isEmpty()) words << encodedWord(chunk);
    // CRLF plus a space folds the header, putting each encoded word on its own line.
    return words.join("\r\n ");
}

bool buildMessage(const Message& m, const QDateTime& date, const QByteArray& messageId, QByteArray* out,
                  QString* error) {
    QByteArray attachment;
    QString fileName;
    if (!m.attachmentPath.isEmpty()) {
        QFile f(m.attachmentPath);
        // Open and read errors give the same message, with Qt's error text.
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("附件无法读取：%1（%2）").arg(m.attachmentPath, f.errorString());
            return false;
        }
        attachment = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            *error = QStringLiteral("附件无法读取：%1（%2）").arg(m.attachmentPath, f.errorString());
            return false;
        }
        // Only the base name reaches the headers, with control characters removed.
        fileName = headerValue(QFileInfo(m.attachmentPath).fileName());
    }

    const QStringList from = splitAddresses(m.from);
    QByteArray msg;
    msg += "Date: " + rfc5322Date(date) + "\r\n";
    // The first address parsed from the sender field; the header is left empty when there is none.
    msg += "From: " + (from.isEmpty() ? QByteArray() : from.first().toUtf8()) + "\r\n";
    msg += "To: " + m.to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    msg += "Subject: " + encodeSubject(m.subject) + "\r\n";
    msg += "Message-ID: " + messageId + "\r\n";
    msg += "MIME-Version: 1.0\r\n";

    // Base64 keeps every body line at 76 characters, whatever the text holds.
    const QByteArray text = "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n" +
                            base64Lines(m.body.toUtf8());
    // Without an attachment, the text part's headers become the top-level content headers.
    if (m.attachmentPath.isEmpty()) {
        msg += text;
    } else {
        // '_' is not in the base64 alphabet, so "=_" can never occur in an encoded line, and the
        // boundary cannot collide with the content.
        const QByteArray boundary = "=_oravik_" + randomHex(12);
        msg += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        // Preamble text, ignored by MIME-aware readers.
        msg += "This is a multi-part message in MIME format.\r\n";
        msg += "--" + boundary + "\r\n" + text;
        msg += "--" + boundary + "\r\n";
        msg += "Content-Type: application/octet-stream" + nameParam(fileName) + "\r\n";
        msg += "Content-Transfer-Encoding: base64\r\n";
        msg += "Content-Disposition: attachment" + filenameParams(fileName) + "\r\n\r\n";
        msg += base64Lines(attachment);
        // The trailing "--" closes the multipart body.
        msg += "--" + boundary + "--\r\n";
    }
    *out = msg;
    return true;
}

Result SmtpSender::send(const Account& account, const Message& message, const Hooks& hooks) {
    const QString host = headerValue(account.host).trimmed();
    if (host.isEmpty()) return failure(Failure::Connect, QStringLiteral("没有设置邮箱主机"));
    // Range check; a port of 0 or 70000 is rejected before any connection is tried.
    if (account.port < 1 || account.port > 65535)
        return failure(Failure::Connect, QStringLiteral("端口号无效：%1").arg(account.port));
    QStringList to;
    // Each entry may itself hold several addresses separated by ',' or ';'.
    for (const QString& a : message.to) to << splitAddresses(a);
    // Without a recipient libcurl would run a bare command instead of a mail and call that success.
    if (to.isEmpty()) return failure(Failure::Send, QStringLiteral("没有收件人地址"));

    // One timestamp serves both the Date header and the Message-ID.
    const QDateTime now = QDateTime::currentDateTime();
    // A copy, so the split recipients replace the caller's list in the To header.
    Message m = message;
    m.to = to;
    Session s;
    s.hooks = &hooks;
    QString buildError;
    if (!buildMessage(m, now, messageIdFor(m.from, now), &s.message, &buildError))
        return failure(Failure::Send, buildError);

    // Global init must come before curl_easy_init.
    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) return failure(Failure::Connect, QStringLiteral("无法初始化邮件发送"));

    const QByteArray url = (account.security == Security::Ssl ? QByteArray("smtps://") : QByteArray("smtp://")) +
                           hostForUrl(host).toUtf8() + ':' + QByteArray::number(account.port);
    const QByteArray fromAddr = splitAddresses(m.from).value(0).toUtf8();
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    const QByteArray caFile = account.caFile.toLocal8Bit();
    curl_slist* rcpt = nullptr;
    for (const QString& a : to) rcpt = curl_slist_append(rcpt, a.toUtf8().constData());
    // Curl writes into this buffer during perform, so it must stay in scope until the result is
    // read.
    char errbuf[CURL_ERROR_SIZE] = {};
    // Milliseconds rounded up to whole seconds, minimum 1: 3000 gives 3, 2500 gives 3, 0 gives 1.
    const long replySeconds = std::max(1L, long((std::max(account.timeoutMs, 1) + 999) / 1000));

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // No signals for timeouts; this is required when transfers run on threads other than the main
    // one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(account.timeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, replySeconds);
    // A server that stops reading the message in the middle is a stall as well.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Aborts when fewer than 1 byte per second moves for replySeconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, replySeconds);
    // CURLUSESSL_ALL makes TLS mandatory, so a STARTTLS account fails rather than falling back to
    // clear text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     long(account.security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Credentials are set only when a user name is given.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Forcing AUTH LOGIN makes the trace show the AUTH command and its 235 reply, which drive
        // the steps.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, fromAddr.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    // The upload size together with onRead makes curl send the prebuilt message after DATA.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(s.message.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &s);
    // The trace is how the steps are seen as they happen; it is read, never printed.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onTrace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &s);
    // Zero enables the xferinfo callback, which carries both progress reports and the stop check.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &s);

    const CURLcode code = curl_easy_perform(curl);
    Result r;
    if (code == CURLE_OK) {
        r.ok = true;
        // Makes sure Connected and Authenticated are reported before Sent, even if the trace
        // missed them.
        s.reachAuthenticated();
        s.step(Step::Sent);
    } else {
        // curl's error buffer is more specific; strerror is the fallback when it is empty.
        QString why = QString::fromUtf8(errbuf).trimmed();
        if (why.isEmpty()) why = QString::fromUtf8(curl_easy_strerror(code));
        // Counts as Stopped only if the abort came from the caller's flag.
        if (code == CURLE_ABORTED_BY_CALLBACK && hooks.stop && hooks.stop->load()) {
            r.failure = Failure::Stopped;
            why = QStringLiteral("发送已被终止");
        } else if (code == CURLE_LOGIN_DENIED) {
            r.failure = Failure::Authenticate;
        } else if (!s.connected) {
            r.failure = Failure::Connect;
        } else if (!s.authenticated) {
            r.failure = Failure::Authenticate;
        } else {
            r.failure = Failure::Send;
        }
        if (code == CURLE_PEER_FAILED_VERIFICATION) {
            r.certificateRejected = true;
            why = QStringLiteral("服务器证书未通过验证（%1）").arg(why);
        } else if (code == CURLE_SSL_CACERT_BADFILE) {
            r.certificateRejected = true;
            why = QStringLiteral("无法读取证书文件 %1（%2）").arg(account.caFile, why);
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            why = QStringLiteral("服务器在 %1 毫秒内没有应答（%2）").arg(account.timeoutMs).arg(why);
        }
        // The server's last reply is added to the detail, except when the caller stopped the
        // attempt.
        if (!s.lastReply.isEmpty() && r.failure != Failure::Stopped)
            why += QStringLiteral("；服务器最后应答：") + QString::fromUtf8(s.lastReply);
        // Every detail text passes through scrubbed before it leaves.
        r.detail = scrubbed(why, account.password);
    }
    if (!r.ok) {
        // Closing sends QUIT and waits for its answer; a server that stalls, or one the user wants
        // to leave, is not asked again.
        curl_socket_t sock = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &sock) == CURLE_OK && sock != CURL_SOCKET_BAD)
            ::shutdown(sock, SHUT_RDWR);
    }
    // The recipient list is freed only after perform, because curl reads it during the transfer.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return r;
}

} // namespace smtp
