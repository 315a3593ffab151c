#include "desk/terminal/TerminalClock.h"

#include "common/Clock.h"
#include "desk/terminal/RecordLink.h"

#include <QFile>

namespace terminal {

ClockCheck checkTerminalClock(RecordLink& link, int address, const Clock& desk) {
    ClockCheck c;
    QDateTime theirs;
    if (link.dateTime(address, theirs) != 1) {
        c.text = QStringLiteral("读取感应机时钟失败！");
        return c;
    }
    const QDateTime ours = desk.now();
    c.driftSeconds = ours.secsTo(theirs);
    if (std::abs(c.driftSeconds) <= kClockTolerance) {
        c.result = ClockCheck::Result::Right;
        c.text = QStringLiteral("感应机时钟准确（相差%1秒）。").arg(c.driftSeconds);
        return c;
    }
    // The terminal's own time, shown as it was, tells the operator how far off it had gone.
    const QString was = theirs.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Set to the desk's time as it is now, not as it was before the read.
    if (link.setDateTime(address, desk.now()) != 1) {
        c.text = QStringLiteral("感应机时钟(%1)相差%2秒，校准失败！").arg(was).arg(c.driftSeconds);
        return c;
    }
    c.result = ClockCheck::Result::Set;
    c.text = QStringLiteral("感应机时钟(%1)相差%2秒，已校准。").arg(was).arg(c.driftSeconds);
    return c;
}

bool appendTerminalLog(const QString& path, const QDateTime& at, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray line = (at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text).toUtf8() + "\r\n";
    return f.write(line) == line.size();
}

} // namespace terminal
