/*
 * Adapts a Dataset to a Qt table model. The constructor connects the dataset's signals to handlers
 * that turn them into begin/end insert, begin/end remove, reset and dataChanged calls, so the
 * model's own row count rows_ changes only in step with the views. Each reset resolves the shown
 * columns into dataset field indexes once. Cell reads use Dataset::value by row, so they never
 * move the cursor, and the schema columns supply alignment, titles, widths and the date format.
 * Edits go through setData, which moves the cursor and then calls setField.
 */
#include "desk/db/DatasetModel.h"

#include <QBrush>
#include <QColor>

#include "desk/db/Schema.h"

DatasetModel::DatasetModel(Dataset* dataset, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataset), fixedColumns_(std::move(columns)) {
    connect(ds_, &Dataset::reset, this, &DatasetModel::resetFromDataset);
    connect(ds_, &Dataset::rowAboutToBeInserted, this, &DatasetModel::onRowAboutToBeInserted);
    connect(ds_, &Dataset::rowInserted, this, &DatasetModel::onRowInserted);
    connect(ds_, &Dataset::rowAboutToBeRemoved, this, &DatasetModel::onRowAboutToBeRemoved);
    connect(ds_, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved);
    connect(ds_, &Dataset::rowChanged, this, &DatasetModel::onRowChanged);
    connect(ds_, &Dataset::stateChanged, this, [this] {
        // The running number of the current row reads 1 while it is being inserted.
        if (ds_->currentRow() >= 0) onRowChanged(ds_->currentRow());
    });
    // The first reset fills columns_, fieldIndexes_ and rows_ before any view asks for data.
    resetFromDataset();
}

void DatasetModel::resetFromDataset() {
    beginResetModel();
    // Given columns are kept even when the dataset lacks them. For example, fixed columns
    // ["Empl_Name", "Foo"] with no Foo field give fieldIndexes_ [i, -1], and that column then
    // shows empty cells and counts as read-only.
    columns_ = fixedColumns_.isEmpty() ? ds_->fieldNames() : fixedColumns_;
    fieldIndexes_.clear();
    for (const QString& c : columns_)
        fieldIndexes_.push_back(ds_->fieldIndex(c));
    // rows_ is kept apart from the dataset's count so each begin/end pair can be checked against
    // it.
    rows_ = ds_->recordCount();
    endResetModel();
}

void DatasetModel::onRowAboutToBeInserted(int row) {
    // An insert begins only while the model still matches the dataset's count before the row
    // arrives. A row equal to rows_ is an append at the end. Otherwise nothing begins, and
    // onRowInserted then falls back to a reset.
    if (row < 0 || row > rows_ || rows_ != ds_->recordCount()) return;
    beginInsertRows({}, row, row);
    inserting_ = row;
}

void DatasetModel::onRowInserted(int row) {
    // A done signal with no matching begin, or for another row, ends in a full reset, which
    // rereads the count from the dataset.
    if (inserting_ < 0 || inserting_ != row) return resetFromDataset();
    inserting_ = -1;
    ++rows_;
    endInsertRows();
}

void DatasetModel::onRowAboutToBeRemoved(int row) {
    // Same check as for inserts, but the row must already exist, so row == rows_ is refused.
    if (row < 0 || row >= rows_ || rows_ != ds_->recordCount()) return;
    beginRemoveRows({}, row, row);
    removing_ = row;
}

void DatasetModel::onRowRemoved(int row) {
    // As with inserts, any mismatch resets the whole model instead of ending a removal that never
    // began.
    if (removing_ < 0 || removing_ != row) return resetFromDataset();
    removing_ = -1;
    --rows_;
    endRemoveRows();
}

void DatasetModel::onRowChanged(int row) {
    // Skips rows the model does not hold yet and a model with no columns, where index(row, -1)
    // would be invalid.
    if (row < 0 || row >= rows_ || columns_.isEmpty()) return;
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

QString DatasetModel::fieldName(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column] : QString();
}

int DatasetModel::columnOf(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DatasetModel::datasetColumn(int column) const {
    return column >= 0 && size_t(column) < fieldIndexes_.size() ? fieldIndexes_[size_t(column)] : -1;
}

// Tries three sources in turn: the dataset's own schema column for the field, then the schema
// table named after the dataset's table, looked up by field name, and last the calculated running
// number by name. The second covers a closed dataset, where the field index is -1.
const schema::Column* DatasetModel::schemaColumn(int column) const {
    const int f = datasetColumn(column);
    if (const schema::Column* c = ds_->column(f)) return c;
    // Fields of a closed dataset, or of a result the schema lists under its table.
    if (const schema::Table* t = schema::table(ds_->tableName()))
        if (const schema::Column* c = t->column(fieldName(column))) return c;
    if (fieldName(column).compare(schema::calculatedNo().name, Qt::CaseInsensitive) == 0)
        return &schema::calculatedNo();
    return nullptr;
}

int DatasetModel::displayWidth(int column) const {
    const schema::Column* c = schemaColumn(column);
    // A column with no schema entry, such as an unknown calculated field, is 10 characters wide.
    return c ? c->width() : 10;
}

void DatasetModel::setTitle(const QString& field, const QString& title) {
    // Keyed in lower case, so setTitle("empl_name") also titles a column shown as "Empl_Name". The
    // header is refreshed only when that field is shown.
    titles_.insert(field.toLower(), title);
    const int c = columnOf(field);
    if (c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

// Sends no signal. Views see the change the next time they ask for flags().
void DatasetModel::setReadOnly(const QString& field, bool readOnly) {
    if (readOnly)
        readOnly_.insert(field.toLower());
    else
        readOnly_.remove(field.toLower());
}

bool DatasetModel::isReadOnly(int column) const {
    const int f = datasetColumn(column);
    // Checked in order: a missing field, a read-only dataset, a calculated field, a counter
    // column, and last the per-field override. So setReadOnly(field, false) cannot make a counter
    // or calculated field editable.
    if (f < 0 || ds_->isReadOnly() || ds_->isCalculated(f)) return true;
    if (const schema::Column* c = schemaColumn(column); c && c->type == schema::Type::Counter) return true;
    return readOnly_.contains(fieldName(column).toLower());
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QString DatasetModel::display(int column, const QVariant& v) const {
    // A NULL shows as an empty cell whatever the column type.
    if (v.isNull()) return {};
    const schema::Column* c = schemaColumn(column);
    if (c && c->type == schema::Type::DateTime) {
        const QString s = v.toString();
        // The stored form is 'yyyy-mm-dd hh:mm:ss': a date-only format shows its first ten characters.
        if (c->displayFormat == QLatin1String("yyyy-mm-dd") && s.size() >= 10) return s.left(10);
        return s;
    }
    // Up to 15 significant digits: 0.1 shows as "0.1" and 1e20 as "1e+20".
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

bool DatasetModel::isRunningNumber(int field) const {
    // Matches the calculated field named like calculatedNo() without regard to case, so both "No"
    // and "NO" get the running-number colours.
    return ds_->isCalculated(field) &&
           ds_->fieldNames().value(field).compare(schema::calculatedNo().name, Qt::CaseInsensitive) == 0;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return {};
    const int f = datasetColumn(index.column());
    if (f < 0) return {};
    switch (role) {
    case Qt::DisplayRole:
        return display(index.column(), ds_->value(index.row(), f));
    case Qt::EditRole: {
        const QVariant v = ds_->value(index.row(), f);
        // A NULL is given to an editor as an empty string, so the editor opens as a text editor.
        return v.isNull() ? QVariant(QString()) : v;
    }
    case Qt::TextAlignmentRole: {
        const schema::Column* c = schemaColumn(index.column());
        const bool number = c && (c->type == schema::Type::Integer || c->type == schema::Type::Float ||
                                  c->type == schema::Type::Counter);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // The running number stands out: red figures on yellow.
    case Qt::BackgroundRole:
        if (isRunningNumber(f)) return QBrush(QColor(255, 255, 0));
        return {};
    case Qt::ForegroundRole:
        if (isRunningNumber(f)) return QBrush(QColor(255, 0, 0));
        return {};
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Row headers number the rows from 1.
        if (role == Qt::DisplayRole && section >= 0 && section < rows_) return section + 1;
        return {};
    }
    if (role != Qt::DisplayRole || section < 0 || section >= columns_.size()) return {};
    // A title set by setTitle wins, then the schema's title (its label, else its name), then the
    // raw field name.
    const auto it = titles_.constFind(columns_[section].toLower());
    if (it != titles_.constEnd()) return it.value();
    const schema::Column* c = schemaColumn(section);
    return c ? c->title() : columns_[section];
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isReadOnly(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The row check uses rows_, the count the views know.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_ || isReadOnly(index.column()))
        return false;
    // setRecNo is 1-based. When the dataset refuses the move, the field stays unset and the edit
    // is rejected.
    if (!ds_->setRecNo(index.row() + 1)) return false;
    return ds_->setField(columns_[index.column()], value);
}
