#pragma once
// A captured frame's bytes to a picture: packed RGB24, YUYV (4:2:2) or JPEG, as capture devices hand
// them over. Bytes come from the device, so every size and stride is checked before a byte is read.

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace capture {

enum class FrameFormat { Rgb24, Yuyv, Jpeg };

// A null picture when the bytes cannot hold the frame described.
QImage convertFrame(FrameFormat format, const uint8_t* data, std::size_t size, int width, int height, int stride);

} // namespace capture
