/*
 * Drives the MV_ capture calls against the simulated board selected by ORAVIK_CAPTURE, plus frame
 * conversion on its own. Each test opens a board by index, may set parameters and start it, and
 * then captures. A captured image handle is used up by one MV_SaveFile. SetUp puts the environment
 * back to a single simulated board. TearDown closes any handle still held and plugs board 0 back
 * in, so a test that changes either leaves nothing behind.
 */
#include "platform/capture/FrameConvert.h"
#include "platform/capture/MVAPI.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// QCoreApplication keeps a reference to argc, so argc and argv live at namespace scope with it.
// The application then exists before any test runs.
int argc = 1;
char arg0[] = "capture_tests";
char* argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv); // image format plugins

// Shared with a callback that may run on another thread, hence the atomics. caller is the thread
// that built the Counter.
struct Counter {
    std::atomic<int> calls{0};
    std::atomic<bool> offThread{false};
    std::thread::id caller = std::this_thread::get_id();
};

// Counts each call and notes any call arriving from a thread other than the creator's.
bool count(void* user) {
    auto* c = static_cast<Counter*>(user);
    if (std::this_thread::get_id() != c->caller) c->offThread = true;
    ++c->calls;
    return true;
}

// Polls every 5 ms until p holds, or gives false once ms has passed. The default 3000 ms is
// roughly 600 checks, so a stuck board fails the assertion instead of hanging.
template <class Pred> bool waitUntil(Pred p, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!p()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set again before each test because NoCaptureDeviceMeansNoBoard switches the backend and
        // sets a device list.
        qputenv("ORAVIK_CAPTURE", "sim");
        qunsetenv("ORAVIK_CAPTURE_DEVICES");
        MV_GetLastError(1);
    }
    void TearDown() override {
        if (handle) MV_CloseDevice(handle);
        // Replugs board 0 in case the test unplugged it.
        capture::simUnplug(0, false);
    }
    // Opens the simulated board at 480 x 360 and starts it.
    void startSim() {
        // The sim backend with no count gives exactly one board.
        ASSERT_EQ(MV_GetDeviceNumber(), 1);
        handle = MV_OpenDevice(0, 0);
        ASSERT_NE(handle, 0) << capture::lastErrorText().toStdString();
        MV_SetDeviceParameter(handle, mv::ParamHeight, 360);
        MV_SetDeviceParameter(handle, mv::ParamWidth, 480);
        ASSERT_EQ(MV_OperateDevice(handle, mv::OperateStart), 1);
    }

    QTemporaryDir dir;
    int32_t handle = 0;
};

TEST_F(CaptureTest, SnapshotInEachFormatIsReadableAndItsDayFolderIsMade) {
    startSim();
    struct Case {
        int format;
        const char* ext;
    };
    for (const Case c : {Case{mv::FormatBmp, ".bmp"}, Case{mv::FormatJpeg, ".jpg"}, Case{mv::FormatRaw, ".raw"}}) {
        SCOPED_TRACE(c.ext);
        MV_ImageInfo info;
        const int32_t image = MV_CaptureSingle(handle, 0, 0, 0, &info);
        ASSERT_NE(image, 0) << capture::lastErrorText().toStdString();
        EXPECT_EQ(info.width, 480);
        EXPECT_EQ(info.height, 360);
        // The day folder does not exist yet: the save makes it.
        const QString base = dir.filePath(QStringLiteral("Video/V260102/CapS260102%1").arg(c.format));
        ASSERT_EQ(MV_SaveFile(QFile::encodeName(base).constData(), c.format, image, &info, 1, 0,
                              c.format == mv::FormatJpeg, 30),
                  1)
            << capture::lastErrorText().toStdString();
        const QString file = base + QLatin1String(c.ext);
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(base)); // the name without extension is not written

        QImage read;
        // A raw file holds exactly bytesPerLine × height bytes of RGB888 rows. The QImage only
        // views bytes, so copy() gives it its own pixels before bytes goes out of scope.
        if (c.format == mv::FormatRaw) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            ASSERT_EQ(bytes.size(), qsizetype(info.bytesPerLine) * info.height);
            read = QImage(reinterpret_cast<const uchar*>(bytes.constData()), info.width, info.height,
                          info.bytesPerLine, QImage::Format_RGB888)
                       .copy();
        } else {
            ASSERT_TRUE(read.load(file)) << file.toStdString();
        }
        EXPECT_EQ(read.size(), QSize(480, 360));
        // A test picture, not a blank: the colour bars differ across a row.
        EXPECT_NE(read.pixelColor(10, 300), read.pixelColor(470, 300));
        // The image reference is used up by the save.
        EXPECT_EQ(MV_SaveFile(QFile::encodeName(base).constData(), c.format, image, &info, 1, 0, 0, 30), 0);
        // ErrImage shows the second save failed on the used-up image, not on the path.
        EXPECT_EQ(MV_GetLastError(1), mv::ErrImage);
    }
}

TEST_F(CaptureTest, CallbacksRunOffTheCallingThreadAndStopWithTheBoard) {
    Counter frames, pictures;
    ASSERT_EQ(MV_GetDeviceNumber(), 1);
    handle = MV_OpenDevice(0, 0);
    ASSERT_NE(handle, 0);
    // Both callbacks are set before start, so the first frames already reach them.
    EXPECT_EQ(MV_SetCallBack(handle, count, &frames, mv::CallBackFrame), 1);
    EXPECT_EQ(MV_SetCallBack(handle, count, &pictures, mv::CallBackPicture), 1);
    EXPECT_EQ(MV_GetDeviceParameter(handle, mv::ParamBoardType), 0x6010);
    EXPECT_EQ(MV_SetDeviceParameter(handle, mv::ParamLuminance, 40), 1);
    EXPECT_EQ(MV_GetDeviceParameter(handle, mv::ParamLuminance), 40);
    ASSERT_EQ(MV_OperateDevice(handle, mv::OperateStart), 1);
    // Only picture calls are waited for. Frame calls are checked after, so at least three pictures
    // are enough to see them.
    ASSERT_TRUE(waitUntil([&] { return pictures.calls >= 3; }));
    EXPECT_TRUE(frames.offThread);
    EXPECT_GE(frames.calls, 3);

    EXPECT_EQ(MV_CloseDevice(handle), 1);
    // Zeroed so TearDown does not close the handle a second time.
    handle = 0;
    const int after = pictures.calls;
    // Any callback arriving after the close would raise the count during this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(pictures.calls, after);
}

TEST_F(CaptureTest, FailuresAnswerZeroAndNeverCrash) {
    // No such board, unknown handles, a board not yet started.
    EXPECT_EQ(MV_OpenDevice(3, 0), 0);
    EXPECT_EQ(MV_GetLastError(1), mv::ErrOpen);
    MV_ImageInfo info;
    EXPECT_EQ(MV_CaptureSingle(77, 0, 0, 0, &info), 0);
    EXPECT_EQ(MV_GetLastError(0), mv::ErrHandle);
    EXPECT_EQ(MV_CloseDevice(77), 0);
    EXPECT_EQ(MV_SetDeviceParameter(77, mv::ParamChannel, 1), 0);
    handle = MV_OpenDevice(0, 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(MV_CaptureSingle(handle, 0, 0, 0, &info), 0);
    EXPECT_EQ(MV_GetLastError(1), mv::ErrNoFrame);
    EXPECT_EQ(MV_SetDeviceParameter(handle, mv::ParamChannel, 5), 0); // the board has two channels
    EXPECT_EQ(MV_SetCallBack(handle, count, nullptr, 2), 0);

    // A save where no folder can be made.
    ASSERT_EQ(MV_OperateDevice(handle, mv::OperateStart), 1);
    // A plain file named Video sits where the folder must be made, so the save cannot create its
    // folders and fails with ErrSave.
    QFile blocker(dir.filePath(QStringLiteral("Video")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int32_t image = MV_CaptureSingle(handle, 0, 0, 0, &info);
    ASSERT_NE(image, 0);
    EXPECT_EQ(MV_SaveFile(QFile::encodeName(dir.filePath(QStringLiteral("Video/V1/CapS"))).constData(),
                          mv::FormatBmp, image, &info, 1, 0, 0, 30),
              0);
    EXPECT_EQ(MV_GetLastError(1), mv::ErrSave);
}

TEST_F(CaptureTest, BoardThatVanishesWhileRunningGivesNoPicture) {
    startSim();
    MV_ImageInfo info;
    const int32_t first = MV_CaptureSingle(handle, 0, 0, 0, &info);
    EXPECT_NE(first, 0);
    EXPECT_FALSE(capture::latestPicture(handle).isNull());
    capture::simUnplug(0, true);
    // The unplug reaches the running board after a delay, so capture is polled until it reports
    // ErrLost.
    ASSERT_TRUE(waitUntil([&] {
        MV_ImageInfo i;
        return MV_CaptureSingle(handle, 0, 0, 0, &i) == 0 && MV_GetLastError(1) == mv::ErrLost;
    }));
    EXPECT_TRUE(capture::latestPicture(handle).isNull()); // no frozen last picture shown as live
    EXPECT_EQ(MV_SetDeviceParameter(handle, mv::ParamLuminance, 3), 0);
    EXPECT_EQ(MV_OperateDevice(handle, mv::OperateStart), 0); // still unplugged
    // A lost board can still be closed, which releases its handle.
    EXPECT_EQ(MV_CloseDevice(handle), 1);
    handle = 0;
    EXPECT_EQ(MV_OpenDevice(0, 0), 0);

    capture::simUnplug(0, false); // plugged back: opens again
    startSim();
    EXPECT_NE(MV_CaptureSingle(handle, 0, 0, 0, &info), 0);
}

// The backend and device list are read from the environment on each call, so one test can switch
// among three settings. sim:2 gives two boards.
TEST_F(CaptureTest, NoCaptureDeviceMeansNoBoard) {
    qputenv("ORAVIK_CAPTURE", "v4l2");
    // Neither a character device that is no camera nor a missing path counts as a board.
    qputenv("ORAVIK_CAPTURE_DEVICES", "/dev/null:/nonexistent/video0");
    EXPECT_EQ(capture::backend(), QStringLiteral("v4l2"));
    EXPECT_EQ(MV_GetDeviceNumber(), 0);
    EXPECT_EQ(MV_OpenDevice(0, 0), 0);
    EXPECT_NE(MV_GetLastError(1), mv::ErrNone);

    qputenv("ORAVIK_CAPTURE", "none");
    EXPECT_EQ(MV_GetDeviceNumber(), 0);
    qputenv("ORAVIK_CAPTURE", "sim:2");
    EXPECT_EQ(MV_GetDeviceNumber(), 2);
}

} // namespace

// convertFrame must refuse a frame whose stride or size cannot hold width × height pixels. For
// example, YUYV uses 2 bytes a pixel, so 4 × 2 needs a stride of at least 8 and 8 × 2 = 16 bytes.
// RGB24 uses 3, so it needs a stride of 12 and 24 bytes.
TEST(FrameConvertTest, FramesThatCannotHoldTheirPixelsGiveNoPicture) {
    using capture::FrameFormat;
    struct Case {
        FrameFormat format;
        int width, height, stride;
        std::size_t size;
        bool picture;
    };
    const Case cases[] = {
        {FrameFormat::Yuyv, 4, 2, 8, 16, true},
        {FrameFormat::Yuyv, 4, 2, 8, 15, false}, // one byte short
        {FrameFormat::Yuyv, 4, 2, 4, 8, false},  // rows narrower than their pixels
        {FrameFormat::Rgb24, 4, 2, 12, 24, true},
        {FrameFormat::Rgb24, 4, 2, 6, 24, false},
        {FrameFormat::Rgb24, 0, 2, 12, 24, false},
        {FrameFormat::Jpeg, 4, 2, 0, 24, false}, // not a JPEG
    };
    for (const Case& c : cases) {
        // Exactly the bytes said, on the heap, so a read past them is caught under AddressSanitizer.
        std::vector<uint8_t> bytes(c.size, 0x80);
        const QImage img = capture::convertFrame(c.format, bytes.data(), bytes.size(), c.width, c.height, c.stride);
        EXPECT_EQ(!img.isNull(), c.picture) << int(c.format) << " " << c.width << "x" << c.height << "/" << c.stride;
        if (c.picture) {
            EXPECT_EQ(img.size(), QSize(c.width, c.height));
        }
    }
}
