// The SMS step for one receiver against the simulated modem on a real pseudo-terminal and a real
// database file: pieces, codings, the log row and its flag, the memo lines, the number check, stops,
// and modems that fail.

#include "tests/support/DbTestSupport.h"
#include "tools/modem-sim/ModemSimulator.h"
#include "common/Clock.h"
#include "common/GbText.h"
#include "common/IniFile.h"
#include "desk/db/Dataset.h"
#include "reports/SmsDelivery.h"

#include <chrono>

using reports::SmsDelivery;
using End = reports::SmsStepResult::End;

namespace {

// Joins n copies of s; n of 0 or less gives an empty string.
QString repeat(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The simulator reports text as std::string, so expected QStrings are converted to UTF-8 before
// comparing.
std::string utf8(const QString& s) {
    return s.toStdString();
}

// The tests count this character as two bytes once GB-encoded. For example, 70 of them make
// exactly one 140-byte piece.
const QString kZhong = QStringLiteral("中");

class SmsDeliveryTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        openFresh();
        // The log dataset is ordered by Send_Time, so the fixture row at 08:00 in the later test
        // sorts before the 17:30:05 attempt.
        log = std::make_unique<Dataset>(db.connection(), QStringLiteral("select * from MH_SmsRecord order by Send_Time"));
        ASSERT_TRUE(log->open()) << log->error().toStdString();
        ASSERT_TRUE(modem.start());
        settings.sender = QStringLiteral("desk@example.com");
        settings.attachment = QStringLiteral("C:\\report.txt");
        settings.port = 2;
        // The device path is set directly to the simulator's pseudo-terminal.
        settings.device = QString::fromStdString(modem.devicePath());
        hooks.setStatus = [this](const QString& s) { status << s; };
        hooks.addMemo = [this](const QString& s) { memo << s; };
        // Records the SDID of the dataset's current row at the moment a pane line is asked for.
        // Tests use it to check that the line belongs to the attempt's row.
        hooks.addLogLine = [this] { paneRows << log->fieldByName(QStringLiteral("SDID")).toLongLong(); };
        // stopChecks counts calls from 1. The check answers true only on the call numbers listed
        // in stopAt.
        hooks.stopCheck = [this] { return stopAt.contains(++stopChecks); };
    }

    // A new SmsDelivery is made for each call. The receiver " 张三 " carries blanks, which the log
    // row shows trimmed.
    reports::SmsStepResult run(const QString& body, const QString& mobile = QStringLiteral("13800138000")) {
        SmsDelivery delivery(*log, clock, hooks);
        return delivery.send(QStringLiteral(" 张三 "), mobile, QStringLiteral("考勤报告"), body, settings);
    }

    // Reads the flag straight from the table rather than from the dataset. The stored value is
    // checked even when the dataset has moved or been refreshed.
    QString flagOf(qint64 sdid) {
        return scalar(QStringLiteral("select Send_Flag from MH_SmsRecord where SDID=%1").arg(sdid)).toString();
    }

    std::unique_ptr<Dataset> log;
    modem::ModemSimulator modem;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(17, 30, 5))};
    reports::SmsSettings settings;
    reports::SmsDeliveryHooks hooks;
    QStringList status, memo;
    QList<qint64> paneRows;
    QList<int> stopAt;
    int stopChecks = 0;
};

} // namespace

TEST(SmsPieces, CutsAt140BytesWithoutSplittingACharacterAndTrims) {
    auto sizes = [](const QString& body) {
        QList<qsizetype> out;
        for (const QByteArray& p : reports::smsPieces(gb::encode(body)))
            out << p.size();
        return out;
    };
    // Worked cuts: 141 ASCII bytes give pieces of 140 and 1. 71 Chinese characters are 142 bytes,
    // giving 140 and 2. In 139 'a' + 中 + 'b', the character would end at byte 141, so it starts
    // the next piece with 'b': 139 and 3.
    EXPECT_EQ(sizes(QString(141, QLatin1Char('a'))), (QList<qsizetype>{140, 1}));
    EXPECT_EQ(sizes(QString(140, QLatin1Char('a'))), (QList<qsizetype>{140}));
    EXPECT_EQ(sizes(QString(420, QLatin1Char('a'))), (QList<qsizetype>{140, 140, 140}));
    EXPECT_EQ(sizes(repeat(kZhong, 70)), (QList<qsizetype>{140}));
    EXPECT_EQ(sizes(repeat(kZhong, 71)), (QList<qsizetype>{140, 2}));
    // A character across the 140-byte mark starts the next piece instead of being cut in two.
    EXPECT_EQ(sizes(QString(139, QLatin1Char('a')) + kZhong + QStringLiteral("b")), (QList<qsizetype>{139, 3}));
    EXPECT_TRUE(sizes(QString()).isEmpty());

    // Pieces lose blanks and line ends at both ends; inside they stay.
    const QString body = QStringLiteral("\r\n 第一行\r\n第二行 \r\n") + QString(120, QLatin1Char('x')) +
                         QStringLiteral("\r\nnext piece\r\n");
    const auto pieces = reports::smsPieces(gb::encode(body));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(gb::decode(pieces[0]), QStringLiteral("第一行\r\n第二行 \r\n") + QString(120, QLatin1Char('x')));
    EXPECT_EQ(gb::decode(pieces[1]), QStringLiteral("next piece"));
}

// Only the trimmed length of 11 and the leading '1' are checked. A surrounding blank passes, while
// a country prefix, 10 or 12 digits, or an empty string fail.
TEST(SmsMobile, ElevenCharactersStartingWithOne) {
    struct Case {
        const char* number;
        bool valid;
    } cases[] = {
        {"13800138000", true},   {" 13800138000 ", true}, {"1abcdefghij", true}, // the rest is not examined
        {"+8613800138000", false}, {"138001380001", false}, {"1380013800", false},
        {"23800138000", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reports::isValidMobile(QString::fromUtf8(c.number)), c.valid) << c.number;
}

TEST_F(SmsDeliveryTest, A141ByteBodyGoesOutAsTwoPiecesAndTheRowTurnsY) {
    const QString body = QString(140, QLatin1Char('a')) + QStringLiteral("b");
    // The mobile with blanks is trimmed before sending and before logging.
    const auto r = run(body, QStringLiteral("  13800138000 "));
    EXPECT_EQ(r.end, End::Sent) << r.error.toStdString();
    // In these tests finalStopCheck is true after Sent and Failed ends. It is false after bad
    // numbers, empty bodies, database errors and stops.
    EXPECT_TRUE(r.finalStopCheck());
    EXPECT_EQ(r.pieces, 2);
    EXPECT_EQ(r.piecesSent, 2);

    const auto msgs = modem.messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, std::string(140, 'a'));
    EXPECT_EQ(msgs[1].text, "b");
    EXPECT_EQ(msgs[0].number, "13800138000");

    EXPECT_EQ(status, QStringList{SmsDelivery::kStatusSending});
    // One status line and three memo lines: preparing, sending, done. There is one pane line, for
    // the new row. Send_Time comes from the FixedClock, Send_Man from settings.sender and Other
    // from settings.attachment.
    EXPECT_EQ(memo, (QStringList{SmsDelivery::kPreparing, SmsDelivery::kSending, SmsDelivery::kDone}));
    EXPECT_EQ(paneRows, QList<qint64>{r.logRowId});

    ASSERT_EQ(log->recordCount(), 1);
    EXPECT_EQ(log->text(QStringLiteral("Rec_Man")), QStringLiteral("张三"));
    EXPECT_EQ(log->text(QStringLiteral("Mobile")), QStringLiteral("13800138000"));
    EXPECT_EQ(log->text(QStringLiteral("Subject")), QStringLiteral("考勤报告"));
    EXPECT_EQ(log->text(QStringLiteral("Sms_Content")), body);
    EXPECT_EQ(log->text(QStringLiteral("Send_Man")), QStringLiteral("desk@example.com"));
    EXPECT_EQ(log->text(QStringLiteral("Send_Time")), QStringLiteral("2006-01-09 17:30:05"));
    EXPECT_EQ(log->text(QStringLiteral("Other")), QStringLiteral("C:\\report.txt"));
    EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("Y"));
}

TEST_F(SmsDeliveryTest, ChineseAndMixedPiecesArriveWhole) {
    // 70 Chinese characters: one UCS-2 message.
    const QString chinese = repeat(QStringLiteral("考勤"), 35);
    auto r = run(chinese);
    ASSERT_EQ(r.end, End::Sent) << r.error.toStdString();
    auto subs = modem.submissions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].coding, sms::Coding::Ucs2);
    EXPECT_FALSE(subs[0].concatenated);
    EXPECT_EQ(modem.messages().at(0).text, utf8(chinese));

    // One 140-byte piece of 60 Chinese characters and 20 letters does not fit one message: two
    // concatenated parts that the modem puts back together.
    const QString mixed = repeat(QStringLiteral("迟到"), 15) + QStringLiteral("0123456789") +
                          repeat(QStringLiteral("早退"), 15) + QStringLiteral("abcdefghij");
    // The string is 30 Chinese characters plus 10 digits, twice over: 140 bytes, so one piece. At
    // 80 characters it exceeds one UCS-2 message, so it goes as two concatenated submissions.
    // Those are submissions 1 and 2 after the earlier single one.
    ASSERT_EQ(gb::width(mixed), 140);
    r = run(mixed);
    ASSERT_EQ(r.end, End::Sent) << r.error.toStdString();
    EXPECT_EQ(r.pieces, 1);
    subs = modem.submissions();
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_TRUE(subs[1].concatenated && subs[2].concatenated);
    const auto msgs = modem.messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].parts, 2);
    EXPECT_EQ(msgs[1].text, utf8(mixed));
}

TEST_F(SmsDeliveryTest, ARefusedSecondOfThreePiecesStopsTheThird) {
    // Only the second submission is answered with +CMS ERROR: 500. The first piece is delivered,
    // the third is never tried, the row stays N, and the pane line is still written.
    modem.failSubmission(2, {modem::FaultKind::CmsError, 500});
    const auto r = run(QString(140, QLatin1Char('a')) + QString(140, QLatin1Char('b')) + QString(140, QLatin1Char('c')));
    EXPECT_EQ(r.end, End::Failed);
    EXPECT_TRUE(r.finalStopCheck());
    EXPECT_EQ(r.pieces, 3);
    EXPECT_EQ(r.piecesSent, 1);
    EXPECT_TRUE(r.error.contains(QStringLiteral("+CMS ERROR: 500"))) << r.error.toStdString();
    const auto subs = modem.submissions();
    ASSERT_EQ(subs.size(), 2u); // the third was never tried
    EXPECT_EQ(modem.messages().size(), 1u);
    EXPECT_EQ(memo.last(), SmsDelivery::kFailed);
    EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("N"));
    EXPECT_EQ(paneRows, QList<qint64>{r.logRowId});
}

// Each case writes a log row flagged N, shows the preparing line and the reason, and adds one pane
// line. No modem command is ever issued, and the row count grows by one per case.
TEST_F(SmsDeliveryTest, BadNumbersAndEmptyBodiesAreLoggedButNotSent) {
    struct Case {
        QString mobile, body;
        End end;
        QString line;
    } cases[] = {
        {QStringLiteral("+8613800138000"), QStringLiteral("x"), End::BadNumber, SmsDelivery::kBadNumber},
        {QStringLiteral("138001380001"), QStringLiteral("x"), End::BadNumber, SmsDelivery::kBadNumber},
        {QStringLiteral("23800138000"), QStringLiteral("x"), End::BadNumber, SmsDelivery::kBadNumber},
        {QString(), QStringLiteral("x"), End::BadNumber, SmsDelivery::kBadNumber},
        {QStringLiteral("13800138000"), QString(), End::EmptyBody, SmsDelivery::kEmptyBody},
    };
    int rows = 0;
    for (const auto& c : cases) {
        memo.clear();
        paneRows.clear();
        const auto r = run(c.body, c.mobile);
        EXPECT_EQ(r.end, c.end) << c.mobile.toStdString();
        EXPECT_FALSE(r.finalStopCheck());
        EXPECT_EQ(memo, (QStringList{SmsDelivery::kPreparing, c.line}));
        EXPECT_EQ(paneRows, QList<qint64>{r.logRowId});
        EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("N"));
        EXPECT_EQ(log->recordCount(), ++rows);
    }
    EXPECT_TRUE(modem.commands().empty());
}

TEST_F(SmsDeliveryTest, ALogRowThatCannotBeWrittenSendsNothing) {
    // With the dataset closed the row cannot be inserted. The run ends in DatabaseError with a
    // message, nothing reaches the table and nothing reaches the modem.
    log->close();
    const auto r = run(QStringLiteral("hello"));
    EXPECT_EQ(r.end, End::DatabaseError);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(r.finalStopCheck());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_SmsRecord")).toInt(), 0);
    EXPECT_TRUE(modem.commands().empty());
}

TEST_F(SmsDeliveryTest, AStopBeforeTheRowWritesNothing) {
    // A stop at the first check leaves the memo empty; a stop at the second leaves one memo line.
    // Neither writes a row or talks to the modem.
    for (int at : {1, 2}) {
        stopChecks = 0;
        stopAt = {at};
        memo.clear();
        const auto r = run(QStringLiteral("x"));
        EXPECT_EQ(r.end, End::Stopped);
        EXPECT_FALSE(r.finalStopCheck());
        EXPECT_EQ(memo.size(), at == 1 ? 0 : 1);
    }
    EXPECT_EQ(log->recordCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MH_SmsRecord")).toInt(), 0);
    EXPECT_TRUE(modem.commands().empty());
}

TEST_F(SmsDeliveryTest, FailingModemsFailWithinTheTimeOutAndLeaveN) {
    // Each case gets a fresh simulator so that no fault carries over. onMessage faults only the
    // answer to the first submission; otherwise every answer is faulted. With a 1 s time-out,
    // every case must fail within 1600 ms and leave the row N.
    settings.timeoutSeconds = 1;
    struct Case {
        const char* name;
        modem::FaultKind kind;
        bool onMessage; // only the answer to the message, else every answer
    } cases[] = {
        {"stall", modem::FaultKind::Stall, false},
        {"stall after the message", modem::FaultKind::Stall, true},
        {"ERROR", modem::FaultKind::Error, false},
        {"garbage", modem::FaultKind::Garbage, false},
        {"vanish", modem::FaultKind::Vanish, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modem::ModemSimulator m;
        ASSERT_TRUE(m.start());
        settings.device = QString::fromStdString(m.devicePath());
        if (c.onMessage) m.failSubmission(1, {c.kind});
        else m.setFault({c.kind});
        memo.clear();
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = run(QStringLiteral("hello"));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1600));
        EXPECT_EQ(r.end, End::Failed);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(memo.last(), SmsDelivery::kFailed);
        EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("N"));
    }
    // No modem at all.
    settings.device = dir.filePath(QStringLiteral("no-such-device"));
    const auto r = run(QStringLiteral("hello"));
    EXPECT_EQ(r.end, End::Failed);
    EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("N"));
}

TEST_F(SmsDeliveryTest, TheWindowStaysAliveWhileAPieceGoesOutAndTheRightRowIsFlagged) {
    exec(QStringLiteral("insert into MH_SmsRecord (Rec_Man, Send_Flag, Send_Time) values ('earlier', 'N', "
                        "'2006-01-09 08:00:00')"));
    ASSERT_TRUE(log->refresh());
    // While the piece is out, the user clicks the first row of the log grid.
    int events = 0;
    // Moving to the first row stands in for a click on the grid. The 'earlier' row must keep N
    // while the attempt's row turns Y, and the pane line still names the attempt's SDID.
    hooks.processEvents = [&] {
        ++events;
        log->first();
    };
    modem.setAnswerDelay(30);
    const auto r = run(QStringLiteral("hello"));
    ASSERT_EQ(r.end, End::Sent) << r.error.toStdString();
    EXPECT_GT(events, 2); // steps 1 and 4, and while waiting for the modem
    EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("Y"));
    EXPECT_EQ(scalar(QStringLiteral("select Send_Flag from MH_SmsRecord where Rec_Man='earlier'")).toString(),
              QStringLiteral("N"));
    EXPECT_EQ(paneRows, QList<qint64>{r.logRowId});

}

TEST_F(SmsDeliveryTest, AFlagStillReachesTheTableWhenTheLogIsRefreshedWhileSending) {
    modem.setAnswerDelay(30);
    bool sending = false;
    hooks.addMemo = [&](const QString& s) {
        memo << s;
        sending = s == SmsDelivery::kSending;
    };
    // The log tab is refreshed to a range without the new row while the piece is out.
    hooks.processEvents = [&] {
        // After the sending memo line, the first event pass swaps the log to an empty range once;
        // the 1=0 check stops it repeating. The flag still reaches the table, no error is
        // returned, and no pane line is written because the attempt's row is no longer in the
        // dataset.
        if (!sending || log->sql().contains(QStringLiteral("1=0"))) return;
        log->setSql(QStringLiteral("select * from MH_SmsRecord where 1=0"));
        ASSERT_TRUE(log->refresh());
    };
    const auto r = run(QStringLiteral("hello"));
    ASSERT_EQ(r.end, End::Sent) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(flagOf(r.logRowId), QStringLiteral("Y"));
    EXPECT_TRUE(paneRows.isEmpty()); // the current row is not the attempt's: no line for another row
}

TEST(SmsPortDevice, ResolvesThroughThePortsSection) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Oravik.ini")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("Ports"), QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0")));
    // Ports/COMn names the device for port n. With no COM1 entry, port 1 falls back to /dev/ttyS0.
    EXPECT_EQ(reports::smsDevice(ini, 3), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(reports::smsDevice(ini, 1), QStringLiteral("/dev/ttyS0"));
    // A modem of its own for the SMS library, the reader keeping COM3.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Ports"), QStringLiteral("SMS3"), QStringLiteral("/dev/ttyACM0")));
    // An SMSn entry takes precedence over COMn for the same port number.
    EXPECT_EQ(reports::smsDevice(ini, 3), QStringLiteral("/dev/ttyACM0"));
}
