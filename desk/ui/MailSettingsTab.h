#pragma once
// The mail and SMS settings: the mail account fields, the send buttons and log memos, and the
// receivers grid.
// The main window hosts it as a promoted page; its controls keep the names the window and the tests use.

#include "ui_MailSettingsTab.h"

#include <QStringList>
#include <QWidget>
#include <functional>

struct MailSettings;

class MailSettingsTab : public QWidget, public Ui::MailSettingsTab {
    Q_OBJECT
public:
    explicit MailSettingsTab(QWidget* parent = nullptr);

    // The account as the fields show it (Edit4 to Edit9, the port and the security).
    MailSettings mailSettings() const;
    void showMailSettings(const MailSettings& s);

    // The department column of the receivers grid offers these names (asked for at every edit, so a
    // roster reload shows at once); other names, "全体部门" among them, may be typed.
    void setDepartmentPickList(std::function<QStringList()> names);

    // A memo line, shown at once (the run does not wait for the next paint).
    static void addMemoLine(QPlainTextEdit* memo, const QString& text);

    // The gauge of a mail transfer.
    void showGauge();
    void gaugeProgress(qint64 position, qint64 maximum);
    void hideGauge();
};
