#pragma once
// The title label of the main window. It keeps its whole text but paints only what fits, elided at the
// end, so a long company name neither widens the window nor costs a layout of the whole text at every
// paint.

#include <QLabel>

class TitleLabel : public QLabel {
    Q_OBJECT
public:
    explicit TitleLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What is painted at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QString elided_;
    mutable QString elidedFrom_;
    mutable int elidedWidth_ = -1;
};
