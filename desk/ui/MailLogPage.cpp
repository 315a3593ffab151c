#include "desk/ui/MailLogPage.h"

MailLogPage::MailLogPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The log grid takes most of its row, the detail memo the rest.
    MailLogSplitterTop->setStretchFactor(0, 3);
    MailLogSplitterTop->setStretchFactor(1, 1);
}
