/*
 * Checks a data-exchange file and imports its records into an ImportTarget. runImport reads the
 * whole file into lines and parses the first one as the header. It asks about a 'T' marker and
 * about a header already present in the import log. It then checks the table name and the column
 * names on the second line, and asks for a final Yes before anything touches the database. After
 * that it calls begin, tests each record line's keys, inserts the remaining lines and commits. A
 * database error or a failed commit ends in rollback.
 */
#include "personnel/exchange/DataImport.h"

#include "common/Clock.h"
#include "common/GbText.h"
#include "common/Prompter.h"
#include "personnel/exchange/ExchangeHeader.h"
#include "personnel/exchange/TDataFun.h"

#include <QFile>
#include <QFileInfo>

namespace exchange {

namespace text {
// Each message is built once, on the first call, and returned by reference.
const QString& missingFile() {
    static const QString s = QStringLiteral("您所选择的文件不存在，不能导入！");
    return s;
}
const QString& illegalFile() {
    static const QString s = QStringLiteral("导入文件非法，不能进行！");
    return s;
}
const QString& wrongTable() {
    static const QString s = QStringLiteral("非本窗体数据表内容，不能导入！");
    return s;
}
const QString& alreadyImported() {
    static const QString s = QStringLiteral("该导出文件数据已导入过！继续吗？");
    return s;
}
const QString& confirm() {
    static const QString s = QStringLiteral("您真的要从导出文件中导入数据吗？");
    return s;
}
} // namespace text

namespace {

const QString kTip = QStringLiteral("提示");
const QString kWarn = QStringLiteral("警告");

// The file's lines as bytes, without their line ends; a last line end opens no further line.
QList<QByteArray> linesOf(const QByteArray& bytes) {
    // Splits on '\n' alone, so a CRLF file leaves a '\r' on each piece, removed below. For
    // example, "a\r\nb\r\n" gives "a\r", "b\r" and "", and ends as "a" and "b".
    QList<QByteArray> lines = bytes.split('\n');
    // An empty file splits into one empty piece, which is dropped too, so the result is an empty
    // list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

// True only on a Yes to the Yes/No question shown under the warning caption.
bool askWarning(Prompter& p, const QString& question) {
    return p.ask(question, kWarn, Prompter::Buttons::YesNo, Prompter::Icon::Information) == Prompter::Answer::Yes;
}

// True when a line of the log holds the header.
bool loggedBefore(const QString& logPath, const QString& header) {
    QFile log(logPath);
    // A log that is missing or cannot be opened counts as no earlier import.
    if (!log.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = linesOf(log.readAll());
    // A match anywhere in a decoded line counts, so a log line holding the header followed by its
    // time stamp is found.
    for (const QByteArray& l : lines)
        if (gb::decode(l).contains(header)) return true;
    return false;
}

bool appendLog(const QString& logPath, const QString& line, QString* error) {
    QFile log(logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = log.errorString();
        return false;
    }
    // The line is appended in GB encoding with a CRLF end. It counts as written only when every
    // byte is written and flushed; otherwise error gets the file's message.
    const QByteArray bytes = gb::encode(line + QStringLiteral("\r\n"));
    if (log.write(bytes) != bytes.size() || !log.flush()) {
        *error = log.errorString();
        return false;
    }
    return true;
}

} // namespace

ImportResult runImport(const QString& file, const ImportRules& rules, ImportTarget& target, ImportContext& cx) {
    ImportResult r;
    Prompter& p = cx.prompter;
    // An empty name, such as a cancelled dialog, returns quietly. The outcome stays Stopped on
    // this and every other early return.
    if (file.isEmpty()) return r;
    if (!QFileInfo(file).isFile()) {
        p.info(text::missingFile());
        return r;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        p.info(QStringLiteral("无法读取文件“%1”：%2").arg(file, f.errorString()));
        return r;
    }
    const QList<QByteArray> lines = linesOf(f.readAll());
    f.close();

    Header header;
    if (lines.isEmpty() || !parseHeader(lines[0], &header)) {
        p.info(text::illegalFile());
        return r;
    }
    // total is the header's count, not the number of lines found. It sets the progress range and
    // the summary's first figure.
    r.total = header.count;
    if (header.marker == 'T' &&
        !askWarning(p, QStringLiteral("该导出文件数据来源从多个表，强烈建议您不要导入，否则保存数据时可能会出错！继续吗？")))
        return r;
    QString headerText = gb::decode(header.line);
    bool forgotten = false;
    // If the operator goes on with an already logged file, forgotten is set, so no second log line
    // is written.
    if (loggedBefore(cx.logPath, headerText)) {
        if (!askWarning(p, text::alreadyImported())) return r;
        forgotten = true;
    }
    // Only a prefix is compared. With tableTest "MH_CARDREG", the header table "MH_CardReg" is cut
    // to ten characters, upper-cased and accepted.
    if (header.table.left(rules.tableTest.size()).toUpper() != rules.tableTest) {
        p.info(text::wrongTable());
        return r;
    }
    // The second line holds the column names; with no second line the split gets an empty text.
    // Names are trimmed and upper-cased to match the rules' keys and fields.
    QStringList names = TDataFun::SplitText(lines.size() > 1 ? gb::decode(lines[1]) : QString(), QLatin1Char(','));
    for (QString& n : names)
        n = n.trimmed().toUpper();
    // The field names are joined with no separator, and each file column that is written must
    // occur in that text.
    const QString known = rules.targetFields.join(QString()).toUpper();
    for (const QString& n : names) {
        // Columns the import never writes may come from a table that has them where this one has not.
        if (rules.notWritten.contains(n)) continue;
        if (!known.contains(n)) {
            p.info(QStringLiteral("导出的文件中字段[") + n + QStringLiteral("]在当前数据表中找不到，不能导入！"));
            return r;
        }
    }
    // Nothing has touched the database before this Yes.
    if (!p.yes(text::confirm())) return r;

    QString error;
    if (!target.begin(&error)) {
        p.info(QStringLiteral("导入失败，数据库出错，数据未作任何改动：\n") + error);
        return r;
    }
    // A key column absent from the file gives -1, so keyValue returns an empty text and every line
    // is skipped.
    const qsizetype key1 = names.indexOf(rules.key1);
    const qsizetype key2 = names.indexOf(rules.key2);
    auto keyValue = [](const QStringList& values, qsizetype at) { return at >= 0 && at < values.size() ? values[at] : QString(); };
    if (cx.busy) cx.busy(true);
    if (cx.progress) cx.progress(0, r.total);
    QStringList rowNames, rowValues;
    // Records start at index 3. Index 0 is the header, 1 the names and 2 the labels that the
    // export writes.
    for (qsizetype i = 3; i < lines.size(); ++i) {
        ++r.lines;
        if (cx.progress) cx.progress(r.lines, r.total);
        QStringList values = TDataFun::SplitText(gb::decode(lines[i]), QLatin1Char(','));
        // A line with more values than names counts as an error. Fewer values are accepted, and
        // the missing columns are not set.
        if (values.size() > names.size()) {
            ++r.errors;
            continue;
        }
        for (QString& v : values)
            v = v.trimmed();
        const QString k1 = keyValue(values, key1);
        // A line with an empty key is skipped without counting as an error or a duplicate; it
        // still counts in lines.
        if (k1.isEmpty()) continue;
        // insert adds each posted row's keys to the target's lists, so a key repeated within the
        // file also counts as a duplicate.
        if (target.hasKey1(k1)) {
            ++r.duplicates;
            continue;
        }
        const QString k2 = keyValue(values, key2);
        if (k2.isEmpty()) continue;
        if (target.hasKey2(k2)) {
            ++r.duplicates;
            continue;
        }
        rowNames.clear();
        rowValues.clear();
        // names[c] exists because longer lines were rejected above. Dropping notWritten columns
        // keeps the names and values paired.
        for (qsizetype c = 0; c < values.size(); ++c) {
            if (rules.notWritten.contains(names[c])) continue;
            rowNames << names[c];
            rowValues << values[c];
        }
        switch (target.insert(rowNames, rowValues, &error)) {
        case ImportTarget::Post::Ok:
            ++r.imported;
            break;
        case ImportTarget::Post::Refused:
            ++r.errors;
            break;
        case ImportTarget::Post::DatabaseError:
            target.rollback();
            if (cx.busy) cx.busy(false);
            if (cx.progress) cx.progress(0, r.total);
            r.outcome = ImportResult::Outcome::RolledBack;
            p.info(QStringLiteral("导入失败：第%1行保存时数据库出错，本次导入已全部撤消，数据未作任何改动。\n")
                       .arg(i + 1) +
                   error);
            return r;
        }
    }
    if (!target.commit(&error)) {
        target.rollback();
        if (cx.busy) cx.busy(false);
        r.outcome = ImportResult::Outcome::RolledBack;
        p.info(QStringLiteral("导入失败：数据库无法保存，本次导入已全部撤消，数据未作任何改动。\n") + error);
        return r;
    }
    if (cx.busy) cx.busy(false);
    if (cx.progress) cx.progress(0, r.total);
    r.outcome = ImportResult::Outcome::Done;
    QString logNote;
    // The log line is the decoded header with the commit time appended as yyyyMMddhhmmss. Failing
    // to write it does not undo the import; it only adds a note to the summary.
    if (!forgotten) {
        if (appendLog(cx.logPath, headerText + cx.clock.now().toString(QStringLiteral("yyyyMMddhhmmss")), &error))
            r.logged = true;
        else
            logNote = QStringLiteral("\n导入日志无法写入：") + error;
    }
    p.info(QStringLiteral("共有记录条数：") + QString::number(r.total) + QStringLiteral("; 导入记录条数：") +
           QString::number(r.imported) + QStringLiteral("; 错误记录条数：") + QString::number(r.errors) +
           QStringLiteral("; 重复记录条数：") + QString::number(r.duplicates) + logNote);
    return r;
}

} // namespace exchange
