/*
 * Sets up the SMS log tab over its generated form. The splitter gives the grid three parts to the
 * memo's one, and the pane gets the fixed-width look. A double click on DBGrid6 shows or hides the
 * memo, which follows the Sms_Content field.
 */
#include "desk/ui/SmsLogPage.h"

#include "desk/ui/LogPageDetail.h"

SmsLogPage::SmsLogPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The log grid takes most of its row, the detail memo the rest.
    SmsLogSplitterTop->setStretchFactor(0, 3);
    SmsLogSplitterTop->setStretchFactor(1, 1);
    logpage::setupPane(RichEdit4);
    connect(DBGrid6, &QAbstractItemView::doubleClicked, this, &SmsLogPage::DBGrid6DblClick);
}

void SmsLogPage::followDetail() {
    logpage::followDetail(DBGrid6, SmsBodyMemo, QStringLiteral("Sms_Content"));
}

void SmsLogPage::DBGrid6DblClick() {
    logpage::toggleDetail(SmsBodyMemo);
}

void SmsLogPage::addLogLine(const QString& line) {
    RichEdit4->appendPlainText(line);
}

void SmsLogPage::clearLog() {
    RichEdit4->clear();
}
