/*
 * Checks that readAbout takes each about text from the settings file's about section and falls
 * back to the built-in text for each key that is absent. The table covers a missing file, a file
 * without the section, an empty value, and a file that sets every key under a lower-case section
 * name.
 */
#include "common/IniFile.h"
#include "maintenance/AboutInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using maintenance::AboutInfo;

namespace {

TEST(AboutInfoTest, SettingsOverBuiltInTexts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oravik.ini"));
    const AboutInfo builtIn = maintenance::builtInAbout();
    // Both built-in texts must be non-empty, or the empty-value case could not tell a value read
    // from the file apart from the fallback.
    EXPECT_FALSE(builtIn.company.isEmpty());
    EXPECT_FALSE(builtIn.hotline.isEmpty());

    struct Case {
        const char* name;
        const char* file; // nullptr: no settings file
        AboutInfo want;
    };
    const Case cases[] = {
        {"no file", nullptr, builtIn},
        {"no section", "[SysSet]\r\nAutoBrush=N\r\n", builtIn},
        {"empty value empties its label", "[About_Info]\r\nTelephone=\r\nFax=400-123\r\n",
         {builtIn.company, QString(), builtIn.website, QStringLiteral("400-123"), builtIn.email}},
        {"every key", "[about_info]\r\nApellation=北方代理\r\nTelephone=1\r\nWebSite=w\r\nFax=2\r\nEMail=e\r\n",
         {QStringLiteral("北方代理"), QStringLiteral("1"), QStringLiteral("w"), QStringLiteral("2"), QStringLiteral("e")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps one case's file from reaching the next, and the no-file
        // case depends on that.
        QFile::remove(path);
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        const AboutInfo got = maintenance::readAbout(IniFile(path));
        EXPECT_EQ(got.company, c.want.company);
        EXPECT_EQ(got.telephone, c.want.telephone);
        EXPECT_EQ(got.website, c.want.website);
        EXPECT_EQ(got.hotline, c.want.hotline);
        EXPECT_EQ(got.email, c.want.email);
    }
}

} // namespace
