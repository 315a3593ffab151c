/*
 * Runs an SMTP test server as a child process (the script named by ORAVIK_SMTP_SERVER under
 * /usr/bin/python3) and learns its port from the first line it prints, "PORT n". Each received
 * message is read back as a msg-N.json file that the server writes into the output folder. The
 * constructor either sets a positive port or fills error_. stop(), which the destructor also
 * calls, ends the server by closing its input and kills it after five seconds if it is still
 * running. makeCertificate runs openssl to write a self-signed EC key and certificate for
 * localhost and 127.0.0.1.
 */
#include "tests/reports/SmtpTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

SmtpTestServer::SmtpTestServer(const QString& outDir, const Options& o) : out_(outDir) {
    QStringList args{QStringLiteral(ORAVIK_SMTP_SERVER), QStringLiteral("--mode"), o.mode,
                     QStringLiteral("--out"), outDir, QStringLiteral("--user"), o.user,
                     QStringLiteral("--password"), o.password, QStringLiteral("--tls"), o.tls};
    if (!o.certFile.isEmpty())
        args << QStringLiteral("--cert") << o.certFile << QStringLiteral("--key") << o.keyFile;
    // Standard error stays on its own channel, so readLine sees only the server's standard output
    // and the "PORT " line is not mixed with warnings.
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    // A zero or negative delay passes no --delay, which leaves the server's default.
    if (o.delayMs > 0) args << QStringLiteral("--delay") << QString::number(o.delayMs);
    proc_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!proc_.waitForStarted(5000)) {
        error_ = proc_.errorString();
        return;
    }
    // The first line may take up to ten seconds to arrive. The loop ends early when the process
    // has exited, so a server that crashes does not use up the whole wait.
    QDeadlineTimer deadline(10000);
    QByteArray line;
    while (!deadline.hasExpired()) {
        if (proc_.canReadLine()) {
            line = proc_.readLine();
            break;
        }
        if (proc_.state() == QProcess::NotRunning) break;
        proc_.waitForReadyRead(100);
    }
    // For example, "PORT 2525\n" becomes mid(5) = "2525\n", which trims to 2525. Any other first
    // line, or none, leaves port_ at 0.
    if (line.startsWith("PORT ")) port_ = line.mid(5).trimmed().toInt();
    // The error holds whatever the server printed plus its standard error, so a test that fails
    // shows why the server did not start.
    if (port_ <= 0) error_ = QString::fromUtf8(line + proc_.readAllStandardError());
}

SmtpTestServer::~SmtpTestServer() {
    stop();
}

void SmtpTestServer::stop() {
    // Returns at once when the process has already ended, so an explicit stop() followed by the
    // destructor is harmless.
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.closeWriteChannel(); // the server ends when its input closes
    if (!proc_.waitForFinished(5000)) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

QJsonObject SmtpTestServer::message(int n) const {
    QFile f(QDir(out_).filePath(QStringLiteral("msg-%1.json").arg(n)));
    // A message that does not exist gives an empty object rather than a failure.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

int SmtpTestServer::messageCount() const {
    // Counts only files that match msg-*.json, so the certificate or other files in the same
    // folder are not counted.
    return int(QDir(out_).entryList({QStringLiteral("msg-*.json")}, QDir::Files).size());
}

bool SmtpTestServer::makeCertificate(const QString& dir, QString* certFile, QString* keyFile, QString* error) {
    *certFile = QDir(dir).filePath(QStringLiteral("cert.pem"));
    *keyFile = QDir(dir).filePath(QStringLiteral("key.pem"));
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), *keyFile, QStringLiteral("-out"), *certFile, QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    // A timeout, a crash or a nonzero exit all count as failure. The error joins Qt's process
    // error with openssl's standard error output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = p.errorString() + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}
