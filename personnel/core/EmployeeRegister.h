#pragma once
// The employee register as the card window works it: the employee list of the selected department
// (and of every department below it), the window's code and card lists, adding an employee from the
// entry panel, the grid's editing rules, deleting, dropping and moving staff, the duplicate searches and
// the search for one employee. Every message and question goes through the Prompter.
//
// The employee list and every transaction run on the one connection given, so a transaction covers
// the rows the list posts.

#include "desk/db/Dataset.h"
#include "personnel/core/DeptTree.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Clock;
class Prompter;

// The entry panel's boxes, as typed.
struct EmployeeEntry {
    QString code;
    QString name;
    QString sex = QStringLiteral("男");
    QString duty;
    QString deposit = QStringLiteral("0");
    QString teamCode;
    QString teamName;
    QString machNo;
    QString fitShift;
    QString card;
};

// The control that gets the focus after a step.
enum class EntryField { None, Code, Name, Sex, Duty, Deposit, TeamCode, TeamName, MachNo, FitShift, Card, Tree };

// The card window's small panels that this class gates.
enum class Overlay { None, Find, NewCode, NewCard };

class EmployeeRegister {
public:
    EmployeeRegister(QSqlDatabase db, const DeptTree& tree, Prompter& prompter, Clock& clock);
    ~EmployeeRegister();

    std::function<void(bool busy)> busy; // the hourglass around long steps

    QSqlDatabase database() const { return db_; }

    // Creation: the attendance groups and the whole register's codes and card numbers.
    bool loadLists(QString* error);
    const QStringList& teamCodes() const { return teamCodes_; }
    const QStringList& teamNames() const { return teamNames_; }
    QStringList teamPickList() const { return teamNames_ + QStringList{QString()}; } // plus an empty entry
    // EmplCodeList and CardCodeList (trimmed; a value stays while any employee carries it).
    bool hasEmplCode(const QString& code) const { return emplCodes_.value(code.trimmed()) > 0; }
    bool hasCardCode(const QString& card) const { return cardCodes_.value(card.trimmed()) > 0; }
    void addCodes(const QString& code, const QString& card);
    void dropCodes(const QString& code, const QString& card);

    // The employee list, with the calculated running number `NO`.
    Dataset& list() { return *list_; }
    const Dataset& list() const { return *list_; }
    // Reopens the list for a node: the root shows the whole register. False when the query failed (reported).
    bool reload(int node);
    bool reload() { return reload(listNode_); }
    int listNode() const { return listNode_; }
    // The statement the list runs for a node.
    static QString listSql(const QString& nodeCode);
    // The trimmed code of the current row; rows with this code are drawn in red.
    QString currentCode() const;

    // "增加(&A)". added: the row is stored and the lists know it; nextCode goes into the code box, the name
    // box and the card box (or the new-card box) are cleared. focus: where the focus goes.
    struct AddResult {
        bool added = false;
        EntryField focus = EntryField::None;
        QString nextCode;
    };
    AddResult add(const EmployeeEntry& entry, int selectedNode);
    // The code after code, left-padded with 0 to its length; empty when code is no number.
    static QString nextCode(const QString& code);

    // "删除当前记录(&D)": asks twice, deletes the current row. True when deleted.
    bool deleteCurrent();
    // "删除所选部门所有记录(&R)": asks twice, deletes every row of the list in one transaction.
    bool deleteAllStaff(int selectedNode);
    // A grid row dropped on a department: the current row takes the node's code and name; the list
    // is reopened. True when stored.
    bool dropCurrentOn(int node);

    // The move-staff overlay: the departments with a code and a name, in code order.
    bool moveStaffChoices(QStringList* names, QStringList* codes);
    // "确  定" on the move-staff overlay. Every row of the list takes the chosen department, all in one
    // transaction. stayOpen: refused or answered No, the overlay stays.
    struct MoveStaffResult {
        bool moved = false;
        bool stayOpen = false;
    };
    MoveStaffResult moveStaff(const QString& chosenName, const QString& chosenCode);

    // "检索重复编号" / "检索重复卡号". True when a duplicate was found; the list is then sorted by the field
    // and stands on the later row of the first equal pair. Without one, the list keeps its order and
    // goes to its first row.
    bool searchDuplicateCodes() { return searchDuplicates(true); }
    bool searchDuplicateCards() { return searchDuplicates(false); }

    // The find overlay's "确定": code, then name, then card number, exactly. found: the list stands on
    // the row; otherwise it goes to its first row. stayOpen: the box was empty.
    struct FindResult {
        bool found = false;
        bool stayOpen = false;
    };
    FindResult find(const QString& text);

    // Gates of the overlays, with their refusals. False: refused, focus goes to the overlay already open.
    bool mayOpenFind(Overlay open);
    bool mayOpenNewCode(Overlay open);
    bool askOpenNewCard(Overlay open); // asks first

    // Keeping names and codes in step while a row's fields are set (also used by the import).
    void keepInStep(Dataset& d, const QString& field);

private:
    bool searchDuplicates(bool codes);
    bool beforePost(Dataset& d);
    void setBusy(bool on) {
        if (busy) busy(on);
    }

    QSqlDatabase db_;
    const DeptTree& tree_;
    Prompter& prompter_;
    Clock& clock_;
    std::unique_ptr<Dataset> list_;
    int listNode_ = -1;
    QStringList teamCodes_;
    QStringList teamNames_;
    QHash<QString, int> emplCodes_;
    QHash<QString, int> cardCodes_;
    QString pendingCode_; // the row the dataset is deleting
    QString pendingCard_;
};
