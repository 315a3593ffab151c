/*
 * Builds the settings tab from its generated form and adds nothing.
 */
#include "desk/ui/SettingsPage.h"

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}
