#pragma once
// The mail account of the settings tab: six texts shown in edit boxes (Edit4 to Edit9) and saved to
// [EMailSet], plus the port and the transport security, which are set in the file only.

#include "reports/SmtpSender.h"

#include <QString>

namespace settings {
class SettingsStore;
}

struct MailSettings {
    QString email;      // Edit4, sender address
    QString smtp;       // Edit5, SMTP host
    QString userName;   // Edit6
    QString password;   // Edit7
    QString attachment; // Edit8, full path; empty for none
    QString outTime;    // Edit9, connection timeout in milliseconds, as text
    QString port;       // [EMailSet] Port
    QString security;   // [EMailSet] Security: none, STARTTLS or SSL
    QString caFile;     // extra trusted certificates (PEM); not a setting, empty for the system's store

    // The built-in values: the sample account, no attachment, 3000 ms, port 25, no security.
    static MailSettings defaults();
    // Every key of [EMailSet] above, each with its built-in value when missing.
    static MailSettings load(const settings::SettingsStore& store);

    // Writes EMail, Smtp, UserName, Password, AttMent and OutTime in that order, only when the settings
    // file exists. False when the file is missing or a write failed.
    bool save(settings::SettingsStore& store) const;

    // The timeout: the integer in outTime, or 3000 when that is no positive integer.
    int timeoutMs() const;
    // The account for one delivery. False with *error set when the port or the security is no valid
    // value (a misspelt security never falls back to sending the password in clear).
    bool account(smtp::Account* out, QString* error) const;
};
