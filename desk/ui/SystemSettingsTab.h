#pragma once
// The system settings: the eight times of day, the port list, the switches, the weekdays and
// the report contents.
// The main window hosts it as a promoted page; its controls keep the names the window and the tests use.

#include "ui_SystemSettingsTab.h"

#include <QWidget>

class SystemSettingsTab : public QWidget, public Ui::SystemSettingsTab {
    Q_OBJECT
public:
    explicit SystemSettingsTab(QWidget* parent = nullptr);
};
