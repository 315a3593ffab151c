#pragma once
// Keeping the terminal's clock right: its stored swipes carry its own time, so a drifting clock makes
// late and early wrong. The terminal's clock is compared with the desk's and set when they differ by
// more than a minute.

#include <QDateTime>
#include <QString>

class Clock;

namespace terminal {

class RecordLink;

struct ClockCheck {
    enum class Result { Right, Set, Failed };
    Result result = Result::Failed;
    qint64 driftSeconds = 0; // terminal minus desk
    QString text;            // for the status bar and the log
};

// Differences up to this many seconds are left alone.
inline constexpr qint64 kClockTolerance = 60;

// On the open port.
ClockCheck checkTerminalClock(RecordLink& link, int address, const Clock& desk);

// Appends "yyyy-mm-dd hh:mm:ss text" and CR LF to the terminal log file (NV820.log in the home).
bool appendTerminalLog(const QString& path, const QDateTime& at, const QString& text);

} // namespace terminal
