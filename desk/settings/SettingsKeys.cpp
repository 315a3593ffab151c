/*
 * Builds the settings tables and the text of a new settings file. The time table pairs each time
 * key with its captions. defaultIniText walks fileKeys() in order and starts a new section header
 * whenever the section changes. It writes the time keys as formatted times and all other keys as
 * their raw defaults.
 */
#include "desk/settings/SettingsKeys.h"

#include "common/Formats.h"

namespace settings {

QTime TimeSetting::defaultTime() const {
    // A default that does not parse as a time gives 00:00.
    return fmt::parseTime(key->defaultValue()).value_or(QTime(0, 0));
}

const std::vector<TimeSetting>& timeSettings() {
    // Built once, on the first call, and shared by every caller after that.
    static const std::vector<TimeSetting> table = {
        {&SysSet::ATime, "上班时间：", ""},
        {&SysSet::DTime, "下班时间：", ""},
        {&SysSet::ADTime, "上下班分界时间点：", ""},
        {&SysSet::AMTime, "发上班考勤报告时间：", ""},
        {&SysSet::DMTime, "发下班考勤报告时间：", ""},
        {&SysSet::ASTime, "加班时间点：", ""},
        {&SysSet::ASATime, "头天加班的员工可在第二天", "前刷卡不算迟到；"},
        {&SysSet::SysTime, "系统自动维护时间：", ""},
    };
    return table;
}

// Case-insensitive linear search, so "atime" finds ATime; a name that is not a time key gives
// nullptr.
const TimeSetting* findTimeSetting(const QString& pickerName) {
    for (const TimeSetting& t : timeSettings())
        if (t.key->keyName().compare(pickerName, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const std::vector<const Key*>& fileKeys() {
    // Keys of the same section must stay next to each other. defaultIniText writes a header each
    // time the section changes, so splitting a section would repeat its header.
    static const std::vector<const Key*> keys = {
        &SysSet::MachType,
        &SysSet::ATime,
        &SysSet::DTime,
        &SysSet::ADTime,
        &SysSet::AMTime,
        &SysSet::DMTime,
        &SysSet::ASTime,
        &SysSet::ASATime,
        &SysSet::SysTime,
        &SysSet::CoApellation,
        &SysSet::AbMail,
        &SysSet::MailInit,
        &SysSet::AbSms,
        &SysSet::CallName,
        &SysSet::AutoBrush,
        &SysSet::Provider,
        &SysSet::AutoBackup,
        &SysSet::BackupKeep,
        &SysSet::SyncClock,
        &Comm::PORT,
        &Comm::BANDRATE,
        &EMailSet::EMail,
        &EMailSet::Smtp,
        &EMailSet::UserName,
        &EMailSet::Password,
        &EMailSet::AttMent,
        &EMailSet::OutTime,
        &EMailSet::Port,
        &EMailSet::Security,
        &EMailSet::SendWeeks,
        &EMailSet::AbSdLate,
        &EMailSet::AbSdEarly,
        &EMailSet::AbSdAbsence,
        &EMailSet::AbSdAttend,
        &VideoSet::SaveType,
        &VideoSet::ViewNo,
        &VideoSet::ChannelNo,
        &VideoSet::PictureType,
        &VideoSet::PicQuality,
        &VideoSet::Luminance,
        &VideoSet::TimerNum,
        &VideoSet::VideoEnb,
        &VideoSet::Board,
        &About_Info::Apellation,
        &About_Info::Telephone,
        &About_Info::WebSite,
        &About_Info::Fax,
        &About_Info::EMail,
    };
    return keys;
}

QString defaultIniText() {
    const QString eol = QStringLiteral("\r\n");
    QString out;
    QString current;
    // Every section after the first is preceded by a blank line.
    auto open = [&](const QString& section) {
        if (!out.isEmpty()) out += eol;
        out += QLatin1Char('[') + section + QLatin1Char(']') + eol;
        current = section;
    };
    for (const Key* k : fileKeys()) {
        // For example, after Comm's BANDRATE the next key is in EMailSet. Because current is still
        // Comm, [Ports] and its comment line are written first, and then [EMailSet].
        if (k->sectionName() != current) {
            // [Ports] sits after [Comm], which it belongs with.
            if (current == QLatin1String(section::Comm)) {
                open(QString::fromLatin1(section::Ports));
                out += QStringLiteral(
                           "; COMn=device, e.g. COM1=/dev/ttyUSB0; without one COMn is /dev/ttyS<n-1>") +
                       eol;
            }
            open(k->sectionName());
        }
        const TimeSetting* t = findTimeSetting(k->keyName());
        // The key must be the very key found, not just one with the same name; a time key's
        // default such as "08:35" is rewritten through fmt::time.
        const QString value = t && t->key == k ? fmt::time(t->defaultTime()) : k->defaultValue();
        out += k->keyName() + QLatin1Char('=') + value + eol;
    }
    return out;
}

} // namespace settings
