/*
 * Sets up the e-mail log tab over its generated form. The splitter gives the grid three parts to
 * the memo's one, and the pane gets the fixed-width look. A double click on DBGrid3 shows or hides
 * the memo, which follows the grid's Body field.
 */
#include "desk/ui/MailLogPage.h"

#include "desk/ui/LogPageDetail.h"

MailLogPage::MailLogPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The log grid takes most of its row, the detail memo the rest.
    MailLogSplitterTop->setStretchFactor(0, 3);
    MailLogSplitterTop->setStretchFactor(1, 1);
    logpage::setupPane(RichEdit2);
    connect(DBGrid3, &QAbstractItemView::doubleClicked, this, &MailLogPage::DBGrid3DblClick);
}

void MailLogPage::followDetail() {
    logpage::followDetail(DBGrid3, MailBodyMemo, QStringLiteral("Body"));
}

void MailLogPage::DBGrid3DblClick() {
    logpage::toggleDetail(MailBodyMemo);
}

void MailLogPage::addLogLine(const QString& line) {
    RichEdit2->appendPlainText(line);
}

void MailLogPage::clearLog() {
    RichEdit2->clear();
}
