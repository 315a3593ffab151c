#pragma once
// The mail and SMS settings: the mail account fields, the send buttons and log memos, and the
// receivers grid.
// The main window hosts it as a promoted page; its controls keep the names the window and the tests use.

#include "ui_MailSettingsTab.h"

#include <QWidget>

class MailSettingsTab : public QWidget, public Ui::MailSettingsTab {
    Q_OBJECT
public:
    explicit MailSettingsTab(QWidget* parent = nullptr);
};
