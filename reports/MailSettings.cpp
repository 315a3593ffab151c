/*
 * Converts between the [EMailSet] keys of the settings store and MailSettings, and turns the texts
 * into an smtp::Account for a delivery. Defaults and load cover eight keys, but save writes only
 * six, leaving Port and Security as the file has them.
 */
#include "reports/MailSettings.h"

#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsStore.h"

namespace k = settings::EMailSet;

MailSettings MailSettings::defaults() {
    MailSettings s;
    s.email = k::EMail.defaultValue();
    s.smtp = k::Smtp.defaultValue();
    s.userName = k::UserName.defaultValue();
    s.password = k::Password.defaultValue();
    s.attachment = k::AttMent.defaultValue();
    s.outTime = k::OutTime.defaultValue();
    s.port = k::Port.defaultValue();
    s.security = k::Security.defaultValue();
    return s;
}

MailSettings MailSettings::load(const settings::SettingsStore& store) {
    MailSettings s;
    s.email = store.read(k::EMail);
    s.smtp = store.read(k::Smtp);
    s.userName = store.read(k::UserName);
    s.password = store.read(k::Password);
    s.attachment = store.read(k::AttMent);
    s.outTime = store.read(k::OutTime);
    s.port = store.read(k::Port);
    s.security = store.read(k::Security);
    return s;
}

bool MailSettings::save(settings::SettingsStore& store) const {
    if (!store.exists()) return false;
    bool ok = store.write(k::EMail, email);
    // The write is evaluated before && ok, so one failed key does not skip the keys after it.
    ok = store.write(k::Smtp, smtp) && ok;
    ok = store.write(k::UserName, userName) && ok;
    ok = store.write(k::Password, password) && ok;
    ok = store.write(k::AttMent, attachment) && ok;
    ok = store.write(k::OutTime, outTime) && ok;
    return ok;
}

int MailSettings::timeoutMs() const {
    bool ok = false;
    const int ms = outTime.trimmed().toInt(&ok);
    // For example, " 5000 " gives 5000, while "0", "-1", "" and "3s" give 3000.
    return ok && ms > 0 ? ms : 3000;
}

bool MailSettings::account(smtp::Account* out, QString* error) const {
    smtp::Account a;
    a.host = smtp.trimmed();
    a.user = userName;
    a.password = password;
    a.timeoutMs = timeoutMs();
    // caFile comes from the struct itself, never from the store.
    a.caFile = caFile;
    bool ok = false;
    // An empty port means 25; otherwise the port must parse and lie in 1..65535, so "0", "70000"
    // and "25a" are rejected.
    a.port = port.trimmed().isEmpty() ? 25 : port.trimmed().toInt(&ok);
    if (!port.trimmed().isEmpty() && (!ok || a.port < 1 || a.port > 65535)) {
        *error = QStringLiteral("[EMailSet] Port 的值无效：%1").arg(port);
        return false;
    }
    if (!smtp::parseSecurity(security, &a.security)) {
        *error = QStringLiteral("[EMailSet] Security 的值无效：%1（应为 none、STARTTLS 或 SSL）").arg(security);
        return false;
    }
    *out = a;
    return true;
}
