#pragma once
// The card window's employee grid: editing in place, or (drag mode) rows dragged onto the tree, with
// no editing and no popup menu.

#include <QTableView>

class QMenu;

class EmployeeGrid : public QTableView {
    Q_OBJECT
public:
    explicit EmployeeGrid(QWidget* parent = nullptr);

    bool dragMode() const { return dragMode_; }
    void setDragMode(bool on);
    // The popup menu, shown in edit mode only.
    void setPopup(QMenu* menu) { popup_ = menu; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool dragMode_ = false;
    QPoint pressAt_;
    bool pressed_ = false;
    QMenu* popup_ = nullptr;
};
