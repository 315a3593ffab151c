#pragma once
// A pipe that wakes a thread sleeping in poll(): the simulators' device threads wait on their
// pseudo-terminal and on this, so that stop() never has to wait for a time-out.

#include <fcntl.h>
#include <unistd.h>

namespace serial {

class WakePipe {
public:
    WakePipe() = default;
    ~WakePipe() { close(); }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    bool open() {
        close();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        read_ = fds[0];
        write_ = fds[1];
        return true;
    }
    void close() {
        if (read_ >= 0) ::close(read_);
        if (write_ >= 0) ::close(write_);
        read_ = write_ = -1;
    }
    // The descriptor to poll for POLLIN.
    int readFd() const { return read_; }
    void wake() {
        char c = 1;
        [[maybe_unused]] auto n = ::write(write_, &c, 1);
    }
    // Empties the pipe after a wake-up.
    void drain() {
        char buf[64];
        while (::read(read_, buf, sizeof buf) > 0) {
        }
    }

private:
    int read_ = -1;
    int write_ = -1;
};

} // namespace serial
