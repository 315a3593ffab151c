/*
 * Edits the department tree kept in MH_AttendDept and referred to by Dept_Code in MH_CardReg. A
 * child's code is its parent's code plus two characters, so one code range covers a department and
 * everything below it. askAdd and askRename confirm and set mode_, then confirmName writes the new
 * or renamed department. remove deletes a subtree with no employees in it. drop moves or swaps
 * subtrees by rewriting code prefixes in both tables inside a transaction. The in-memory tree_ is
 * changed after each successful write or reloaded from the database.
 */
#include "personnel/core/DepartmentEditor.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Sql.h"
#include "personnel/core/DeptCode.h"
#include "personnel/core/PersonnelDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

using personneldb::Transaction;

namespace {
const QString kTip = QStringLiteral("提示");
const QString kWarn = QStringLiteral("警告");
// The codes within a department, by range so the index serves: code >= p and code < upperBound(p).
const QString kWithin = QStringLiteral("(Dept_Code>=? and Dept_Code<?)");
} // namespace

DepartmentEditor::DepartmentEditor(QSqlDatabase db, DeptTree& tree, Prompter& prompter, Clock& clock)
    : db_(std::move(db)), tree_(tree), prompter_(prompter), clock_(clock) {}

// A parent whose code is longer than 8 characters takes no child. mode_ becomes Adding only after
// OK, so confirmName then inserts.
bool DepartmentEditor::askAdd(int selected, QString* preset) {
    if (!tree_.isValid(selected)) {
        prompter_.info(QStringLiteral("请选择某个部门后再增加！"));
        return false;
    }
    const DeptNode& p = tree_.node(selected);
    if (p.code.size() > 8) {
        prompter_.info(QStringLiteral("部门不能超过4级，请另选上级部门后再增加！"));
        return false;
    }
    if (prompter_.ask(QStringLiteral("你真在部门【") + p.name + QStringLiteral("】上增加部门吗？"), kTip,
                      Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
        return false;
    mode_ = Mode::Adding;
    if (preset) *preset = QStringLiteral("新部门");
    return true;
}

// The root cannot be renamed.
bool DepartmentEditor::askRename(int selected, QString* preset) {
    if (!tree_.isValid(selected) || selected == DeptTree::root()) {
        prompter_.info(QStringLiteral("请选择某个部门后再改！"));
        return false;
    }
    const DeptNode& p = tree_.node(selected);
    if (prompter_.ask(QStringLiteral("你真的要修改部门【") + p.name + QStringLiteral("】吗？"), kTip,
                      Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
        return false;
    mode_ = Mode::Renaming;
    if (preset) *preset = p.name;
    return true;
}

// Collects the child codes already used in either table, including codes that employees hold but
// that have no department row, and adds them to what codes already holds. For example, parent
// "0102" finds codes of length 6 in its range, such as "010203".
bool DepartmentEditor::takenChildCodes(const QString& parent, QStringList* codes, QString* error) {
    const QString up = deptcode::upperBound(parent);
    for (const char* table : {"MH_AttendDept", "MH_CardReg"}) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select distinct Dept_Code from %1 where %2 and length(Dept_Code)=?")
                      .arg(QLatin1String(table), kWithin));
        q.addBindValue(parent);
        q.addBindValue(up);
        q.addBindValue(parent.size() + 2);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            *codes << q.value(0).toString();
    }
    return true;
}

// Each refusal returns r with done false and leaves mode_ as it was, so the user can correct the
// box and try again.
DepartmentEditor::NameResult DepartmentEditor::confirmName(int selected, const QString& boxText) {
    NameResult r;
    const QString name = personneldb::fit(QStringLiteral("MH_AttendDept"), QStringLiteral("Dept_Name"), boxText);
    if (name.isEmpty()) {
        prompter_.info(QStringLiteral("部门名称不能为空，不能增加！"));
        return r;
    }
    // Without a pending askAdd or askRename nothing is written.
    if (!tree_.isValid(selected) || mode_ == Mode::Idle) return r;
    const DeptNode& p = tree_.node(selected);
    QString error;

    if (mode_ == Mode::Adding) {
        // Names must be unique across the whole tree, not just among siblings.
        if (tree_.indexOfName(name) >= 0) {
            prompter_.info(QStringLiteral("该部门名称已经存在，不能增加！"));
            return r;
        }
        QStringList taken = tree_.childCodes(selected);
        if (!takenChildCodes(p.code, &taken, &error)) {
            personneldb::reportError(prompter_, error);
            return r;
        }
        // The new code avoids every code in taken: the tree's children and those found in the
        // tables.
        const deptcode::NewCode nc = deptcode::childCode(p.code, taken);
        if (!nc.ok) {
            prompter_.info(nc.error);
            return r;
        }
        if (!personneldb::exec(db_,
                               QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name,Operater_Date) "
                                              "values (?,?,?)"),
                               {nc.code, name, sql::dateTimeText(clock_.now())}, &error)) {
            personneldb::reportError(prompter_, error);
            return r;
        }
        // The tree gains the node only after the insert succeeded.
        r.node = tree_.addChild(selected, nc.code, name);
    } else {
        const int at = tree_.indexOfName(name);
        // Keeping the department's own name is allowed; only another department's name is refused.
        if (at >= 0 && at != tree_.indexOfCode(p.code)) {
            prompter_.info(QStringLiteral("该部门名称已经存在，不能修改！"));
            return r;
        }
        Transaction t(db_);
        if (!t.started() ||
            !personneldb::exec(db_, QStringLiteral("update MH_AttendDept set Dept_Name=? where Dept_Code=?"),
                               {name, p.code}, &error) ||
            // Only the employees registered directly in the department carry its name.
            !personneldb::exec(db_, QStringLiteral("Update MH_CardReg set Dept_Name=? where Dept_Code=?"),
                               {name, p.code}, &error) ||
            !t.commit()) {
            // The statement's error is shown first; when it is empty, the failure was the start or
            // the commit, so the transaction's error is shown.
            personneldb::reportError(prompter_, error.isEmpty() ? t.error() : error);
            return r;
        }
        tree_.rename(selected, name);
        r.node = selected;
    }
    // The mode goes back to Idle only after a successful write.
    mode_ = Mode::Idle;
    r.done = true;
    return r;
}

// The employee count covers the department and every one below it, and the root counts every
// employee. A non-empty department is refused first, then the root, then two questions must be
// answered OK; confirmed is set after the first.
DepartmentEditor::DeleteResult DepartmentEditor::remove(int selected) {
    DeleteResult r;
    if (!tree_.isValid(selected)) {
        prompter_.info(QStringLiteral("请选择某个部门后再改！"));
        return r;
    }
    const DeptNode& n = tree_.node(selected);
    const bool isRoot = selected == DeptTree::root();
    QVariant count;
    QString error;
    const bool counted =
        isRoot ? personneldb::scalar(db_, QStringLiteral("select count(*) from MH_CardReg"), {}, &count, &error)
               : personneldb::scalar(db_, QStringLiteral("select count(*) from MH_CardReg where ") + kWithin,
                                     {n.code, deptcode::upperBound(n.code)}, &count, &error);
    if (!counted) {
        personneldb::reportError(prompter_, error);
        return r;
    }
    if (count.toInt() > 0) {
        prompter_.info(QStringLiteral("不能删除非空部门！"));
        return r;
    }
    if (isRoot) {
        prompter_.info(QStringLiteral("请选择某个部门后再删除！"));
        return r;
    }
    if (prompter_.ask(QStringLiteral("你真的删除部门【") + n.name + QStringLiteral("】吗？"), kTip,
                      Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
        return r;
    r.confirmed = true;
    if (prompter_.ask(QStringLiteral("记录删除后不能恢复，继续吗？"), kWarn, Prompter::Buttons::OkCancel) !=
        Prompter::Answer::Ok)
        return r;
    // The department and every department below it.
    if (!personneldb::exec(db_, QStringLiteral("delete from MH_AttendDept where ") + kWithin,
                           {n.code, deptcode::upperBound(n.code)}, &error)) {
        personneldb::reportError(prompter_, error);
        return r;
    }
    // The tree drops the same subtree the delete removed.
    tree_.removeSubtree(selected);
    r.deleted = true;
    return r;
}

// Adds a department row for each code used in MH_CardReg that has none, with the largest employee
// Dept_Name and the employee count. For example, two employees on "0105" with no row give one row
// "0105" with count 2. added, when given, receives the number of rows inserted.
bool DepartmentEditor::repair(QString* error, int* added) {
    // Empty codes and the root's own code are no departments; a department row without a code must not
    // turn "not in" into nothing.
    return personneldb::exec(
        db_,
        QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name,Fact_Number) select Dept_Code,"
                       "Max(Dept_Name) Dept_Name,Count(*) EmplNo from MH_CardReg where Dept_Code not in "
                       "(Select Dept_Code from MH_AttendDept where Dept_Code is not null) and "
                       "trim(Dept_Code)<>'' and Dept_Code<>? group by Dept_Code order by Dept_Code"),
        {deptcode::kRootCode}, error, added);
}

bool DepartmentEditor::refreshSilently(QString* error) {
    return tree_.load(db_, error);
}

// The user must confirm; repair then runs before the tree is reloaded, so codes that only
// employees held show up as departments.
bool DepartmentEditor::refreshFromMenu() {
    if (prompter_.ask(QStringLiteral("您真的要刷新部门资料吗？"), kWarn, Prompter::Buttons::OkCancel) !=
        Prompter::Answer::Ok)
        return false;
    QString error;
    if (!repair(&error)) {
        prompter_.info(QStringLiteral("刷新失败！"));
        return false;
    }
    if (!tree_.load(db_, &error)) {
        personneldb::reportError(prompter_, error);
        return false;
    }
    prompter_.info(QStringLiteral("刷新成功！！！"));
    return true;
}

// Refuses dropping a department onto itself, onto its current parent, moving the root, targets at
// level 5 or deeper, and the source's direct children. Deeper descendants are caught by isWithin
// in move.
bool DepartmentEditor::acceptsDrop(int source, int target) const {
    if (!tree_.isValid(source) || !tree_.isValid(target)) return false;
    const DeptNode& s = tree_.node(source);
    const DeptNode& t = tree_.node(target);
    return target != source && target != s.parent && source != DeptTree::root() && t.level < 5 &&
           t.parent != source;
}

DepartmentEditor::DropResult DepartmentEditor::drop(int source, int target) {
    DropResult r;
    if (!acceptsDrop(source, target)) return r;
    const DeptNode& s = tree_.node(source);
    const DeptNode& t = tree_.node(target);
    const QString sCode = s.code;
    const QString tCode = t.code;
    const Prompter::Answer moveAnswer =
        prompter_.ask(QStringLiteral("你真的要将[") + s.name + QStringLiteral("]移到[") + t.name +
                          QStringLiteral("]下面吗？"),
                      kTip, Prompter::Buttons::YesNo, Prompter::Icon::Information);
    bool doSwap = false;
    // Answering No to the move offers a swap, but only between siblings.
    if (moveAnswer != Prompter::Answer::Yes) {
        if (s.parent != t.parent) return r;
        if (prompter_.ask(QStringLiteral("你是否想将[") + s.name + QStringLiteral("]和[") + t.name +
                              QStringLiteral("]对调？"),
                          kTip, Prompter::Buttons::YesNo, Prompter::Icon::Information) != Prompter::Answer::Yes)
            return r;
        doSwap = true;
    }
    // Only a move changes levels; the tree's height of the source added to the target's level must
    // stay within kMaxLevel.
    if (!doSwap && t.level + tree_.height(source) > deptcode::kMaxLevel) {
        prompter_.info(QStringLiteral("部门级别不能超过4级！"));
        return r;
    }

    QString error;
    setBusy(true);
    const bool ok = doSwap ? swap(sCode, tCode, &error) : move(sCode, tCode, &error);
    setBusy(false);
    if (!ok)
        prompter_.info(doSwap ? QStringLiteral("对调失败！按确定后退回原状！")
                              : QStringLiteral("移动失败！按确定后退回原状！"));
    // The tree always shows what is stored, whether the change went through or was rolled back.
    QString loadError;
    // The tree is reloaded after success and failure alike, and the caller is given the target's
    // code to select.
    if (!tree_.load(db_, &loadError)) personneldb::reportError(prompter_, loadError);
    r.rebuilt = true;
    r.selectCode = tCode;
    return r;
}

bool DepartmentEditor::move(const QString& sourceCode, const QString& targetCode, QString* error,
                            QString* newCode) {
    QString dummy;
    if (!error) error = &dummy;
    const int sLevel = deptcode::level(sourceCode);
    const int tLevel = deptcode::level(targetCode);
    // The source must sit below the root (level 1 or deeper); the target may be the root.
    if (sLevel < 1 || tLevel < 0) {
        *error = QStringLiteral("部门代号无效，不能移动！");
        return false;
    }
    if (deptcode::isWithin(targetCode, sourceCode)) {
        *error = QStringLiteral("不能将部门移到它自己或它的下级部门下面！");
        return false;
    }
    Transaction tx(db_);
    if (!tx.started()) {
        *error = tx.error();
        return false;
    }
    const QString sUp = deptcode::upperBound(sourceCode);
    // The depth the moved departments reach below the target, from the stored codes.
    QVariant longest;
    if (!personneldb::scalar(db_, QStringLiteral("select max(length(Dept_Code)) from MH_AttendDept where ") + kWithin,
                             {sourceCode, sUp}, &longest, error))
        return false;
    // Counts levels from the longest stored code in the source's range. For example, source "0102"
    // with longest "01020305" gives (8-4)/2+1 = 3. With no rows it is 1.
    const int height = longest.isNull() ? 1 : std::max(1, (longest.toInt() - int(sourceCode.size())) / 2 + 1);
    // Checked again from stored codes, inside the transaction.
    if (tLevel + height > deptcode::kMaxLevel) {
        *error = QStringLiteral("部门级别不能超过4级！");
        return false;
    }
    QStringList taken;
    if (!takenChildCodes(targetCode, &taken, error)) return false;
    const deptcode::NewCode nc = deptcode::childCode(targetCode, taken);
    if (!nc.ok) {
        *error = nc.error;
        return false;
    }
    // Binds: the new prefix, the 1-based position just after the old prefix, then the range. For
    // example, "0102" moving to new code "0304" turns "01020305" into "0304" plus "0305", giving
    // "03040305".
    const QVariantList binds{nc.code, int(sourceCode.size()) + 1, sourceCode, sUp};
    // Employees are moved first, then departments. A failure returns before the commit.
    if (!personneldb::exec(db_, QStringLiteral("update MH_CardReg set Dept_Code=?||substr(Dept_Code,?) where ") + kWithin,
                           binds, error) ||
        !personneldb::exec(db_,
                           QStringLiteral("update MH_AttendDept set Dept_Code=?||substr(Dept_Code,?) where ") + kWithin,
                           binds, error))
        return false;
    if (!tx.commit()) {
        *error = tx.error();
        return false;
    }
    if (newCode) *newCode = nc.code;
    return true;
}

bool DepartmentEditor::swap(const QString& sourceCode, const QString& targetCode, QString* error) {
    QString dummy;
    if (!error) error = &dummy;
    // Only two different codes of the same length, both below the root, can be swapped.
    if (deptcode::level(sourceCode) < 1 || sourceCode.size() != targetCode.size() ||
        deptcode::level(targetCode) < 1 || sourceCode == targetCode) {
        *error = QStringLiteral("只能对调同级的两个部门！");
        return false;
    }
    Transaction tx(db_);
    if (!tx.started()) {
        *error = tx.error();
        return false;
    }
    const QString sUp = deptcode::upperBound(sourceCode);
    const QString tUp = deptcode::upperBound(targetCode);
    const int rest = int(sourceCode.size()) + 1;
    // Both prefixes are exchanged in one statement per table, so no row is rewritten twice.
    const QString exchange = QStringLiteral("Dept_Code=(case when ") + kWithin +
                             QStringLiteral(" then ? else ? end)||substr(Dept_Code,?)");
    const QString where = QStringLiteral(" where ") + kWithin + QStringLiteral(" or ") + kWithin;
    const QVariantList tail{sourceCode, sUp, targetCode, tUp};
    // The bind order follows the placeholders: the case test, both prefixes, rest, the date for
    // departments only, then the two ranges of the where clause.
    QVariantList deptBinds{sourceCode, sUp, targetCode, sourceCode, rest, sql::dateTimeText(clock_.now())};
    deptBinds += tail;
    QVariantList emplBinds{sourceCode, sUp, targetCode, sourceCode, rest};
    emplBinds += tail;
    if (!personneldb::exec(db_, QStringLiteral("update MH_AttendDept set ") + exchange +
                                    QStringLiteral(",Operater_Date=?") + where,
                           deptBinds, error) ||
        !personneldb::exec(db_, QStringLiteral("update MH_CardReg set ") + exchange + where, emplBinds, error))
        return false;
    if (!tx.commit()) {
        *error = tx.error();
        return false;
    }
    return true;
}
