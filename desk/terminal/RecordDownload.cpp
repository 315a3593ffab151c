/*
 * Downloads the terminal's swipes page by page and signs each one in as a row of
 * MH_AttendResourceRecord. run wraps runPages in PageSync, which relaxes disk syncing for the
 * pages and syncs once at the end. runPages prepares the count and insert statements, first signs
 * in kept swipes whose card is now known, then reads pages of six from RecordLink. storePage runs
 * each page through signInOne inside one transaction and adds to the summary only after the
 * commit. Unknown cards are appended to the kept file, and a card and minute already kept is not
 * added again.
 */
#include "desk/terminal/RecordDownload.h"

#include "common/Clock.h"
#include "desk/board/EmployeeRoster.h"
#include "desk/db/Database.h"
#include "desk/db/Sql.h"
#include "desk/reader/Frames.h"
#include "desk/signin/OvertimeFile.h"
#include "desk/signin/SignInAt.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

namespace terminal {

namespace {

// Identifies a card's minute: the card text, an @ and twelve digits from year to minute, with
// seconds playing no part.
QString key(const QString& card, const QDateTime& at) {
    return card + QLatin1Char('@') + at.toString(QStringLiteral("yyyyMMddhhmm"));
}

QDateTime toMinute(const QDateTime& at) {
    return QDateTime(at.date(), QTime(at.time().hour(), at.time().minute()));
}

} // namespace

QString DownloadSummary::text() const {
    QString t = QStringLiteral("感应机共有刷卡记录%1条，本次读取%2条：\n新存入%3条，已有%4条，未开户卡%5条。")
                    .arg(onTerminal)
                    .arg(read)
                    .arg(stored)
                    .arg(alreadyThere)
                    .arg(unknown);
    if (fromKept > 0) t += QStringLiteral("\n以前未开户卡的刷卡记录补存%1条。").arg(fromKept);
    if (stopped)
        t += QStringLiteral("\n下载已停止，第%1条以后的记录未读取。").arg(read);
    else if (!error.isEmpty())
        t += QStringLiteral("\n下载未完成，第%1条以后的记录未读取：%2").arg(read).arg(error);
    return t;
}

struct RecordDownload::Statements {
    QSqlQuery count;
    QSqlQuery insert;
    explicit Statements(const QSqlDatabase& db) : count(db), insert(db) {}
};

// Defined here, where Statements is complete, as unique_ptr must destroy it.
RecordDownload::~RecordDownload() = default;

RecordDownload::RecordDownload(RecordLink& link, Database& db, const EmployeeRoster& roster, const Clock& clock,
                               QString homeDir, QString keptPath)
    : link_(link), db_(db), roster_(roster), clock_(clock), home_(std::move(homeDir)), kept_(std::move(keptPath)) {}

bool RecordDownload::signInOne(const QString& card, const QDateTime& at, Outcome* outcome, QString* error) {
    const int i = roster_.findCard(card);
    if (i < 0) {
        *outcome = Outcome::Unknown;
        return true;
    }
    // The n-th record of a card in one minute is stored when fewer than n rows of that card and minute
    // are there: a swipe captured live, or downloaded before, comes in once; two swipes in a minute twice.
    const int nth = ++seen_[key(card, at)];
    QSqlQuery& q = st_->count;
    q.addBindValue(sql::dateTimeText(at));
    // at is already a whole minute, so at to at+59 seconds covers that minute only.
    q.addBindValue(sql::dateTimeText(at.addSecs(59)));
    q.addBindValue(card);
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const int there = q.value(0).toInt();
    // finish releases the result so the same prepared query can be bound and run for the next
    // record.
    q.finish();
    if (there >= nth) {
        *outcome = Outcome::AlreadyThere;
        return true;
    }

    Classification c;
    if (!classifyAt(OvertimeFile(home_), times_, card, at, &c, error)) return false;
    const SignInRecord r =
        asStored(signInRow(card, roster_.lineName(i), roster_.DeptList().at(i), at, c, QString::number(address_)));
    QSqlQuery& ins = st_->insert;
    // Bound in the column order of the prepared insert; changing one means changing the other.
    for (const QVariant& v : {QVariant(r.Empl_Name), QVariant(r.Dept_Name), QVariant(r.RE_Flag), QVariant(r.RE_Content),
                              QVariant(r.ADFlag), QVariant(sql::dateTimeText(r.Brush_Date)), QVariant(r.Brush_Hour),
                              QVariant(r.Brush_Minute), QVariant(r.Brush_Second), QVariant(r.Card_Cord),
                              QVariant(r.Clock_Address)})
        ins.addBindValue(v);
    if (!ins.exec()) {
        *error = ins.lastError().text();
        return false;
    }
    *outcome = Outcome::Stored;
    return true;
}

bool RecordDownload::signInKept(DownloadSummary& s, QString* error) {
    QList<KeptSwipe> all;
    // A missing file loads as empty, and with no known card nothing below runs, not even a
    // transaction.
    if (!kept_.load(&all, error)) return false;
    QList<KeptSwipe> still;
    bool any = false;
    for (const KeptSwipe& k : all) {
        if (roster_.findCard(k.card) < 0)
            still.append(k);
        else
            any = true;
    }
    if (!any) return true;

    QSqlDatabase db = db_.connection();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    int stored = 0;
    bool today = false;
    // Every known kept swipe goes in one transaction; a failure rolls all back and leaves the file
    // as it was, so they are tried again next run.
    for (const KeptSwipe& k : all) {
        if (roster_.findCard(k.card) < 0) continue;
        Outcome o{};
        if (!signInOne(k.card, k.at, &o, error)) {
            db.rollback();
            return false;
        }
        if (o == Outcome::Stored) {
            ++stored;
            today = today || k.at.date() == today_;
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    // Stored, so no longer kept; a file that cannot be rewritten only means they are met again as
    // already there.
    kept_.replace(still, nullptr);
    // Assigned rather than added, as signInKept runs once per download.
    s.fromKept = stored;
    s.stored += stored;
    s.todayStored = s.todayStored || today;
    return true;
}

bool RecordDownload::storePage(const QList<StoredSwipe>& page, DownloadSummary& s, QList<KeptSwipe>& unknown,
                               QString* error) {
    QSqlDatabase db = db_.connection();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    int stored = 0, there = 0, unknowns = 0;
    bool today = false;
    QList<KeptSwipe> newUnknown;
    for (const StoredSwipe& r : page) {
        // The numeric card becomes its display text, and that one text serves the roster lookup,
        // the stored row and the kept file.
        const QString card = QString::fromStdString(reader::cardDisplay(r.card, 10));
        const QDateTime at = toMinute(r.at);
        Outcome o{};
        if (!signInOne(card, at, &o, error)) {
            db.rollback();
            return false;
        }
        switch (o) {
        case Outcome::Stored:
            ++stored;
            today = today || at.date() == today_;
            break;
        case Outcome::AlreadyThere: ++there; break;
        case Outcome::Unknown:
            ++unknowns;
            newUnknown.append({card, at});
            break;
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    // Totals move only after the commit, so a page rolled back counts for nothing and read covers
    // committed pages only.
    s.read += static_cast<int>(page.size());
    s.stored += stored;
    s.alreadyThere += there;
    s.unknown += unknowns;
    s.todayStored = s.todayStored || today;
    unknown += newUnknown;
    return true;
}

namespace {
// A sync per page would cost more than the sign-in itself. The pages are still written whole, one
// transaction each; a power cut can lose the last pages, which the terminal still holds. At the end
// the log goes into the database file with one sync, and only then may the terminal be cleared.
class PageSync {
public:
    // Constructor and destructor bracket the download, so the FULL setting returns even when
    // runPages leaves early.
    explicit PageSync(Database& db) : db_(db) { db_.exec(QStringLiteral("PRAGMA synchronous=NORMAL")); }
    ~PageSync() { db_.exec(QStringLiteral("PRAGMA synchronous=FULL")); }
    bool flush() {
        db_.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        return db_.checkpoint();
    }

private:
    Database& db_;
};
} // namespace

DownloadSummary RecordDownload::run(const DownloadHooks& hooks) {
    PageSync sync(db_);
    DownloadSummary s = runPages(hooks);
    // Flushed after every outcome, stopped or failed included, so committed pages reach the file;
    // the checkpoint's result becomes durable.
    s.durable = sync.flush();
    return s;
}

DownloadSummary RecordDownload::runPages(const DownloadHooks& hooks) {
    DownloadSummary s;
    today_ = clock_.today();
    seen_.clear();
    QString error;
    // Prepared on this run's connection; signInOne reaches them through st_ for every record.
    st_ = std::make_unique<Statements>(db_.connection());
    if (!st_->count.prepare(QStringLiteral("select count(*) from MH_AttendResourceRecord where Brush_Date>=? and "
                                           "Brush_Date<=? and Card_Cord=?")) ||
        !st_->insert.prepare(QStringLiteral(
            "insert into MH_AttendResourceRecord (Empl_Name,Dept_Name,RE_Flag,RE_Content,ADFlag,Brush_Date,"
            "Brush_Hour,Brush_Minute,Brush_Second,Card_Cord,Clock_Address) values (?,?,?,?,?,?,?,?,?,?,?)"))) {
        s.error = st_->count.lastError().text() + st_->insert.lastError().text();
        return s;
    }
    if (!signInKept(s, &error)) {
        s.error = error;
        return s;
    }
    // A kept swipe signed in above is the same swipe as the terminal's record of it.
    seen_.clear();

    QList<KeptSwipe> keptNow;
    // Loaded again because signInKept may have rewritten the file; its keys stop a swipe already
    // kept from being added twice.
    if (!kept_.load(&keptNow, &error)) {
        s.error = error;
        return s;
    }
    QSet<QString> keptKeys;
    for (const KeptSwipe& k : keptNow)
        keptKeys.insert(key(k.card, k.at));

    if (link_.recordCount(address_, s.onTerminal) != 1) {
        s.error = QStringLiteral("读取感应机记录总数失败！");
        return s;
    }
    if (hooks.progress) hooks.progress(0, s.onTerminal);
    // Worked example: onTerminal 14 reads pages at k = 1, 7 and 13. The third yields records 13
    // and 14 only, fewer than six, so the loop breaks and the download is complete.
    int k = 1;
    while (k <= s.onTerminal) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            s.stopped = true;
            return s;
        }
        RecordPage page{};
        int failures = 0;
        // One request plus retries_ more: with the default 2, the third failure in a row ends the
        // download.
        while (link_.records(address_, k, page) != 1) {
            if (++failures > retries_) {
                s.error = QStringLiteral("感应机没有应答。");
                return s;
            }
        }
        QList<StoredSwipe> records;
        // Stops at six, at the reported count or at the first empty slot, whichever comes first.
        for (int i = 0; i < kPageSize && k + i <= s.onTerminal && page[i].card != 0; ++i)
            records.append(page[i]);
        QList<KeptSwipe> unknown;
        if (!storePage(records, s, unknown, &error)) {
            s.error = error;
            return s;
        }
        QList<KeptSwipe> toKeep;
        for (const KeptSwipe& u : unknown) {
            if (!keptKeys.contains(key(u.card, u.at))) toKeep.append(u);
            // Inserted either way, so a repeat later in this run is also skipped.
            keptKeys.insert(key(u.card, u.at));
        }
        if (!kept_.append(toKeep, &error)) {
            s.error = error;
            return s;
        }
        if (hooks.progress) hooks.progress(s.read, s.onTerminal);
        // A page that ends before the count: the terminal holds no more.
        if (records.size() < kPageSize) break;
        k += kPageSize;
    }
    // Reached only when every page came and was stored; a stop or error returns earlier with
    // complete false.
    s.complete = true;
    return s;
}

bool RecordDownload::clearRecords(int expected, QString* error) {
    int count = 0;
    if (link_.recordCount(address_, count) != 1) {
        *error = QStringLiteral("读取感应机记录总数失败！");
        return false;
    }
    if (count != expected) {
        *error = QStringLiteral("感应机在下载后又有新的刷卡记录，未清除。");
        return false;
    }
    if (link_.deleteRecords(address_) != 1) {
        *error = QStringLiteral("清除感应机刷卡记录失败！");
        return false;
    }
    return true;
}

} // namespace terminal
