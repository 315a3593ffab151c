#pragma once
// What the two send-log pages share: the detail memo that shows one field of the grid's current row,
// and the text pane of formatted lines.

#include <QPlainTextEdit>
#include <QString>
#include <QTableView>

namespace logpage {

// The memo follows the grid's current row (and changes of that row) with the field's text. Call again
// after the grid got a new model.
void followDetail(QTableView* grid, QPlainTextEdit* memo, const QString& field);

// A double click on the grid shows or hides the memo.
inline void toggleDetail(QPlainTextEdit* memo) {
    memo->setVisible(!memo->isVisible());
}

// The pane shows its lines in a fixed-width font, so the byte-counted columns line up.
void setupPane(QPlainTextEdit* pane);

} // namespace logpage
