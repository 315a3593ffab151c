#pragma once
// The department tree as the card window shows it, built from the department table, with the window's
// DeptCodeList and DeptNameList (same index, same department; the grid's department pick list is the
// name list). The window mirrors nodes() into its tree view; node 0 is the root "全体部门" (code 10).

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

struct DeptNode {
    QString code;
    QString name;
    int parent = -1; // -1 for the root
    int level = 0;   // 0 root, 1..4 departments (5 for a twelve-digit code read from the table)
    std::vector<int> children; // in code order
    bool alive = true;         // false once deleted
};

struct DeptRow {
    QString code;
    QString name;
};

class DeptTree {
public:
    DeptTree();

    // Reads "select * from MH_AttendDept order by Dept_Code" (codes and names trimmed). False with error.
    static bool readRows(const QSqlDatabase& db, std::vector<DeptRow>* rows, QString* error);
    // Builds the tree and the lists from rows (sorted again by code). A code is placed by its length
    // under the last node of the level above, and only when that node's code is its prefix; a code of
    // another length, or whose parent is missing, gets no node but stays in the lists.
    void build(std::vector<DeptRow> rows);
    // readRows + build; the tree is left as it was when reading fails.
    bool load(const QSqlDatabase& db, QString* error);

    const std::vector<DeptNode>& nodes() const { return nodes_; }
    const DeptNode& node(int i) const { return nodes_[size_t(i)]; }
    static constexpr int root() { return 0; }
    bool isValid(int i) const { return i >= 0 && i < int(nodes_.size()) && nodes_[size_t(i)].alive; }
    int find(const QString& code) const; // -1 when no node has the code
    // The node selected after a build from the menu or at creation: the root's first child, else the root.
    int defaultSelection() const;
    QStringList childCodes(int i) const;
    // 1 for a department with none below it, else 1 + the largest level difference to one below it.
    int height(int i) const;
    bool isAncestorOf(int ancestor, int i) const;

    // Codes whose rows got no node in the last build (unknown lengths, missing parents).
    const QStringList& unplaced() const { return unplaced_; }

    // DeptCodeList and DeptNameList (trimmed), in the table's code order, then in order of adding.
    const QStringList& codeList() const { return codes_; }
    const QStringList& nameList() const { return names_; }
    int indexOfName(const QString& trimmedName) const { return int(names_.indexOf(trimmedName)); }
    int indexOfCode(const QString& code) const { return int(codes_.indexOf(code)); }

    // Keeping the tree and the lists in step with the table.
    int addChild(int parent, const QString& code, const QString& name); // the new node
    void rename(int i, const QString& name);
    void removeSubtree(int i); // the node, every node below it, and their list entries

private:
    int addNode(int parent, const QString& code, const QString& name);

    std::vector<DeptNode> nodes_;
    QHash<QString, int> byCode_;
    QStringList codes_;
    QStringList names_;
    QStringList unplaced_;
};
