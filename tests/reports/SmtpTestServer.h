#pragma once
// The loopback SMTP server of the mail tests (smtp_server.py under the system's python3), started by a
// test and stopped when it goes out of scope. Also makes a throwaway certificate for 127.0.0.1.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class SmtpTestServer {
public:
    // mode: smtp, stall, garbage, drop-data, stall-data; tls: none, starttls, ssl.
    struct Options {
        QString mode = QStringLiteral("smtp");
        QString tls = QStringLiteral("none");
        QString user = QStringLiteral("desk");
        QString password = QStringLiteral("s3cret-Pass");
        QString certFile;
        QString keyFile;
        int delayMs = 0; // every reply held back this long (smtp mode)
    };

    SmtpTestServer(const QString& outDir, const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    const QString& error() const { return error_; }
    void stop();

    // The n-th message received (1-based), decoded by the server; empty when there is none.
    QJsonObject message(int n) const;
    int messageCount() const;

    // A self-signed certificate and key (PEM) for 127.0.0.1 and localhost, written into dir.
    static bool makeCertificate(const QString& dir, QString* certFile, QString* keyFile, QString* error);

private:
    QString out_;
    QProcess proc_;
    int port_ = 0;
    QString error_;
};
