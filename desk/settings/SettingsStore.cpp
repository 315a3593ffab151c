/*
 * Wraps one IniFile so that a failure is reported only once per run. Every read first checks once
 * whether the file is readable. Every write goes through the section/key overload, which reports
 * its first failure. The two flags latch for the rest of the run, and readReported_ is mutable so
 * that const reads can set it.
 */
#include "desk/settings/SettingsStore.h"

#include "common/Formats.h"
#include "common/Prompter.h"
#include "desk/settings/SettingsRules.h"

namespace settings {

SettingsStore::SettingsStore(QString iniPath, Reporter report)
    : ini_(std::move(iniPath)), report_(std::move(report)) {}

SettingsStore::SettingsStore(QString iniPath, Prompter& prompter)
    : SettingsStore(std::move(iniPath), [&prompter](const QString& message) {
          prompter.message(message, QStringLiteral("提示"), Prompter::Icon::Warning);
      }) {}

void SettingsStore::checkReadable() const {
    // Once an unreadable file has been reported, later reads skip the check.
    if (readReported_) return;
    if (QString why; !ini_.readable(&why)) {
        // The flag latches even when report_ is empty, in which case nothing is shown.
        readReported_ = true;
        if (report_) report_(readFailureMessage(why));
    }
}

QString SettingsStore::read(const Key& key) const {
    checkReadable();
    // This read runs even when the check just failed.
    return settings::read(ini_, key);
}
bool SettingsStore::readFlag(const Key& key) const {
    checkReadable();
    return settings::readFlag(ini_, key);
}
int SettingsStore::readInteger(const Key& key) const {
    checkReadable();
    return settings::readInteger(ini_, key);
}
QTime SettingsStore::readTime(const TimeSetting& setting) const {
    checkReadable();
    return settings::readTime(ini_, setting);
}

bool SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    if (ini_.writeString(section, key, value)) return true;
    // Only the first failed write is reported; later ones still return false, silently.
    if (!reported_) {
        reported_ = true;
        if (report_) report_(failureMessage(ini_.lastError()));
    }
    return false;
}

bool SettingsStore::write(const Key& key, const QString& value) {
    return write(key.sectionName(), key.keyName(), value);
}

bool SettingsStore::writeFlag(const Key& key, bool on) {
    return write(key, flagText(on));
}

bool SettingsStore::writeInteger(const Key& key, int value) {
    return write(key, QString::number(value));
}

bool SettingsStore::writeTime(const Key& key, const QTime& time) {
    return write(key, fmt::time(time));
}

// %1 takes the detail text on a new line below the fixed message.
QString SettingsStore::readFailureMessage(const QString& detail) {
    return QStringLiteral("设置文件无法读取，本次运行使用默认设置（不再提示）。\n%1").arg(detail);
}

QString SettingsStore::failureMessage(const QString& detail) {
    return QStringLiteral("设置文件无法写入，更改的设置没有保存（本次运行不再提示）。\n%1").arg(detail);
}

} // namespace settings
