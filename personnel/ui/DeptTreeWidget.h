#pragma once
// The department tree of the card window: each item carries its DeptTree node index. Departments are
// dragged inside the tree; employee rows arrive from the grid in drag mode. The widget only reports:
// the window asks the rules whether a drop is accepted and what it does.

#include <QTreeWidget>
#include <functional>

class DeptTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kNodeRole = Qt::UserRole + 1;
    // The mime type an employee row is dragged with.
    static const char* employeeMime() { return "application/x-oravik-employee"; }

    explicit DeptTreeWidget(QWidget* parent = nullptr);

    static int nodeOf(const QTreeWidgetItem* item) { return item ? item->data(0, kNodeRole).toInt() : -1; }
    QTreeWidgetItem* itemOfNode(int node) const;

    // Whether a drop on target is taken: fromGrid says an employee row is dragged.
    std::function<bool(int target, bool fromGrid)> acceptsDrop;
    std::function<void(int target, bool fromGrid)> dropped;
    // A left press on the item already selected.
    std::function<void()> pressedSelected;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool fromGrid(const QDropEvent* event) const;
    int targetAt(const QDropEvent* event) const;
};
