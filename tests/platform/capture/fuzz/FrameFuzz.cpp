// Any bytes as a captured frame, with the sizes a device might claim: conversion reads only the bytes
// that came, and a picture it gives has the size asked for.

#include "platform/capture/FrameConvert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto format = static_cast<capture::FrameFormat>(data[0] % 3);
    const int width = data[1] % 64;
    const int height = data[2] % 64;
    const int stride = data[3] % 200;
    // Exactly the frame's bytes, on the heap, so a read past them is caught.
    std::vector<uint8_t> frame(data + 4, data + size);
    const QImage img = capture::convertFrame(format, frame.data(), frame.size(), width, height, stride);
    if (!img.isNull() && format != capture::FrameFormat::Jpeg && img.size() != QSize(width, height))
        __builtin_trap();
    return 0;
}
