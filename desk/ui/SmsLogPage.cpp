#include "desk/ui/SmsLogPage.h"

SmsLogPage::SmsLogPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The log grid takes most of its row, the detail memo the rest.
    SmsLogSplitterTop->setStretchFactor(0, 3);
    SmsLogSplitterTop->setStretchFactor(1, 1);
}
