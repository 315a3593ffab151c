#pragma once
// The e-mail log tab: its date range, the log grid and the body of the selected mail.
// The main window hosts it as a promoted page; its controls keep the names the window and the tests use.

#include "ui_MailLogPage.h"

#include <QWidget>

class MailLogPage : public QWidget, public Ui::MailLogPage {
    Q_OBJECT
public:
    explicit MailLogPage(QWidget* parent = nullptr);
};
