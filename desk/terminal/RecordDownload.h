#pragma once
// The download of the terminal's stored swipes into the swipe table, without the window. Every record
// is signed in as the desk would have signed it in at the record's own minute: classified against the
// time settings with the overtime files of its day and the grace from the day before, stored with the
// terminal's address. A record that matches a stored swipe (same card, same minute) is not stored again,
// so records captured live, or downloaded before, come in once. Each page of six records is stored in
// one transaction: a download that ends early keeps whole pages. Records of cards not registered are
// kept in a file beside the database and signed in by a later download once the card is issued.

#include "desk/signin/Classification.h"
#include "desk/terminal/KeptSwipes.h"
#include "desk/terminal/RecordLink.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class Clock;
class Database;
class EmployeeRoster;

namespace terminal {

struct DownloadSummary {
    int onTerminal = 0;   // what the terminal reported having
    int read = 0;         // records read and dealt with (whole pages)
    int stored = 0;       // new rows in the swipe table, kept swipes included
    int alreadyThere = 0; // records that matched a stored swipe
    int unknown = 0;      // records of unregistered cards (kept, not stored)
    int fromKept = 0;     // kept swipes of earlier downloads signed in now
    bool complete = false; // every record was read and dealt with
    bool stopped = false;  // the operator stopped it
    QString error;         // why it ended early, when it did
    bool todayStored = false; // a row of the clock's today was stored: the board needs a rebuild
    bool durable = false;     // what was stored is on disk: the terminal may be cleared

    // The text of the summary box.
    QString text() const;
};

struct DownloadHooks {
    std::function<void(int done, int total)> progress; // after each page
    std::function<bool()> stopRequested;               // asked before each page
};

class RecordDownload {
public:
    // keptPath: the file of swipes of unknown cards (beside the database).
    RecordDownload(RecordLink& link, Database& db, const EmployeeRoster& roster, const Clock& clock,
                   QString homeDir, QString keptPath);
    ~RecordDownload();

    void setTimes(const TimeSettings& t) { times_ = t; }
    void setAddress(int address) { address_ = address; }
    // How often a page that did not come is asked for again before the download gives up.
    void setPageRetries(int n) { retries_ = n; }

    // Runs the download on the open port. The kept swipes of known cards are signed in first.
    DownloadSummary run(const DownloadHooks& hooks = {});

    // Asks the terminal to delete its records, but only when it holds exactly `expected` records, so a
    // swipe made after the download is not lost. False with *error set otherwise.
    bool clearRecords(int expected, QString* error);

private:
    enum class Outcome { Stored, AlreadyThere, Unknown };
    DownloadSummary runPages(const DownloadHooks& hooks);
    bool signInKept(DownloadSummary& s, QString* error);
    bool storePage(const QList<StoredSwipe>& page, DownloadSummary& s, QList<KeptSwipe>& unknown, QString* error);
    bool signInOne(const QString& card, const QDateTime& at, Outcome* outcome, QString* error);

    RecordLink& link_;
    Database& db_;
    const EmployeeRoster& roster_;
    const Clock& clock_;
    QString home_;
    KeptSwipes kept_;
    TimeSettings times_;
    int address_ = 1;
    int retries_ = 2;
    QDate today_;
    // Records of one card and minute met in this run, to tell a second swipe in that minute from one
    // already stored.
    QHash<QString, int> seen_;
    // The lookup and the insert, prepared once per run.
    struct Statements;
    std::unique_ptr<Statements> st_;
};

} // namespace terminal
