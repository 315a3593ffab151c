// Capture devices through libv4l2: it converts most camera formats to RGB24 for us; YUYV and MJPEG are
// converted here when a device will not give RGB24 even so. Streaming with memory-mapped buffers.

#include "platform/capture/FrameConvert.h"
#include "platform/capture/Source.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace capture {

namespace {

// Retries v4l2_ioctl while a signal interrupts it. Other failures return -1 with errno left for
// errnoText.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// Must run straight after the failing call, before anything else can change errno.
QString errnoText(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Whether a device node takes pictures (metadata nodes of the same camera do not).
bool isCaptureDevice(const QString& path) {
    // Probes with plain system calls rather than libv4l2, and closes the node again at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok) return false;
    // When per-node capabilities are reported they describe this node alone; the top-level field
    // covers the whole device and could list capture for a metadata node.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

QStringList candidatePaths() {
    // When this variable is set, its colon-separated paths replace the /dev scan and keep their
    // given order.
    const QByteArray listed = qgetenv("ORAVIK_CAPTURE_DEVICES");
    if (!listed.isNull()) return QString::fromLocal8Bit(listed).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList out;
    const QRegularExpression re(QStringLiteral("^video(\\d+)$"));
    QList<QPair<int, QString>> found;
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::Files)) {
        const auto m = re.match(name);
        if (m.hasMatch()) found.append({m.captured(1).toInt(), QStringLiteral("/dev/") + name});
    }
    // Sorts on the number first, so video2 comes before video10; a sort by name would put them the
    // other way round.
    std::sort(found.begin(), found.end());
    for (const auto& f : found)
        out << f.second;
    return out;
}

// Driver indices are positions in this filtered list. The list is rebuilt on every call, so the
// indices shift when devices come or go.
QStringList captureDevices() {
    QStringList out;
    for (const QString& p : candidatePaths())
        if (isCaptureDevice(p)) out << p;
    return out;
}

class V4l2Source : public Source {
public:
    explicit V4l2Source(QString path) : path_(std::move(path)) {}
    ~V4l2Source() override {
        stop();
        closeDevice();
    }

    bool openDevice(QString* why) {
        // Opened non-blocking, so DQBUF in run() returns EAGAIN rather than sleeping; poll() does
        // the waiting.
        fd_ = v4l2_open(QFile::encodeName(path_).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return fail(why, errnoText("open"));
        v4l2_capability cap{};
        if (xioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0) return fail(why, errnoText("VIDIOC_QUERYCAP"));
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Only a request: S_FMT writes back what the driver or libv4l2's conversion settles on, so
        // the fields are read back below.
        fmt.fmt.pix.width = 768;
        fmt.fmt.pix.height = 576;
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) != 0) return fail(why, errnoText("VIDIOC_S_FMT"));
        format_ = fmt.fmt.pix.pixelformat;
        width_ = int(fmt.fmt.pix.width);
        height_ = int(fmt.fmt.pix.height);
        stride_ = int(fmt.fmt.pix.bytesperline);
        if (format_ != V4L2_PIX_FMT_RGB24 && format_ != V4L2_PIX_FMT_YUYV && format_ != V4L2_PIX_FMT_MJPEG)
            return fail(why, QStringLiteral("%1 offers no picture format we can read").arg(path_));
        // Some drivers leave bytesperline at zero. The fallback assumes packed rows, so a 640-wide
        // YUYV picture gives 1280 bytes a row.
        if (stride_ == 0) stride_ = width_ * (format_ == V4L2_PIX_FMT_RGB24 ? 3 : 2);
        return true;
    }

    bool start(const Sink& sink, QString* why) override {
        stop();
        if (fd_ < 0) return fail(why, QStringLiteral("%1 is not open").arg(path_));
        v4l2_requestbuffers req{};
        // Asks for four buffers; the driver may grant a different count, and the loop below uses
        // whatever it grants.
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 1)
            return fail(why, errnoText("VIDIOC_REQBUFS"));
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            // A failure part way unmaps the buffers mapped so far and releases them on the device.
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0) return unmapFail(why, errnoText("VIDIOC_QUERYBUF"));
            void* p = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (p == MAP_FAILED) return unmapFail(why, errnoText("mmap"));
            buffers_.push_back({p, buf.length});
            // Each buffer is queued as soon as it is mapped, so all of them are waiting to be
            // filled before STREAMON.
            if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) return unmapFail(why, errnoText("VIDIOC_QBUF"));
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return unmapFail(why, errnoText("VIDIOC_STREAMON"));
        running_ = true;
        thread_ = std::thread([this, sink] { run(sink); });
        return true;
    }

    void stop() override {
        // run() polls with a 200 ms time-out, so the join waits about that long at most, plus one
        // conversion.
        running_ = false;
        if (thread_.joinable()) thread_.join();
        // STREAMOFF is sent only when a stream was set up, and it comes before the buffers are
        // released.
        if (fd_ >= 0 && !buffers_.empty()) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
        unmap();
    }

    int boardType() const override { return 0; } // no model of the table: the caption stays
    bool setChannel(int channel) override {
        // The channel number is passed straight through as the device's input index.
        int input = channel;
        return fd_ >= 0 && xioctl(fd_, VIDIOC_S_INPUT, &input) == 0;
    }
    bool setLuminance(int value) override {
        // Luminance maps to the brightness control; the device decides its valid range and may
        // refuse a value.
        v4l2_control c{V4L2_CID_BRIGHTNESS, value};
        return fd_ >= 0 && xioctl(fd_, VIDIOC_S_CTRL, &c) == 0;
    }
    int luminance() const override {
        v4l2_control c{V4L2_CID_BRIGHTNESS, 0};
        // Reports 0 both when the device is closed and when the control cannot be read.
        return fd_ >= 0 && xioctl(fd_, VIDIOC_G_CTRL, &c) == 0 ? c.value : 0;
    }
    // Frames always arrive at the negotiated size.
    void setPictureSize(int, int) override {} // the caller scales

private:
    struct Mapped {
        void* start;
        size_t length;
    };

    bool fail(QString* why, const QString& text) {
        if (why) *why = QStringLiteral("%1: %2").arg(path_, text);
        return false;
    }
    bool unmapFail(QString* why, const QString& text) {
        unmap();
        return fail(why, text);
    }
    // Unmaps each buffer, then sends REQBUFS with the zeroed count to free the device buffers, so
    // a later start() can request them again.
    void unmap() {
        for (const Mapped& m : buffers_)
            v4l2_munmap(m.start, m.length);
        if (!buffers_.empty() && fd_ >= 0) {
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            xioctl(fd_, VIDIOC_REQBUFS, &req);
        }
        buffers_.clear();
    }
    void closeDevice() {
        if (fd_ >= 0) v4l2_close(fd_);
        fd_ = -1;
    }

    // Chooses the converter from the negotiated format; openDevice allows only these three.
    QImage convert(const uint8_t* data, size_t used) const {
        const FrameFormat f = format_ == V4L2_PIX_FMT_RGB24  ? FrameFormat::Rgb24
                              : format_ == V4L2_PIX_FMT_YUYV ? FrameFormat::Yuyv
                                                             : FrameFormat::Jpeg;
        return convertFrame(f, data, used, width_, height_, stride_);
    }

    void run(Sink sink) {
        while (running_) {
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, 200);
            if (r < 0 && errno == EINTR) continue;
            // An error or hang-up on the node means the device is gone: lost is reported once and
            // the thread ends, so no frame follows it.
            if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                if (sink.lost) sink.lost(QStringLiteral("%1 stopped answering").arg(path_));
                return;
            }
            // Time-out: go round again and check running_.
            if (r == 0) continue;
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
                // Possible with a non-blocking descriptor: the poll said readable, but no buffer
                // was ready yet.
                if (errno == EAGAIN) continue;
                if (sink.lost) sink.lost(errnoText("VIDIOC_DQBUF"));
                return;
            }
            // Errored buffers and indices outside the mapping are not delivered, but they are
            // still requeued below so the driver keeps them.
            if (buf.index < buffers_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
                const Mapped& m = buffers_[buf.index];
                // bytesused is capped at the mapping length, so conversion never reads past the
                // mapping.
                QImage img = convert(static_cast<const uint8_t*>(m.start), std::min<size_t>(buf.bytesused, m.length));
                // A frame the converter cannot decode comes back null and is dropped.
                if (!img.isNull() && sink.frame) sink.frame(std::move(img));
            }
            // Streaming needs each buffer handed back; once every buffer is held, the device has
            // nowhere to write.
            if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) {
                if (sink.lost) sink.lost(errnoText("VIDIOC_QBUF"));
                return;
            }
        }
    }

    QString path_;
    int fd_ = -1;
    uint32_t format_ = 0;
    int width_ = 0, height_ = 0, stride_ = 0;
    std::vector<Mapped> buffers_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

class V4l2Driver : public Driver {
public:
    // Scans and probes every candidate node on each call.
    int count() override { return int(captureDevices().size()); }
    std::unique_ptr<Source> open(int index, QString* why) override {
        const QStringList devices = captureDevices();
        if (index < 0 || index >= devices.size()) {
            if (why) *why = QStringLiteral("no capture device %1 (%2 found)").arg(index).arg(devices.size());
            return nullptr;
        }
        auto s = std::make_unique<V4l2Source>(devices[index]);
        if (!s->openDevice(why)) return nullptr;
        return s;
    }
};

} // namespace

std::unique_ptr<Driver> makeV4l2Driver() {
    return std::make_unique<V4l2Driver>();
}

} // namespace capture
