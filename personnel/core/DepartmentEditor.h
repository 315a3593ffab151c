#pragma once
// The department tree's rules: adding, renaming, deleting and refreshing departments, and moving or
// swapping them by drag and drop. Every question and refusal goes through the Prompter, in the order
// the user meets them; the window only mirrors the tree and opens or closes its name overlay.
//
// Moves and swaps rewrite the codes of departments and employees in one transaction on the given
// connection: either every row changes or none does.

#include "personnel/core/DeptTree.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

class Clock;
class Prompter;

class DepartmentEditor {
public:
    // The window's tag while the department-name overlay is open.
    enum class Mode { Idle = 0, Adding = 1, Renaming = 2 };

    DepartmentEditor(QSqlDatabase db, DeptTree& tree, Prompter& prompter, Clock& clock);

    // The hourglass around long steps: busy(true) before, busy(false) before any message after them.
    std::function<void(bool busy)> busy;

    Mode mode() const { return mode_; }

    // "新增" and "修改": the refusals and the question. True when the name overlay opens, with the text
    // to preset in its box; the mode is then Adding or Renaming.
    bool askAdd(int selected, QString* preset);
    bool askRename(int selected, QString* preset);

    // "确定" on the name overlay, for the selected node. done: the overlay closes (mode back to Idle);
    // otherwise a refusal was shown and the box keeps the focus. node: the added or renamed node.
    struct NameResult {
        bool done = false;
        int node = -1;
    };
    NameResult confirmName(int selected, const QString& boxText);
    // "取消" on the name overlay.
    void cancelName() { mode_ = Mode::Idle; }

    // "删除". confirmed: the first question was answered OK (the window reloads the employee list for
    // the node then selected); deleted: the department and those below it are gone from the table, the
    // tree and the lists.
    struct DeleteResult {
        bool confirmed = false;
        bool deleted = false;
    };
    DeleteResult remove(int selected);

    // "刷新部门(&R)": asks, adds a department row for every code employees carry that the table lacks
    // (with its employee count), rebuilds the tree, reports. True when the tree was rebuilt; the window
    // then selects tree.defaultSelection().
    bool refreshFromMenu();
    // The silent form: rebuilds the tree from the table only.
    bool refreshSilently(QString* error = nullptr);
    // The repair statement on its own: one row per missing code. False with error set when it fails.
    bool repair(QString* error, int* added = nullptr);

    // Whether a department dragged from source may be dropped on target.
    bool acceptsDrop(int source, int target) const;
    // A department dropped on another: the move question (and for siblings the swap question), the depth
    // check, the move or swap, then the silent rebuild. rebuilt: the window mirrors the tree again and
    // selects the node with selectCode (the target's code at the drop).
    struct DropResult {
        bool rebuilt = false;
        QString selectCode;
    };
    DropResult drop(int source, int target);

    // The changes themselves, without questions. On failure nothing has changed and error holds the
    // reason (a user's message for a refused depth or a full parent, else the database's text).
    // newCode receives the code the moved department got.
    bool move(const QString& sourceCode, const QString& targetCode, QString* error, QString* newCode = nullptr);
    bool swap(const QString& sourceCode, const QString& targetCode, QString* error);

private:
    void setBusy(bool on) {
        if (busy) busy(on);
    }
    // Codes of the children of parent in the department table and in the register.
    bool takenChildCodes(const QString& parent, QStringList* codes, QString* error);

    QSqlDatabase db_;
    DeptTree& tree_;
    Prompter& prompter_;
    Clock& clock_;
    Mode mode_ = Mode::Idle;
};
