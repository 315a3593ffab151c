#pragma once
// The employee list as the card window's grid shows it: the running number yellow with red text, every
// row of the current employee code in red, and the pick lists of the department, group and sex columns.

#include "desk/db/DatasetModel.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

class EmployeeGridModel : public DatasetModel {
    Q_OBJECT
public:
    EmployeeGridModel(Dataset* dataset, std::function<QString()> currentCode, QObject* parent = nullptr);

    // The grid's columns, in order.
    static QStringList gridColumns();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A click on a column title sorts by its field, ascending, when the list has rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::function<QString()> currentCode_;
    int codeField_ = -1;
};

// Edits the columns that have a pick list with a drop-down of its entries (typing stays possible).
class PickListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setPickList(int column, const QStringList& entries) { lists_[column] = entries; }
    const QStringList pickList(int column) const { return lists_.value(column); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QHash<int, QStringList> lists_;
};
