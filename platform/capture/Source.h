#pragma once
// One opened board as the capture calls drive it: a source of frames on a thread of its own.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace capture {

class Source {
public:
    // Called on the source's thread with each frame (RGB888). lost() is called once when the device
    // goes away; no frame follows it.
    struct Sink {
        std::function<void(QImage)> frame;
        std::function<void(const QString& why)> lost;
    };

    virtual ~Source() = default;
    // Begins delivering frames to the sink. False with why set when the device refuses.
    virtual bool start(const Sink& sink, QString* why) = 0;
    // Stops and waits for the thread: no sink call after it returns. Safe to call when not started.
    virtual void stop() = 0;

    virtual int boardType() const = 0;
    // Board controls; false when the device refuses the value.
    virtual bool setChannel(int channel) = 0;
    virtual bool setLuminance(int value) = 0;
    virtual int luminance() const = 0;
    // The picture size the window asks for; a source may render at it (the simulated board) or leave the
    // scaling to the caller.
    virtual void setPictureSize(int width, int height) = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual int count() = 0;
    virtual std::unique_ptr<Source> open(int index, QString* why) = 0;
};

std::unique_ptr<Driver> makeSimDriver(int boards);
std::unique_ptr<Driver> makeV4l2Driver();

} // namespace capture
