#pragma once
// Stored swipes of cards that were not registered when they were downloaded: kept in a text file beside
// the database, one "card,yyyy-mm-dd hh:mm" a line (CR LF), so that the next download signs them in
// once the card has been issued.

#include <QDateTime>
#include <QList>
#include <QString>

namespace terminal {

struct KeptSwipe {
    QString card;
    QDateTime at;
    bool operator==(const KeptSwipe&) const = default;
};

class KeptSwipes {
public:
    explicit KeptSwipes(QString path) : path_(std::move(path)) {}
    static constexpr const char* kFileName = "UnknownCards.txt";

    const QString& path() const { return path_; }
    // The kept swipes in file order; an empty list when there is no file. False with *error set when
    // the file exists but cannot be read. Lines that are no swipe are skipped.
    bool load(QList<KeptSwipe>* out, QString* error) const;
    // Appends the swipes; false with *error set when the file cannot be written.
    bool append(const QList<KeptSwipe>& swipes, QString* error) const;
    // Replaces the file's content with the swipes (no file when there are none); written to a new file
    // first and renamed over the old one, so a failure loses nothing.
    bool replace(const QList<KeptSwipe>& swipes, QString* error) const;

private:
    QString path_;
};

} // namespace terminal
