/*
 * Builds a frame inside its parent that works as a small modal panel: a label, an optional line
 * edit and two buttons, which report through the confirmed and cancelled signals. While the panel
 * is visible, an application-wide event filter swallows mouse, wheel and context-menu input aimed
 * at other widgets of the same window. The panel can be dragged by its body; Escape cancels and,
 * when there is no line edit, Return confirms. Callers show it with open and hide it with close,
 * because the buttons only emit signals.
 */
#include "personnel/ui/OverlayPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OverlayPanel::OverlayPanel(QWidget* parent, const QString& objectName, const QString& boxName,
                           const QString& okText, const QString& cancelText)
    : QFrame(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    body_ = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName(objectName + QStringLiteral("Label"));
    body_->addWidget(label_);
    // With an empty boxName there is no line edit; box_ stays null and every later use checks for
    // that.
    if (!boxName.isEmpty()) {
        box_ = new QLineEdit(this);
        box_->setObjectName(boxName);
        body_->addWidget(box_);
        connect(box_, &QLineEdit::returnPressed, this, &OverlayPanel::confirmed);
    }
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(okText, this);
    ok_->setObjectName(objectName + QStringLiteral("Ok"));
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(cancelText, this);
    cancel_->setObjectName(objectName + QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    body_->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &OverlayPanel::confirmed);
    connect(cancel_, &QPushButton::clicked, this, &OverlayPanel::cancelled);
    hide();
    // Installed on the application so that events for every widget pass through eventFilter; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

OverlayPanel::~OverlayPanel() {
    qApp->removeEventFilter(this);
}

void OverlayPanel::open() {
    adjustSize();
    // The panel is centred horizontally and placed a third of the way down: a 900x600 parent and a
    // 300x150 panel give (300, 150).
    if (QWidget* p = parentWidget()) move((p->width() - width()) / 2, (p->height() - height()) / 3);
    show();
    raise();
    focusBox();
}

void OverlayPanel::close() {
    // The box is cleared so the next open starts empty.
    if (box_) box_->clear();
    hide();
}

void OverlayPanel::focusBox() {
    if (box_)
        box_->setFocus();
    else
        setFocus();
}

// While open, mouse events aimed anywhere else in this window never arrive; message boxes and other
// windows are not touched.
bool OverlayPanel::eventFilter(QObject* watched, QEvent* event) {
    // A hidden panel lets every event through.
    if (!isVisible() || !watched->isWidgetType()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu: {
        auto* w = static_cast<QWidget*>(watched);
        // Widgets in other top-level windows are left alone, so message boxes stay usable.
        if (w->window() != window()) return false;
        // Returning true drops the event; the panel and its children keep theirs.
        return w != this && !isAncestorOf(w);
    }
    default:
        return false;
    }
}

void OverlayPanel::mousePressEvent(QMouseEvent* event) {
    // The press point is kept in panel coordinates and the event is accepted so it does not reach
    // the parent.
    pressAt_ = event->position().toPoint();
    event->accept();
}

void OverlayPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // Moving by the pointer's offset from the press point keeps the grabbed spot under the
    // pointer: pressed at (10, 5) and now at (30, 5), the panel moves 20 to the right.
    move(pos() + event->position().toPoint() - pressAt_);
}

void OverlayPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    // When there is a box, Return confirms through its returnPressed connection instead of here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !box_) {
        emit confirmed();
        return;
    }
    QFrame::keyPressEvent(event);
}
