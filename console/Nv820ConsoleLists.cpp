// The console's lists: red list, swipe records, name codes, messages.

#include "console/Nv820Console.h"

#include "common/Clock.h"
#include "common/GbText.h"
#include "common/Prompter.h"
#include "tervox/tervox.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <vector>

namespace console {

namespace {

const QString kBoxCaption = QStringLiteral("提示框");
constexpr int kMessageField = 64; // bytes of a message on the terminal

} // namespace

// --- Red list -----------------------------------------------------------------------------------------

bool Nv820Console::deleteRedList(const QString& n) {
    // The address conversion and the ok and failed log lines are left to simple, so this method
    // and the others built on simple log the same way.
    return simple(n, DeleteRedNames, QStringLiteral("清除红名单成功！"), QStringLiteral("清除红名单失败！"));
}

std::optional<int> Nv820Console::redListCount(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    int32_t count = 0;
    // A result other than 1 logs the failure and returns nullopt, so a caller can tell an unread
    // count apart from a count of zero.
    if (GetRedNamesCount(*address, &count) != 1) {
        add(QStringLiteral("读取") + n + QStringLiteral("号感应机红名单总数失败！"));
        return std::nullopt;
    }
    add(QStringLiteral("成功读取") + n + QStringLiteral("号感应机红名单总数") + QString::number(count) + QStringLiteral("条！"));
    return count;
}

void Nv820Console::generateCards(QList<CardRow>& rows, int count) {
    // The seed is the clock's milliseconds cut to 32 bits, so two calls in the same millisecond,
    // or under a fixed clock, produce the same cards.
    QRandomGenerator random(static_cast<quint32>(clock_.now().toMSecsSinceEpoch()));
    // bounded(4294967295u) yields values from 0 up to 4294967294. pump is passed along so the
    // window keeps serving events while a long list is built.
    console::generateCards(rows, count, [&] { return random.bounded(4294967295u); }, hooks_.pump);
}

bool Nv820Console::sendRedList(const QString& n, const QList<CardRow>& rows) {
    // Every card is converted before the terminal is touched. One bad row ends the send with only
    // its conversion message, before the window is made busy.
    auto address = number(n);
    if (!address) return false;
    std::vector<std::uint32_t> cards;
    for (const CardRow& row : rows) {
        auto c = card(row.card);
        if (!c) return false;
        cards.push_back(*c);
    }
    startBusy();
    // The gauge is shown with no maximum until the list has been cleared and the number of pairs
    // is known.
    progressStart(0);
    bool ok = false;
    // The terminal's list is cleared first. If that fails, nothing is sent and the result stays
    // false, which is the only case the header calls a failure.
    if (DeleteRedNames(*address) != 1) {
        add(QStringLiteral("无法发送红名单!"));
    } else {
        // The log is emptied only once the clearing succeeded, so a failed attempt keeps its
        // message visible.
        clearLog();
        add(QStringLiteral("正在发送红名单 ......"));
        // Cards go out two per call, so an odd count gets a 0 as the partner of the last card. For
        // example, 5 cards become 6, and the last pair is (fifth card, 0).
        if (cards.size() % 2) cards.push_back(0);
        const int total = static_cast<int>(cards.size());
        progressStart(total);
        int position = 1;
        progress(position);
        int last = 0;
        bool sent = false;
        // stop() takes effect between pairs, and the pair already sent stays on the terminal.
        for (int j = 0; j < total && !stopRequested_; j += 2) {
            // Only the last pair's result is kept, and it alone decides the closing line.
            last = SetRedNames(*address, cards[static_cast<std::size_t>(j)], cards[static_cast<std::size_t>(j) + 1]);
            sent = true;
            position += 2;
            progress(position);
        }
        // The result means that the list was cleared, not that every pair was accepted.
        ok = true;
        // An empty list or a stopped send ends with no closing line. A last result other than 1 or
        // -12 also adds none.
        if (sent && !stopRequested_) {
            if (last == 1) add(QStringLiteral("红名单发送完毕！"));
            if (last == -12) add(QStringLiteral("正忙！"));
        }
    }
    // The gauge and the busy state are ended on both paths, because both were started before the
    // clearing.
    progressEnd();
    endBusy();
    return ok;
}

std::optional<QList<CardRow>> Nv820Console::receiveRedList(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    startBusy();
    progressStart(0);
    std::optional<QList<CardRow>> out;
    int32_t count = 0;
    if (GetRedNamesCount(*address, &count) != 1) {
        add(QStringLiteral("无法接收红名单!"));
    } else {
        // Pairs are read by their odd index, so an odd count is rounded up. For example, 5 becomes
        // 6, and the reads at 1, 3 and 5 cover cards 1 to 6.
        if (count % 2) ++count;
        // The list is engaged only after the count was read, so nullopt means the count failed. A
        // stopped read returns the rows read so far.
        out.emplace();
        clearLog();
        add(QStringLiteral("正在接收红名单 ......"));
        progressStart(count);
        int position = 1;
        progress(position);
        for (int k = 1; k < count && !stopRequested_; k += 2) {
            uint32_t c1 = 0, c2 = 0;
            // A pair that fails is skipped without a line. Rows keep their terminal positions as
            // their numbers, so gaps show where reads failed.
            if (GetRedNames(*address, k, &c1, &c2) == 1) {
                out->append({QString::number(k), paddedCard(c1)});
                // A zero second card is the padding that sendRedList adds to an odd list, so it is
                // not shown as a row.
                if (c2 != 0) out->append({QString::number(k + 1), paddedCard(c2)});
            }
            position += 2;
            progress(position);
        }
        // This line is added whether the loop finished or was stopped.
        add(QStringLiteral("接收完毕！"));
    }
    progressEnd();
    endBusy();
    return out;
}

void Nv820Console::compareRedLists(const QList<CardRow>& left, const QList<CardRow>& right) {
    // The checks run in this order, and only the first one that fails is logged.
    if (left.isEmpty()) return add(QStringLiteral("左边记录为空，无法比较！"));
    if (right.isEmpty()) return add(QStringLiteral("右边记录为空，无法比较！"));
    if (left.size() != right.size()) return add(QStringLiteral("两边记录数不等，无法比较！"));
    for (int i = 0; i < left.size(); ++i) {
        // Compared as numbers: zero-padding does not count. A text that is no number compares as text.
        auto a = toInt64(left[i].card), b = toInt64(right[i].card);
        // For example, "0000012345" and "12345" match as numbers, while " abc" and "abc" match as
        // trimmed text.
        const bool same = a && b ? *a == *b : left[i].card.trimmed() == right[i].card.trimmed();
        // Each side's row number and card, so the operator can find both rows.
        if (!same)
            return add(QStringLiteral("卡号不同:[%1]%2   [%3]%4").arg(left[i].no, left[i].card, right[i].no, right[i].card));
    }
    add(QStringLiteral("检查完毕，两边数据一致！"));
}

bool Nv820Console::readRedRecord(const QString& n, const QString& recordNo) {
    // The record number is converted before the address, so a bad record number gives its message
    // first.
    auto k = number(recordNo.trimmed());
    if (!k) return false;
    auto address = number(n);
    if (!address) return false;
    int32_t count = 0;
    if (GetRedNamesCount(*address, &count) != 1) {
        add(QStringLiteral("无法读取指定记录号的红名单!"));
        return false;
    }
    // A number equal to the count passes.
    if (count < *k) {
        add(QStringLiteral("指定记录已超出红名单总条数!"));
        return false;
    }
    uint32_t c1 = 0, c2 = 0;
    // A failed pair read returns false without adding a line.
    if (GetRedNames(*address, *k, &c1, &c2) != 1) return false;
    add(QStringLiteral("已成功读取指定记录号的红名单!"));
    add(QStringLiteral("第%1条红名单为:").arg(*k) + paddedCard(c1));
    // Each call returns a pair, so two lines are always shown, for k and k+1. For example, k 3
    // shows records 3 and 4.
    add(QStringLiteral("第%1条红名单为:").arg(*k + 1) + paddedCard(c2));
    return true;
}

// --- Swipe records ----------------------------------------------------------------------------------------

std::optional<int> Nv820Console::recordCount(const QString& n) {
    int32_t count = 0;
    // The lambda fills count by reference, so count is only meaningful once simple has returned
    // true.
    if (!simple(n, [&](int a) { return GetRecordCount(a, &count); }, QStringLiteral("读取") + n + QStringLiteral("号感应机记录总数成功！"),
                QStringLiteral("读取") + n + QStringLiteral("号感应机记录总数失败！")))
        return std::nullopt;
    add(n + QStringLiteral("号感应机共有考勤记录总数") + QString::number(count) + QStringLiteral("条！"));
    return count;
}

bool Nv820Console::deleteRecords(const QString& n) {
    return simple(n, DeleteRecord, QStringLiteral("删除") + n + QStringLiteral("号感应机记录成功！"),
                  QStringLiteral("删除") + n + QStringLiteral("号感应机记录失败！"));
}

bool Nv820Console::readRecords(const QString& n, QList<RecordRow>& rows) {
    auto address = number(n);
    if (!address) return false;
    startBusy();
    // rows is emptied before the count is read, so every failure path leaves it empty or partial.
    rows.clear();
    bool ok = false;
    int32_t count = 0;
    const QString failed = QStringLiteral("读取") + n + QStringLiteral("号感应机记录失败！");
    if (GetRecordCount(*address, &count) != 1) {
        add(failed);
    } else {
        progressStart(count);
        // Cleared once: a page that ends early keeps the previous page's later elements, and rows are
        // added by number, not by card.
        TerminalRecord page[6] = {};
        // k is the 1-based number of the next record to ask for. failures counts consecutive
        // failed attempts at the same page.
        int k = 1, failures = 0;
        ok = true;
        while (k <= count && !stopRequested_) {
            if (GetRecord(*address, k, page, 5) != 1) {
                // A terminal that stopped answering would be asked forever.
                if (++failures > recordRetries_) {
                    add(failed);
                    ok = false;
                    break;
                }
                // The same k is asked again, since nothing was added.
                continue;
            }
            // The counter is reset after each good page, so the retry limit applies to each page
            // on its own.
            failures = 0;
            for (const TerminalRecord& r : page) {
                // The last page may reach past the count. For example, with count 8 the pages
                // start at 1 and 7, and only records 7 and 8 of the second page are added.
                if (k <= count)
                    rows.append({QString::number(k), paddedCard(r.card),
                                 fromDayCount(r.dateTime).toString(QStringLiteral("yy-MM-dd hh:mm"))});
                // k moves on for all six slots, including ones that were not added, so the next
                // page starts six further on.
                ++k;
            }
            progress(k - 1);
        }
        // The summary appears only when every page was read and the read was not stopped.
        if (ok && !stopRequested_)
            add(QStringLiteral("共读取") + n + QStringLiteral("号感应机共有考勤记录") + QString::number(count) + QStringLiteral("条！"));
        progressEnd();
    }
    endBusy();
    return ok;
}

// --- Name codes ---------------------------------------------------------------------------------------------

QString Nv820Console::allDepartments() {
    return QStringLiteral("全体部门");
}

std::optional<QStringList> Nv820Console::departments(const QSqlDatabase& db) {
    QSqlQuery q(db);
    // On a query failure the driver's error text is shown in an error box, and the box list is not
    // filled.
    if (!q.exec(QStringLiteral("select * from MH_AttendDept order by Dept_Code"))) {
        prompter_.message(q.lastError().text(), QStringLiteral("Oravik"), Prompter::Icon::Error);
        return std::nullopt;
    }
    QStringList names;
    while (q.next()) {
        const QString code = q.value(QStringLiteral("Dept_Code")).toString().trimmed();
        const QString name = q.value(QStringLiteral("Dept_Name")).toString().trimmed();
        // Rows missing a code or a name are skipped. The order comes from the query's order by
        // Dept_Code.
        if (!code.isEmpty() && !name.isEmpty()) names.append(name);
    }
    // The all-departments entry is always last, so the list is never empty, even when the table
    // is.
    names.append(allDepartments());
    return names;
}

std::optional<QList<NameCodeRow>> Nv820Console::nameCodesFromRegister(const QSqlDatabase& db, const QString& department) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select * from MH_CardReg order by Empl_Code"))) {
        prompter_.message(q.lastError().text(), QStringLiteral("Oravik"), Prompter::Icon::Error);
        return std::nullopt;
    }
    QList<RegisterEntry> entries;
    while (q.next())
        entries.append({q.value(QStringLiteral("Card_Code")).toString(), q.value(QStringLiteral("Empl_Name")).toString(),
                        q.value(QStringLiteral("Dept_Name")).toString()});
    // Every register row is read, and nameCodeList picks the department. The flag tells it when
    // the choice is the all-departments entry.
    QList<NameCodeRow> rows = nameCodeList(entries, department, department == allDepartments());
    // The pause lets the window serve its timer and clicks meanwhile.
    QDeadlineTimer pause(nameListPauseMs_);
    // The loop pumps events about every 20 ms until the pause ends, which is about 100 pumps for
    // the default 2000 ms. A pause of 0 skips the loop.
    while (!pause.hasExpired()) {
        if (hooks_.pump) hooks_.pump();
        // The sleep is the remaining time, but at most 20 ms and at least 1 ms, so the loop never
        // spins without sleeping.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, std::max<qint64>(1, pause.remainingTime()))));
    }
    return rows;
}

bool Nv820Console::sendNameCodes(const QString& n, const QList<NameCodeRow>& rows) {
    if (rows.isEmpty()) {
        prompter_.message(QStringLiteral("没有可下发记录！"), kBoxCaption, Prompter::Icon::Information);
        return false;
    }
    // The confirmation comes before any conversion, so cancelling leaves both the terminal and the
    // log untouched.
    if (prompter_.ask(QStringLiteral("下发本次姓名卡号之前会删除机内所有姓名卡号，继续吗？"), QStringLiteral("提示"),
                      Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
        return false;
    auto address = number(n);
    if (!address) return false;
    std::vector<std::uint32_t> cards;
    for (const NameCodeRow& row : rows) {
        auto c = card(row.card);
        if (!c) return false;
        cards.push_back(*c);
    }
    // List 1 on the terminal is emptied with card 0 before sending. If that fails, the method
    // returns before the busy state starts.
    if (DeleteNameCode(*address, 1, 0) != 1) {
        add(QStringLiteral("无法发送编码名单!"));
        return false;
    }
    startBusy();
    clearLog();
    add(QStringLiteral("正在发送编码名单 ......"));
    progressStart(static_cast<int>(rows.size()));
    int good = 0, bad = 0;
    for (int i = 0; i < rows.size() && !stopRequested_; ++i) {
        // Names are passed through terminalName and then GB-encoded before sending. The QByteArray
        // keeps the bytes alive for the call.
        const QByteArray name = gb::encode(terminalName(rows[i].name));
        if (SendNameCode(*address, 1, cards[static_cast<std::size_t>(i)], name.constData()) == 1) {
            // Each row that succeeds gets its own line. Failed rows are only counted.
            add(rows[i].name + u'[' + rows[i].card + QStringLiteral("]编码名单发送成功！"));
            ++good;
        } else {
            ++bad;
        }
        progress(i + 1);
    }
    add(QStringLiteral("发送完成！其中成功：[%1]条，错误：[%2]条").arg(good).arg(bad));
    progressEnd();
    endBusy();
    // The result is true when no row failed, which includes a send stopped early without errors.
    return bad == 0;
}

bool Nv820Console::sendTempNameCodes(const QString& n, const QList<NameCodeRow>& rows) {
    if (rows.isEmpty()) {
        prompter_.message(QStringLiteral("没有可下发记录！"), kBoxCaption, Prompter::Icon::Information);
        return false;
    }
    auto address = number(n);
    if (!address) return false;
    std::vector<std::uint32_t> cards;
    for (const NameCodeRow& row : rows) {
        auto c = card(row.card);
        if (!c) return false;
        cards.push_back(*c);
    }
    // Unlike sendNameCodes, there is no confirmation and the terminal's list 2 is not emptied
    // first.
    startBusy();
    clearLog();
    add(QStringLiteral("正在发送临时编码名单 ......"));
    progressStart(static_cast<int>(rows.size()));
    int last = 0;
    for (int i = 0; i < rows.size() && !stopRequested_; ++i) {
        const QByteArray name = gb::encode(terminalName(rows[i].name));
        last = SendNameCode(*address, 2, cards[static_cast<std::size_t>(i)], name.constData());
        progress(i + 1);
    }
    // Only the last row's result is judged. If no row was sent, last stays 0 and the error line
    // shows 0.
    if (last == 1)
        add(QStringLiteral("临时编码名单发送完毕！"));
    else
        add(QStringLiteral("发送临时编码名单出错(%1)").arg(last));
    progressEnd();
    endBusy();
    return last == 1;
}

bool Nv820Console::sendTempNameCode(const QString& n, const QString& cardText, const QString& name) {
    auto address = number(n);
    if (!address) return false;
    auto c = card(cardText);
    if (!c) return false;
    const QByteArray bytes = gb::encode(terminalName(name));
    // A failure here returns false without a log line.
    if (SendNameCode(*address, 2, *c, bytes.constData()) != 1) return false;
    add(QStringLiteral("编码名单发送成功！"));
    return true;
}

bool Nv820Console::modifyNameCode(const QString& n, int list, const QString& cardText, const QString& name) {
    // Both boxes are required, so one message covers either box left empty.
    if (cardText.trimmed().isEmpty() || name.trimmed().isEmpty()) {
        prompter_.message(QStringLiteral("请指定卡号或输入姓名！"), kBoxCaption, Prompter::Icon::Information);
        return false;
    }
    auto address = number(n);
    if (!address) return false;
    auto c = card(cardText);
    if (!c) return false;
    const QByteArray bytes = gb::encode(terminalName(name));
    return outcome(ModiNameCode(*address, list, *c, bytes.constData()), QStringLiteral("修改编码名单成功！"),
                   QStringLiteral("修改编码名单失败！"));
}

std::optional<int> Nv820Console::nameCodeCount(const QString& n, int list) {
    auto address = number(n);
    if (!address) return std::nullopt;
    const bool temp = list == 2;
    int32_t count = 0;
    // Any list other than 2 is read as list 1.
    if (GetNameCodeCount(*address, temp ? 2 : 1, &count) != 1) {
        add(temp ? QStringLiteral("读临时编码名单条数失败！") : QStringLiteral("读编码名单条数失败！"));
        return std::nullopt;
    }
    add(QStringLiteral("成功读取") + n + (temp ? QStringLiteral("感应机共有临时编码名单") : QStringLiteral("感应机共有编码名单")) +
        QString::number(count) + QStringLiteral("条！"));
    return count;
}

bool Nv820Console::deleteNameCodes(const QString& n, int list) {
    const bool temp = list == 2;
    // The lambda captures temp by reference, which is safe because simple runs it before this call
    // returns.
    return simple(n, [&](int a) { return DeleteNameCode(a, temp ? 2 : 1, 0); },
                  temp ? QStringLiteral("删除临时编码名单成功！") : QStringLiteral("删除编码名单成功！"),
                  temp ? QStringLiteral("删除临时编码名单失败！") : QStringLiteral("删除编码名单失败！"));
}

bool Nv820Console::deleteNameCodeOf(const QString& n, int list, const QString& cardText) {
    if (refuseEmpty(cardText, QStringLiteral("请指定卡号！"))) return false;
    auto c = card(cardText);
    if (!c) return false;
    const bool temp = list == 2;
    // The same DeleteNameCode call as deleteNameCodes, but with 3 or 4 and the card instead of 1
    // or 2 and 0.
    return simple(n, [&](int a) { return DeleteNameCode(a, temp ? 4 : 3, *c); },
                  temp ? QStringLiteral("删除指定卡号的临时编码名单成功！") : QStringLiteral("删除指定卡号的编码名单成功！"),
                  temp ? QStringLiteral("删除指定卡号的临时编码名单失败！") : QStringLiteral("删除指定卡号的编码名单失败！"));
}

bool Nv820Console::readNameCode(const QString& n, int list, const QString& recordNo) {
    // The empty check comes first, so an empty box gets its own prompt rather than a conversion
    // message.
    if (refuseEmpty(recordNo, QStringLiteral("请指定记录号！"))) return false;
    auto k = number(recordNo);
    if (!k) return false;
    auto address = number(n);
    if (!address) return false;
    const bool temp = list == 2;
    int32_t lead = 0;
    uint32_t value = 0;
    // The buffer is zeroed, so the name decoded below always ends with a NUL within the 10 bytes,
    // unless the library writes all ten.
    char buffer[10] = {};
    char* p = buffer;
    if (GetNameCode(*address, temp ? 4 : 3, *k, &lead, &value, &p) != 1) {
        add(temp ? QStringLiteral("读指定记录号的临时编码名单失败！") : QStringLiteral("读指定记录号的编码名单失败！"));
        return false;
    }
    add(QStringLiteral("成功读取") + n + QStringLiteral("感应机第") + QString::number(*k) +
        (temp ? QStringLiteral("条临时编码名单：") : QStringLiteral("条编码名单：")) + QString::number(lead) + u' ' +
        QString::number(value) + u' ' + gb::decode(QByteArray(buffer)));
    return true;
}

bool Nv820Console::saveNameCodes(const QString& path, const QList<NameCodeRow>& rows) {
    // An empty path returns quietly without a message.
    if (path.isEmpty()) return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(nameCodeFile(rows)) < 0 || !file.commit()) {
        prompter_.message(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()), QStringLiteral("Oravik"),
                          Prompter::Icon::Error);
        return false;
    }
    prompter_.message(QStringLiteral("保存完成！"), QStringLiteral("提示"), Prompter::Icon::None);
    return true;
}

// --- Messages ------------------------------------------------------------------------------------------------

std::optional<QByteArray> Nv820Console::messageBytes(const QString& text) {
    // The text passes through messageText before encoding, and the limit is checked on the encoded
    // bytes. In GB encoding a Chinese character takes two bytes, so 64 bytes is 32 of them.
    const QByteArray bytes = gb::encode(messageText(text));
    // The terminal's field holds 64 bytes; a longer text would lose its end without a word.
    if (bytes.size() > kMessageField) {
        // The message shows both the limit and the actual byte count, so the operator knows how
        // much to cut.
        prompter_.message(QStringLiteral("留言信息过长（最多%1字节，现有%2字节）！").arg(kMessageField).arg(bytes.size()), kBoxCaption,
                          Prompter::Icon::Information);
        return std::nullopt;
    }
    return bytes;
}

bool Nv820Console::sendPersonalMessage(const QString& n, const QString& cardText, const Period& period, const QString& text) {
    auto address = number(n);
    if (!address) return false;
    auto c = card(cardText);
    if (!c) return false;
    auto bytes = messageBytes(text);
    if (!bytes) return false;
    // Both ends of the period are joined from their date and time boxes and converted to the
    // terminal's day count.
    return outcome(SendIndividualWord(*address, *c, toDayCount(joinDateTime(period.fromDate, period.fromTime)),
                                      toDayCount(joinDateTime(period.toDate, period.toTime)), bytes->constData()),
                   QStringLiteral("下发个人留言信息成功！"), QStringLiteral("下发个人留言信息失败！"));
}

bool Nv820Console::sendPublicMessage(const QString& n, const Period& period, const QString& text) {
    auto address = number(n);
    if (!address) return false;
    auto bytes = messageBytes(text);
    if (!bytes) return false;
    return outcome(SendPublicWord(*address, toDayCount(joinDateTime(period.fromDate, period.fromTime)),
                                  toDayCount(joinDateTime(period.toDate, period.toTime)), bytes->constData()),
                   QStringLiteral("下发公共留言信息成功！"), QStringLiteral("下发公共留言信息失败！"));
}

bool Nv820Console::deleteAllMessages(const QString& n) {
    return simple(n, [](int a) { return DeleteWord(a, 1, 0); }, QStringLiteral("删除所有留言信息成功！"),
                  QStringLiteral("删除所有留言信息失败！"));
}

bool Nv820Console::deletePersonalMessage(const QString& n, const QString& cardText) {
    auto c = card(cardText);
    if (!c) return false;
    return simple(n, [&](int a) { return DeleteWord(a, 2, *c); }, QStringLiteral("删除个人留言信息成功！"),
                  QStringLiteral("删除个人留言信息失败！"));
}

bool Nv820Console::deletePublicMessage(const QString& n) {
    // The same mode 2 as deletePersonalMessage, with card 0 instead of a card.
    return simple(n, [](int a) { return DeleteWord(a, 2, 0); }, QStringLiteral("删除公共留言信息成功！"),
                  QStringLiteral("删除公共留言信息失败！"));
}

} // namespace console
