// libFuzzer target over the exchange-file import: header parsing, splitting and the whole row walk with
// every question answered Yes, into a target that keeps its rows in memory.

#include "common/Clock.h"
#include "common/Prompter.h"
#include "personnel/exchange/DataImport.h"
#include "personnel/exchange/ExchangeHeader.h"
#include "personnel/exchange/TDataFun.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// Every question gets Yes, so the import never waits and follows each Yes branch. Messages are
// dropped.
class YesPrompter : public Prompter {
public:
    void message(const QString&, const QString&, Icon) override {}
    Answer ask(const QString&, const QString&, Buttons, Icon, std::optional<Answer>) override { return Answer::Yes; }
};

// Stands in for the database. Each accepted row adds its EMPL_CODE to codes and its CARD_CODE to
// cards, so hasKey1 and hasKey2 see rows inserted earlier in the same run.
class MemoryTarget : public exchange::ImportTarget {
public:
    bool begin(QString*) override { return true; }
    bool hasKey1(const QString& v) const override { return codes.contains(v); }
    bool hasKey2(const QString& v) const override { return cards.contains(v); }
    Post insert(const QStringList& names, const QStringList& values, QString*) override {
        // A names/values size mismatch from the importer becomes a crash the fuzzer records.
        if (names.size() != values.size()) __builtin_trap();
        const qsizetype c = names.indexOf(QStringLiteral("EMPL_CODE"));
        const qsizetype k = names.indexOf(QStringLiteral("CARD_CODE"));
        // A row lacking either column is refused before any index is used.
        if (c < 0 || k < 0) return Post::Refused;
        codes.insert(values[c]);
        cards.insert(values[k]);
        return Post::Ok;
    }
    bool commit(QString*) override { return true; }
    void rollback() override {}
    QSet<QString> codes, cards;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // These are static, so the directory and both paths are made once per fuzzing process and
    // reused by every input.
    static QTemporaryDir dir;
    static const QString file = QDir(dir.path()).filePath(QStringLiteral("in.qdb"));
    static const QString log = QDir(dir.path()).filePath(QStringLiteral("NVImport.log"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    exchange::Header h;
    // The header parser and the splitter run directly on the raw bytes, results ignored. A crash
    // in them is found even when the full import stops early.
    exchange::parseHeader(bytes.left(bytes.indexOf('\n')), &h);
    TDataFun::SplitText(QString::fromLatin1(bytes), QLatin1Char(','));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(bytes);
    }
    // The log path is shared by all inputs, so the previous input's log is removed first.
    QFile::remove(log);
    YesPrompter prompter;
    FixedClock clock(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    exchange::ImportRules rules{QStringLiteral("MH_CARDREG"),
                                {QStringLiteral("NO"), QStringLiteral("EMPL_CODE"), QStringLiteral("EMPL_NAME"),
                                 QStringLiteral("CARD_CODE"), QStringLiteral("DEPT_NAME")},
                                QStringLiteral("EMPL_CODE"),
                                QStringLiteral("CARD_CODE"),
                                {QStringLiteral("NO")}};
    MemoryTarget target;
    exchange::ImportContext cx{prompter, clock, log, {}, {}};
    const exchange::ImportResult r = exchange::runImport(file, rules, target, cx);
    // The three outcome counts are compared with the number of lines. A sum above it traps.
    if (r.imported + r.errors + r.duplicates > r.lines) __builtin_trap();
    return 0;
}
