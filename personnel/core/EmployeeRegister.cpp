/*
 * Backs the employee grid. list_ is an editable Dataset over the MH_CardReg rows of one department
 * and those below it; its hooks check posts, keep department and team codes matched to their
 * names, and count codes out as rows are deleted. emplCodes_ and cardCodes_ count how many rows
 * carry each trimmed employee code and card code. loadLists fills these counts and the team lists
 * from the database, and add, the delete paths and the delete hooks adjust the counts afterwards.
 * Every question, refusal and database error goes through the Prompter, and long steps are
 * bracketed by setBusy.
 */
#include "personnel/core/EmployeeRegister.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Sql.h"
#include "personnel/core/DeptCode.h"
#include "personnel/core/PersonnelDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString kTip = QStringLiteral("提示");
const QString kWarn = QStringLiteral("警告");
const QString kTable = QStringLiteral("MH_CardReg");

// Counts are kept instead of a plain set, so when two rows share a code, deleting one of them
// leaves the code counted once. Blank values are never counted.
void countIn(QHash<QString, int>& set, const QString& value) {
    const QString v = value.trimmed();
    if (!v.isEmpty()) ++set[v];
}
// Looks up the trimmed value and erases its entry once the count reaches zero; a value that was
// never counted is ignored.
void countOut(QHash<QString, int>& set, const QString& value) {
    const auto it = set.find(value.trimmed());
    if (it != set.end() && --it.value() <= 0) set.erase(it);
}
} // namespace

EmployeeRegister::EmployeeRegister(QSqlDatabase db, const DeptTree& tree, Prompter& prompter, Clock& clock)
    : db_(db), tree_(tree), prompter_(prompter), clock_(clock), list_(std::make_unique<Dataset>(db)) {
    list_->addRecordNumberField(QStringLiteral("NO"));
    list_->beforePost = [this](Dataset& d) { return beforePost(d); };
    list_->beforeDelete = [this](Dataset& d) {
        // The code and card are captured before the delete so that rowRemoved can release them
        // once the row is gone. If the delete fails, they stay pending until the next delete
        // overwrites them.
        pendingCode_ = d.text(QStringLiteral("Empl_Code"));
        pendingCard_ = d.text(QStringLiteral("Card_Code"));
        return true;
    };
    // The window lists let go of a row's code and card only once the row is really gone.
    QObject::connect(list_.get(), &Dataset::rowRemoved, list_.get(), [this](int) {
        dropCodes(pendingCode_, pendingCard_);
        pendingCode_.clear();
        pendingCard_.clear();
    });
    list_->onFieldChange = [this](Dataset& d, const QString& field) { keepInStep(d, field); };
}

EmployeeRegister::~EmployeeRegister() = default;

bool EmployeeRegister::loadLists(QString* error) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from MH_AttendTeamSet order by Attend_Team_Code"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    // The team lists are replaced only after the team query succeeds. If the register query then
    // fails, the team lists are already refilled while the code counts are left as they were.
    teamCodes_.clear();
    teamNames_.clear();
    const int tc = q.record().indexOf(QStringLiteral("Attend_Team_Code"));
    const int tn = q.record().indexOf(QStringLiteral("Attend_Team_Name"));
    while (q.next()) {
        teamCodes_ << q.value(tc).toString().trimmed();
        teamNames_ << q.value(tn).toString().trimmed();
    }
    if (!q.exec(QStringLiteral("select Empl_Code,Card_Code from MH_CardReg order by Empl_Code"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    emplCodes_.clear();
    cardCodes_.clear();
    while (q.next()) {
        // Columns are read by position: the select names Empl_Code first and Card_Code second.
        countIn(emplCodes_, q.value(0).toString());
        countIn(cardCodes_, q.value(1).toString());
    }
    return true;
}

void EmployeeRegister::addCodes(const QString& code, const QString& card) {
    countIn(emplCodes_, code);
    countIn(cardCodes_, card);
}

void EmployeeRegister::dropCodes(const QString& code, const QString& card) {
    countOut(emplCodes_, code);
    countOut(cardCodes_, card);
}

QString EmployeeRegister::listSql(const QString& nodeCode) {
    // The root lists every row. Any other node matches by prefix, so 1001 gives like '1001%' and
    // lists that department and all below it, in the same order as the root's list.
    if (nodeCode == deptcode::kRootCode) return QStringLiteral("select * from MH_CardReg order by  Dept_Code,Empl_Code");
    return QStringLiteral("select * from MH_CardReg where Dept_Code like ") + sql::quote(nodeCode + QLatin1Char('%')) +
           QStringLiteral("  order by  Dept_Code,Empl_Code");
}

bool EmployeeRegister::reload(int node) {
    // An invalid node closes the list without a message and forgets its node, so add reloads the
    // list before its next append.
    if (!tree_.isValid(node)) {
        list_->close();
        listNode_ = -1;
        return false;
    }
    listNode_ = node;
    list_->setSql(listSql(tree_.node(node).code));
    // listNode_ is set before the open, so after a failed open the node is recorded while the list
    // stays closed. add then retries, because isOpen is false.
    if (!list_->open()) {
        personneldb::reportError(prompter_, list_->error());
        return false;
    }
    return true;
}

QString EmployeeRegister::currentCode() const {
    return list_->text(QStringLiteral("Empl_Code")).trimmed();
}

void EmployeeRegister::keepInStep(Dataset& d, const QString& field) {
    if (field.compare(QStringLiteral("Dept_Name"), Qt::CaseInsensitive) == 0) {
        // The first department with that name supplies its code; an unknown name leaves Dept_Code
        // as it was.
        const int at = tree_.indexOfName(d.text(field).trimmed());
        if (at >= 0) d.setField(QStringLiteral("Dept_Code"), tree_.codeList()[at]);
    } else if (field.compare(QStringLiteral("Attend_Team_Name"), Qt::CaseInsensitive) == 0) {
        const qsizetype at = teamNames_.indexOf(d.text(field).trimmed());
        // Unlike the department, an unknown team name clears the team code.
        d.setField(QStringLiteral("Attend_Team_Code"), at >= 0 ? teamCodes_[at] : QString());
    }
}

bool EmployeeRegister::beforePost(Dataset& d) {
    // New rows get the NN stop flag before the checks run. A refusal shows its message and returns
    // false to stop the post.
    if (d.state() == Dataset::State::Insert) d.setField(QStringLiteral("Stop_Flag"), QStringLiteral("NN"));
    if (d.text(QStringLiteral("Empl_Code")).trimmed().isEmpty()) {
        prompter_.info(QStringLiteral("工号不能为空！"));
        return false;
    }
    if (d.text(QStringLiteral("Dept_Name")).trimmed().isEmpty()) {
        prompter_.info(QStringLiteral("部门名称不能为空！"));
        return false;
    }
    return true;
}

QString EmployeeRegister::nextCode(const QString& code) {
    const QString c = code.trimmed();
    // Examples: 0099 gives 0100, 999 gives 1000, and a code with any non-digit, such as A12, gives
    // empty.
    if (c.isEmpty()) return {};
    for (QChar ch : c)
        if (ch.unicode() < '0' || ch.unicode() > '9') return {};
    // Decimal increment on the text itself: no width limit, leading zeros kept.
    QString out = c;
    qsizetype i = out.size() - 1;
    for (; i >= 0; --i) {
        if (out[i] == QLatin1Char('9')) {
            out[i] = QLatin1Char('0');
        } else {
            out[i] = QChar(out[i].unicode() + 1);
            break;
        }
    }
    // Every digit was a 9 and is now 0, so a 1 is put in front.
    if (i < 0) out.prepend(QLatin1Char('1'));
    return out;
}

EmployeeRegister::AddResult EmployeeRegister::add(const EmployeeEntry& e, int selectedNode) {
    AddResult r;
    const auto refuse = [&](const QString& text, EntryField focus) {
        if (!text.isEmpty()) prompter_.info(text);
        r.focus = focus;
        return r;
    };
    // The code and card are checked and stored in the form personneldb::fit returns for their
    // MH_CardReg columns.
    const QString code = personneldb::fit(kTable, QStringLiteral("Empl_Code"), e.code);
    const QString card = personneldb::fit(kTable, QStringLiteral("Card_Code"), e.card);
    // Duplicate codes and cards are refused before a department is required and before the
    // emptiness checks, so the user meets those messages first.
    if (hasEmplCode(code)) return refuse(QStringLiteral("该工号已经存在，不能增加！"), EntryField::Code);
    if (hasCardCode(card)) return refuse(QStringLiteral("该卡号已经存在，不能增加！"), EntryField::Card);
    if (!tree_.isValid(selectedNode)) return refuse(QStringLiteral("请选择某个部门后再增加！"), EntryField::Tree);
    if (code.isEmpty()) return refuse(QStringLiteral("工号不能为空！"), EntryField::Code);
    if (e.name.trimmed().isEmpty()) return refuse(QStringLiteral("姓名不能为空！"), EntryField::Name);
    if (e.deposit.trimmed().isEmpty()) return refuse(QStringLiteral("押金不能为空！"), EntryField::Deposit);
    if (card.isEmpty()) return refuse(QStringLiteral("卡号不能为空！"), EntryField::Card);
    if (e.sex.trimmed().isEmpty()) return refuse(QStringLiteral("性别不能为空！"), EntryField::Sex);
    if (e.teamCode.trimmed().isEmpty()) return refuse(QStringLiteral("组号不能为空！"), EntryField::TeamCode);
    if (e.teamName.trimmed().isEmpty()) return refuse(QStringLiteral("组名不能为空！"), EntryField::TeamName);
    bool number = false;
    const double deposit = e.deposit.trimmed().toDouble(&number);
    // An unparsable deposit is refused with no message; only the focus moves to the deposit box.
    if (!number) return refuse(QString(), EntryField::Deposit);

    // The row always lands in the list of the selected department, so it shows where it was added.
    if ((!list_->isOpen() || listNode_ != selectedNode) && !reload(selectedNode)) return r;
    const DeptNode& dept = tree_.node(selectedNode);
    Dataset& d = *list_;
    // Each && stops at the first failing step. Dept_Name is set before Dept_Code, and the team
    // name before the team code, because keepInStep rewrites the code when its name changes.
    // Setting each code last keeps the selected node's code even when two departments share a
    // name, and keeps the entered team code when the team name is unknown.
    const bool ok = d.append() && d.setField(QStringLiteral("Empl_Code"), code) &&
                    d.setField(QStringLiteral("Empl_Name"), e.name.trimmed()) &&
                    d.setField(QStringLiteral("Card_Code"), card) &&
                    d.setField(QStringLiteral("Av_MachNo"), e.machNo.trimmed()) &&
                    d.setField(QStringLiteral("Fit_Shift"), e.fitShift.trimmed()) &&
                    d.setField(QStringLiteral("Dept_Name"), dept.name) &&
                    d.setField(QStringLiteral("Dept_Code"), dept.code) &&
                    d.setField(QStringLiteral("sex"), e.sex.trimmed()) &&
                    d.setField(QStringLiteral("Duty"), e.duty.trimmed()) &&
                    d.setField(QStringLiteral("Attend_Team_Name"), e.teamName.trimmed()) &&
                    d.setField(QStringLiteral("Attend_Team_Code"), e.teamCode.trimmed()) &&
                    d.setField(QStringLiteral("Extend_Date"), clock_.now()) &&
                    d.setField(QStringLiteral("Receive_Deposit"), deposit) && d.post();
    if (!ok) {
        const QString why = d.error();
        // Cancelling discards the half-built row; an empty error text gets no message.
        d.cancel();
        if (!why.isEmpty()) personneldb::reportError(prompter_, why);
        return r;
    }
    // The codes are counted only after the post succeeds, so a failed add leaves the duplicate
    // checks unchanged.
    addCodes(code, card);
    prompter_.info(QStringLiteral("员工增加成功！"));
    r.added = true;
    // The suggested next code is the entered code plus one; it is empty when the code is not all
    // digits.
    r.nextCode = nextCode(code);
    r.focus = EntryField::Code;
    return r;
}

bool EmployeeRegister::deleteCurrent() {
    if (!list_->isOpen() || list_->isEmpty()) return false;
    const QString name = list_->text(QStringLiteral("Empl_Name")).trimmed();
    // Two questions are asked, and cancelling either deletes nothing. The code counts drop through
    // the beforeDelete and rowRemoved hooks, not here.
    if (prompter_.ask(QStringLiteral("你真的删除员工【") + name + QStringLiteral("】吗？"), kTip,
                      Prompter::Buttons::OkCancel) != Prompter::Answer::Ok ||
        prompter_.ask(QStringLiteral("记录删除后不能恢复，继续吗？"), kWarn, Prompter::Buttons::OkCancel) !=
            Prompter::Answer::Ok)
        return false;
    if (!list_->remove()) {
        if (!list_->error().isEmpty()) personneldb::reportError(prompter_, list_->error());
        return false;
    }
    return true;
}

bool EmployeeRegister::deleteAllStaff(int selectedNode) {
    if (!list_->isOpen() || list_->isEmpty() || !tree_.isValid(selectedNode)) return false;
    if (prompter_.ask(QStringLiteral("你真的删除部门【") + tree_.node(selectedNode).name +
                          QStringLiteral("】下的所有员工吗？"),
                      kTip, Prompter::Buttons::OkCancel) != Prompter::Answer::Ok ||
        prompter_.ask(QStringLiteral("记录删除后不能恢复，继续吗？"), kWarn, Prompter::Buttons::OkCancel) !=
            Prompter::Answer::Ok)
        return false;
    // Codes and cards are read before removeAll because the rows are gone afterwards. They are
    // counted out only when removeAll succeeds.
    QStringList codes, cards;
    for (int i = 0; i < list_->recordCount(); ++i) {
        codes << list_->value(i, QStringLiteral("Empl_Code")).toString();
        cards << list_->value(i, QStringLiteral("Card_Code")).toString();
    }
    setBusy(true);
    const bool ok = list_->removeAll();
    setBusy(false);
    if (!ok) {
        personneldb::reportError(prompter_, list_->error());
        return false;
    }
    for (qsizetype i = 0; i < codes.size(); ++i)
        dropCodes(codes[i], cards[i]);
    return true;
}

bool EmployeeRegister::dropCurrentOn(int node) {
    if (!tree_.isValid(node) || !list_->isOpen() || list_->isEmpty()) return false;
    const DeptNode& n = tree_.node(node);
    Dataset& d = *list_;
    // The name is set before the code, for the same reason as in add: the node's own code wins
    // over keepInStep's lookup.
    if (!(d.setField(QStringLiteral("Dept_Name"), n.name) && d.setField(QStringLiteral("Dept_Code"), n.code) &&
          d.post())) {
        const QString why = d.error();
        d.cancel();
        if (!why.isEmpty()) personneldb::reportError(prompter_, why);
        return false;
    }
    reload();
    return true;
}

bool EmployeeRegister::moveStaffChoices(QStringList* names, QStringList* codes) {
    std::vector<DeptRow> rows;
    QString error;
    if (!DeptTree::readRows(db_, &rows, &error)) {
        personneldb::reportError(prompter_, error);
        return false;
    }
    names->clear();
    codes->clear();
    // A row with an empty code or name is left out of both lists together, so names and codes stay
    // index-aligned.
    for (const DeptRow& r : rows)
        if (!r.code.isEmpty() && !r.name.isEmpty()) {
            *names << r.name;
            *codes << r.code;
        }
    return true;
}

EmployeeRegister::MoveStaffResult EmployeeRegister::moveStaff(const QString& chosenName, const QString& chosenCode) {
    MoveStaffResult r;
    const QString name = chosenName.trimmed();
    // stayOpen keeps the move overlay up after a refusal or a No. A closed or empty list ends with
    // neither flag set, and no message is shown.
    if (name.isEmpty()) {
        prompter_.info(QStringLiteral("新部门名称不能为空！"));
        r.stayOpen = true;
        return r;
    }
    if (prompter_.ask(QStringLiteral("您真的要要调动所选择员工的部门吗？"), kTip, Prompter::Buttons::YesNo,
                      Prompter::Icon::Information) != Prompter::Answer::Yes) {
        r.stayOpen = true;
        return r;
    }
    if (!list_->isOpen() || list_->isEmpty()) return r;
    setBusy(true);
    Dataset& d = *list_;
    // Records are numbered from 1. The current record is restored after the loop has walked them
    // all.
    const int at = d.recNo();
    bool ok = false;
    {
        // Every row is posted inside one transaction. The loop stops at the first failed step, and
        // commit runs only when every row succeeded; otherwise none of the changes is kept.
        personneldb::Transaction tx(db_);
        ok = tx.started();
        d.disableControls();
        for (int i = 1; ok && i <= d.recordCount(); ++i)
            ok = d.setRecNo(i) && d.setField(QStringLiteral("Dept_Name"), name) &&
                 d.setField(QStringLiteral("Dept_Code"), chosenCode.trimmed()) && d.post();
        if (!ok) d.cancel();
        ok = ok && tx.commit();
    }
    if (!ok) d.refresh(); // show what is stored after the rollback
    d.setRecNo(at);
    d.enableControls();
    setBusy(false);
    prompter_.info(ok ? QStringLiteral("调动成功！") : QStringLiteral("调动失败！"));
    r.moved = ok;
    return r;
}

bool EmployeeRegister::searchDuplicates(bool codes) {
    if (!list_->isOpen()) return false;
    const QString field = codes ? QStringLiteral("Empl_Code") : QStringLiteral("Card_Code");
    Dataset& d = *list_;
    const int column = d.fieldIndex(field);
    setBusy(true);
    // Grouping by hash first: a list without duplicates is never reordered.
    QHash<QString, int> seen;
    seen.reserve(d.recordCount());
    bool any = false;
    for (int i = 0; i < d.recordCount() && !any; ++i) {
        const QString v = d.value(i, column).toString().trimmed();
        // The comma expression inserts the value and yields false, so any turns true only for a
        // value seen before. Blanks are skipped, and the loop stops at the first repeat.
        if (!v.isEmpty()) any = seen.contains(v) || (seen.insert(v, i), false);
    }
    if (!any) {
        d.first();
        setBusy(false);
        prompter_.info(codes ? QStringLiteral("检索完成，没有重复编号！") : QStringLiteral("检索完成，没有重复卡号！"));
        return false;
    }
    // Sorting puts equal values next to each other, so the first value met a second time is the
    // second row of its pair, and its twin is the row just above. Values B, A, B sort to A, B, B,
    // which gives hit 2 and record 3.
    d.sortBy(field);
    seen.clear();
    int hit = -1;
    for (int i = 0; i < d.recordCount() && hit < 0; ++i) {
        const QString v = d.value(i, column).toString().trimmed();
        if (v.isEmpty()) continue;
        if (seen.contains(v)) hit = i;
        else seen.insert(v, i);
    }
    d.setRecNo(hit + 1);
    setBusy(false);
    const QString value = d.value(hit, column).toString().trimmed();
    const QString name = d.value(hit, QStringLiteral("Empl_Name")).toString().trimmed();
    prompter_.info(codes ? name + QStringLiteral("的编号[") + value + QStringLiteral("]与上一个员工的编号重复！")
                         : name + QStringLiteral("的卡号[") + value + QStringLiteral("]与上一个员工的卡号重复！"));
    return true;
}

EmployeeRegister::FindResult EmployeeRegister::find(const QString& text) {
    FindResult r;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        prompter_.info(QStringLiteral("请输入员工工号/姓名或卡号!"));
        r.stayOpen = true;
        return r;
    }
    Dataset& d = *list_;
    if (!d.isOpen() || d.isEmpty()) return r;
    setBusy(true);
    // A code wins over a name, a name over a card number.
    for (const char* field : {"Empl_Code", "Empl_Name", "Card_Code"}) {
        const int column = d.fieldIndex(QLatin1String(field));
        for (int i = 0; i < d.recordCount(); ++i)
            if (d.value(i, column).toString().trimmed() == t) {
                d.setRecNo(i + 1);
                setBusy(false);
                r.found = true;
                return r;
            }
    }
    setBusy(false);
    prompter_.info(QStringLiteral("查无此人！"));
    // When nothing matches, the cursor goes back to the first row.
    d.first();
    return r;
}

// open is the overlay currently shown. The find is refused while either code overlay is open; any
// other overlay lets it open.
bool EmployeeRegister::mayOpenFind(Overlay open) {
    if (open == Overlay::NewCard) {
        prompter_.info(QStringLiteral("请先退出修改卡号窗口！"));
        return false;
    }
    if (open == Overlay::NewCode) {
        prompter_.info(QStringLiteral("请先退出修改工号窗口！"));
        return false;
    }
    return true;
}

// Only an open code overlay causes a refusal here; an open card overlay does not.
bool EmployeeRegister::mayOpenNewCode(Overlay open) {
    if (open == Overlay::NewCode) {
        prompter_.info(QStringLiteral("请先退出修改工号窗口！"));
        return false;
    }
    return true;
}

bool EmployeeRegister::askOpenNewCard(Overlay open) {
    if (prompter_.ask(QStringLiteral("你确定要修改该员工的卡号吗？"), kTip, Prompter::Buttons::OkCancel) !=
        Prompter::Answer::Ok)
        return false;
    // The question comes first, then the same refusal as for the code overlay. An already open
    // card overlay is not refused.
    return mayOpenNewCode(open);
}
