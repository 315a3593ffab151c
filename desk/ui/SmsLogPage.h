#pragma once
// The SMS log tab: its date range, the log grid and the text of the selected message.
// The main window hosts it as a promoted page; its controls keep the names the window and the tests use.

#include "ui_SmsLogPage.h"

#include <QWidget>

class SmsLogPage : public QWidget, public Ui::SmsLogPage {
    Q_OBJECT
public:
    explicit SmsLogPage(QWidget* parent = nullptr);
};
