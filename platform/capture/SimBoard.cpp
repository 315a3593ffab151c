// The simulated board: colour bars that drift, a square that bounces and the current date and time, at
// 25 pictures a second. Drawn pixel by pixel so it needs no fonts and no GUI application.

#include "platform/capture/MVAPI.h"
#include "platform/capture/Source.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace capture {

namespace {

// Board indices run from 0 to kMaxBoards-1; SimDriver clamps its board count to this so every
// index fits g_unplugged.
constexpr int kMaxBoards = 8;
// Zero-initialised, so every board starts plugged in. The flags are shared by all drivers and
// sources and read without a lock by open(), start() and each frame tick.
std::array<std::atomic<bool>, kMaxBoards> g_unplugged{};

constexpr int kBoardType = 0x6010;
// 40 ms per frame gives 25 pictures a second. run() advances its deadline by this from a fixed
// start, so a slow frame is followed at once by the next rather than shifting the schedule.
constexpr auto kFramePeriod = std::chrono::milliseconds(40);

// 5 x 7 glyphs, one byte a row, the high five bits of the low byte used left to right.
struct Glyph {
    char c;
    std::array<uint8_t, 7> rows;
};
// Searched linearly by glyphOf. Characters absent from the table, such as the space in the date,
// draw as an empty cell.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

const Glyph* glyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// Paints a w x h rectangle clipped to the image, so negative origins and sizes that run off an
// edge are allowed. Assumes three bytes per pixel (RGB888). Example: x0 = -4, w = 10 paints
// columns 0..5.
void fill(QImage& img, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const int x1 = std::min(img.width(), x0 + w), y1 = std::min(img.height(), y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = img.scanLine(y) + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

void drawText(QImage& img, int x, int y, int scale, const QByteArray& text) {
    const int advance = 6 * scale;
    // The black box starts one unit left of and above the text, and 9 units high covers 7 rows
    // plus margins. With scale 4 and 19 characters it is 19*24+4 = 460 pixels wide and 36 high.
    fill(img, x - scale, y - scale, advance * int(text.size()) + scale, 9 * scale, 0, 0, 0);
    for (char c : text) {
        if (const Glyph* g = glyphOf(c)) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col))
                        fill(img, x + col * scale, y + row * scale, scale, scale, 255, 255, 255);
        }
        // Advances even for an unknown character, so the columns stay aligned.
        x += advance;
    }
}

QImage render(int width, int height, int channel, int luminance, uint32_t frame, const QDateTime& now) {
    QImage img(width, height, QImage::Format_RGB888);
    static constexpr uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                           {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    // Bars scroll 4 pixels a frame. Example: width 768, frame 200 gives 800 % 768 = 32.
    const int shift = int(frame * 4 % uint32_t(width));
    for (int y = 0; y < height; ++y) {
        uint8_t* p = img.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            if (channel == 0) {
                // Maps the shifted x to one of 8 equal bars. With shift 32 and width 768, x = 0
                // gives 32*8/768 = 0, and x = 740 wraps to 4, also bar 0.
                const uint8_t* c = bars[((x + shift) % width) * 8 / width];
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            } else { // the second channel shows a ramp, so a channel change is visible
                p[0] = uint8_t(x * 255 / std::max(1, width - 1));
                p[1] = uint8_t(y * 255 / std::max(1, height - 1));
                // Blue follows the frame counter and wraps every 256 frames.
                p[2] = uint8_t(frame);
            }
        }
    }
    // For 576 lines the square is 96 pixels, and spans of 672 and 480 keep it inside the picture.
    const int side = std::max(4, height / 6);
    const int spanX = std::max(1, width - side), spanY = std::max(1, height - side);
    // Triangle wave: it counts up to span, then back down over another span. With span 100, t =
    // 150 gives 2*100 - 150 = 50.
    const auto bounce = [](uint32_t t, int span) {
        const int v = int(t % uint32_t(2 * span));
        return v < span ? v : 2 * span - v;
    };
    fill(img, bounce(frame * 5, spanX), bounce(frame * 3, spanY), side, side, 255, 128, 0);

    // Text grows by one pixel unit per 144 lines, so 576 lines give scale 4.
    const int scale = std::max(1, height / 144);
    drawText(img, 2 * scale, 2 * scale, scale, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1());

    if (luminance != 0) {
        // The same offset is added to every byte, and saturates rather than wrapping; a setting of
        // 300 acts as 255.
        const int off = std::clamp(luminance, -255, 255);
        for (int y = 0; y < height; ++y) {
            uint8_t* p = img.scanLine(y);
            for (int i = 0; i < width * 3; ++i)
                p[i] = uint8_t(std::clamp(int(p[i]) + off, 0, 255));
        }
    }
    return img;
}

class SimSource : public Source {
public:
    explicit SimSource(int index) : index_(index) {}
    // Joins the thread before any member is destroyed, because run() reads them.
    ~SimSource() override { stop(); }

    bool start(const Sink& sink, QString* why) override {
        // Joins any earlier thread first, so a source never has two running.
        stop();
        if (g_unplugged[size_t(index_)]) {
            if (why) *why = QStringLiteral("simulated board %1 is unplugged").arg(index_);
            return false;
        }
        // Set before the thread exists, so run() cannot see false and return at once.
        running_ = true;
        thread_ = std::thread([this, sink] { run(sink); });
        return true;
    }

    // Clearing the flag under the same mutex that wait_until holds means the thread cannot miss
    // the notify between its predicate check and its sleep.
    void stop() override {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    int boardType() const override { return kBoardType; }
    bool setChannel(int channel) override {
        if (channel < 0 || channel > 1) return false;
        channel_ = channel;
        return true;
    }
    bool setLuminance(int value) override {
        // Any value is accepted here, because render clamps it.
        luminance_ = value;
        return true;
    }
    int luminance() const override { return luminance_; }
    void setPictureSize(int width, int height) override {
        if (width <= 0 || height <= 0) return;
        width_ = std::clamp(width, 16, 1920);
        height_ = std::clamp(height, 16, 1080);
    }

private:
    void run(Sink sink) {
        uint32_t frame = 0;
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                // Sleeps until the next frame deadline, and exits early once stop() clears
                // running_.
                if (wake_.wait_until(lock, next, [this] { return !running_; })) return;
            }
            next += kFramePeriod;
            // Checked on every tick, so lost arrives at most one period after simUnplug, and no
            // frame follows it.
            if (g_unplugged[size_t(index_)]) {
                if (sink.lost) sink.lost(QStringLiteral("simulated board %1 was unplugged").arg(index_));
                return;
            }
            if (sink.frame)
                sink.frame(render(width_, height_, channel_, luminance_, frame++, QDateTime::currentDateTime()));
        }
    }

    const int index_;
    std::atomic<int> channel_{0};
    std::atomic<int> luminance_{0};
    std::atomic<int> width_{768};
    std::atomic<int> height_{576};
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_, unlike the atomics above, because it is the predicate that wake_ waits
    // on.
    bool running_ = false;
    std::thread thread_;
};

class SimDriver : public Driver {
public:
    explicit SimDriver(int boards) : boards_(std::clamp(boards, 0, kMaxBoards)) {}
    int count() override { return boards_; }
    std::unique_ptr<Source> open(int index, QString* why) override {
        if (index < 0 || index >= boards_) {
            if (why) *why = QStringLiteral("no simulated board %1").arg(index);
            return nullptr;
        }
        // An unplugged board cannot be opened; once plugged back in, a fresh open succeeds.
        if (g_unplugged[size_t(index)]) {
            if (why) *why = QStringLiteral("simulated board %1 is unplugged").arg(index);
            return nullptr;
        }
        return std::make_unique<SimSource>(index);
    }

private:
    int boards_;
};

} // namespace

std::unique_ptr<Driver> makeSimDriver(int boards) {
    return std::make_unique<SimDriver>(boards);
}

void simUnplug(int index, bool unplugged) {
    if (index >= 0 && index < kMaxBoards) g_unplugged[size_t(index)] = unplugged;
}

} // namespace capture
