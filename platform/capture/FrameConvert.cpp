/*
 * Turns a captured frame's bytes into an owned RGB888 picture, or a null one when the bytes cannot
 * hold the described frame. RGB24 and YUYV frames are first checked against width, height, stride
 * and byte count, then copied row by row with the stride, so rows may carry padding; JPEG frames
 * are decoded by Qt instead.
 */
#include "platform/capture/FrameConvert.h"

#include <algorithm>

namespace capture {

namespace {

uint8_t clampByte(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// Each row must hold its own pixels, and all rows must lie within the bytes that came.
bool fits(std::size_t size, int width, int height, int stride, int bytesPerPixel) {
    if (width <= 0 || height <= 0 || stride <= 0) return false;
    // Sizes are multiplied as size_t so large dimensions cannot overflow int; for example, a
    // 640-wide YUYV frame needs a stride of at least 1280 and stride × height bytes in all.
    if (std::size_t(stride) < std::size_t(width) * std::size_t(bytesPerPixel)) return false;
    return std::size_t(stride) * std::size_t(height) <= size;
}

QImage fromYuyv(const uint8_t* data, std::size_t size, int width, int height, int stride) {
    if (!fits(size, width, height, stride, 2)) return {};
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = data + std::size_t(y) * std::size_t(stride);
        uint8_t* d = img.scanLine(y);
        // Every four bytes Y0 U Y1 V make two pixels that share U and V, hence the step of two
        // pixels and four bytes.
        for (int x = 0; x + 1 < width; x += 2, s += 4) {
            const int u = s[1] - 128, v = s[3] - 128;
            for (int k = 0; k < 2; ++k) {
                // Integer BT.601 coefficients scaled by 256, with +128 for rounding: Y=16 with
                // U=V=128 gives c=0 and black, while Y=235 gives (219×298+128)>>8 = 255, white.
                const int c = (s[k * 2] - 16) * 298;
                *d++ = clampByte((c + 409 * v + 128) >> 8);
                *d++ = clampByte((c - 100 * u - 208 * v + 128) >> 8);
                *d++ = clampByte((c + 516 * u + 128) >> 8);
            }
        }
    }
    return img;
}

} // namespace

QImage convertFrame(FrameFormat format, const uint8_t* data, std::size_t size, int width, int height, int stride) {
    switch (format) {
    case FrameFormat::Rgb24: {
        if (!fits(size, width, height, stride, 3)) return {};
        // The view only wraps the device's bytes; copy() gives the picture pixels of its own, so
        // it remains valid once the buffer is reused.
        QImage view(data, width, height, stride, QImage::Format_RGB888);
        return view.copy();
    }
    case FrameFormat::Yuyv:
        return fromYuyv(data, size, width, height, stride);
    case FrameFormat::Jpeg: {
        // loadFromData takes an int length, so a larger buffer is refused rather than cut short.
        if (size > std::size_t(INT32_MAX)) return {};
        QImage img;
        img.loadFromData(data, int(size), "JPEG");
        // A frame that fails to decode is returned null as it is.
        return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB888);
    }
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace capture
