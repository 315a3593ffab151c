// The video window on the simulated board: picture size, status cells, save modes, the close button,
// snapshots through the window's controls, and the boards that are missing, fail or vanish.

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/Prompter.h"
#include "platform/capture/MVAPI.h"
#include "tests/support/TestHome.h"
#include "tests/support/Waits.h"
#include "tests/support/Widgets.h"
#include "video/TfrmVideo.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

class VideoWindowTest : public ::testing::Test {
protected:
    // Each test starts with the simulated board selected and plugged in. A test may unplug it or
    // switch to "none".
    void SetUp() override {
        qputenv("ORAVIK_CAPTURE", "sim");
        capture::simUnplug(0, false);
    }
    void TearDown() override {
        // The window is destroyed first, so it releases its board while the simulated board is
        // still selected. Only then is the board replugged and the variable cleared.
        window.reset();
        capture::simUnplug(0, false);
        qunsetenv("ORAVIK_CAPTURE");
    }
    // Created, run without messages and shown, as the main window opens it.
    TfrmVideo& open(int outerHeight = 420) {
        // The scripted prompter and the fixed clock let tests read every message box and choose
        // the time that names snapshot folders and files.
        window = std::make_unique<TfrmVideo>(th.home(), prompter, clock);
        window->runQuietly();
        window->show();
        setOuterHeight(outerHeight);
        return *window;
    }
    // The picture follows the outer height, frame included.
    void setOuterHeight(int outer) {
        // resize() sets the client height, so the frame's extra height is subtracted. The
        // assertion then confirms that the outer height is exactly the one asked for.
        window->resize(900, outer - (window->frameGeometry().height() - window->height()));
        ASSERT_EQ(window->frameGeometry().height(), outer);
    }
    // Status cell n is the label named StatusPanel followed by n.
    QString cell(int n) const { return child<QLabel>(window.get(), qPrintable(QStringLiteral("StatusPanel%1").arg(n)))->text(); }
    // Reads a key from the VideoSet section of the settings file in the test home.
    QString ini(const char* key) const { return th.get(QStringLiteral("VideoSet"), QString::fromLatin1(key)); }

    TestHome th;
    ScriptedPrompter prompter;
    // With this date the day folder is V260304.
    FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 15, 30))};
    std::unique_ptr<TfrmVideo> window;
};

TEST_F(VideoWindowTest, PictureFollowsTheWindowHeightOnTheBoardAndOnScreen) {
    struct Case {
        int outer;
        const char* label;
        int height, width;
    };
    TfrmVideo& w = open();
    ASSERT_NE(w.DeviceHandle, 0);
    // The window title is taken from the open board's type.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("LEVIN_M10")); // the simulated board's type
    for (const Case c : {Case{700, "相素：576X853", 576, 853}, Case{420, "相素：360X480", 360, 480}}) {
        SCOPED_TRACE(c.outer);
        setOuterHeight(c.outer);
        EXPECT_EQ(child<QLabel>(&w, "Label8")->text(), QString::fromUtf8(c.label));
        // Each size must be written to all three height and width parameter pairs on the board,
        // not just the first.
        for (const auto& [hp, wp] : {std::pair{mv::ParamHeight, mv::ParamWidth}, std::pair{mv::ParamHeightB, mv::ParamWidthB},
                                     std::pair{mv::ParamHeightA, mv::ParamWidthA}}) {
            EXPECT_EQ(MV_GetDeviceParameter(w.DeviceHandle, hp), c.height);
            EXPECT_EQ(MV_GetDeviceParameter(w.DeviceHandle, wp), c.width);
        }
        // The paint timer shows the board's pictures at that size.
        auto* area = child<QLabel>(&w, "VideoArea");
        // The VideoArea pixmap takes the new size only on a later paint tick, so the check waits
        // for it.
        EXPECT_TRUE(waitFor([&] { return area->pixmap().size() == QSize(c.width, c.height); }));
    }
}

TEST_F(VideoWindowTest, StatusCellsChangeOnlyEveryTwentyPictures) {
    TfrmVideo& w = open();
    EXPECT_EQ(cell(0), QStringLiteral(" 返回图象次数:"));
    // Cell 0 holds its caption from the start. Cell 2 fills only once posted counts are handled,
    // which happens while waitFor waits.
    EXPECT_TRUE(cell(2).isEmpty()); // nothing posted is handled before the event loop runs
    std::set<int> shown;
    // Collects the distinct values that cell 2 shows, up to 8 s, until there are at least three.
    ASSERT_TRUE(waitFor(
        [&] {
            if (!cell(2).isEmpty()) shown.insert(cell(2).toInt());
            return shown.size() >= 3;
        },
        8000));
    for (int b : shown) {
        // Each shown value is a multiple of 20 and never above the live count, so the cell only
        // shows counts that have already been reached.
        EXPECT_EQ(b % 20, 0) << b;
        EXPECT_LE(b, w.CallbackCountB());
    }
    EXPECT_GE(cell(1).toInt(), 20);

    // Running again starts the counters from nought.
    w.Button1Click();
    // Button1Click restarts the board with new counters, so the live count falls below the largest
    // value shown before.
    EXPECT_LT(w.CallbackCountB(), *shown.rbegin());
}

TEST_F(VideoWindowTest, OnlyTimedSaveRunsTheCaptureTimer) {
    TfrmVideo& w = open();
    auto* mode = child<QComboBox>(&w, "ComboBox4");
    auto* interval = child<QSpinBox>(&w, "SpinEdit3");
    // Modes are visited out of order and mode 1 is repeated. Each change must start or stop
    // Timer1, enable or disable the interval box, and store the index as SaveType.
    for (int m : {1, 0, 1, 2, 1, 3}) {
        SCOPED_TRACE(m);
        mode->setCurrentIndex(m);
        EXPECT_EQ(w.Timer1->isActive(), m == 1);
        EXPECT_EQ(interval->isEnabled(), m == 1);
        EXPECT_EQ(ini("SaveType"), QString::number(m));
    }
    interval->setValue(5);
    // The interval box is in seconds, and the timer in milliseconds: 5 becomes 5000. The value is
    // stored as TimerNum.
    EXPECT_EQ(w.Timer1->interval(), 5000);
    EXPECT_EQ(ini("TimerNum"), QStringLiteral("5"));
}

TEST_F(VideoWindowTest, SavedSettingsAreShownButTheTimerWaitsForTheModeToBeChosen) {
    th.set(QStringLiteral("VideoSet"), QStringLiteral("SaveType"), QStringLiteral("1"));
    th.set(QStringLiteral("VideoSet"), QStringLiteral("PictureType"), QStringLiteral("0"));
    th.set(QStringLiteral("VideoSet"), QStringLiteral("TimerNum"), QStringLiteral("7"));
    // Channel 9 does not exist, so the channel box must fall back to index 0.
    th.set(QStringLiteral("VideoSet"), QStringLiteral("ChannelNo"), QStringLiteral("9")); // no such channel
    const QByteArray before = th.iniBytes();
    TfrmVideo& w = open();
    EXPECT_EQ(child<QComboBox>(&w, "ComboBox4")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&w, "ComboBox1")->currentText(), QStringLiteral("BMP"));
    EXPECT_EQ(child<QComboBox>(&w, "ComboBox3")->currentIndex(), 0);
    // TimerNum 7 sets a 7000 ms interval. The timer stays stopped even though SaveType is 1,
    // because only choosing the mode starts it.
    EXPECT_EQ(w.Timer1->interval(), 7000);
    EXPECT_FALSE(w.Timer1->isActive());
    // The settings file is compared byte for byte, so restoring the settings must not rewrite any
    // key.
    EXPECT_EQ(th.iniBytes(), before); // loading wrote nothing back
}

TEST_F(VideoWindowTest, TheCloseButtonIsRefusedUntilTheMainWindowAllowsIt) {
    TfrmVideo& w = open();
    // Until CloseAllowed is set, close() is refused, and the window stays shown with its board
    // open.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.DeviceHandle, 0);
    w.CloseAllowed = true;
    EXPECT_TRUE(w.close());
    // An allowed close also releases the board, so DeviceHandle returns to 0.
    EXPECT_EQ(w.DeviceHandle, 0);
}

TEST_F(VideoWindowTest, SnapshotInEachFormatThroughTheControls) {
    TfrmVideo& w = open();
    auto* format = child<QComboBox>(&w, "ComboBox1");
    struct Case {
        const char* format;
        const char* ext;
    };
    int second = 0;
    for (const Case c : {Case{"BMP", ".bmp"}, Case{"JPEG", ".jpg"}, Case{"RAW", ".raw"}}) {
        SCOPED_TRACE(c.ext);
        format->setCurrentText(QString::fromLatin1(c.format));
        // Each format gets a new second, so every file name is distinct. The first is
        // CapS260304091601.bmp.
        clock.set(QDateTime(QDate(2026, 3, 4), QTime(9, 16, ++second)));
        QTest::mouseClick(child<QPushButton>(&w, "BitBtn1"), Qt::LeftButton);
        // The expected name pads the second to two digits and adds the extension for the chosen
        // format.
        const QString file = th.dir() + QStringLiteral("/Video/V260304/CapS2603040916%1%2")
                                            .arg(second, 2, 10, QLatin1Char('0'))
                                            .arg(QLatin1String(c.ext));
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        QImage read;
        if (QLatin1String(c.ext) == QLatin1String(".raw")) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // At the default outer height of 420 the picture is 480x360. A RAW file is its RGB888
            // bytes: 480 × 360 × 3 = 518400.
            ASSERT_EQ(bytes.size(), 480 * 360 * 3);
            // copy() gives the image its own pixels. Without it, the image would only wrap the
            // bytes of the local QByteArray.
            read = QImage(reinterpret_cast<const uchar*>(bytes.constData()), 480, 360, 480 * 3,
                          QImage::Format_RGB888)
                       .copy();
        } else {
            ASSERT_TRUE(read.load(file));
        }
        EXPECT_EQ(read.size(), QSize(480, 360));
        // Two far-apart pixels that differ show the file holds the board's test picture and not a
        // blank.
        EXPECT_NE(read.pixelColor(10, 300), read.pixelColor(470, 300)); // the test picture, not a blank
    }
    // RAW, the last format chosen, is stored as PictureType 2.
    EXPECT_EQ(ini("PictureType"), QStringLiteral("2"));

    // Past midnight the capture makes the new day's folder.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(0, 0, 1)));
    // The clock has moved to the next day, so the capture must create V260305 itself before
    // saving.
    w.BitBtn1Click();
    EXPECT_TRUE(QFileInfo::exists(th.dir() + QStringLiteral("/Video/V260305/CapS260305000001.raw")));

    // The timer saves one picture a tick while a board is open.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(0, 0, 2)));
    // Calling the timer slot directly saves one RAW picture named from the clock. No message box
    // appears anywhere in this test.
    w.Timer1Timer();
    EXPECT_TRUE(QFileInfo::exists(th.dir() + QStringLiteral("/Video/V260305/CapS260305000002.raw")));
    EXPECT_TRUE(prompter.entries.empty());
}

TEST_F(VideoWindowTest, NoBoardGivesTheMessagesAndNothingIsSaved) {
    // With no board available, opening must still show no box, list no boards and create no day
    // folder.
    qputenv("ORAVIK_CAPTURE", "none");
    TfrmVideo& w = open();
    EXPECT_EQ(w.DeviceCount, 0);
    EXPECT_TRUE(prompter.entries.empty()); // opened by the main window: no box
    EXPECT_EQ(child<QComboBox>(&w, "ComboBox2")->count(), 0);
    EXPECT_FALSE(QFileInfo::exists(th.dir() + QStringLiteral("/Video/V260304")));

    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    ASSERT_EQ(prompter.entries.size(), 1u);
    // Starting the board by hand reports the missing board in one box with this title.
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("找不到可以使用的监控设备！"));
    EXPECT_EQ(prompter.entries[0].title, QStringLiteral("提示"));
    w.BitBtn1Click();
    // A snapshot with no board reports in status cell 3, not in a box, and saves nothing under
    // Video.
    EXPECT_EQ(cell(3), QStringLiteral("找不到可以使用的监控设备！"));
    EXPECT_TRUE(QDir(th.dir() + QStringLiteral("/Video")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(VideoWindowTest, StoppedVanishedAndUnopenableBoards) {
    TfrmVideo& w = open();
    // The day folder exists as soon as the window is created.
    EXPECT_TRUE(QFileInfo(th.dir() + QStringLiteral("/Video/V260304")).isDir()); // made at creation
    w.Button2Click();
    EXPECT_EQ(w.DeviceHandle, 0);
    w.BitBtn1Click();
    // After Button2Click has stopped the board, a capture reports in cell 3 that no device is
    // open.
    EXPECT_EQ(cell(3), QStringLiteral("没有打开监控设备！！"));

    // A board that goes away while running: the picture goes dark, a capture saves nothing.
    w.Button1Click();
    // Restarting must open the board again. The test then waits for a first picture so that the
    // unplug happens while pictures are arriving.
    ASSERT_NE(w.DeviceHandle, 0);
    auto* area = child<QLabel>(&w, "VideoArea");
    ASSERT_TRUE(waitFor([&] { return !area->pixmap().isNull(); }));
    capture::simUnplug(0, true);
    // Once the board is unplugged, the picture area is cleared. The capture after it leaves the
    // day folder empty.
    EXPECT_TRUE(waitFor([&] { return area->pixmap().isNull(); }));
    w.BitBtn1Click();
    EXPECT_TRUE(QDir(th.dir() + QStringLiteral("/Video/V260304")).isEmpty());

    // Running it again cannot open it.
    w.Button1Click();
    // While the board is unplugged, opening fails with exactly one box. A further quiet run adds
    // no message.
    EXPECT_EQ(w.DeviceHandle, 0);
    ASSERT_EQ(prompter.entries.size(), 1u);
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("打开监控设备出错！"));
    w.runQuietly();
    EXPECT_EQ(prompter.entries.size(), 1u);

    // Back again: the board change runs it with the chosen board.
    capture::simUnplug(0, false);
    // Moving to -1 and back makes index 0 a real change. The change reopens the chosen board and
    // stores its index as ViewNo.
    child<QComboBox>(&w, "ComboBox2")->setCurrentIndex(-1);
    child<QComboBox>(&w, "ComboBox2")->setCurrentIndex(0);
    EXPECT_NE(w.DeviceHandle, 0);
    EXPECT_EQ(ini("ViewNo"), QStringLiteral("0"));
}

TEST_F(VideoWindowTest, BoardControlsReachTheOpenBoard) {
    TfrmVideo& w = open();
    auto* luminance = child<QSpinBox>(&w, "SpinEdit2");
    // Luminance 0 in the box: the board's own value is read into it.
    EXPECT_EQ(luminance->value(), MV_GetDeviceParameter(w.DeviceHandle, mv::ParamLuminance));
    // A luminance set in the box goes straight to the board and to the settings file. The channel
    // box does the same for the channel. The quality box is only stored.
    luminance->setValue(42);
    EXPECT_EQ(MV_GetDeviceParameter(w.DeviceHandle, mv::ParamLuminance), 42);
    EXPECT_EQ(ini("Luminance"), QStringLiteral("42"));
    child<QComboBox>(&w, "ComboBox3")->setCurrentIndex(1);
    EXPECT_EQ(MV_GetDeviceParameter(w.DeviceHandle, mv::ParamChannel), 1);
    EXPECT_EQ(ini("ChannelNo"), QStringLiteral("1"));
    child<QSpinBox>(&w, "SpinEdit1")->setValue(80);
    EXPECT_EQ(ini("PicQuality"), QStringLiteral("80"));

    // A double click hides both bars and shows them again.
    w.FormDblClick();
    // The first double click hides both bars and leaves the video area shown. The second shows the
    // bars again.
    EXPECT_TRUE(child<QWidget>(&w, "Panel2")->isHidden());
    EXPECT_TRUE(child<QWidget>(&w, "Panel3")->isHidden());
    EXPECT_FALSE(child<QWidget>(&w, "VideoArea")->isHidden());
    w.FormDblClick();
    EXPECT_FALSE(child<QWidget>(&w, "Panel2")->isHidden());
}

} // namespace
