/*
 * Window-free helpers of the video window. They cover the picture-size arithmetic, the captions,
 * folder and file names built from dates, and the mapping of picture types to save formats. They
 * also hold the two static board callbacks, which count into the CallbackCounters passed as their
 * user pointer.
 */
#include "video/VideoRules.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>

#include "platform/capture/MVAPI.h"

namespace video {

PictureSize pictureSize(int outerHeight) {
    // Clamping at 0 gives 0 x 0 for small windows. The width comes from the unclamped H, so 700
    // gives H 640 and a 576 x 853 picture.
    const int h = std::max(0, outerHeight - 60);
    return {std::min(h, 576), int(std::lround(h * 768.0 / 576.0))};
}

QString sizeLabel(const PictureSize& s) {
    return QStringLiteral("相素：%1X%2").arg(s.height).arg(s.width);
}

QString boardCaption(int32_t boardType, bool* known) {
    struct Model {
        uint32_t type;
        const char* caption;
    };
    static constexpr Model models[] = {
        {0x6010, "LEVIN_M10"},       {0x6020, "LEVIN_M20"},        {0x9010, "LEVIN_RGB10"},
        {0x9020, "LEVIN_RGB20"},     {0x71100000, "V3A"},          {0x71130000, "V3C_7113"},
        {0x71140000, "V3C_7114I"},   {0x71140058, "V3C_7114X"},    {0x99010027, "V3C_9901_27"},
        {0x99010029, "V3C_9901_29"},
    };
    // Linear search; any unlisted type returns an empty text, and known may be null.
    for (const Model& m : models) {
        if (m.type == uint32_t(boardType)) {
            if (known) *known = true;
            return QString::fromLatin1(m.caption);
        }
    }
    if (known) *known = false;
    return {};
}

QString boardItemText(int index) {
    return QStringLiteral("第[%1]块图形卡").arg(index + 1);
}

QString dayFolder(const QString& videoDir, const QDate& day) {
    return QDir(videoDir).filePath(QStringLiteral("V") + day.toString(QStringLiteral("yyMMdd")));
}

QString snapshotPath(const QString& videoDir, const QDateTime& now) {
    return QDir(dayFolder(videoDir, now.date()))
        .filePath(QStringLiteral("CapS") + now.toString(QStringLiteral("yyMMddHHmmss")));
}

SaveFormat saveFormat(int pictureType) {
    switch (pictureType) {
    case 0: return {mv::FormatBmp, 0};
    case 2: return {mv::FormatRaw, 0};
    default: return {mv::FormatJpeg, 1};
    }
}

bool CallbackCounters::frameCallback(void* self) {
    ++static_cast<CallbackCounters*>(self)->a;
    return true;
}

bool CallbackCounters::pictureCallback(void* self) {
    auto* c = static_cast<CallbackCounters*>(self);
    // Posts at 20, 40 and so on. A destroyed target leaves the QPointer null, so nothing is
    // posted.
    if (++c->b % 20 == 0) {
        // postEvent may be called from any thread; the window reads the counters in its handler.
        if (QObject* t = c->target_.data()) QCoreApplication::postEvent(t, new QEvent(CountsEvent));
    }
    return true;
}

} // namespace video
