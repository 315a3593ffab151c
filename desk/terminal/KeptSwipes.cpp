/*
 * Reads and writes the kept-swipe file. lines() formats each swipe as card, comma,
 * minute-precision time and CR LF. load parses line by line and drops what does not parse, while
 * append adds to the end. replace rewrites the file through QSaveFile, or removes it when nothing
 * remains.
 */
#include "desk/terminal/KeptSwipes.h"

#include <QFile>
#include <QSaveFile>

namespace terminal {

namespace {
// Seconds are not written, so a reloaded swipe has zero seconds.
constexpr char kFormat[] = "yyyy-MM-dd hh:mm";

QByteArray lines(const QList<KeptSwipe>& swipes) {
    QByteArray out;
    for (const KeptSwipe& s : swipes)
        out += (s.card + QLatin1Char(',') + s.at.toString(QLatin1String(kFormat))).toUtf8() + "\r\n";
    return out;
}
} // namespace

bool KeptSwipes::load(QList<KeptSwipe>* out, QString* error) const {
    out->clear();
    QFile f(path_);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QList<QByteArray> all = f.readAll().split('\n');
    for (const QByteArray& raw : all) {
        // trimmed also drops the CR left after splitting on LF.
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        // A line with no comma, or one that starts with it and so has no card, is skipped.
        if (comma <= 0) continue;
        const QDateTime at = QDateTime::fromString(line.mid(comma + 1).trimmed(), QLatin1String(kFormat));
        // A time that does not match the format gives an invalid QDateTime, and that line is
        // skipped too.
        if (!at.isValid()) continue;
        out->append({line.left(comma).trimmed(), at});
    }
    return true;
}

bool KeptSwipes::append(const QList<KeptSwipe>& swipes, QString* error) const {
    if (swipes.isEmpty()) return true;
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(lines(swipes)) < 0 || !f.flush()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool KeptSwipes::replace(const QList<KeptSwipe>& swipes, QString* error) const {
    if (swipes.isEmpty()) {
        // A file already absent counts as replaced.
        if (!QFile::exists(path_) || QFile::remove(path_)) return true;
        if (error) *error = QStringLiteral("cannot remove ") + path_;
        return false;
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) || f.write(lines(swipes)) < 0 || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace terminal
