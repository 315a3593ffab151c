// E-mail delivery against a real SMTP server on loopback: what arrives, the log row, the progress lines,
// failures of every stage, TLS with a throwaway certificate, stop.

#include "tests/reports/SmtpTestServer.h"

#include "common/Clock.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/settings/SettingsStore.h"
#include "reports/MailDelivery.h"
#include "reports/MailSettings.h"
#include "reports/SmtpSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <ostream>

// googletest finds PrintTo by argument-dependent lookup, so it sits at global scope next to
// QString; failure messages then show the text as quoted UTF-8 instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Creates the one QCoreApplication the whole test program needs for Qt's event loop, sockets and
// timers, before the first test and deleted after the last.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // argc and argv are static because QCoreApplication keeps referring to them for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "reports_mail_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QCoreApplication* app_ = nullptr;
};
// Registering at static initialisation hands ownership of the environment to googletest; the
// variable exists only so that the registration runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const QString kPassword = QStringLiteral("s3cret-Pass");
// A long non-ASCII subject and a body with CR LF line ends, a quote and mixed scripts; the tests
// expect both to arrive at the server character for character.
const QString kSubject = QStringLiteral("华南分部上班考勤报告：迟到、早退、缺勤人员名单（二〇二四年三月五日）");
const QString kBody = QStringLiteral("迟到人员：\r\n  张三    08:41:02   6分钟\r\n  O'Neil  08:50:00  15分钟\r\n"
                                     "缺勤人员：李四、王五\r\n");

// Pumps the event loop in 20 ms slices until the condition holds or ms pass, so signals and timers
// keep running while the test waits; done() is asked once more at the end, so a condition met at
// the last moment still counts.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class MailTest : public ::testing::Test {
protected:
    // One throwaway certificate serves the whole suite. A failure is recorded instead of asserted,
    // so only the TLS tests, which assert certOk, fail, and the rest still run.
    static void SetUpTestSuite() {
        certDir = new QTemporaryDir;
        QString error;
        certOk = SmtpTestServer::makeCertificate(certDir->path(), &certFile, &keyFile, &error);
        if (!certOk) certError = error;
    }
    static void TearDownTestSuite() {
        delete certDir;
        certDir = nullptr;
    }

    // Each test gets a fresh database file in its own temporary directory, a log dataset over
    // MH_SendMail, and a delivery that writes through that dataset and the fixed clock; every
    // signal is recorded into the members below.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("mdb/Oravik.mdb"));
        QString error;
        ASSERT_TRUE(Database::createFile(file, &error)) << error.toStdString();
        ASSERT_TRUE(db.openFile(file)) << db.error().toStdString();
        // Ordering by Send_Time keeps the rows in the order of their attempts once the clock is
        // advanced between them, which is what lets recNo() identify the second mail's row.
        log = std::make_unique<Dataset>(db.connection(), QStringLiteral("select * from MH_SendMail order by Send_Time"));
        ASSERT_TRUE(log->open()) << log->error().toStdString();
        delivery = std::make_unique<MailDelivery>(*log, clock);
        QObject::connect(delivery.get(), &MailDelivery::memoLine, [this](const QString& s) { memo << s; });
        QObject::connect(delivery.get(), &MailDelivery::statusText, [this](const QString& s) { statuses << s; });
        QObject::connect(delivery.get(), &MailDelivery::gaugeShown, [this] { ++gaugeShown; });
        QObject::connect(delivery.get(), &MailDelivery::gaugeHidden, [this] { ++gaugeHidden; });
        QObject::connect(delivery.get(), &MailDelivery::gaugeProgress,
                         [this](qint64 pos, qint64 max) { gaugeLast = {pos, max}; });
        QObject::connect(delivery.get(), &MailDelivery::finished,
                         [this](const MailOutcome& o) { finished.push_back(o); });
        outDir = dir.filePath(QStringLiteral("received"));
        QDir().mkpath(outDir);
    }

    // Settings for the loopback test server; outTime is in milliseconds, as timeoutMs() in the
    // settings test shows, and security defaults to a plain session.
    MailSettings settingsFor(int port, const QString& security = QStringLiteral("none")) const {
        MailSettings s;
        s.email = QStringLiteral("desk@hemlo.example");
        s.smtp = QStringLiteral("127.0.0.1");
        s.userName = QStringLiteral("desk");
        s.password = kPassword;
        s.outTime = QStringLiteral("3000");
        s.port = QString::number(port);
        s.security = security;
        return s;
    }
    // The name and address are padded with spaces; the tests expect the log row and the recipient
    // the server sees to hold them trimmed.
    MailReport report(const QString& to = QStringLiteral("boss@hemlo.example")) const {
        return {QStringLiteral(" 赵经理 "), QStringLiteral(" ") + to + QStringLiteral(" "), kSubject, kBody};
    }
    // Reads the table directly, not through the dataset's cursor, and returns "<no row>" when the
    // table is empty; with several rows it reads whichever comes first, so it is used where only
    // one row exists.
    QString flag() const {
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("select Send_Flag from MH_SendMail"));
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    // Counts rows straight from the table, returning -1 if the query yields nothing.
    int rowCount() const {
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("select count(*) from MH_SendMail"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // No text the user or the log sees carries the password.
    void expectNoPassword(const MailOutcome& o) const {
        // Checks every memo line, every status line and the outcome's detail, then every column of
        // every log row.
        for (const QString& s : memo + statuses + QStringList{o.detail})
            EXPECT_FALSE(s.contains(kPassword)) << s.toStdString();
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("select * from MH_SendMail"));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i) EXPECT_FALSE(q.value(i).toString().contains(kPassword));
    }

    // Shared by every test in the suite and set once in SetUpTestSuite.
    static inline QTemporaryDir* certDir = nullptr;
    static inline bool certOk = false;
    static inline QString certFile, keyFile, certError;

    QTemporaryDir dir;
    QString outDir;
    Database db;
    // A fixed instant, so Send_Time is known in advance; advance() moves it for tests that need
    // later rows.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(8, 40, 12, 345))};
    std::unique_ptr<Dataset> log;
    std::unique_ptr<MailDelivery> delivery;
    QStringList memo, statuses;
    int gaugeShown = 0, gaugeHidden = 0;
    // -1, -1 means no progress signal has arrived yet.
    std::pair<qint64, qint64> gaugeLast{-1, -1};
    std::vector<MailOutcome> finished;
};

TEST_F(MailTest, LoginDeliversSubjectBodyAndAttachment) {
    SmtpTestServer server(outDir, {});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    const QString attachment = dir.filePath(QStringLiteral("考勤附件.bin"));
    QByteArray bytes;
    // i * 7 % 256 runs through all 256 byte values, because 7 and 256 share no factor, so every
    // byte value has to survive the base64 round trip.
    for (int i = 0; i < 5000; ++i) bytes += char(i * 7 % 256);
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    MailSettings s = settingsFor(server.port());
    s.attachment = attachment;

    // deliver() runs the whole session before it returns, emitting finished once, and
    // continueWithSms() is true only for a sent mail in these tests.
    const MailOutcome o = delivery->deliver(s, report());
    EXPECT_EQ(o.end, MailOutcome::End::Sent) << o.detail.toStdString();
    EXPECT_TRUE(o.rowWritten);
    EXPECT_TRUE(o.continueWithSms());
    ASSERT_EQ(finished.size(), 1u);

    ASSERT_EQ(server.messageCount(), 1);
    // Messages are numbered from 1, in the order the server stored them.
    const QJsonObject m = server.message(1);
    EXPECT_EQ(m[u"subject"].toString(), kSubject);
    EXPECT_EQ(m[u"text"].toString(), kBody);
    EXPECT_EQ(m[u"charset"].toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(m[u"cte"].toString(), QStringLiteral("base64"));
    EXPECT_EQ(m[u"auth_mechanism"].toString(), QStringLiteral("LOGIN"));
    EXPECT_EQ(m[u"mail_from"].toString(), QStringLiteral("desk@hemlo.example"));
    EXPECT_EQ(m[u"rcpt_tos"].toArray().first().toString(), QStringLiteral("boss@hemlo.example"));
    EXPECT_EQ(m[u"from"].toString(), QStringLiteral("desk@hemlo.example"));
    EXPECT_EQ(m[u"to"].toString(), QStringLiteral("boss@hemlo.example"));
    // The message id and Date header are generated: the id takes the sender's domain, and the date
    // must contain the year.
    EXPECT_TRUE(m[u"message_id"].toString().contains(QStringLiteral("@hemlo.example>")));
    EXPECT_TRUE(m[u"date"].toString().contains(QStringLiteral(" 20")));
    const QJsonObject att = m[u"attachment"].toObject();
    EXPECT_EQ(att[u"filename"].toString(), QStringLiteral("考勤附件.bin"));
    EXPECT_EQ(QByteArray::fromBase64(att[u"data_b64"].toString().toLatin1()), bytes);

    // The expected memo, in order: preparing, loading the attachment with its path, connecting,
    // authenticating, accepted, sending, done.
    EXPECT_EQ(memo, (QStringList{QStringLiteral("准备发送邮件......"), QStringLiteral("加载附件：[") + attachment + u']',
                                 QStringLiteral("正在连接服务器......"), QStringLiteral("正在验证发件人身份......"),
                                 QStringLiteral("验证通过"), QStringLiteral("开始发送邮件......"),
                                 QStringLiteral("发送完成")}));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("正在连接服务器......"), QStringLiteral("邮件发送完成！")}));
    EXPECT_EQ(gaugeShown, 1);
    EXPECT_EQ(gaugeHidden, 1);
    // Progress counts the whole encoded message, so its maximum exceeds the 5000 raw attachment
    // bytes, and it must end at that maximum.
    EXPECT_GT(gaugeLast.second, bytes.size());
    EXPECT_EQ(gaugeLast.first, gaugeLast.second);

    // The log row: current, final, with the values of the attempt.
    EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("Y"));
    EXPECT_EQ(log->text(QStringLiteral("Rec_Man")), QStringLiteral("赵经理"));
    EXPECT_EQ(log->text(QStringLiteral("Rec_Mail")), QStringLiteral("boss@hemlo.example"));
    EXPECT_EQ(log->text(QStringLiteral("Send_Man")), QStringLiteral("desk@hemlo.example"));
    // The clock's 08:40:12.345 is stored to the second; the milliseconds are dropped.
    EXPECT_EQ(log->text(QStringLiteral("Send_Time")), QStringLiteral("2024-03-05 08:40:12"));
    EXPECT_EQ(log->text(QStringLiteral("Other")), attachment);
    EXPECT_EQ(log->text(QStringLiteral("Body")), kBody);
    EXPECT_EQ(flag(), QStringLiteral("Y"));
    expectNoPassword(o);
}

TEST_F(MailTest, TlsSessionsDeliverWithTheTestCertificate) {
    ASSERT_TRUE(certOk) << certError.toStdString();
    // STARTTLS upgrades a plain session, while SSL starts in TLS; each server writes to its own
    // directory, so message(1) is always that session's mail.
    for (const auto& [tls, security] : {std::pair{"starttls", "STARTTLS"}, std::pair{"ssl", "SSL"}}) {
        SCOPED_TRACE(tls);
        const QString out = outDir + u'/' + QString::fromLatin1(tls);
        QDir().mkpath(out);
        SmtpTestServer::Options opt;
        opt.tls = QString::fromLatin1(tls);
        opt.certFile = certFile;
        opt.keyFile = keyFile;
        SmtpTestServer server(out, opt);
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        MailSettings s = settingsFor(server.port(), QString::fromLatin1(security));
        // Naming the throwaway certificate as the CA is what lets its verification succeed; the
        // next test leaves this out.
        s.caFile = certFile;
        const MailOutcome o = delivery->deliver(s, report());
        EXPECT_EQ(o.end, MailOutcome::End::Sent) << o.detail.toStdString();
        ASSERT_EQ(server.messageCount(), 1);
        EXPECT_EQ(server.message(1)[u"subject"].toString(), kSubject);
        EXPECT_EQ(server.message(1)[u"text"].toString(), kBody);
        EXPECT_EQ(server.message(1)[u"auth_mechanism"].toString(), QStringLiteral("LOGIN"));
        EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("Y"));
    }
}

TEST_F(MailTest, UnverifiableCertificateFailsWithAClearMessage) {
    ASSERT_TRUE(certOk) << certError.toStdString();
    for (const auto& [tls, security] : {std::pair{"starttls", "STARTTLS"}, std::pair{"ssl", "SSL"}}) {
        SCOPED_TRACE(tls);
        // The memo is cleared for each case because last() and contains() must see only this
        // session's lines.
        memo.clear();
        SmtpTestServer::Options opt;
        opt.tls = QString::fromLatin1(tls);
        opt.certFile = certFile;
        opt.keyFile = keyFile;
        SmtpTestServer server(outDir, opt);
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        const MailOutcome o = delivery->deliver(settingsFor(server.port(), QString::fromLatin1(security)), report());
        // Verification fails before any login, so the password is never sent; the row is still
        // written, with N.
        EXPECT_EQ(o.end, MailOutcome::End::ConnectFailed);
        EXPECT_FALSE(o.continueWithSms());
        EXPECT_TRUE(memo.contains(QStringLiteral("连接服务器失败"))) << memo.join(u'|').toStdString();
        EXPECT_TRUE(memo.last().startsWith(QStringLiteral("服务器证书未通过验证"))) << memo.last().toStdString();
        EXPECT_FALSE(memo.contains(QStringLiteral("验证通过")));
        EXPECT_EQ(server.messageCount(), 0);
        EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("N"));
        expectNoPassword(o);
    }
}

// A password the server does not accept ends in AuthFailed after the row is written with N; the
// gauge is never shown, because sending never starts.
TEST_F(MailTest, WrongPasswordIsRefusedAndTheRowStaysN) {
    SmtpTestServer::Options opt;
    opt.password = QStringLiteral("another-one");
    SmtpTestServer server(outDir, opt);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    const MailOutcome o = delivery->deliver(settingsFor(server.port()), report());
    EXPECT_EQ(o.end, MailOutcome::End::AuthFailed) << o.detail.toStdString();
    EXPECT_FALSE(o.continueWithSms());
    EXPECT_TRUE(o.rowWritten);
    EXPECT_EQ(memo, (QStringList{QStringLiteral("准备发送邮件......"), QStringLiteral("正在连接服务器......"),
                                 QStringLiteral("正在验证发件人身份......"), QStringLiteral("验证未通过")}));
    EXPECT_EQ(gaugeShown, 0);
    EXPECT_EQ(server.messageCount(), 0);
    EXPECT_EQ(flag(), QStringLiteral("N"));
    EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("N"));
    expectNoPassword(o);
}

TEST_F(MailTest, NothingListeningFailsToConnect) {
    int port = 0;
    {
        // The server goes out of scope at once, so its port no longer accepts connections.
        SmtpTestServer gone(outDir, {});
        ASSERT_TRUE(gone.running()) << gone.error().toStdString();
        port = gone.port();
    }
    const MailOutcome o = delivery->deliver(settingsFor(port), report());
    EXPECT_EQ(o.end, MailOutcome::End::ConnectFailed);
    EXPECT_TRUE(memo.contains(QStringLiteral("连接服务器失败")));
    EXPECT_FALSE(memo.contains(QStringLiteral("正在验证发件人身份......")));
    EXPECT_EQ(flag(), QStringLiteral("N"));
    // The row is written before the connection is tried, so a failed connection still leaves
    // exactly one row.
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(MailTest, BrokenServersEndTheReceiverWithinTheTimeout) {
    struct Case {
        const char* mode;
        MailOutcome::End end;
        const char* memoText;
    };
    // Stall and garbage disturb the greeting, so they end as connect failures; drop-data and
    // stall-data disturb the message, so they end as send failures.
    const Case cases[] = {
        {"stall", MailOutcome::End::ConnectFailed, "连接服务器失败"},
        {"garbage", MailOutcome::End::ConnectFailed, "连接服务器失败"},
        {"drop-data", MailOutcome::End::SendFailed, "发送失败"},
        {"stall-data", MailOutcome::End::SendFailed, "发送失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        memo.clear();
        SmtpTestServer::Options opt;
        opt.mode = QString::fromLatin1(c.mode);
        SmtpTestServer server(outDir, opt);
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        MailSettings s = settingsFor(server.port());
        // A 1000 ms time-out against a 3000 ms bound: every broken server must be given up within
        // a few waits.
        s.outTime = QStringLiteral("1000");
        QElapsedTimer t;
        t.start();
        const MailOutcome o = delivery->deliver(s, report());
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_EQ(o.end, c.end) << o.detail.toStdString();
        EXPECT_TRUE(memo.contains(QString::fromUtf8(c.memoText))) << memo.join(u'|').toStdString();
        EXPECT_FALSE(memo.contains(QStringLiteral("发送完成")));
        EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("N"));
        // The counts build up across cases; equality means each gauge shown was hidden again.
        EXPECT_EQ(gaugeShown, gaugeHidden);
        expectNoPassword(o);
    }
}

TEST_F(MailTest, ProgressArrivesWhileTheSessionRunsAndStopEndsIt) {
    SmtpTestServer::Options opt;
    opt.mode = QStringLiteral("stall-data");
    SmtpTestServer server(outDir, opt);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    MailSettings s = settingsFor(server.port());
    // A 20000 ms time-out, so only stop() can end this session within the 2500 ms checked below.
    s.outTime = QStringLiteral("20000");

    // The interface thread keeps running its timers while the mail is under way.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    // start() runs the session in the background and returns at once; while it runs, a second
    // start() is refused and deliver() answers Busy.
    ASSERT_TRUE(delivery->start(s, report()));
    EXPECT_FALSE(delivery->start(s, report())); // one at a time
    ASSERT_TRUE(waitFor([&] { return memo.contains(QStringLiteral("开始发送邮件......")); }, 5000));
    // The server holds the message: the timer keeps ticking while the session waits on it.
    EXPECT_TRUE(waitFor([&] { return ticks > 3; }, 2000));
    EXPECT_TRUE(delivery->isBusy());
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(gaugeShown, 1);
    EXPECT_EQ(delivery->deliver(s, report()).end, MailOutcome::End::Busy);

    QElapsedTimer t;
    t.start();
    // stop() returns without waiting; finished arrives later through the event loop, and it must
    // arrive as Stopped, never as a send failure.
    delivery->stop();
    ASSERT_TRUE(waitFor([&] { return !finished.empty(); }, 5000));
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_EQ(finished.front().end, MailOutcome::End::Stopped);
    EXPECT_FALSE(finished.front().continueWithSms());
    EXPECT_EQ(gaugeHidden, 1);
    EXPECT_FALSE(memo.contains(QStringLiteral("发送失败")));
    EXPECT_EQ(flag(), QStringLiteral("N"));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(MailTest, StopAcceptedBeforeTheRowWritesNothing) {
    // The first check stops before anything; the second after the opening line, still before the row.
    for (int stopAt : {1, 2}) {
        memo.clear();
        int checks = 0;
        // Port 1 is never reached, because every attempt here stops before connecting.
        const MailOutcome o =
            delivery->deliver(settingsFor(1), report(), [&] { return ++checks == stopAt; });
        EXPECT_EQ(o.end, MailOutcome::End::Stopped);
        EXPECT_FALSE(o.rowWritten);
        EXPECT_EQ(memo.size(), stopAt - 1);
        EXPECT_EQ(rowCount(), 0);
    }
}

TEST_F(MailTest, MissingAttachmentAndEmptyAddress) {
    SmtpTestServer server(outDir, {});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    MailSettings s = settingsFor(server.port());
    s.attachment = dir.filePath(QStringLiteral("nowhere.xls"));
    // Two addresses separated by "; " become two recipients of one message.
    MailOutcome o = delivery->deliver(s, report(QStringLiteral("a@hemlo.example; b@hemlo.example")));
    EXPECT_EQ(o.end, MailOutcome::End::Sent) << o.detail.toStdString();
    // A missing attachment only earns a memo line; the mail goes without it, and the log's Other
    // column still records the path.
    EXPECT_EQ(memo.at(1), QStringLiteral("附件：[") + s.attachment + QStringLiteral("]不存在"));
    ASSERT_EQ(server.messageCount(), 1);
    EXPECT_TRUE(server.message(1)[u"attachment"].isNull());
    EXPECT_EQ(server.message(1)[u"rcpt_tos"].toArray().size(), 2);
    EXPECT_EQ(log->text(QStringLiteral("Other")), s.attachment);

    // No address: the attempt is logged with an empty Rec_Mail and fails; it is never called a success.
    memo.clear();
    s.attachment.clear();
    // An empty address still writes a row, with empty Rec_Mail and N, and ends in SendFailed; the
    // server gets nothing new.
    o = delivery->deliver(s, report(QString()));
    EXPECT_EQ(o.end, MailOutcome::End::SendFailed);
    EXPECT_EQ(log->text(QStringLiteral("Rec_Mail")), QString());
    EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("N"));
    EXPECT_EQ(log->text(QStringLiteral("Other")), QString());
    EXPECT_TRUE(memo.contains(QStringLiteral("发送失败")));
    EXPECT_EQ(server.messageCount(), 1);
}

TEST_F(MailTest, RowTurnsYEvenWhenTheLogMovedMeanwhile) {
    SmtpTestServer server(outDir, {});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ASSERT_EQ(delivery->deliver(settingsFor(server.port()), report()).end, MailOutcome::End::Sent);
    // Advancing by 60000 ms gives the next row a later Send_Time, so it sorts after the first.
    clock.advance(60000);
    ASSERT_TRUE(delivery->start(settingsFor(server.port()), report()));
    // Moving the cursor while the mail is under way must not redirect the Y: the delivery finds
    // its own row again, the second one, as recNo 2.
    log->first(); // the user clicks the first row of the log grid while the second mail goes out
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2; }, 5000));
    EXPECT_EQ(finished.back().end, MailOutcome::End::Sent);
    EXPECT_EQ(log->recNo(), 2);
    EXPECT_EQ(log->text(QStringLiteral("Send_Flag")), QStringLiteral("Y"));

    // A log refreshed to another range no longer holds the row; the table still gets its "Y".
    clock.advance(60000);
    ASSERT_TRUE(delivery->start(settingsFor(server.port()), report()));
    // Refreshed to an empty range, the dataset no longer holds the row, yet the table must still
    // receive the Y, giving three Y rows.
    log->setSql(QStringLiteral("select * from MH_SendMail where 1=0"));
    log->refresh();
    ASSERT_TRUE(waitFor([&] { return finished.size() == 3; }, 5000));
    EXPECT_EQ(finished.back().end, MailOutcome::End::Sent);
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("select count(*) from MH_SendMail where Send_Flag='Y'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

// The sender alone: header values cannot grow new header lines or protocol commands.
TEST_F(MailTest, ControlCharactersCannotInjectHeadersOrCommands) {
    SmtpTestServer server(outDir, {});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    smtp::Account a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = server.port();
    a.user = QStringLiteral("desk");
    a.password = kPassword;
    smtp::Message m;
    m.from = QStringLiteral("desk@hemlo.example");
    m.to = {QStringLiteral("boss@hemlo.example")};
    m.subject = QStringLiteral("日报\r\nBcc: evil@x.example");
    m.body = QStringLiteral("x");
    // The sender alone, without delivery or log; CR and LF are removed from the subject, so the
    // Bcc text ends up inside the subject instead of forming a header.
    const smtp::Result r = smtp::SmtpSender().send(a, m);
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    const QJsonObject got = server.message(1);
    EXPECT_EQ(got[u"subject"].toString(), QStringLiteral("日报Bcc: evil@x.example"));
    EXPECT_EQ(got[u"rcpt_tos"].toArray().size(), 1);
    EXPECT_FALSE(got[u"raw_headers"].toString().contains(QStringLiteral("\nBcc:")));

    // An address with a line break is one odd address, refused as a whole; nobody else gets the mail.
    const QString evil = QStringLiteral("\r\nRCPT TO:<evil@x.example>");
    // A line break in the sender or the recipient address makes the whole send fail as
    // Failure::Send, so the server's count stays at 1.
    for (const bool inFrom : {true, false}) {
        smtp::Message bad = m;
        (inFrom ? bad.from : bad.to.first()) += evil;
        const smtp::Result refused = smtp::SmtpSender().send(a, bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.failure, smtp::Failure::Send);
    }
    EXPECT_EQ(server.messageCount(), 1);
}

TEST(MailSettingsTest, SaveLoadDefaultsAndValues) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Oravik.ini"));
    settings::SettingsStore store(ini, [](const QString&) {});
    MailSettings s = MailSettings::defaults();
    EXPECT_EQ(s.password, QStringLiteral("3141502729"));
    EXPECT_EQ(s.outTime, QStringLiteral("3000"));
    EXPECT_TRUE(s.attachment.isEmpty());
    s.password = QStringLiteral("pw");
    // save() writes only into an existing file; without one it returns false and creates nothing.
    EXPECT_FALSE(s.save(store)); // no file, nothing written
    EXPECT_FALSE(QFile::exists(ini));

    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds only Port and Security; the save must add the other keys in this order,
        // which the indexOf comparisons check.
        f.write("[EMailSet]\r\nPort=2525\r\nSecurity=starttls\r\n");
    }
    s.email = QStringLiteral("hr@corp.example");
    ASSERT_TRUE(s.save(store));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QStringList order;
    for (const char* k : {"EMail=", "Smtp=", "UserName=", "Password=", "AttMent=", "OutTime="})
        order << QString::number(text.indexOf(QLatin1String(k)));
    for (int i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1].toInt(), order[i].toInt()) << text.toStdString();

    const MailSettings back = MailSettings::load(store);
    EXPECT_EQ(back.email, QStringLiteral("hr@corp.example"));
    EXPECT_EQ(back.password, QStringLiteral("pw"));
    smtp::Account a;
    QString error;
    ASSERT_TRUE(back.account(&a, &error)) << error.toStdString();
    EXPECT_EQ(a.port, 2525);
    EXPECT_EQ(a.security, smtp::Security::StartTls);

    struct Case {
        const char* outTime;
        int ms;
    };
    // Whitespace around a number is accepted; text, empty, zero and negative values all fall back
    // to 3000.
    for (const Case c : {Case{"3000", 3000}, Case{" 1500 ", 1500}, Case{"abc", 3000}, Case{"", 3000}, Case{"0", 3000},
                         Case{"-5", 3000}}) {
        MailSettings t;
        t.outTime = QString::fromLatin1(c.outTime);
        EXPECT_EQ(t.timeoutMs(), c.ms) << c.outTime;
    }
    // Security names that are not recognised are refused, with an error naming the Security key.
    for (const char* bad : {"tsl", "ssl3"}) {
        MailSettings t = back;
        t.security = QString::fromLatin1(bad);
        EXPECT_FALSE(t.account(&a, &error)) << bad;
        EXPECT_TRUE(error.contains(QStringLiteral("Security"))) << error.toStdString();
    }
    MailSettings t = back;
    // A port above 65535 is refused as well.
    t.port = QStringLiteral("70000");
    EXPECT_FALSE(t.account(&a, &error));
}

TEST_F(MailTest, InvalidSecuritySettingNeverConnects) {
    // The invalid security name is refused while the account is built, so no connection is tried:
    // the connect failure is the memo's second-to-last line, and the last one carries the error
    // naming Security.
    MailSettings s = settingsFor(25, QStringLiteral("tsl"));
    const MailOutcome o = delivery->deliver(s, report());
    EXPECT_EQ(o.end, MailOutcome::End::ConnectFailed);
    EXPECT_EQ(memo.mid(memo.size() - 2, 1), QStringList{QStringLiteral("连接服务器失败")});
    EXPECT_TRUE(memo.last().contains(QStringLiteral("Security"))) << memo.last().toStdString();
    EXPECT_EQ(flag(), QStringLiteral("N"));
}

} // namespace
