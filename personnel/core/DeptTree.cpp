/*
 * Builds and edits the department tree. build places the code-sorted rows into nodes_ by code
 * length, byCode_ maps each placed code to its node index, and the code and name lists run
 * alongside every row. After a build, addChild and rename update a node and its list entry
 * together. removeSubtree marks nodes dead instead of erasing them, so node indices held elsewhere
 * keep their meaning until the next build.
 */
#include "personnel/core/DeptTree.h"

#include "personnel/core/DeptCode.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>

DeptTree::DeptTree() {
    build({});
}

bool DeptTree::readRows(const QSqlDatabase& db, std::vector<DeptRow>* rows, QString* error) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from MH_AttendDept order by Dept_Code"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    const int code = q.record().indexOf(QStringLiteral("Dept_Code"));
    const int name = q.record().indexOf(QStringLiteral("Dept_Name"));
    rows->clear();
    while (q.next())
        rows->push_back({q.value(code).toString().trimmed(), q.value(name).toString().trimmed()});
    return true;
}

void DeptTree::build(std::vector<DeptRow> rows) {
    // The sort is stable, so of two rows with one code the first read keeps its node and the
    // second is refused below as a duplicate.
    std::stable_sort(rows.begin(), rows.end(), [](const DeptRow& a, const DeptRow& b) { return a.code < b.code; });
    nodes_.clear();
    byCode_.clear();
    codes_.clear();
    names_.clear();
    unplaced_.clear();
    // The root is always node 0. A table row that carries the root code itself has level 0, finds
    // no parent and ends in unplaced_, though it keeps its list entries.
    addNode(-1, deptcode::kRootCode, deptcode::kRootName);

    // The last node placed at each level; text order puts every department after its parent.
    std::array<int, deptcode::kMaxLevel + 2> last{};
    last.fill(-1);
    last[0] = root();
    for (const DeptRow& r : rows) {
        codes_ << r.code;
        names_ << r.name;
        const int lv = deptcode::level(r.code);
        const int parent = lv >= 1 ? last[size_t(lv - 1)] : -1;
        if (parent < 0 || !r.code.startsWith(nodes_[size_t(parent)].code) || byCode_.contains(r.code)) {
            unplaced_ << r.code;
            continue;
        }
        last[size_t(lv)] = addNode(parent, r.code, r.name);
        // Clearing the deeper levels keeps last inside the branch just placed. After rows 1001,
        // 100101 and 1002, a row 10020101 finds last[2] empty and is left unplaced instead of
        // being tried under 100101.
        for (size_t k = size_t(lv) + 1; k < last.size(); ++k)
            last[k] = -1;
    }
}

bool DeptTree::load(const QSqlDatabase& db, QString* error) {
    std::vector<DeptRow> rows;
    if (!readRows(db, &rows, error)) return false;
    build(std::move(rows));
    return true;
}

int DeptTree::addNode(int parent, const QString& code, const QString& name) {
    const int i = int(nodes_.size());
    DeptNode n;
    n.code = code;
    n.name = name;
    n.parent = parent;
    n.level = parent < 0 ? 0 : nodes_[size_t(parent)].level + 1;
    nodes_.push_back(std::move(n));
    byCode_.insert(code, i);
    if (parent >= 0) {
        auto& ch = nodes_[size_t(parent)].children;
        // Binary insertion keeps children in code order, including nodes added by addChild after
        // the build.
        const auto at = std::lower_bound(ch.begin(), ch.end(), code,
                                         [&](int c, const QString& v) { return nodes_[size_t(c)].code < v; });
        ch.insert(at, i);
    }
    return i;
}

int DeptTree::find(const QString& code) const {
    return byCode_.value(code, -1);
}

int DeptTree::defaultSelection() const {
    const auto& ch = nodes_[0].children;
    return ch.empty() ? root() : ch.front();
}

QStringList DeptTree::childCodes(int i) const {
    QStringList out;
    if (!isValid(i)) return out;
    for (int c : nodes_[size_t(i)].children)
        out << nodes_[size_t(c)].code;
    return out;
}

int DeptTree::height(int i) const {
    if (!isValid(i)) return 0;
    int h = 1;
    for (int c : nodes_[size_t(i)].children)
        h = std::max(h, 1 + height(c));
    return h;
}

bool DeptTree::isAncestorOf(int ancestor, int i) const {
    // The walk starts at the parent, so a node is not its own ancestor, and an invalid node has no
    // ancestors.
    for (int p = isValid(i) ? nodes_[size_t(i)].parent : -1; p >= 0; p = nodes_[size_t(p)].parent)
        if (p == ancestor) return true;
    return false;
}

int DeptTree::addChild(int parent, const QString& code, const QString& name) {
    const int i = addNode(parent, code, name.trimmed());
    // The new entries are appended at the end, so after additions the lists are no longer in code
    // order.
    codes_ << code;
    names_ << name.trimmed();
    return i;
}

void DeptTree::rename(int i, const QString& name) {
    if (!isValid(i)) return;
    nodes_[size_t(i)].name = name.trimmed();
    const int at = indexOfCode(nodes_[size_t(i)].code);
    if (at >= 0) names_[at] = name.trimmed();
}

void DeptTree::removeSubtree(int i) {
    if (!isValid(i) || i == root()) return;
    const QString prefix = nodes_[size_t(i)].code;
    // Walking backwards lets removeAt run without skipping the entry after it. The prefix match
    // also drops the list entries of unplaced codes that lie under the node.
    for (int k = int(codes_.size()) - 1; k >= 0; --k)
        if (deptcode::isWithin(codes_[k], prefix)) {
            codes_.removeAt(k);
            names_.removeAt(k);
        }
    auto& siblings = nodes_[size_t(nodes_[size_t(i)].parent)].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), i), siblings.end());
    std::vector<int> stack{i};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        // Nodes stay in nodes_ marked dead, so isValid turns false for them while every other
        // index keeps its meaning.
        nodes_[size_t(n)].alive = false;
        byCode_.remove(nodes_[size_t(n)].code);
        for (int c : nodes_[size_t(n)].children)
            stack.push_back(c);
    }
}
