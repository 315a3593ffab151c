// `oravik --init-home`: a complete new home, and nothing overwritten in an existing one.

#include "desk/app/HomeLayout.h"
#include "common/AppHome.h"
#include "common/IniFile.h"
#include "desk/db/Database.h"
#include "desk/settings/SettingsKeys.h"
#include "tests/support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a whole file as bytes; a file that cannot be opened reads as an empty array, so a missing
// file fails the comparisons instead of throwing or crashing.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(HomeLayoutTest, NewHomeHasEverything) {
    QTemporaryDir tmp;
    // The home lies two levels below the temporary folder, so initHome must create the missing
    // parent folders as well as the home itself.
    const AppHome home(tmp.path() + QStringLiteral("/a/b"));
    const home::InitReport r = home::initHome(home.dir());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(contents(home.iniPath()), settings::defaultIniText().toUtf8());
    for (const QString& dir : {home.mdbDir(), home.addShiftDir(), home.empSoundDir(), home.downDataDir(),
                               home.videoDir(), home.backupDir()})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    // created lists the paths the call made; on a fresh home the database and data-link files must
    // both be among them.
    EXPECT_TRUE(r.created.contains(home.databasePath()));
    EXPECT_TRUE(r.created.contains(home.udlPath()));
    EXPECT_EQ(IniFile(home.iniPath()).readString(QStringLiteral("SysSet"), QStringLiteral("ATime"), {}),
              QStringLiteral("08:35:00"));

    // Opening the database through the new data-link file shows that the generated files work
    // together, not only that they exist.
    Database db;
    EXPECT_TRUE(db.open(home.udlPath(), home.dir())) << db.error().toStdString();
}

TEST(HomeLayoutTest, ExistingFilesAreKept) {
    QTemporaryDir tmp;
    const AppHome home(tmp.path());
    ASSERT_TRUE(home::initHome(home.dir()).ok);
    IniFile(home.iniPath())
        .writeString(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("NV820"));
    const QByteArray ini = contents(home.iniPath());
    const QByteArray udl = contents(home.udlPath());
    const QByteArray mdb = contents(home.databasePath());
    // Removing only the backup folder leaves exactly one thing missing, so the second run must
    // make that folder and nothing else.
    ASSERT_TRUE(QDir(home.backupDir()).removeRecursively());

    const home::InitReport again = home::initHome(home.dir());
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    // The list must hold the backup folder alone, and the settings, data-link and database bytes
    // must match what was there before, including the MachType written after the first run.
    EXPECT_EQ(again.created, QStringList{home.backupDir()});
    EXPECT_EQ(contents(home.iniPath()), ini);
    EXPECT_EQ(contents(home.udlPath()), udl);
    EXPECT_EQ(contents(home.databasePath()), mdb);
}

TEST(HomeLayoutTest, FileInTheWayOfAFolderFails) {
    QTemporaryDir tmp;
    // A plain file with the AddShift folder's name blocks that folder, so the report must fail and
    // its error must name the path.
    QFile blocker(tmp.path() + QStringLiteral("/AddShift"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const home::InitReport r = home::initHome(tmp.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("AddShift"))) << r.error.toStdString();
}
