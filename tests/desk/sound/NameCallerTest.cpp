/*
 * Tests NameCaller, which looks for EmpSound/<name>.wav under a home directory, plays it and
 * reports status texts through a callback. Also tests recordings::find and candidateNames, which
 * choose the recording that matches a name. The fixture creates a QCoreApplication once per
 * process, because QTest::qWait and late reports need an event loop. Each test gets a fresh home
 * with an EmpSound folder. Load failures can arrive after call returns, so callAndSettle waits 300
 * ms to collect them. A NameCaller built with a lambda returning true treats an audio output as
 * present.
 */
#include "desk/sound/NameCaller.h"
#include "desk/sound/Recordings.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// 0.1 s of 8 kHz mono 16-bit silence with a hand-written RIFF header.
QByteArray smallWave() {
    // At 8000 Hz, 800 samples last 0.1 s. At 2 bytes each they make 1600 data bytes.
    const int samples = 800;
    QByteArray w;
    auto u32 = [&w](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        w.append(b, 4);
    };
    auto u16 = [&w](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        w.append(b, 2);
    };
    w.append("RIFF");
    // The RIFF size is the file length minus 8: 36 header bytes plus 1600 gives 1636.
    u32(36 + samples * 2);
    w.append("WAVEfmt ");
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(8000);  // sample rate
    // 8000 samples per second × 2 bytes per sample.
    u32(16000); // bytes per second
    u16(2);     // block align
    u16(16);    // bits per sample
    w.append("data");
    u32(samples * 2);
    w.append(QByteArray(samples * 2, '\0'));
    return w;
}

class NameCallerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "desk_sound_tests";
        static char* argv[] = {name, nullptr};
        // argc and argv are static because QCoreApplication keeps references to them for its whole
        // life.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("EmpSound")));
    }
    void writeRecording(const QString& name, const QByteArray& bytes) {
        QFile f(NameCaller::soundFile(home.path(), name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList callAndSettle(NameCaller& caller, const QString& name) {
        QStringList texts;
        caller.call(home.path(), name, [&texts](const QString& t) { texts << t; });
        QTest::qWait(300); // a late failure from the asynchronous load would arrive here
        return texts;
    }

    QTemporaryDir home;
};

TEST_F(NameCallerTest, SoundFileIsInEmpSound) {
    EXPECT_EQ(NameCaller::soundFile(QStringLiteral("/h"), QStringLiteral("王小东")),
              QStringLiteral("/h/EmpSound/王小东.wav"));
}

TEST_F(NameCallerTest, MissingRecordingSaysSoAndNothingElse) {
    NameCaller caller;
    EXPECT_EQ(callAndSettle(caller, QStringLiteral("王小东")), QStringList{NameCaller::kNoRecording});
    // A name that would lead out of EmpSound has no recording either, even when such a file exists.
    writeRecording(QStringLiteral("王小东"), smallWave());
    // "../EmpSound/" would resolve to the file just written, but the name is still refused.
    EXPECT_EQ(callAndSettle(caller, QStringLiteral("../EmpSound/王小东")),
              QStringList{NameCaller::kNoRecording});
}

TEST_F(NameCallerTest, ExistingRecordingIsCalledWithoutWaiting) {
    writeRecording(QStringLiteral("王小东"), smallWave());
    NameCaller caller;
    QStringList texts;
    QElapsedTimer t;
    t.start();
    const QString result =
        caller.call(home.path(), QStringLiteral(" 王小东 "), [&texts](const QString& s) { texts << s; });
    EXPECT_LT(t.elapsed(), 1000); // no waiting for the sound to finish
    // First comes the calling text, then the same text that call returns. Anything later may only
    // be the failure text.
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], NameCaller::kCalling);
    EXPECT_EQ(texts[1], result);
    if (QMediaDevices::audioOutputs().isEmpty()) {
        // Without an audio output nothing can be heard: that is a failed call, not a success.
        EXPECT_EQ(result, NameCaller::kFailed);
    } else {
        EXPECT_TRUE(result == NameCaller::kCalled || result == NameCaller::kFailed) << result.toStdString();
    }
    QTest::qWait(300);
    for (int i = 2; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], NameCaller::kFailed);
}

TEST_F(NameCallerTest, FileThatIsNoWaveFailsAtOnce) {
    writeRecording(QStringLiteral("李四"), QByteArray("not a recording at all"));
    // Content with no wave header fails inside the call: the calling text is followed straight by
    // the failure text, with no success text between them.
    NameCaller caller([] { return true; });
    EXPECT_EQ(callAndSettle(caller, QStringLiteral("李四")),
              (QStringList{NameCaller::kCalling, NameCaller::kFailed}));
}

// With an output assumed present, play is issued; a wave header over junk only fails once loaded.
TEST_F(NameCallerTest, LateLoadFailureCorrectsTheStatus) {
    writeRecording(QStringLiteral("王小东"), smallWave());
    // The first 12 bytes are the RIFF header, followed by junk. The call issues play and reports
    // success, and the failed load adds the failure text later.
    writeRecording(QStringLiteral("李四"), smallWave().left(12) + QByteArray("junkjunkjunkjunk"));
    NameCaller caller([] { return true; });
    EXPECT_EQ(callAndSettle(caller, QStringLiteral("王小东")),
              (QStringList{NameCaller::kCalling, NameCaller::kCalled}));
    EXPECT_EQ(callAndSettle(caller, QStringLiteral("李四")),
              (QStringList{NameCaller::kCalling, NameCaller::kCalled, NameCaller::kFailed}));
}

TEST_F(NameCallerTest, NextCallStopsTheFirstAndSilencesItsLateReport) {
    writeRecording(QStringLiteral("李四"), smallWave().left(12) + QByteArray("junkjunkjunkjunk"));
    writeRecording(QStringLiteral("王小东"), smallWave());
    NameCaller caller([] { return true; });
    QStringList first;
    caller.call(home.path(), QStringLiteral("李四"), [&first](const QString& s) { first << s; });
    QStringList second;
    caller.call(home.path(), QStringLiteral("王小东"), [&second](const QString& s) { second << s; });
    QTest::qWait(300);
    // The second call stops the first one, so the first never gets its late failure text.
    EXPECT_EQ(first, (QStringList{NameCaller::kCalling, NameCaller::kCalled}));
    EXPECT_EQ(second, (QStringList{NameCaller::kCalling, NameCaller::kCalled}));
    caller.stop();
    EXPECT_FALSE(caller.playing());
}

TEST_F(NameCallerTest, FindsTheRecordingOfTheFullNameOrOfTheStoredName) {
    const QString longName =
        QStringLiteral("欧阳一二三四五六七"); // 18 bytes; the table keeps 8 (or 8 characters)
    struct Case {
        const char* what;
        QStringList files;
        QString found; // empty: none
    } cases[] = {
        {"full name", {longName, QStringLiteral("欧阳一二")}, longName},
        {"cut to 8 bytes", {QStringLiteral("欧阳一二")}, QStringLiteral("欧阳一二")},
        {"cut to 8 characters", {QStringLiteral("欧阳一二三四五六")}, QStringLiteral("欧阳一二三四五六")},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        QDir(home.filePath(QStringLiteral("EmpSound"))).removeRecursively();
        QDir(home.path()).mkpath(QStringLiteral("EmpSound"));
        for (const QString& f : c.files)
            writeRecording(f, "not a wave");
        // The leading space is trimmed. When both the full-name file and the shortened file exist,
        // the full name wins. With no file, find returns an empty string and the call reports
        // kNoRecording.
        EXPECT_EQ(recordings::find(home.path(), QStringLiteral(" ") + longName),
                  c.found.isEmpty() ? QString() : NameCaller::soundFile(home.path(), c.found))
            << c.what;
        NameCaller caller([] { return true; });
        EXPECT_EQ(callAndSettle(caller, longName).value(0),
                  c.found.isEmpty() ? NameCaller::kNoRecording : NameCaller::kCalling)
            << c.what;
    }
    // A half character at the cut becomes a blank, which the name does not keep.
    EXPECT_EQ(recordings::candidateNames(QStringLiteral("a欧阳一二三")),
              (QStringList{QStringLiteral("a欧阳一二三"), QStringLiteral("a欧阳一")}));
    // A name with a path part yields no candidates, so a call like "../x" finds no recording.
    EXPECT_TRUE(recordings::candidateNames(QStringLiteral("../x")).isEmpty());
}

} // namespace
