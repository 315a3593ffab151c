/*
 * Checks the video rules without a window. It covers the picture size derived from the outer
 * window height and its label, board captions, snapshot paths, save formats and which save mode is
 * timed. It also covers the counters that post a CountsEvent every twenty pictures, both when the
 * callbacks are called directly and when the simulated board calls them from its own thread. One
 * QCoreApplication lives at namespace scope, so posted events can be delivered by sendPostedEvents
 * and processEvents.
 */
#include "platform/capture/MVAPI.h"
#include "video/VideoRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// QCoreApplication keeps references to argc and argv, so both must live as long as the
// application; namespace scope gives them that lifetime.
int argc = 1;
char arg0[] = "video_core_tests";
char* argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv);

TEST(VideoRulesTest, PictureSizeFollowsTheWindowHeight) {
    struct Case {
        int outer, height, width;
        const char* label;
    };
    // The cases fit this rule: H = outer - 60, height = min(H, 576), width = H·4/3 rounded down,
    // and 0 below 60. For example, 420 gives H 360, so 360x480; 636 gives H 576, so 576x768; 61
    // gives 1x1.
    const Case cases[] = {
        {700, 576, 853, "相素：576X853"}, // width from H = 640, before the 576 limit
        {420, 360, 480, "相素：360X480"},
        {636, 576, 768, "相素：576X768"},
        {61, 1, 1, "相素：1X1"},
        {30, 0, 0, "相素：0X0"},
    };
    for (const Case& c : cases) {
        const video::PictureSize s = video::pictureSize(c.outer);
        EXPECT_EQ(s.height, c.height) << c.outer;
        EXPECT_EQ(s.width, c.width) << c.outer;
        EXPECT_EQ(video::sizeLabel(s), QString::fromUtf8(c.label));
    }
}

TEST(VideoRulesTest, CaptionsNamesAndFormats) {
    bool known = false;
    // Two listed ids give captions and set known to true. An unlisted id gives an empty caption
    // and sets known to false. The board list text counts from 1.
    EXPECT_EQ(video::boardCaption(int32_t(0x71140058u), &known), QStringLiteral("V3C_7114X"));
    EXPECT_TRUE(known);
    EXPECT_EQ(video::boardCaption(int32_t(0x99010029u), &known), QStringLiteral("V3C_9901_29"));
    EXPECT_TRUE(video::boardCaption(0x6011, &known).isEmpty());
    EXPECT_FALSE(known);
    EXPECT_EQ(video::boardItemText(0), QStringLiteral("第[1]块图形卡"));

    const QDateTime at(QDate(2026, 3, 4), QTime(21, 5, 9));
    // The folder is "V" plus yyMMdd under the given root, and the file is "CapS" plus
    // yyMMddhhmmss, with no extension.
    EXPECT_EQ(video::snapshotPath(QStringLiteral("/h/Video"), at), QStringLiteral("/h/Video/V260304/CapS260304210509"));

    // Index 0 maps to BMP, index 1 to JPEG with the jpeg flag set, and index 2 to RAW with the
    // flag clear. Only mode 1 counts as timed capture.
    EXPECT_EQ(video::saveFormat(0).format, mv::FormatBmp);
    EXPECT_EQ(video::saveFormat(1).format, mv::FormatJpeg);
    EXPECT_EQ(video::saveFormat(1).jpeg, 1);
    EXPECT_EQ(video::saveFormat(2).format, mv::FormatRaw);
    EXPECT_EQ(video::saveFormat(2).jpeg, 0);
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(video::timedCapture(mode), mode == 1) << mode;
}

class CountsReceiver : public QObject {
public:
    // Counts each CountsEvent and records counters->b at the moment it is delivered. Any other
    // event goes to QObject::event.
    bool event(QEvent* e) override {
        if (e->type() != video::CountsEvent) return QObject::event(e);
        ++events;
        shownB = counters->b; // what the handler would show
        return true;
    }
    video::CallbackCounters* counters = nullptr;
    int events = 0;
    int shownB = 0;
};

TEST(VideoRulesTest, StatusCellsChangeEveryTwentyPictures) {
    CountsReceiver window;
    video::CallbackCounters counters(&window);
    window.counters = &counters;
    // The counters post events rather than sending them. Nothing reaches the window until
    // sendPostedEvents runs below, so both posts are seen together after all 45 pictures.
    for (int i = 0; i < 45; ++i) {
        video::CallbackCounters::frameCallback(&counters);
        video::CallbackCounters::pictureCallback(&counters);
    }
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.events, 2); // at 20 and 40
    EXPECT_EQ(counters.a, 45);
}

TEST(VideoRulesTest, SimulatedBoardPostsCountsFromItsOwnThread) {
    // The environment variable must be set before MV_OpenDevice so that the simulated board is the
    // one opened.
    qputenv("ORAVIK_CAPTURE", "sim");
    CountsReceiver window;
    video::CallbackCounters counters(&window);
    window.counters = &counters;
    const int32_t h = MV_OpenDevice(0, 0);
    ASSERT_NE(h, 0);
    MV_SetCallBack(h, &video::CallbackCounters::frameCallback, &counters, mv::CallBackFrame);
    MV_SetCallBack(h, &video::CallbackCounters::pictureCallback, &counters, mv::CallBackPicture);
    MV_SetDeviceParameter(h, mv::ParamHeight, 120);
    MV_SetDeviceParameter(h, mv::ParamWidth, 160);
    ASSERT_EQ(MV_OperateDevice(h, mv::OperateStart), 1);
    QElapsedTimer t;
    t.start();
    // The board runs its callbacks on its own thread. Their posted events reach the window only
    // while this thread processes events, so the test waits for up to 5 s.
    while (window.events < 1 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Closing the device first stops further posts. The last sendPostedEvents then delivers
    // whatever is still queued before the counts are checked.
    MV_CloseDevice(h);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_GE(window.events, 1);
    EXPECT_GE(counters.a.load(), 20);
}

} // namespace
