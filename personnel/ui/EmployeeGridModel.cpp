/*
 * Wraps the employee Dataset in a DatasetModel over a fixed column list and adds the card window's
 * colours and sorting, plus a delegate that edits pick-list columns with an editable combo box.
 * The colouring calls the currentCode callback on every foreground request, so it follows the
 * current employee without the model being told; a repaint of the view is what shows the change.
 * The delegate's lists are keyed by column number, so they must follow gridColumns' order.
 */
#include "personnel/ui/EmployeeGridModel.h"

#include <QBrush>
#include <QComboBox>

EmployeeGridModel::EmployeeGridModel(Dataset* dataset, std::function<QString()> currentCode, QObject* parent)
    : DatasetModel(dataset, gridColumns(), parent), currentCode_(std::move(currentCode)) {
    // The code, card, group-code and operator columns are marked read-only by field name.
    for (const char* f : {"Empl_Code", "Card_Code", "Attend_Team_Code", "Operator"})
        setReadOnly(QString::fromLatin1(f));
    // Only the running-number column gets a title here; the others keep whatever DatasetModel
    // gives them.
    setTitle(QStringLiteral("NO"), QStringLiteral("序号"));
}

QStringList EmployeeGridModel::gridColumns() {
    return {QStringLiteral("NO"),          QStringLiteral("Empl_Code"),       QStringLiteral("Empl_Name"),
            QStringLiteral("sex"),         QStringLiteral("Duty"),            QStringLiteral("Card_Code"),
            QStringLiteral("Dept_Code"),   QStringLiteral("Dept_Name"),       QStringLiteral("Attend_Team_Code"),
            QStringLiteral("Attend_Team_Name"), QStringLiteral("Extend_Date"), QStringLiteral("Receive_Deposit"),
            QStringLiteral("Back_Date"),   QStringLiteral("Back_Deposit"),    QStringLiteral("Stop_Flag"),
            QStringLiteral("Av_MachNo"),   QStringLiteral("Fit_Shift"),       QStringLiteral("Operator")};
}

QVariant EmployeeGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Column 0 is NO, the first entry of gridColumns.
    const bool runningNumber = index.column() == 0;
    if (role == Qt::BackgroundRole && runningNumber) return QBrush(Qt::yellow);
    if (role == Qt::ForegroundRole) {
        if (runningNumber) return QBrush(Qt::red);
        // A missing callback or an empty code colours no row. The compare trims the cell's
        // Empl_Code but not the current code.
        const QString current = currentCode_ ? currentCode_() : QString();
        if (!current.isEmpty() &&
            dataset()->value(index.row(), QStringLiteral("Empl_Code")).toString().trimmed() == current)
            return QBrush(Qt::red);
    }
    return DatasetModel::data(index, role);
}

void EmployeeGridModel::sort(int column, Qt::SortOrder) {
    Dataset* d = dataset();
    // A closed or empty dataset, or a column outside the list, leaves the order unchanged.
    if (!d->isOpen() || d->isEmpty() || column < 0 || column >= columns().size()) return;
    // The requested order is not passed on; true is given for every sort.
    d->sortBy(fieldName(column), true);
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    // Columns without a list get the default editor.
    if (!lists_.contains(index.column())) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    // Editable, so a value not in the list can still be typed.
    box->setEditable(true);
    box->addItems(lists_.value(index.column()));
    return box;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return QStyledItemDelegate::setEditorData(editor, index);
    // The cell text is trimmed before it is shown in the box.
    box->setEditText(index.data(Qt::EditRole).toString().trimmed());
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return QStyledItemDelegate::setModelData(editor, model, index);
    // currentText of an editable box is the text as typed, so entries outside the list are stored
    // too.
    model->setData(index, box->currentText(), Qt::EditRole);
}
