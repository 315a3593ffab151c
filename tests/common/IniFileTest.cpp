/*
 * Tests IniFile against real files in a temporary folder, covering parsing, line-preserving
 * writes, encodings, permissions, ownership and non-text input. The fixture's put writes raw bytes
 * and bytes reads them back, so each check compares exact file contents. Several tests replace the
 * file under an IniFile that already exists, and its later writes then start from the file's new
 * bytes.
 */
#include "common/IniFile.h"
#include "common/GbText.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so dir is already constructed when filePath is called.
    QString path = dir.filePath(QStringLiteral("Oravik.ini"));

    // ASSERT_TRUE inside a helper returns only from put, not from the test, when the open fails.
    void put(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes() const {
        QFile f(path);
        // A missing or unreadable file yields empty bytes, which the tests compare like any other
        // content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The cases cover these rules. Keys before any section are ignored, and so are comment lines and
// lines without '='. Section and key names match without regard to case, and bracketed names and
// values are trimmed. The first of two equal keys wins. Only the first section of a given name is
// searched, so Late in the second [sysset] is not found.
TEST_F(IniFileTest, ReadsLikeThePlatform) {
    put("Stray=1\r\n"
        "; comment=not a key\r\n"
        "[SysSet]\r\n"
        "MachType = rs232 \r\n"
        "this line is neither\r\n"
        "ATime=08:35\r\n"
        "Empty=\r\n"
        "ATime=09:00\r\n"
        "\r\n"
        "[ EMailSet ]\r\n"
        "atime=07:00\r\n"
        "[sysset]\r\n"
        "Late=second section of the same name\r\n");
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"SysSet", "MachType", "rs232"}, // trimmed
        {"SYSSET", "machtype", "rs232"}, // names without case
        {"SysSet", "ATime", "08:35"},    // the first of two
        {"EMailSet", "ATime", "07:00"},  // same key, other section
        {"SysSet", "Empty", ""},         // present but empty is not the default
        {"SysSet", "this line is neither", "<def>"},
        {"SysSet", "Stray", "<def>"}, // before any section
        {"SysSet", "; comment", "<def>"},
        {"SysSet", "Late", "<def>"}, // only the first section of a name counts
        {"Comm", "PORT", "<def>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("<def>")), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    // "[ EMailSet ]" matches "emailset", so the spaces inside the brackets are trimmed and case is
    // ignored.
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("emailset")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Comm")));
    // Keys come back as written, in file order, with the duplicate ATime kept. Only the first
    // SysSet is listed, so Late is absent.
    EXPECT_EQ(ini.readSection(QStringLiteral("sysset")),
              (QStringList{QStringLiteral("MachType"), QStringLiteral("ATime"), QStringLiteral("Empty"),
                           QStringLiteral("ATime")}));
}

TEST_F(IniFileTest, ReadsIntegers) {
    // PORT is read as 2 after trimming. The non-numeric text gives the default. "0x10" is read as
    // 16, so a hex prefix is accepted. An empty value gives the default.
    put("[Comm]\nPORT= 2 \nBANDRATE=fast\nHex=0x10\nNone=\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Comm"), QStringLiteral("PORT"), 1), 2);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Comm"), QStringLiteral("BANDRATE"), 9600), 9600);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Comm"), QStringLiteral("Hex"), 0), 16);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Comm"), QStringLiteral("None"), 7), 7);
}

TEST_F(IniFileTest, WriteChangesOnlyItsLineAndKeepsLineEnds) {
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // The rules these cases cover are as follows. A rewritten line becomes key=value with no
    // spaces and keeps the file's spelling of the key and its line end. A new key goes after the
    // section's last non-blank line. A new section is appended after a blank line, using the
    // file's CRLF, and the missing final line end is added. A line break inside a value becomes
    // one space, so "a\r\n[B]\nx=1" is stored as "k=a [B] x=1" and cannot start a new section.
    const Case cases[] = {
        {"existing key, other case", "; top\r\n[SysSet]\r\nATime = 08:35\r\nx y z\r\n", "sysset", "ATIME",
         "09:00:00", "; top\r\n[SysSet]\r\nATime=09:00:00\r\nx y z\r\n"},
        {"new key goes after the section's last line, before the blank", "[A]\nk=1\n\n[B]\nk=2\n", "A", "n",
         "v", "[A]\nk=1\nn=v\n\n[B]\nk=2\n"},
        {"same key in the next section is its own", "[A]\nk=1\n[B]\nk=2\n", "B", "K", "3",
         "[A]\nk=1\n[B]\nk=3\n"},
        {"new section at the end of a file without final line end", "[A]\r\nk=1", "B", "k", "2",
         "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n"},
        {"a line break in a value stays inside the line", "[A]\n", "A", "k", "a\r\n[B]\nx=1",
         "[A]\nk=a [B] x=1\n"},
    };
    for (const auto& c : cases) {
        put(c.before);
        IniFile ini(path);
        EXPECT_TRUE(ini.writeString(c.section, c.key, QString::fromUtf8(c.value))) << c.name;
        EXPECT_EQ(bytes(), c.after) << c.name;
    }
}

// A missing file reads as all defaults. The first write creates it with CRLF line ends and UTF-8
// text.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsCreatedOnWrite) {
    IniFile ini(path);
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("08:35")),
              QStringLiteral("08:35"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Comm"), QStringLiteral("PORT"), 1), 1);
    EXPECT_TRUE(ini.readSection(QStringLiteral("SysSet")).isEmpty());

    ASSERT_TRUE(
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("CoApellation"), QStringLiteral("华东")));
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(bytes(), QByteArray("[SysSet]\r\nCoApellation=") + QStringLiteral("华东").toUtf8() + "\r\n");
}

TEST_F(IniFileTest, Cp936FileIsWrittenBackAsCp936) {
    const QString before = QStringLiteral("; 设置\r\n[SysSet]\r\nCoApellation=华东软件公司\r\n");
    // gb::encode produces code page 936 bytes. The added line must be encoded the same way, and
    // the rest of the file stays byte-for-byte unchanged.
    put(gb::encode(before));
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("CoApellation"), {}),
              QStringLiteral("华东软件公司"));

    ASSERT_TRUE(ini.writeString(QStringLiteral("SysSet"), QStringLiteral("BackPath"),
                                QStringLiteral("备份/Oravik.mdb")));
    const QString after = before + QStringLiteral("BackPath=备份/Oravik.mdb\r\n");
    EXPECT_EQ(bytes(), gb::encode(after));

    // A UTF-8 file stays UTF-8.
    put(QStringLiteral("[SysSet]\nCoApellation=华东\n").toUtf8());
    ASSERT_TRUE(ini.writeString(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("是")));
    EXPECT_EQ(bytes(), QStringLiteral("[SysSet]\nCoApellation=华东\nCallName=是\n").toUtf8());
}

TEST_F(IniFileTest, ShortCp936TextsThatLookLikeUtf8ReadBackWhole) {
    // 值 in the code page is D6 B5, which is also valid UTF-8 (a Hebrew point).
    for (const char* value : {"值", "值=Y", "中", "é", "ÆØÅ中"}) {
        // Each value is written into a fresh code page 936 file. A new IniFile then reads back
        // both the value and the existing Chinese value whole.
        put(gb::encode(QStringLiteral("[SysSet]\r\nCompanyName=中文\r\n")));
        IniFile ini(path);
        const QString v = QString::fromUtf8(value);
        ASSERT_TRUE(ini.writeString(QStringLiteral("SysSet"), QStringLiteral("Key"), v));
        EXPECT_EQ(IniFile(path).readString(QStringLiteral("SysSet"), QStringLiteral("Key"), {}), v) << value;
        EXPECT_EQ(IniFile(path).readString(QStringLiteral("SysSet"), QStringLiteral("CompanyName"), {}),
                  QStringLiteral("中文"));
    }
}

TEST_F(IniFileTest, Cp936FileTakesUtf8RatherThanLoseACharacter) {
    put(gb::encode(QStringLiteral("[SysSet]\r\nCoApellation=华东\r\n")));
    IniFile ini(path);
    // The emoji has no code page 936 form. The write must still keep it intact and leave the
    // existing value readable.
    const QString path2 = QStringLiteral("/tmp/\u00e6\u00f8\u00e5/\U0001F600");
    ASSERT_TRUE(ini.writeString(QStringLiteral("SysSet"), QStringLiteral("BackPath"), path2));
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("BackPath"), {}), path2);
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("CoApellation"), {}),
              QStringLiteral("华东"));
}

TEST_F(IniFileTest, ReadOnlyFileIsNotWritten) {
    put("[SysSet]\r\nATime=08:35\r\n");
    // The file is made read-only before the IniFile is built. The failed write must leave both the
    // bytes and the read value unchanged.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    IniFile ini(path);
    EXPECT_FALSE(
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("09:00:00")));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes(), QByteArray("[SysSet]\r\nATime=08:35\r\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("ATime"), {}), QStringLiteral("08:35"));

    // A path whose folder does not exist also fails, with an error text.
    IniFile nowhere(dir.filePath(QStringLiteral("no/such/dir/Oravik.ini")));
    EXPECT_FALSE(nowhere.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("x")));
    EXPECT_FALSE(nowhere.lastError().isEmpty());

    // A later good write clears the error.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("09:00:00")));
    EXPECT_TRUE(ini.lastError().isEmpty());
    // Only three bits are compared. ReadOther must stay off, so the write keeps the file's
    // permissions rather than recreating it with defaults.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(IniFileTest, MixedEncodingsAreReadLineByLineAndOtherLinesKeepTheirBytes) {
    // A UTF-8 file in which one line was saved by a CP936 editor.
    const QByteArray before = QStringLiteral("[SysSet]\r\nCoApellation=华东软件公司\r\n").toUtf8() +
                              gb::encode(QStringLiteral("BackPath=备份目录\r\n")) +
                              QStringLiteral("ATime=08:35\r\n[EMailSet]\r\nUserName=王小东\r\n").toUtf8();
    put(before);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("BackPath"), {}),
              QStringLiteral("备份目录"));
    EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("CoApellation"), {}),
              QStringLiteral("华东软件公司"));

    ASSERT_TRUE(
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("09:00:00")));
    QByteArray expected = before;
    // Only the ATime line changes, so the expected bytes come from a replacement on the raw
    // original.
    expected.replace("ATime=08:35", "ATime=09:00:00");
    EXPECT_EQ(bytes(), expected);

    // A changed line takes the dominant encoding, UTF-8 here.
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("BackPath"), QStringLiteral("新目录")));
    // The rewritten BackPath line switches from CP936 to UTF-8, and every other line keeps its
    // bytes.
    expected.replace(gb::encode(QStringLiteral("BackPath=备份目录")),
                     QStringLiteral("BackPath=新目录").toUtf8());
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(ini.readString(QStringLiteral("EMailSet"), QStringLiteral("UserName"), {}),
              QStringLiteral("王小东"));
}

TEST_F(IniFileTest, Utf16FilesStayUtf16) {
    const QString text = QStringLiteral("[SysSet]\r\nCoApellation=华东\r\nATime=08:35\r\n");
    for (const auto enc : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        const QByteArray bom =
            enc == QStringEncoder::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        put(bom + QStringEncoder(enc).encode(text));
        IniFile ini(path);
        EXPECT_EQ(ini.readString(QStringLiteral("SysSet"), QStringLiteral("CoApellation"), {}),
                  QStringLiteral("华东"));
        ASSERT_TRUE(
            ini.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("09:00:00")));
        ASSERT_TRUE(
            ini.writeString(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("是")));
        // Both the modified line and the appended line keep the byte order mark and the same
        // UTF-16 byte order.
        EXPECT_EQ(bytes(), bom + QStringEncoder(enc).encode(QStringLiteral(
                                     "[SysSet]\r\nCoApellation=华东\r\nATime=09:00:00\r\nCallName=是\r\n")));
    }
}

TEST_F(IniFileTest, WriteKeepsTheFilesModeAndOwner) {
    put("[SysSet]\nATime=08:35\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    // Only root may change the owner. Otherwise the test checks the mode alone.
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    IniFile ini(path);
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("09:00:00")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(bytes(), QByteArray("[SysSet]\nATime=09:00:00\n"));
}

TEST_F(IniFileTest, AFileThatIsNoTextIsUnreadable) {
    // The length is given explicitly because the literal contains NUL bytes: 3 + 8 + 1 + 11 = 23.
    put(QByteArray("\x00\x01\x02[SysSet]\x00ATime=08:35", 23));
    IniFile ini(path);
    QString why;
    EXPECT_FALSE(ini.readable(&why));
    EXPECT_TRUE(why.contains(QStringLiteral("not a text file"))) << why.toStdString();
    // A file judged unreadable is also refused for writing.
    EXPECT_FALSE(ini.writeString(QStringLiteral("SysSet"), QStringLiteral("ATime"), QStringLiteral("x")));

    // The same IniFile reports readable once the file holds text, so readable looks at the current
    // file. A missing file also counts as readable.
    put("[SysSet]\nATime=08:35\n");
    EXPECT_TRUE(ini.readable());
    EXPECT_TRUE(IniFile(dir.filePath(QStringLiteral("missing.ini"))).readable()); // missing: defaults
}

} // namespace
