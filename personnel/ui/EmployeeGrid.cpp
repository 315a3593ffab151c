/*
 * Switches the employee grid between in-place editing and drag mode. In drag mode it starts a drag
 * of the current row once the left button has moved far enough from where it was pressed. The drag
 * carries the row number as text under the employee mime type that DeptTreeWidget recognises, and
 * the tree reports the drop to the window.
 */
#include "personnel/ui/EmployeeGrid.h"

#include "personnel/ui/DeptTreeWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

EmployeeGrid::EmployeeGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

void EmployeeGrid::setDragMode(bool on) {
    dragMode_ = on;
    // A press-and-drag in drag mode never opens an editor; leaving drag mode restores the
    // constructor's triggers.
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void EmployeeGrid::mousePressEvent(QMouseEvent* event) {
    // The base press runs first so the clicked cell is already current when the drag reads
    // currentIndex.
    QTableView::mousePressEvent(event);
    pressed_ = dragMode_ && event->button() == Qt::LeftButton;
    pressAt_ = event->position().toPoint();
}

void EmployeeGrid::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a drag-mode press, or shorter than the platform's drag distance, go to the
    // base class as ordinary selection moves.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // Cleared so that one press starts at most one drag.
    pressed_ = false;
    // The dragged row is the current one: the window's rules act on the list's current row.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(DeptTreeWidget::employeeMime()), QByteArray::number(currentIndex().row()));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec runs until the drag ends; its returned action is not used.
    drag->exec(Qt::MoveAction);
}

void EmployeeGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted even when no menu is shown, so the event does not travel on to the parent.
    event->accept();
    if (!dragMode_ && popup_) popup_->exec(event->globalPos());
}
