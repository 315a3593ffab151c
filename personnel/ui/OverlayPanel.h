#pragma once
// A small input panel shown above the card window's grid: a label, a box (or the caller's own controls),
// "确定" and "取消". While one is open it takes every mouse event of its window, so the rest of the window
// cannot be clicked until it is closed (the confinement of the pointer, within the window). Dragging its
// background moves it. Enter confirms and Esc cancels.

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class OverlayPanel : public QFrame {
    Q_OBJECT
public:
    // boxName: the object name of the box; empty for a panel without one.
    OverlayPanel(QWidget* parent, const QString& objectName, const QString& boxName, const QString& okText,
                 const QString& cancelText);
    ~OverlayPanel() override;

    QLabel* label() const { return label_; }
    QLineEdit* box() const { return box_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QVBoxLayout* body() const { return body_; }

    // Shown on top, centred over its parent, the box focused.
    void open();
    // Clears the box and hides the panel.
    void close();
    bool isOpen() const { return isVisible(); }
    void focusBox();

signals:
    void confirmed();
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* label_;
    QLineEdit* box_ = nullptr;
    QPushButton* ok_;
    QPushButton* cancel_;
    QVBoxLayout* body_;
    QPoint pressAt_;
};
