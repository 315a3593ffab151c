/*
 * Tests the settings layer against an INI file in a temporary directory: the default file text and
 * per-key defaults, time and flag parsing, reader kind, weekday boxes, port-name mapping, and how
 * SettingsStore reports failed writes and unreadable files. The fixture's put and bytes write and
 * read the raw file, so each test starts from exact bytes and checks the exact bytes written back.
 * Reads go either through free functions that take an IniFile or through a SettingsStore. The
 * store is built with a report callback or with a Prompter.
 */
#include "common/AppHome.h"
#include "common/IniFile.h"
#include "common/Prompter.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "desk/settings/SettingsStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace settings;

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The path lies inside the temporary dir, so each test starts with no file and the file is
    // removed along with the directory.
    QString path = dir.filePath(QStringLiteral("Oravik.ini"));

    void put(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // an empty one.
    QByteArray bytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsTest, NewFileHoldsEveryDefault) {
    const QString text = defaultIniText();
    put(text.toUtf8());
    // The pattern matches a line feed with no carriage return before it, so the default text must
    // use CRLF on every line.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    const IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"SysSet", "MachType", "RS485"},
        {"SysSet", "ATime", "08:35:00"},
        {"SysSet", "DTime", "17:00:00"},
        {"SysSet", "ADTime", "12:00:00"},
        {"SysSet", "AMTime", "10:15:00"},
        {"SysSet", "DMTime", "18:00:00"},
        {"SysSet", "ASTime", "22:00:00"},
        {"SysSet", "ASATime", "10:00:00"},
        {"SysSet", "SysTime", "00:00:00"},
        {"SysSet", "CoApellation", "Hemlo软件有限责任公司"},
        {"SysSet", "AbMail", "N"},
        {"SysSet", "MailInit", "N"},
        {"SysSet", "AbSms", "N"},
        {"SysSet", "CallName", "Y"},
        {"SysSet", "AutoBrush", "N"},
        {"SysSet", "Provider", ""},
        {"SysSet", "AutoBackup", "Y"},
        {"SysSet", "BackupKeep", "14"},
        {"SysSet", "SyncClock", "Y"},
        {"Comm", "PORT", "1"},
        {"Comm", "BANDRATE", "9600"},
        {"EMailSet", "Password", "3141502729"},
        {"EMailSet", "AttMent", ""},
        {"EMailSet", "OutTime", "3000"},
        {"EMailSet", "Port", "25"},
        {"EMailSet", "Security", "none"},
        {"EMailSet", "SendWeeks", "23456"},
        {"EMailSet", "AbSdLate", "Y"},
        {"EMailSet", "AbSdEarly", "Y"},
        {"EMailSet", "AbSdAbsence", "Y"},
        {"EMailSet", "AbSdAttend", "N"},
        {"VideoSet", "SaveType", "3"},
        {"VideoSet", "ViewNo", "0"},
        {"VideoSet", "ChannelNo", "0"},
        {"VideoSet", "PictureType", "1"},
        {"VideoSet", "PicQuality", "30"},
        {"VideoSet", "TimerNum", "3"},
        {"VideoSet", "VideoEnb", "N"},
        {"VideoSet", "Board", "v4l2"},
    };
    // Using "<missing>" as the fallback makes an absent key fail visibly instead of passing as an
    // empty value such as Provider's.
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("<missing>")), QString::fromUtf8(c.value))
            << c.section << "/" << c.key;

    // Every key, read through its own default, gives what a missing file gives.
    const IniFile none(dir.filePath(QStringLiteral("none.ini")));
    // Every key from fileKeys must appear in its section. Reading it again through the nonexistent
    // none.ini gives the key's built-in default, and the file's value must match that default.
    for (const Key* k : fileKeys()) {
        EXPECT_TRUE(ini.readSection(k->sectionName()).contains(k->keyName())) << k->name;
        // Time keys skip the plain string comparison and are compared through readTime in the loop
        // below.
        if (!findTimeSetting(k->keyName())) {
            EXPECT_EQ(read(ini, *k), read(none, *k)) << k->name;
        }
        EXPECT_EQ(readFlag(ini, *k), readFlag(none, *k)) << k->name;
    }
    for (const TimeSetting& t : timeSettings())
        EXPECT_EQ(readTime(ini, t), readTime(none, t)) << t.key->name;
    for (const char* s : {"SysSet", "Comm", "Ports", "EMailSet", "VideoSet", "About_Info"})
        EXPECT_TRUE(ini.sectionExists(s)) << s;
    EXPECT_FALSE(ini.readSection(QStringLiteral("SysSet")).contains(QStringLiteral("BackPath")));
    // BackPath is left out of the file because its default is derived from the home directory:
    // /srv/h gives /srv/h/Backup/ plus the database name.
    EXPECT_EQ(backPathDefault(AppHome(QStringLiteral("/srv/h"))), QStringLiteral("/srv/h/Backup/Oravik.mdb"));
}

TEST_F(SettingsTest, TimeSettingsKeepTheBuiltInValueWhenNoTime) {
    const auto& table = timeSettings();
    QStringList order;
    for (const TimeSetting& t : table)
        order << t.key->keyName();
    // The table order is fixed. Index 6 is ASATime, which the lower-case "asatime" also finds, so
    // the lookup ignores case.
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("ATime DTime ADTime AMTime DMTime ASTime ASATime SysTime"));
    EXPECT_EQ(QString::fromUtf8(table[0].caption), QStringLiteral("上班时间："));
    EXPECT_EQ(findTimeSetting(QStringLiteral("asatime")), &table[6]);
    EXPECT_EQ(findTimeSetting(QStringLiteral("MachType")), nullptr);

    const TimeSetting& aTime = *findTimeSetting(QStringLiteral("ATime"));
    struct Case {
        const char* text;
        QTime expected;
    };
    // "8:5" parses with single digits as 08:05. Unparsable text, an out-of-range hour (25:00) and
    // an empty value all fall back to the built-in 08:35.
    const Case cases[] = {
        {"8:5", QTime(8, 5)},      {"08:35:00", QTime(8, 35)}, {"9:00", QTime(9, 0)},
        {"garbage", QTime(8, 35)}, {"25:00", QTime(8, 35)},    {"", QTime(8, 35)},
    };
    for (const auto& c : cases) {
        put(QByteArray("[SysSet]\r\nATime=") + c.text + "\r\n");
        EXPECT_EQ(readTime(IniFile(path), aTime), c.expected) << c.text;
    }
    QFile::remove(path);
    // With no file at all, SysTime reads as its built-in 00:00.
    EXPECT_EQ(readTime(IniFile(path), *findTimeSetting(QStringLiteral("SysTime"))), QTime(0, 0));

    SettingsStore store(path, [](const QString&) {});
    // Writing into a missing file creates it with only that section and key, with the time written
    // as HH:mm:ss and a CRLF line end.
    ASSERT_TRUE(store.writeTime(SysSet::ATime, QTime(8, 5)));
    EXPECT_EQ(bytes(), QByteArray("[SysSet]\r\nATime=08:05:00\r\n"));
    EXPECT_EQ(store.readTime(aTime), QTime(8, 5));
}

TEST_F(SettingsTest, FlagsCompareAsEachKeyDoes) {
    struct Case {
        const Key& key;
        const char* value; // nullptr: key missing
        bool expected;
    };
    // The same letter compares differently per key: AutoBrush, AbSdLate and VideoEnb reject "y",
    // while AbMail, MailInit and CallName accept it. "yes" fails, so the whole value is compared.
    // A missing key takes that key's own default: true for CallName and AbSdLate, false for
    // AbSdAttend.
    const Case cases[] = {
        {SysSet::AutoBrush, "y", false},
        {SysSet::AutoBrush, "Y", true},
        {SysSet::AbMail, "y", true},
        {SysSet::MailInit, "y", true},
        {SysSet::AbSms, "n", false},
        {SysSet::CallName, "y", true},
        {SysSet::CallName, nullptr, true},
        {SysSet::CallName, "yes", false},
        {EMailSet::AbSdLate, "y", false},
        {EMailSet::AbSdLate, nullptr, true},
        {EMailSet::AbSdAttend, nullptr, false},
        {VideoSet::VideoEnb, "y", false},
        {VideoSet::VideoEnb, "Y", true},
    };
    for (const auto& c : cases) {
        // A null value writes an empty file, so the key is missing. The lines end in LF only, so
        // the reader accepts that as well as CRLF.
        put(c.value ? QByteArray("[") + c.key.section + "]\n" + c.key.name + "=" + c.value + "\n"
                    : QByteArray());
        EXPECT_EQ(readFlag(IniFile(path), c.key), c.expected)
            << c.key.name << "=" << (c.value ? c.value : "-");
    }

    struct Kind {
        const char* machType;
        const char* kind;
    };
    // MachType reads back upper-cased: "Rs232b" gives "RS232B". A missing file gives RS485.
    for (const Kind& k : {Kind{"rs232", "RS232"}, Kind{"Rs232b", "RS232B"}, Kind{"NV620", "NV620"}}) {
        put(QByteArray("[SysSet]\nMachType=") + k.machType + "\n");
        EXPECT_EQ(readReaderKind(IniFile(path)), QString::fromLatin1(k.kind)) << k.machType;
    }
    QFile::remove(path);
    EXPECT_EQ(readReaderKind(IniFile(path)), QStringLiteral("RS485"));
}

TEST(SettingsRules, WeekdayBoxes) {
    using Boxes = std::array<bool, 7>; // RB1 (Sunday) ... RB7 (Saturday)
    struct Case {
        const char* sendWeeks;
        Boxes boxes;
        const char* rewritten;
    };
    // Digits 1 to 7 set the boxes from Sunday to Saturday, in any order: "7321" is rewritten in
    // ascending order as "1237". Other digits and other characters are ignored, so "0 8 9x" sets
    // no box and rewrites as empty.
    const Case cases[] = {
        {"17", {true, false, false, false, false, false, true}, "17"},
        {"23456", {false, true, true, true, true, true, false}, "23456"},
        {"7321", {true, true, true, false, false, false, true}, "1237"},
        {"", {}, ""},
        {"0 8 9x", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(weekdayBoxes(QString::fromLatin1(c.sendWeeks)), c.boxes) << c.sendWeeks;
        EXPECT_EQ(sendWeeksText(c.boxes), QString::fromLatin1(c.rewritten)) << c.sendWeeks;
    }
}

TEST_F(SettingsTest, PortNamesResolveThroughThePortsSection) {
    // The Ports entry is matched case-insensitively, with the spaces around '=' ignored, so com2
    // serves COM2. The empty COM4 value falls back to the numbered default.
    put("[Ports]\r\ncom2 = /dev/ttyUSB0\r\nCOM4=\r\n");
    const IniFile ini(path);
    struct Case {
        const char* name;
        const char* device;
    };
    // By default COMn maps to /dev/ttyS(n-1), so COM12 gives ttyS11. COM0 and names not of the
    // COMn form pass through unchanged.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},       {"COM2", "/dev/ttyUSB0"}, {"com2", "/dev/ttyUSB0"},
        {"COM4", "/dev/ttyS3"},       {"COM6", "/dev/ttyS5"},   {"COM12", "/dev/ttyS11"},
        {"/dev/pts/7", "/dev/pts/7"}, {"COM0", "COM0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portDevice(ini, QString::fromLatin1(c.name)), QString::fromLatin1(c.device)) << c.name;
    EXPECT_EQ(portDevice(IniFile(dir.filePath(QStringLiteral("none.ini"))), QStringLiteral("COM2")),
              QStringLiteral("/dev/ttyS1"));
}

TEST_F(SettingsTest, FailedWritesAreReportedOncePerRun) {
    put("[SysSet]\r\nAutoBrush=N\r\n");
    QStringList reports;
    SettingsStore store(path, [&reports](const QString& m) { reports << m; });
    // The first write succeeds while the file is writable, so nothing is reported.
    EXPECT_TRUE(store.writeFlag(SysSet::AutoBrush, true));
    EXPECT_TRUE(reports.isEmpty());

    // Once the file is read-only, three different writes fail. Only one report is made, and it
    // names the path. The file keeps the earlier successful write.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(store.writeFlag(SysSet::CallName, false));
    EXPECT_FALSE(store.writeTime(SysSet::ATime, QTime(9, 0)));
    EXPECT_FALSE(store.write(QStringLiteral("EMailSet"), QStringLiteral("SendWeeks"), QStringLiteral("17")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("设置文件无法写入")));
    EXPECT_TRUE(reports[0].contains(path));
    EXPECT_TRUE(store.writeFailed());
    EXPECT_EQ(bytes(), QByteArray("[SysSet]\r\nAutoBrush=Y\r\n"));
    EXPECT_TRUE(store.readFlag(SysSet::AutoBrush));

    ScriptedPrompter prompter;
    // Built with a Prompter instead of a callback, the single report becomes one warning prompt,
    // even across two failing writes.
    SettingsStore boxed(path, prompter);
    boxed.writeFlag(SysSet::AbMail, true);
    boxed.writeFlag(SysSet::AbSms, true);
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompter.entries[0].icon, Prompter::Icon::Warning);
}

TEST_F(SettingsTest, UnreadableFileIsReportedOnceAndDefaultsApply) {
    // The 29 bytes include NUL bytes, so the file can't be read as INI. Every read then returns
    // the built-in default, and the failure is reported once with the path.
    put(QByteArray("\x00\x00[SysSet]\x00MachType=NV820", 29));
    QStringList reports;
    SettingsStore store(path, [&reports](const QString& m) { reports << m; });
    EXPECT_EQ(store.read(SysSet::MachType), QStringLiteral("RS485"));
    EXPECT_EQ(store.readTime(timeSettings()[0]), QTime(8, 35));
    EXPECT_TRUE(store.readFlag(SysSet::CallName));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("设置文件无法读取"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(path));
    EXPECT_TRUE(store.readFailed());

    // A readable file says nothing.
    put("[SysSet]\r\nMachType=NV820\r\n");
    // A second store over a readable file reports nothing more, so the count stays at 1.
    SettingsStore good(path, [&reports](const QString& m) { reports << m; });
    EXPECT_EQ(good.read(SysSet::MachType), QStringLiteral("NV820"));
    EXPECT_EQ(reports.size(), 1);
}

} // namespace
