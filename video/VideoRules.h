#pragma once
// The rules of the video window that need no window: picture size, captions, snapshot names, the
// save format codes, and the two event counters the board's callbacks feed.

#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>

class QObject;

namespace video {

// Posted to the window every 20 pictures; its handler shows the counters.
inline constexpr QEvent::Type CountsEvent = QEvent::Type(QEvent::User + 10);

struct PictureSize {
    int height = 0;
    int width = 0;
};
// From the window's outer height: H = height - 60; the picture is H high (at most 576) and H * 768 / 576
// wide (from H before the limit). A window too small for any picture gives 0 x 0.
PictureSize pictureSize(int outerHeight);
QString sizeLabel(const PictureSize& s); // "相素：576X853"

// The caption of a board type (parameter 0), or an empty text with known false for any other type.
QString boardCaption(int32_t boardType, bool* known);
QString boardItemText(int index); // "第[1]块图形卡" for index 0

// Video/V<yymmdd>, and the snapshot path without extension Video/V<yymmdd>/CapS<yymmddhhmmss>.
QString dayFolder(const QString& videoDir, const QDate& day);
QString snapshotPath(const QString& videoDir, const QDateTime& now);

struct SaveFormat {
    int32_t format;
    int32_t jpeg;
};
// PictureType 0 BMP, 1 JPEG, 2 RAW; anything else is JPEG, the default.
SaveFormat saveFormat(int pictureType);

// Save modes: only "定时保存图片" (1) captures on the timer.
inline bool timedCapture(int saveType) {
    return saveType == 1;
}

// The two counters of the board callbacks. The callbacks run on the board's thread: they count, and
// the picture callback posts CountsEvent to the target at every 20th picture.
class CallbackCounters {
public:
    explicit CallbackCounters(QObject* target = nullptr) : target_(target) {}
    void setTarget(QObject* target) { target_ = target; }
    void reset() {
        a = 0;
        b = 0;
    }

    static bool frameCallback(void* self);   // kind 0
    static bool pictureCallback(void* self); // kind 1

    std::atomic<int> a{0};
    std::atomic<int> b{0};

private:
    QPointer<QObject> target_;
};

} // namespace video
