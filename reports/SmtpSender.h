#pragma once
// One e-mail over SMTP with libcurl: a MIME message (text part, optional attachment), AUTH LOGIN,
// plain, STARTTLS or implicit TLS. Knows nothing of datasets or windows; a call blocks until the server
// accepted the message or the attempt failed, so callers run it off the interface thread.
//
// The text is sent as UTF-8, base64, with the subject as RFC 2047 encoded words: every mail reader that
// reads GB2312 reads UTF-8 too, and UTF-8 carries any name without loss.
//
// The password is handed to libcurl and nowhere else: no result text, hook or trace carries it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace smtp {

enum class Security { None, StartTls, Ssl };

// "none" (or empty), "STARTTLS" (or "TLS"), "SSL" (or "SMTPS"), in any letter case. False for anything
// else, so a misspelt setting never sends a password in clear.
bool parseSecurity(const QString& text, Security* out);
QString securityName(Security s); // "none", "STARTTLS", "SSL"

struct Account {
    QString host;
    int port = 25;
    Security security = Security::None;
    QString user;
    QString password;
    int timeoutMs = 3000; // connecting, and waiting for any one reply of the server
    QString caFile;       // extra trusted certificates (PEM); empty: the system's store only
};

struct Message {
    QString from;
    QStringList to;
    QString subject;
    QString body;
    QString attachmentPath; // empty: none
};

// The protocol milestones, reported at the moment the session reaches them.
enum class Step {
    Connected,     // the server greeted and the session is set up (after the TLS handshake, if any)
    Authenticated, // the server accepted the login (or asked for none)
    Sent,          // the server accepted the message
};

enum class Failure {
    None,
    Connect,      // unreachable, refused, no or garbled greeting, TLS or certificate failure
    Authenticate, // login refused, or the session broke during the login
    Send,         // sender, recipients or message refused, or the session broke while sending
    Stopped,      // the caller's stop flag ended the attempt
};

struct Result {
    bool ok = false;
    Failure failure = Failure::None;
    bool certificateRejected = false; // the server's certificate did not verify
    QString detail;                   // what went wrong, for the user and the log; never the password
};

struct Hooks {
    // Called on the sending thread.
    std::function<void(Step)> onStep;
    std::function<void(qint64 sent, qint64 total)> onProgress; // message bytes handed to the server
    const std::atomic<bool>* stop = nullptr;                  // set to end the attempt early
};

// Addresses in a list typed by a person: separated by ',' or ';'; blanks, angle brackets and control
// characters gone, so an address can never carry a second command or recipient.
QStringList splitAddresses(const QString& list);

// A header value with every control character removed, so no value can start a new header line.
QString headerValue(const QString& text);

// The subject as one or more RFC 2047 encoded words (UTF-8, base64), folded; plain ASCII stays as is.
QByteArray encodeSubject(const QString& subject);

// The whole message as it goes after DATA (CRLF line ends). False with *error set when the attachment
// cannot be read.
bool buildMessage(const Message& m, const QDateTime& date, const QByteArray& messageId, QByteArray* out,
                  QString* error);

class SmtpSender {
public:
    Result send(const Account& account, const Message& message, const Hooks& hooks = {});
};

} // namespace smtp
