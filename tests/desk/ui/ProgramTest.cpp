// The oravik program itself: laying out a home, a headless run with a screenshot, and a home that
// cannot be used.

#include "tests/support/QtPrint.h"

#include "common/IniFile.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Result of one run; code stays -1 when the run timed out or did not end normally, and out and err
// stay empty after a timeout.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome oravik(const QStringList& args) {
    QProcess p;
    // The run is offscreen, so no display is needed; ORAVIK_HOME and ORAVIK_CAPTURE are removed,
    // so only the arguments and the home's settings decide what the program does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ORAVIK_HOME"));
    env.remove(QStringLiteral("ORAVIK_CAPTURE")); // the board comes from the home's settings
    p.setProcessEnvironment(env);
    // ORAVIK_EXE is a string-literal macro that names the program to run.
    p.start(QStringLiteral(ORAVIK_EXE), args);
    // A run still going after 60 seconds is killed and waited for, so no process outlives the
    // test.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(ProgramTest, InitHomeThenRunHeadlessWithAScreenshot) {
    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/home");
    const Outcome init = oravik({QStringLiteral("--init-home"), home});
    ASSERT_EQ(init.code, 0) << init.err.toStdString();
    // The init run prints one "created: " line on standard output for each path it made.
    EXPECT_TRUE(init.out.contains(QStringLiteral("created: ") + home + QStringLiteral("/Oravik.ini")));
    EXPECT_TRUE(init.out.contains(QStringLiteral("created: ") + home + QStringLiteral("/mdb/Oravik.mdb")));

    const Outcome again = oravik({QStringLiteral("--init-home"), home});
    EXPECT_EQ(again.code, 0);
    // A second run on the same home makes nothing, so no "created:" line may appear.
    EXPECT_FALSE(again.out.contains(QStringLiteral("created:"))) << again.out.toStdString();

    const QString shot = tmp.path() + QStringLiteral("/desk.png");
    // --quit-after ends the run after the given number of milliseconds; the saved screenshot must
    // be 1280 by 800.
    const Outcome run = oravik({QStringLiteral("--home"), home, QStringLiteral("--screenshot"), shot,
                                QStringLiteral("--quit-after"), QStringLiteral("800")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("screenshot: ") + shot)) << run.out.toStdString();
    const QImage picture(shot);
    EXPECT_EQ(picture.size(), QSize(1280, 800));
}

// VideoEnb "Y" opens the video window with the desk; Board "sim" puts the simulated board's colour bars
// in it, and the screenshot shows it over the main window.
TEST(ProgramTest, VideoWindowOpensAtStartWithTheSimulatedBoard) {
    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/home");
    ASSERT_EQ(oravik({QStringLiteral("--init-home"), home}).code, 0);
    IniFile ini(home + QStringLiteral("/Oravik.ini"));
    ini.writeString(QStringLiteral("VideoSet"), QStringLiteral("VideoEnb"), QStringLiteral("Y"));
    ini.writeString(QStringLiteral("VideoSet"), QStringLiteral("Board"), QStringLiteral("sim"));
    const QString shot = tmp.path() + QStringLiteral("/desk.png");
    const Outcome run = oravik({QStringLiteral("--home"), home, QStringLiteral("--screenshot"), shot,
                                QStringLiteral("--quit-after"), QStringLiteral("1500")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(1280, 800));
    // Every second pixel of every second row is sorted by colour: a channel above 200 counts as
    // high and one below 80 as low; more than 1000 pixels each of yellow, cyan and magenta show
    // that the colour bars are in the picture.
    int yellow = 0, cyan = 0, magenta = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor c = picture.pixelColor(x, y);
            const auto hi = [](int v) { return v > 200; };
            const auto lo = [](int v) { return v < 80; };
            yellow += hi(c.red()) && hi(c.green()) && lo(c.blue());
            cyan += lo(c.red()) && hi(c.green()) && hi(c.blue());
            magenta += hi(c.red()) && lo(c.green()) && hi(c.blue());
        }
    EXPECT_GT(yellow, 1000);
    EXPECT_GT(cyan, 1000);
    EXPECT_GT(magenta, 1000);
}

TEST(ProgramTest, HomeWithoutSettingsEndsWithTheMessage) {
    QTemporaryDir tmp;
    // --quit-after bounds the run even if a window opens; without a settings file the program must
    // exit with code 1 and print the message on standard error.
    const Outcome run = oravik(
        {QStringLiteral("--home"), tmp.path(), QStringLiteral("--quit-after"), QStringLiteral("5000")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("系统设置文件不存在，无法使用！"))) << run.err.toStdString();
}
