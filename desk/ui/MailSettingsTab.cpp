/*
 * Shows and reads the mail account through the tab's line edits and its security combo. It also
 * gives the receivers grid a department pick list and drives the transfer gauge. mailSettings
 * reads the same eight fields that showMailSettings fills. The gauge stays hidden until showGauge
 * and reports progress in percent.
 */
#include "desk/ui/MailSettingsTab.h"

#include "desk/db/DatasetModel.h"
#include "desk/settings/SettingsKeys.h"
#include "reports/MailSettings.h"
#include "reports/SmtpSender.h"

#include <QComboBox>
#include <QStyledItemDelegate>

namespace {

// An editable drop-down list for one column.
class PickListDelegate : public QStyledItemDelegate {
public:
    // names_ is asked again at every createEditor, so the list is as fresh as the caller's source;
    // an empty function gives an empty list.
    PickListDelegate(std::function<QStringList()> names, QObject* parent)
        : QStyledItemDelegate(parent), names_(std::move(names)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        // NoInsert keeps typed text out of the drop-down, but setModelData still writes that text
        // to the cell through currentText.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(names_ ? names_() : QStringList());
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    std::function<QStringList()> names_;
};

} // namespace

MailSettingsTab::MailSettingsTab(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The fields' built-in texts are the settings' defaults.
    showMailSettings(MailSettings::defaults());
    Gauge1->hide();
}

MailSettings MailSettingsTab::mailSettings() const {
    MailSettings s;
    s.email = Edit4->text();
    s.smtp = Edit5->text();
    s.userName = Edit6->text();
    s.password = Edit7->text();
    s.attachment = Edit8->text();
    s.outTime = Edit9->text();
    s.port = EditPort->text();
    s.security = ComboSecurity->currentText();
    return s;
}

void MailSettingsTab::showMailSettings(const MailSettings& s) {
    Edit4->setText(s.email);
    Edit5->setText(s.smtp);
    Edit6->setText(s.userName);
    Edit7->setText(s.password);
    Edit8->setText(s.attachment);
    Edit9->setText(s.outTime);
    EditPort->setText(s.port);
    smtp::Security sec = smtp::Security::None;
    // A value the list lacks is shown as it is, so saving does not quietly change it.
    if (smtp::parseSecurity(s.security, &sec))
        ComboSecurity->setCurrentText(smtp::securityName(sec));
    else {
        // The combo stays editable afterwards, for later values too.
        ComboSecurity->setEditable(true);
        ComboSecurity->setCurrentText(s.security);
    }
}

void MailSettingsTab::setDepartmentPickList(std::function<QStringList()> names) {
    auto* model = qobject_cast<DatasetModel*>(DBGrid5->model());
    const int column = model ? model->columnOf(QStringLiteral("Dept_Name")) : -1;
    // With no DatasetModel or no Dept_Name column, the column keeps its usual editor.
    if (column < 0) return;
    // The grid is the delegate's parent, so the delegate is destroyed together with the grid.
    DBGrid5->setItemDelegateForColumn(column, new PickListDelegate(std::move(names), DBGrid5));
}

void MailSettingsTab::addMemoLine(QPlainTextEdit* memo, const QString& text) {
    memo->appendPlainText(text);
    // repaint paints the memo at once instead of waiting for the event loop.
    memo->repaint();
}

void MailSettingsTab::showGauge() {
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->show();
}

void MailSettingsTab::gaugeProgress(qint64 position, qint64 maximum) {
    // A zero maximum would divide by zero, so a zero or negative maximum leaves the bar as it is.
    if (maximum <= 0) return;
    // Worked: 512 of 2048 shows 25; a position past the maximum is capped at 100.
    Gauge1->setValue(int(std::min<qint64>(100, position * 100 / maximum)));
}

void MailSettingsTab::hideGauge() {
    Gauge1->hide();
}
