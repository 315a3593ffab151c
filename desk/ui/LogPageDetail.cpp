/*
 * Ties a detail memo to one field of a grid whose model is a DatasetModel, and gives the line
 * panes a fixed-width look with no wrapping.
 */
#include "desk/ui/LogPageDetail.h"

#include "desk/db/DatasetModel.h"

#include <QFontDatabase>

namespace logpage {

void followDetail(QTableView* grid, QPlainTextEdit* memo, const QString& field) {
    auto* model = qobject_cast<DatasetModel*>(grid->model());
    // A grid with another model, or with none, gets no connections, and the memo is left as it is.
    if (!model) return;
    auto show = [grid, memo, model, field] {
        const int column = model->columnOf(field);
        const int row = grid->currentIndex().row();
        // An unknown field, no current row or a row past the end shows an empty memo.
        const QString text = column >= 0 && row >= 0 && row < model->rowCount()
                                 ? model->index(row, column).data(Qt::EditRole).toString()
                                 : QString();
        // The text is set only when it changes, so the memo keeps its cursor and scroll position
        // when a refresh leaves the text the same.
        if (memo->toPlainText() != text) memo->setPlainText(text);
    };
    // The memo is the context of these connections, so they end when the memo is destroyed.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, memo, show);
    QObject::connect(model, &QAbstractItemModel::dataChanged, memo, show);
    QObject::connect(model, &QAbstractItemModel::modelReset, memo, show);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, memo, show);
    // Filled once now, before any signal comes.
    show();
}

void setupPane(QPlainTextEdit* pane) {
    pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
}

} // namespace logpage
