/*
 * Stacks an up and a down arrow button that move a whole number by one within min_..max_ and
 * mirror it into an associated line edit. The edit's text takes precedence: position() reads it
 * back and clamps it, so a step starts from whatever was typed. Both buttons auto-repeat, so
 * holding one keeps stepping.
 */
#include "console/UpDown.h"

#include "console/ConsoleText.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

UpDown::UpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = maximum;
    // Re-clamps the kept position to the new range and rewrites the edit, so a range change never
    // leaves the edit showing a value outside it.
    setPosition(pos_);
}

void UpDown::setAssociate(QLineEdit* edit) {
    edit_ = edit;
}

int UpDown::position() const {
    if (edit_) {
        // Falls back to pos_ when the edit is unset or its text does not parse; for example, a
        // typed "150" in range 0..100 reads as 100, so step(1) asks for 101 and stays at 100.
        if (auto v = console::toInt(edit_->text())) return std::clamp(*v, min_, max_);
    }
    return pos_;
}

void UpDown::setPosition(int position) {
    pos_ = std::clamp(position, min_, max_);
    if (edit_) edit_->setText(QString::number(pos_));
}

void UpDown::step(int by) {
    setPosition(position() + by);
}
