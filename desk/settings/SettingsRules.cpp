/*
 * Reads keys from an IniFile, falling back to each key's default, and converts them. It tests
 * yes/no flags, parses times with a fallback, and converts weekday boxes to and from digit
 * strings. It also maps COM port names to devices and gives the default backup path.
 */
#include "desk/settings/SettingsRules.h"

#include "common/AppHome.h"
#include "common/Formats.h"
#include "common/IniFile.h"

#include <QDir>
#include <QRegularExpression>

namespace settings {

bool isYes(const QString& value, Compare compare) {
    const QString y = QStringLiteral("Y");
    // Only UpperCased accepts "y"; Exact and Text both need exactly "Y".
    return compare == Compare::UpperCased ? value.toUpper() == y : value == y;
}

QString read(const IniFile& ini, const Key& key) {
    return ini.readString(key.sectionName(), key.keyName(), key.defaultValue());
}

int readInteger(const IniFile& ini, const Key& key) {
    // The default text goes through toInt, so an empty or non-numeric default gives 0.
    return ini.readInteger(key.sectionName(), key.keyName(), key.defaultValue().toInt());
}

bool readFlag(const IniFile& ini, const Key& key) {
    return isYes(read(ini, key), key.compare);
}

QString readerKind(const QString& machType) {
    return machType.toUpper();
}

QString readReaderKind(const IniFile& ini) {
    return readerKind(read(ini, SysSet::MachType));
}

QTime timeFromText(const QString& text, const TimeSetting& setting) {
    // Text that does not parse falls back to the setting's own default time.
    return fmt::parseTime(text).value_or(setting.defaultTime());
}

QTime readTime(const IniFile& ini, const TimeSetting& setting) {
    return timeFromText(read(ini, *setting.key), setting);
}

// Digit n anywhere in the text ticks box n-1, so "23456" ticks boxes 1 to 5. Other characters and
// repeated digits change nothing.
std::array<bool, 7> weekdayBoxes(const QString& sendWeeks) {
    std::array<bool, 7> boxes{};
    for (int n = 1; n <= 7; ++n)
        boxes[n - 1] = sendWeeks.contains(QChar(u'0' + n));
    return boxes;
}

// The digits are written in ascending order, so "642" read back through weekdayBoxes comes out as
// "246".
QString sendWeeksText(const std::array<bool, 7>& boxes) {
    QString out;
    for (int n = 1; n <= 7; ++n)
        if (boxes[n - 1]) out += QChar(u'0' + n);
    return out;
}

// "COM3" is looked up under [Ports] as typed after trimming, and without a mapping it gives
// /dev/ttyS2. COM0 does not match, and any name that does not match is returned untrimmed.
QString portDevice(const IniFile& ini, const QString& portName) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(portName.trimmed());
    if (!m.hasMatch()) return portName;
    const QString mapped = ini.readString(QString::fromLatin1(section::Ports), m.captured(0), QString());
    if (!mapped.isEmpty()) return mapped;
    return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
}

// The file sits in the home folder's backup directory, so the default moves with the home.
QString backPathDefault(const AppHome& home) {
    return QDir(home.backupDir()).filePath(QStringLiteral("Oravik.mdb"));
}

} // namespace settings
