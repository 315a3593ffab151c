/*
 * Builds the system settings tab from its generated form and adds nothing.
 */
#include "desk/ui/SystemSettingsTab.h"

SystemSettingsTab::SystemSettingsTab(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}
