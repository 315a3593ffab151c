/*
 * Turns clicks and drags on the department tree into callbacks that carry DeptTree node indexes,
 * read from each item's kNodeRole data. Drag enter takes drags started in this tree or
 * employee-row drags from another widget. Drag move and drop then map the item under the pointer
 * to a node, and either ask acceptsDrop or call dropped, each told whether the drag came from the
 * grid. A drop never changes the tree itself, so the window must rebuild it.
 */
#include "personnel/ui/DeptTreeWidget.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

DeptTreeWidget::DeptTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QTreeWidgetItem* DeptTreeWidget::itemOfNode(int node) const {
    for (QTreeWidgetItemIterator it(const_cast<DeptTreeWidget*>(this)); *it; ++it)
        if (nodeOf(*it) == node) return *it;
    return nullptr;
}

void DeptTreeWidget::mousePressEvent(QMouseEvent* event) {
    // The hit item and its selection state are read before the base handler runs, because the base
    // press makes the clicked item current and selected; read afterwards, every left press on an
    // item would count as a repeat.
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    const bool again = event->button() == Qt::LeftButton && hit && hit == currentItem() && hit->isSelected();
    QTreeWidget::mousePressEvent(event);
    if (again && pressedSelected) pressedSelected();
}

// A drag started in this tree never counts as a grid drag, even if it carries the employee format.
bool DeptTreeWidget::fromGrid(const QDropEvent* event) const {
    return event->source() != this && event->mimeData()->hasFormat(QString::fromLatin1(employeeMime()));
}

// Returns -1 over empty space through nodeOf's null case.
int DeptTreeWidget::targetAt(const QDropEvent* event) const {
    return nodeOf(itemAt(event->position().toPoint()));
}

void DeptTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this || fromGrid(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DeptTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    const int target = targetAt(event);
    // The drop is refused over empty space or when no acceptsDrop callback is set.
    if (target >= 0 && acceptsDrop && acceptsDrop(target, fromGrid(event)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The tree never moves its own items: the rules change the tables and the window rebuilds the tree.
void DeptTreeWidget::dropEvent(QDropEvent* event) {
    const int target = targetAt(event);
    const bool grid = fromGrid(event);
    // IgnoreAction with accept keeps QTreeWidget's own move from relocating items, and the drag
    // source sees that nothing was moved.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (target >= 0 && dropped) dropped(target, grid);
}
