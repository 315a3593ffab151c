/*
 * Implements the MV_ capture calls over a process-wide registry of open boards, each with a
 * capture source that delivers frames on its own thread. Opening stores a Board under a new
 * handle; starting gives the source a sink that stores the newest frame, bumps a sequence, wakes
 * waiters and runs the registered callbacks. Capturing copies the newest frame into a short queue
 * of numbered images, which saving then takes out and writes to disk. Two locks are in use, the
 * registry's and each board's: the frame thread only ever takes the board's, and calls that need
 * both take the board's first.
 */
#include "platform/capture/MVAPI.h"

#include "platform/capture/Source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Shared between API calls and the frame thread; held by shared_ptr, so a call that already has it
// keeps it alive through a concurrent close.
struct Board {
    std::unique_ptr<capture::Source> source;

    std::mutex mutex; // everything below
    std::condition_variable arrived;
    MV_CallBack callback[2] = {nullptr, nullptr};
    void* user[2] = {nullptr, nullptr};
    QImage latest;
    uint32_t sequence = 0;
    bool started = false;
    bool lost = false;
    QString lostWhy;
    std::map<int, int32_t> params;
    int width = 0, height = 0; // the picture size asked for; 0 for the source's own
};

struct Captured {
    int32_t ref;
    QImage image;
};

struct Registry {
    std::mutex mutex; // everything below
    std::unique_ptr<capture::Driver> driver;
    QString driverName;
    QString configured;
    std::map<int32_t, std::shared_ptr<Board>> boards;
    int32_t nextHandle = 1;
    std::deque<Captured> images; // newest last
    int32_t nextImage = 1;
    QString errorText;
};

// The ninth capture without a save drops the oldest reference, which then answers ErrImage when
// saved.
constexpr size_t kKeptImages = 8;

Registry& registry() {
    static Registry r;
    return r;
}

std::atomic<int32_t> g_lastError{mv::ErrNone};

// Returns 0 so callers can answer failure with one return; it takes the registry lock itself, so
// it must not be called while that lock is held.
int32_t failWith(mv::Error code, const QString& text) {
    g_lastError = code;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.errorText = text;
    return 0;
}

QString wantedBackend(const Registry& r) {
    // The environment variable wins over the configured name. Case and spaces are ignored, so "
    // Sim:3" gives "sim:3"; "sim:x" or "sim:-2" fall back to "sim:1", and any other name, empty
    // included, means v4l2.
    const QByteArray env = qgetenv("ORAVIK_CAPTURE");
    QString name = env.isEmpty() ? r.configured : QString::fromLocal8Bit(env);
    name = name.trimmed().toLower();
    if (name == QLatin1String("sim")) return QStringLiteral("sim:1");
    if (name.startsWith(QLatin1String("sim:"))) {
        bool ok = false;
        const int n = name.mid(4).toInt(&ok);
        return ok && n >= 0 ? QStringLiteral("sim:%1").arg(n) : QStringLiteral("sim:1");
    }
    if (name == QLatin1String("none")) return name;
    return QStringLiteral("v4l2");
}

// The driver in force; a new one only while no board is open. Called with the registry locked.
capture::Driver& driverLocked(Registry& r) {
    const QString want = wantedBackend(r);
    // While a board is open the driver in force is kept even when another is wanted, so open
    // handles stay on the driver that opened them.
    if (!r.driver || (want != r.driverName && r.boards.empty())) {
        if (want.startsWith(QLatin1String("sim:")))
            r.driver = capture::makeSimDriver(want.mid(4).toInt());
        else if (want == QLatin1String("none"))
            r.driver = capture::makeSimDriver(0);
        else
            r.driver = capture::makeV4l2Driver();
        r.driverName = want;
    }
    return *r.driver;
}

std::shared_ptr<Board> boardOf(int32_t handle) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.boards.find(handle);
    // A copy of the shared pointer, so the board stays valid after the registry lock is released.
    return it == r.boards.end() ? nullptr : it->second;
}

QImage scaled(const QImage& img, int width, int height) {
    // Unchanged unless both sizes are positive: width 640 with height 0 keeps the source's own
    // size.
    if (img.isNull() || width <= 0 || height <= 0 || (img.width() == width && img.height() == height)) return img;
    return img.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool writeRaw(QSaveFile& f, const QImage& img) {
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    // Rows are written as width × 3 bytes rather than whole scan lines, which QImage pads to four
    // bytes; a 5-pixel row is 15 bytes, not 16.
    const qint64 row = qint64(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y)
        if (f.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), row) != row) return false;
    return true;
}

} // namespace

int32_t MV_GetDeviceNumber() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return driverLocked(r).count();
}

int32_t MV_OpenDevice(int32_t index, int32_t) {
    Registry& r = registry();
    std::unique_ptr<capture::Source> source;
    QString why;
    {
        std::lock_guard lock(r.mutex);
        // The source is opened under the registry lock, but the board is built outside it.
        source = driverLocked(r).open(index, &why);
    }
    if (!source) return failWith(index < 0 ? mv::ErrNoDevice : mv::ErrOpen, why);
    auto board = std::make_shared<Board>();
    board->source = std::move(source);
    std::lock_guard lock(r.mutex);
    const int32_t handle = r.nextHandle++;
    // Keeps handles at 1 or above, since 0 answers failure.
    if (r.nextHandle <= 0) r.nextHandle = 1;
    r.boards.emplace(handle, std::move(board));
    return handle;
}

int32_t MV_CloseDevice(int32_t handle) {
    std::shared_ptr<Board> board;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.boards.find(handle);
        if (it != r.boards.end()) {
            board = it->second;
            // The board leaves the registry first, so no new call can find it; the source is then
            // stopped without holding the registry lock.
            r.boards.erase(it);
        }
    }
    if (!board) return failWith(mv::ErrHandle, QStringLiteral("no open board has handle %1").arg(handle));
    board->source->stop(); // joins the frame thread: no callback after this
    return 1;
}

int32_t MV_SetCallBack(int32_t handle, MV_CallBack callback, void* user, int32_t kind) {
    const auto board = boardOf(handle);
    if (!board) return failWith(mv::ErrHandle, QStringLiteral("no open board has handle %1").arg(handle));
    if (kind != mv::CallBackFrame && kind != mv::CallBackPicture)
        return failWith(mv::ErrArgument, QStringLiteral("no callback kind %1").arg(kind));
    std::lock_guard lock(board->mutex);
    // kind is 0 or 1 after the check above, so it indexes the two slots directly.
    board->callback[kind] = callback;
    board->user[kind] = user;
    return 1;
}

int32_t MV_GetDeviceParameter(int32_t handle, int32_t parameter) {
    const auto board = boardOf(handle);
    if (!board) return failWith(mv::ErrHandle, QStringLiteral("no open board has handle %1").arg(handle));
    // Board type and luminance are asked of the source; any other parameter answers its last set
    // value, or 0 when it was never set.
    if (parameter == mv::ParamBoardType) return board->source->boardType();
    if (parameter == mv::ParamLuminance) return board->source->luminance();
    std::lock_guard lock(board->mutex);
    const auto it = board->params.find(parameter);
    return it == board->params.end() ? 0 : it->second;
}

int32_t MV_SetDeviceParameter(int32_t handle, int32_t parameter, int32_t value) {
    const auto board = boardOf(handle);
    if (!board) return failWith(mv::ErrHandle, QStringLiteral("no open board has handle %1").arg(handle));
    bool ok = true;
    int width = 0, height = 0;
    {
        std::lock_guard lock(board->mutex);
        if (board->lost) return failWith(mv::ErrLost, board->lostWhy);
        board->params[parameter] = value;
        // Negative sizes become 0, which means the source's own size.
        if (parameter == mv::ParamHeight) board->height = std::max(0, value);
        if (parameter == mv::ParamWidth) board->width = std::max(0, value);
        // The sizes are copied under the lock and passed to the source after it is released.
        width = board->width;
        height = board->height;
    }
    if (parameter == mv::ParamChannel) ok = board->source->setChannel(value);
    if (parameter == mv::ParamLuminance) ok = board->source->setLuminance(value);
    if (parameter == mv::ParamHeight || parameter == mv::ParamWidth) board->source->setPictureSize(width, height);
    // Only channel and luminance can be refused; any other parameter is just stored.
    if (!ok)
        return failWith(mv::ErrParameter,
                        QStringLiteral("the board refused parameter %1 = %2").arg(parameter).arg(value));
    return 1;
}

int32_t MV_OperateDevice(int32_t handle, int32_t operation) {
    const auto board = boardOf(handle);
    if (!board) return failWith(mv::ErrHandle, QStringLiteral("no open board has handle %1").arg(handle));
    // Every operation other than start stops the board.
    if (operation != mv::OperateStart) {
        board->source->stop();
        std::lock_guard lock(board->mutex);
        board->started = false;
        return 1;
    }
    // A running board is stopped first, so frames from its previous sink no longer arrive when the
    // new one is handed over.
    board->source->stop();
    Board* b = board.get(); // the source stops before the board is freed (MV_CloseDevice, ~Board)
    capture::Source::Sink sink;
    sink.frame = [b](QImage img) {
        MV_CallBack cb[2];
        void* user[2];
        {
            std::lock_guard lock(b->mutex);
            b->latest = std::move(img);
            ++b->sequence;
            // The callbacks are copied under the lock and run after it is released, so they may
            // take their time without holding the board, and MV_SetCallBack can change them
            // meanwhile.
            std::copy(std::begin(b->callback), std::end(b->callback), cb);
            std::copy(std::begin(b->user), std::end(b->user), user);
        }
        // Wakes MV_CaptureSingle waiting for a first frame.
        b->arrived.notify_all();
        for (int k = 0; k < 2; ++k)
            if (cb[k]) cb[k](user[k]);
    };
    sink.lost = [b](const QString& why) {
        {
            std::lock_guard lock(b->mutex);
            b->lost = true;
            b->lostWhy = why;
        }
        b->arrived.notify_all();
    };
    {
        std::lock_guard lock(board->mutex);
        board->lost = false;
        board->started = false;
        // The sequence restarts at 0 and the old picture is dropped, so a capture after a restart
        // waits for a frame from this run.
        board->sequence = 0;
        board->latest = QImage();
    }
    QString why;
    // A failed start marks the board lost, so parameter changes answer ErrLost until a later start
    // succeeds.
    if (!board->source->start(sink, &why)) {
        std::lock_guard lock(board->mutex);
        board->lost = true;
        board->lostWhy = why;
        return failWith(mv::ErrOpen, why);
    }
    std::lock_guard lock(board->mutex);
    board->started = true;
    return 1;
}

int32_t MV_CaptureSingle(int32_t handle, int32_t, int32_t, int32_t, MV_ImageInfo* info) {
    const auto board = boardOf(handle);
    if (!board) return failWith(mv::ErrHandle, QStringLiteral("no open board has handle %1").arg(handle));
    QImage img;
    uint32_t sequence = 0;
    {
        std::unique_lock lock(board->mutex);
        if (!board->started) return failWith(mv::ErrNoFrame, QStringLiteral("the board is not running"));
        // Returns at once once any frame has arrived since the start; it waits only for the first
        // one, up to a second.
        board->arrived.wait_for(lock, 1s, [&] { return board->sequence > 0 || board->lost; });
        if (board->lost) return failWith(mv::ErrLost, board->lostWhy);
        if (board->sequence == 0) return failWith(mv::ErrNoFrame, QStringLiteral("no picture arrived"));
        // Scaled under the lock with the sizes in force at that moment; the format conversion
        // happens after release.
        img = scaled(board->latest, board->width, board->height);
        sequence = board->sequence;
    }
    if (img.format() != QImage::Format_RGB888) img = img.convertToFormat(QImage::Format_RGB888);
    if (info) {
        info->width = img.width();
        info->height = img.height();
        // Matches the raw file layout that MV_SaveFile writes: three bytes per pixel, no padding.
        info->bytesPerLine = img.width() * 3;
        info->bitsPerPixel = 24;
        info->sequence = sequence;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const int32_t ref = r.nextImage++;
    if (r.nextImage <= 0) r.nextImage = 1;
    r.images.push_back({ref, std::move(img)});
    while (r.images.size() > kKeptImages)
        r.images.pop_front();
    return ref;
}

int32_t MV_SaveFile(const char* path, int32_t format, int32_t image, const MV_ImageInfo*, int32_t, int32_t,
                    int32_t, int32_t quality) {
    QImage img;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto it = r.images.begin(); it != r.images.end(); ++it) {
            if (it->ref == image) {
                // The image is taken out before the path and format are checked, so the reference
                // is used up even when the save is refused.
                img = std::move(it->image);
                r.images.erase(it);
                break;
            }
        }
    }
    if (img.isNull()) return failWith(mv::ErrImage, QStringLiteral("no captured image %1").arg(image));
    if (!path || !*path) return failWith(mv::ErrArgument, QStringLiteral("no file name"));

    const char* ext = nullptr;
    const char* kind = nullptr;
    switch (format) {
    case mv::FormatBmp: ext = ".bmp"; kind = "BMP"; break;
    case mv::FormatJpeg: ext = ".jpg"; kind = "JPEG"; break;
    case mv::FormatRaw: ext = ".raw"; break;
    default: return failWith(mv::ErrArgument, QStringLiteral("no picture format %1").arg(format));
    }
    // The extension is added to the given path: "shots/a" with format 2 becomes "shots/a.jpg".
    const QString file = QFile::decodeName(path) + QLatin1String(ext);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) return failWith(mv::ErrSave, QStringLiteral("cannot create the folder %1").arg(folder));

    // Written under a temporary name and renamed: a failed save leaves no half picture.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(mv::ErrSave, QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
    bool written;
    // Raw has no writer kind, so writeRaw writes the bytes itself.
    if (kind) {
        QImageWriter writer(&out, kind);
        if (format == mv::FormatJpeg) writer.setQuality(std::clamp(int(quality), 0, 100));
        written = writer.write(img);
        if (!written) {
            const QString why = writer.errorString();
            out.cancelWriting();
            return failWith(mv::ErrSave, QStringLiteral("cannot write %1: %2").arg(file, why));
        }
    } else {
        written = writeRaw(out, img);
    }
    if (!written || !out.commit())
        return failWith(mv::ErrSave, QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
    return 1;
}

int32_t MV_GetLastError(int32_t clear) {
    // With clear set, the code is read and reset in one atomic step, so a failure recorded at the
    // same moment is not lost.
    const int32_t code = clear ? g_lastError.exchange(mv::ErrNone) : g_lastError.load();
    return code;
}

namespace capture {

void selectBackend(const QString& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Only stored; it takes effect at the next driver lookup made while no board is open.
    r.configured = name;
}

QString backend() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Brings the driver in line with the wanted backend first, so the name reported is the one
    // really in force.
    driverLocked(r);
    return r.driverName;
}

QString lastErrorText() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.errorText;
}

QImage latestPicture(int32_t handle) {
    const auto board = boardOf(handle);
    if (!board) return {};
    std::lock_guard lock(board->mutex);
    // A board that went away has no newest picture: its last one would show a frozen scene as live.
    if (board->lost) return {};
    return scaled(board->latest, board->width, board->height);
}

} // namespace capture
