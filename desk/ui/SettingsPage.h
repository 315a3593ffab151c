#pragma once
// The settings tab, holding the system settings and the mail and SMS settings as inner tabs.
// The main window hosts it as a promoted page; its controls keep the names the window and the tests use.

#include "ui_SettingsPage.h"

#include <QWidget>

class SettingsPage : public QWidget, public Ui::SettingsPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
};
