#pragma once
// Reading holds the serial port, so it is stopped around everything that needs the port or must not be
// interrupted by a swipe (a window that reads cards itself, a roster reload, a board rebuild, a report
// run) and started again afterwards when it was running. ReadingPause does both for the length of a
// scope, whatever way the scope ends. Nested pauses are harmless: the inner one finds reading stopped.

class ReadingSwitch {
public:
    virtual ~ReadingSwitch() = default;
    virtual bool readingActive() const = 0;
    virtual void stopReading() = 0;
    virtual void startReading() = 0;
};

class ReadingPause {
public:
    explicit ReadingPause(ReadingSwitch& reading) : reading_(reading), was_(reading.readingActive()) {
        if (was_) reading_.stopReading();
    }
    ~ReadingPause() {
        if (was_) reading_.startReading();
    }
    ReadingPause(const ReadingPause&) = delete;
    ReadingPause& operator=(const ReadingPause&) = delete;

    bool wasActive() const { return was_; }

private:
    ReadingSwitch& reading_;
    bool was_;
};
