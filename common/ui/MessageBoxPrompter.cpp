/*
 * Maps the Prompter calls onto a modal QMessageBox over parent_. message shows a single OK button.
 * ask turns the Buttons choice into a standard button set, makes Escape press the negative button,
 * picks the button Enter presses and converts the button exec() returns back into an Answer.
 */
#include "common/ui/MessageBoxPrompter.h"

#include <QMessageBox>

namespace {

// Error maps to Critical; a value outside the enum falls through to NoIcon.
QMessageBox::Icon boxIcon(Prompter::Icon icon) {
    switch (icon) {
    case Prompter::Icon::None:
        return QMessageBox::NoIcon;
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxPrompter::message(const QString& text, const QString& title, Icon icon) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent_);
    box.exec();
}

Prompter::Answer MessageBoxPrompter::ask(const QString& text, const QString& title, Buttons buttons,
                                         Icon icon, std::optional<Answer> defaultAnswer) {
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    // closed is the button Escape presses; it stays Ok when Ok is the only button.
    QMessageBox::StandardButton closed = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok:
        break;
    case Buttons::OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        closed = QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        closed = QMessageBox::No;
        break;
    }
    QMessageBox box(boxIcon(icon), title, text, set, parent_);
    box.setEscapeButton(closed);
    // The first button is the default, as the platform's boxes have it, unless the caller names another.
    QMessageBox::StandardButton preferred = buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::Ok;
    if (defaultAnswer) {
        switch (*defaultAnswer) {
        case Answer::Ok: preferred = QMessageBox::Ok; break;
        case Answer::Cancel: preferred = QMessageBox::Cancel; break;
        case Answer::Yes: preferred = QMessageBox::Yes; break;
        case Answer::No: preferred = QMessageBox::No; break;
        }
        // A requested default that is not in the set falls back to the first button: Cancel asked
        // for a Yes/No box gives Yes.
        if (!(set & preferred)) preferred = buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::Ok;
    }
    box.setDefaultButton(preferred);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result counts as the box being closed, so it gives Cancel, No or Ok according to
    // the buttons.
    default:
        return buttons == Buttons::OkCancel ? Answer::Cancel
               : buttons == Buttons::YesNo  ? Answer::No
                                            : Answer::Ok;
    }
}
