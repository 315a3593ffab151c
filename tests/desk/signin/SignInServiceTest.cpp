/*
 * Tests SignInService end to end over a real SQLite swipe table, a roster of three employees, a
 * DayBoard and the overtime files under a temporary home. Each test sets FixedClock before signIn,
 * so the stored time and the late or early classification follow that time. Callbacks record
 * status texts, processEvents calls, acknowledgements, played sound paths and the board changes
 * handed over, so tests check both what happened and in what order. In the cases shown, an Empty,
 * Unknown or Failed result leaves the table and the board as they were.
 */
#include "desk/signin/SignInService.h"

#include "desk/board/BoardQueries.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/signin/DatasetSwipeStore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The swipe table in a real database file, written through the desk's own store.
class SqliteSwipeStore : public SwipeStore {
public:
    // The order matters: the Dataset needs the opened connection, and DatasetSwipeStore wraps the
    // opened Dataset.
    explicit SqliteSwipeStore(const QString& path) {
        QString error;
        EXPECT_TRUE(Database::createFile(path, &error)) << error.toStdString();
        EXPECT_TRUE(db_.openFile(path)) << db_.error().toStdString();
        ds_ = std::make_unique<Dataset>(db_.connection(), board_sql::kSwipeHistoryInitial);
        EXPECT_TRUE(ds_->open()) << ds_->error().toStdString();
        store_ = std::make_unique<DatasetSwipeStore>(*ds_);
    }

    bool exec(const QString& sql) { return db_.exec(sql); }

    // Appends go through the desk's own DatasetSwipeStore, so rows are written as the desk writes
    // them, including the shortened long name.
    bool append(const SignInRecord& r, QString* error) override { return store_->append(r, error); }

    // Rows as "name|card|duty|flag|content|address", in order.
    QStringList rows() {
        // Rows come back in SDID order, which is insertion order. Empty fields show as adjacent
        // bars, as in "上|||7".
        QSqlQuery q(db_.connection());
        q.exec(QStringLiteral("select Empl_Name, Card_Cord, ADFlag, RE_Flag, RE_Content, Clock_Address from "
                              "MH_AttendResourceRecord order by SDID"));
        QStringList out;
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << q.value(i).toString();
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    // Declared first so it is destroyed after the Dataset and store that use its connection.
    Database db_;
    std::unique_ptr<Dataset> ds_;
    std::unique_ptr<DatasetSwipeStore> store_;
};

class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The third name is longer than the swipe table keeps, and the second card has lower-case
        // letters. Later tests depend on both.
        roster.load(
            {{QStringLiteral("王小东"), QStringLiteral("1001"), QStringLiteral("办公室")},
             {QStringLiteral("李明"), QStringLiteral("00ab"), QStringLiteral("生产部")},
             {QStringLiteral("欧阳一二三四五六七"), QStringLiteral("1003"), QStringLiteral("销售部")}});
        board.rebuild(roster, {});
        service.setTimes(TimeSettings{});
    }

    // Sets the clock on the fixed day and signs in. fromReader false means the card was typed into
    // the box.
    SignInService::Outcome swipeAt(const QTime& t, const QString& card = QStringLiteral("1001"),
                                   bool fromReader = false) {
        clock.set(QDateTime(day, t));
        return service.signIn(card, fromReader);
    }

    QTemporaryDir home;
    QDate day{2006, 1, 9};
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(8, 0))};
    EmployeeRoster roster;
    DayBoard board;
    // Initialized after home, so the database file is created inside the temporary directory.
    SqliteSwipeStore store{home.filePath(QStringLiteral("swipes.db"))};
    QStringList statuses;
    int processed = 0;
    int acks = 0;
    QStringList played;
    bool playWorks = true;
    // The callbacks are, in order: status text, event processing, acknowledgement, play (which
    // returns playWorks), and the board change.
    SignInService service{roster,
                          board,
                          clock,
                          store,
                          home.path(),
                          SignInCallbacks{[this](const QString& s) { statuses << s; },
                                          [this] { ++processed; }, [this] { ++acks; },
                                          [this](const QString& p) {
                                              played << p;
                                              return playWorks;
                                          },
                                          [this](const DayBoard::Change& c) {
                                              taken << c.signInLine;
                                              statusesBeforeTaken << statuses.size();
                                          }}};
    // Declared after service, but only its callbacks touch them, and those run only once signIn is
    // called.
    QStringList taken;                    // sign-in lines handed over as the board took them
    QList<qsizetype> statusesBeforeTaken; // how many status texts had been shown by then
};

// The worked classification, through the whole sign-in with the real overtime files.
TEST_F(SignIn, ClassifiesWithAndWithoutYesterdaysOvertimeFile) {
    const struct {
        QTime at;
        const char* yesterday; // "no", "yes", or "either" (run both ways)
        const char* duty;
        const char* content;
        bool overtime;
    } cases[] = {
        {QTime(8, 20, 10), "either", "上", "", false},
        {QTime(8, 35, 59), "no", "上", "", false},
        {QTime(8, 36, 0), "no", "上", "迟到1分钟", false},
        {QTime(9, 50), "yes", "上", "", false},
        {QTime(10, 5), "yes", "上", "迟到5分钟", false},
        {QTime(10, 5), "no", "上", "迟到90分钟", false},
        {QTime(12, 0, 30), "no", "上", "迟到205分钟", false},
        {QTime(12, 1), "either", "下", "早退299分钟", false},
        {QTime(17, 0), "either", "下", "", false},
        {QTime(22, 0), "either", "下", "", true},
    };
    // Without yesterday's overtime entry, a worker is late from 08:36:00. With it, lateness counts
    // from a later time: 09:50 is on time and 10:05 is 5 minutes late, not 90. 12:00:30 counts 205
    // late minutes from 08:35. From 12:01 the swipe is off duty, 299 minutes early against 17:00.
    // 22:00 writes today's overtime file.
    const OvertimeFile files(home.path());
    const QString yesterdayFile = files.filePath(day.addDays(-1));
    for (const auto& c : cases) {
        for (bool inFile : {false, true}) {
            const QString mode = QString::fromLatin1(c.yesterday);
            // "either" runs both ways. "no" skips the run with the file, and "yes" skips the run
            // without it.
            if (mode == QLatin1String(inFile ? "no" : "yes")) continue;
            // Both files are removed before each run so that no earlier case carries over.
            QFile::remove(files.filePath(day));
            QFile::remove(yesterdayFile);
            if (inFile) {
                ASSERT_TRUE(files.AppendLine(day.addDays(-1), QStringLiteral("1001"), nullptr));
            }

            const SignInService::Outcome o = swipeAt(c.at);
            const std::string what = c.at.toString().toStdString() + (inFile ? " in file" : " not in file");
            ASSERT_EQ(o.result, SignInService::Result::Stored) << what;
            EXPECT_EQ(o.record.ADFlag, QString::fromUtf8(c.duty)) << what;
            EXPECT_EQ(o.record.RE_Content, QString::fromUtf8(c.content)) << what;
            EXPECT_EQ(o.record.RE_Flag, *c.content ? QStringLiteral("Y") : QString()) << what;
            // The stored hour, minute and second equal the clock's whole seconds: 08:20:10 gives
            // 30010.
            EXPECT_EQ(o.record.Brush_Hour * 3600 + o.record.Brush_Minute * 60 + o.record.Brush_Second,
                      c.at.msecsSinceStartOfDay() / 1000);
            EXPECT_EQ(QFile::exists(files.filePath(day)), c.overtime) << what;
        }
    }
}

// The window draws a sign-in's lines when the board takes them, before any status text (and the
// message processing that follows it) can let another sign-in in.
TEST_F(SignIn, HandsTheBoardChangeOverBeforeTheStatusText) {
    service.setCallNames(true);
    const SignInService::Outcome o = swipeAt(QTime(8, 50));
    ASSERT_EQ(o.result, SignInService::Result::Stored);
    EXPECT_EQ(taken, QStringList{o.board.signInLine});
    // The board change was handed over with zero status texts shown. The unknown card that follows
    // hands over nothing.
    EXPECT_EQ(statusesBeforeTaken, QList<qsizetype>{0});
    EXPECT_EQ(statuses.value(0), QStringLiteral("员工刷卡签到成功！"));
    EXPECT_TRUE(swipeAt(QTime(9, 0), QStringLiteral("9999")).result == SignInService::Result::Unknown);
    EXPECT_EQ(taken.size(), 1);
}

TEST_F(SignIn, EmptyAndUnknownCardsStoreNothing) {
    const struct {
        const char* box;
        SignInService::Result result;
        const char* status;
    } cases[] = {
        {"", SignInService::Result::Empty, "卡号不能为空!"},
        {"   ", SignInService::Result::Empty, "卡号不能为空!"},
        {" 1001", SignInService::Result::Unknown, "该卡号未开户!"}, // the lookup does not trim
        {"1001 ", SignInService::Result::Unknown, "该卡号未开户!"},
        {"9999", SignInService::Result::Unknown, "该卡号未开户!"},
    };
    // Reader swipes under RS485 still get no acknowledgement when the card is empty or unknown.
    service.setReaderKind(QStringLiteral("RS485"));
    service.setClockAddress(7);
    for (const auto& c : cases) {
        statuses.clear();
        EXPECT_EQ(swipeAt(QTime(8, 0), QString::fromUtf8(c.box), true).result, c.result) << c.box;
        EXPECT_EQ(statuses, QStringList{QString::fromUtf8(c.status)}) << c.box;
    }
    EXPECT_TRUE(store.rows().isEmpty());
    EXPECT_TRUE(board.SignInLines().isEmpty());
    EXPECT_EQ(board.OnDutyAbsentList().size(), 3);
    EXPECT_EQ(acks, 0);
    EXPECT_EQ(service.clockAddress(), 7);

    // After an unknown card from a reader at address 7, a typed sign-in stores that address.
    EXPECT_EQ(swipeAt(QTime(8, 1), QStringLiteral("00AB")).result, SignInService::Result::Stored);
    EXPECT_EQ(store.rows(), QStringList{QStringLiteral("李明|00AB|上|||7")}); // the box text as typed
}

TEST_F(SignIn, StoresTheReaderAddressAndAcknowledgesOnlyRs485ReaderSwipes) {
    service.setReaderKind(QStringLiteral("RS485"));
    // The typed swipe stores the address 0 it starts with. After a stored sign-in the address
    // reads 90. Set to 5, the next row stores 5, and the following rows store 90 again.
    EXPECT_EQ(swipeAt(QTime(8, 0)).result, SignInService::Result::Stored); // typed: no acknowledgement
    EXPECT_EQ(acks, 0);
    EXPECT_EQ(service.clockAddress(), 90);
    service.setClockAddress(5);
    swipeAt(QTime(8, 1), QStringLiteral("00ab"), true);
    EXPECT_EQ(acks, 1);
    swipeAt(QTime(8, 2), QStringLiteral("1003"), true);
    EXPECT_EQ(acks, 2);
    // Under RS232, reader swipes are no longer acknowledged.
    service.setReaderKind(QStringLiteral("RS232"));
    swipeAt(QTime(8, 3), QStringLiteral("1001"), true);
    EXPECT_EQ(acks, 2);
    EXPECT_EQ(store.rows(),
              QStringList({QStringLiteral("王小东|1001|上|||0"), QStringLiteral("李明|00ab|上|||5"),
                           QStringLiteral("欧阳一二三四五六|1003|上|||90"),
                           QStringLiteral("王小东|1001|上|||90")}));
}

TEST_F(SignIn, UpdatesTheBoardFromTheStoredRow) {
    statuses.clear();
    processed = 0;
    const SignInService::Outcome first = swipeAt(QTime(8, 40, 5));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("员工刷卡签到成功！")});
    // A stored sign-in without name calling processes events five times.
    EXPECT_EQ(processed, 5);
    EXPECT_EQ(first.board.signInLine, board.SignInLines().constLast());
    EXPECT_EQ(board.SignInLines(), QStringList{DayBoard::signInLine(1, first.record)});
    // The line starts with a three-digit sequence number, then the name, department, date and
    // time.
    EXPECT_TRUE(board.SignInLines()[0].startsWith(
        QStringLiteral("001    王小东            办公室  2006.01.09 08:40:05")));
    EXPECT_EQ(board.LateList(), QStringList{DayBoard::listLine(1, first.record)});
    // Row 0 is where this employee stood in the on-duty absent list before leaving it.
    EXPECT_EQ(first.board.onDutyAbsentRow, 0);
    swipeAt(QTime(8, 50)); // late again: an exception line, no second late line
    // Each late swipe adds an exception line, but the late list keeps one line per employee.
    EXPECT_EQ(board.ExceptionLines().size(), 2);
    EXPECT_EQ(board.LateList().size(), 1);

    // The table keeps 8 characters of a longer name; the board shows that row, and the employee
    // still leaves the absent list.
    const SignInService::Outcome longName = swipeAt(QTime(17, 30), QStringLiteral("1003"));
    EXPECT_EQ(longName.record.Empl_Name, QStringLiteral("欧阳一二三四五六"));
    EXPECT_TRUE(board.SignInLines().constLast().startsWith(QStringLiteral("003  欧阳一二  ")));
    // Row 2 is the long-named employee's place in the off-duty absent list, which afterwards holds
    // only the other two.
    EXPECT_EQ(longName.board.offDutyAbsentRow, 2);
    EXPECT_EQ(board.OffDutyAbsentList().entries(),
              QStringList({QStringLiteral("王小东"), QStringLiteral("李明")}));
}

// Pending messages may run the roster reload in the middle of a sign-in; the sign-in goes on with the
// employee it found.
TEST_F(SignIn, RosterReloadedWhileMessagesAreProcessed) {
    EmployeeRoster reloaded;
    reloaded.load({{QStringLiteral("赵六"), QStringLiteral("2001"), QStringLiteral("财务部")}});
    SignInCallbacks cb;
    int calls = 0;
    cb.processEvents = [&] {
        if (++calls == 2) reloaded.load({}); // after the lookup
    };
    // The service looks up this separate roster. The record keeps the name and department found
    // before the roster is cleared.
    SignInService s(reloaded, board, clock, store, home.path(), cb);
    clock.set(QDateTime(day, QTime(8, 0)));
    const SignInService::Outcome o = s.signIn(QStringLiteral("2001"), false);
    ASSERT_EQ(o.result, SignInService::Result::Stored);
    EXPECT_EQ(o.record.Empl_Name, QStringLiteral("赵六"));
    EXPECT_EQ(o.record.Dept_Name, QStringLiteral("财务部"));
}

TEST_F(SignIn, TwoOvertimeSwipesAppendTwoLines) {
    swipeAt(QTime(22, 0));
    swipeAt(QTime(23, 15), QStringLiteral("00ab"));
    swipeAt(QTime(22, 30));
    QFile f(OvertimeFile(home.path()).filePath(day));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each overtime swipe appends its card as typed, ending in CRLF, and repeats are kept.
    EXPECT_EQ(f.readAll(), QByteArray("1001\r\n00ab\r\n1001\r\n"));
    // The next morning the overtime worker is late only after the grace time.
    clock.set(QDateTime(day.addDays(1), QTime(10, 5)));
    EXPECT_EQ(service.signIn(QStringLiteral("1001"), false).record.RE_Content, QStringLiteral("迟到5分钟"));
    clock.set(QDateTime(day.addDays(1), QTime(10, 5)));
    // The file holds "00ab", so the typed "00AB" isn't found there and is counted 90 minutes late:
    // the overtime match is case-sensitive.
    EXPECT_EQ(service.signIn(QStringLiteral("00AB"), false).record.RE_Content, QStringLiteral("迟到90分钟"));
}

TEST_F(SignIn, OvertimeFileFailureStoresNothing) {
    // A plain file named AddShift where the overtime file goes makes the overtime write fail at
    // 22:00. Nothing is stored or shown, and the address stays at its initial 0.
    QFile blocker(home.filePath(QStringLiteral("AddShift")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    statuses.clear();
    const SignInService::Outcome o = swipeAt(QTime(22, 0));
    EXPECT_EQ(o.result, SignInService::Result::Failed);
    EXPECT_TRUE(o.error.contains(QStringLiteral("AddShift"))) << o.error.toStdString();
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(store.rows().isEmpty());
    EXPECT_TRUE(board.SignInLines().isEmpty());
    EXPECT_EQ(board.OffDutyAbsentList().size(), 3);
    EXPECT_EQ(service.clockAddress(), 0);
    // A swipe that needs no overtime file still goes through.
    EXPECT_EQ(swipeAt(QTime(8, 0)).result, SignInService::Result::Stored);
}

TEST_F(SignIn, RefusedRowLeavesTheBoardAlone) {
    swipeAt(QTime(8, 0));
    const QStringList before = board.SignInLines();
    // The trigger aborts every insert, and its message reaches the Outcome's error text.
    ASSERT_TRUE(store.exec("create trigger full before insert on MH_AttendResourceRecord "
                           "begin select raise(abort, 'database is full'); end"));
    statuses.clear();
    service.setClockAddress(5);
    service.setReaderKind(QStringLiteral("RS485"));
    const SignInService::Outcome o = swipeAt(QTime(8, 40), QStringLiteral("00ab"), true);
    EXPECT_EQ(o.result, SignInService::Result::Failed);
    EXPECT_TRUE(o.error.contains(QStringLiteral("database is full"))) << o.error.toStdString();
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(board.SignInLines(), before);
    EXPECT_TRUE(board.ExceptionLines().isEmpty());
    EXPECT_TRUE(board.LateList().isEmpty());
    EXPECT_EQ(board.OnDutyAbsentList().entries(),
              QStringList({QStringLiteral("李明"), QStringLiteral("欧阳一二三四五六七")}));
    // A refused row leaves the address at 5 rather than moving it to 90, and sends no
    // acknowledgement even for an RS485 reader swipe.
    EXPECT_EQ(service.clockAddress(), 5);
    EXPECT_EQ(acks, 0);
    EXPECT_EQ(store.rows().size(), 1);
}

TEST_F(SignIn, CallsTheName) {
    service.setCallNames(true);
    const struct {
        bool file;
        bool plays;
        QStringList after; // statuses after the success text
    } cases[] = {
        {false, true, {QStringLiteral("该员工没有录音，播叫失败！")}},
        {true, true, {QStringLiteral("正在播叫，请稍等..."), QStringLiteral("播叫成功！")}},
        {true, false, {QStringLiteral("正在播叫，请稍等..."), QStringLiteral("播叫失败！")}},
    };
    // Without a recording, play isn't called and one failure text follows. With one, the play
    // callback gets the file path, and its return value picks the success or failure text.
    const QString wav = home.filePath(QStringLiteral("EmpSound/王小东.wav"));
    for (const auto& c : cases) {
        QFile::remove(wav);
        if (c.file) {
            QDir().mkpath(home.filePath(QStringLiteral("EmpSound")));
            QFile f(wav);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        playWorks = c.plays;
        statuses.clear();
        played.clear();
        EXPECT_EQ(swipeAt(QTime(8, 0)).result, SignInService::Result::Stored);
        EXPECT_EQ(statuses, QStringList{QStringLiteral("员工刷卡签到成功！")} + c.after);
        EXPECT_EQ(played, c.file ? QStringList{wav} : QStringList{});
    }
    service.setCallNames(false);
    statuses.clear();
    swipeAt(QTime(8, 1));
    // With name calls off, only the success text appears.
    EXPECT_EQ(statuses, QStringList{QStringLiteral("员工刷卡签到成功！")});
}

TEST_F(SignIn, ThreeDigitReaderAddressIsKeptWhole) {
    service.setClockAddress(255);
    const auto out = swipeAt(QTime(8, 0), QStringLiteral("1001"), true);
    ASSERT_EQ(out.result, SignInService::Result::Stored);
    // The address 255 is stored in full as "255".
    EXPECT_EQ(out.record.Clock_Address, QStringLiteral("255"));
    EXPECT_EQ(store.rows(), QStringList{QStringLiteral("王小东|1001|上|||255")});
}

TEST_F(SignIn, CallsALongNameByTheRecordingOfItsStoredForm) {
    // Recording folders of earlier versions are named after the name as the swipe table keeps it.
    service.setCallNames(true);
    QDir().mkpath(home.filePath(QStringLiteral("EmpSound")));
    // The file is named after the shortened stored form, yet the swipe of the full name finds it.
    const QString wav = home.filePath(QStringLiteral("EmpSound/欧阳一二.wav"));
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(swipeAt(QTime(8, 0), QStringLiteral("1003")).result, SignInService::Result::Stored);
    EXPECT_EQ(played, QStringList{wav});
    EXPECT_EQ(statuses.mid(1),
              (QStringList{QStringLiteral("正在播叫，请稍等..."), QStringLiteral("播叫成功！")}));
}

} // namespace
