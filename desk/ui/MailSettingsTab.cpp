#include "desk/ui/MailSettingsTab.h"

#include "desk/settings/SettingsKeys.h"

MailSettingsTab::MailSettingsTab(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The fields' built-in texts are the settings' defaults.
    Edit4->setText(settings::EMailSet::EMail.defaultValue());
    Edit5->setText(settings::EMailSet::Smtp.defaultValue());
    Edit6->setText(settings::EMailSet::UserName.defaultValue());
    Edit7->setText(settings::EMailSet::Password.defaultValue());
    Edit8->setText(settings::EMailSet::AttMent.defaultValue());
    Edit9->setText(settings::EMailSet::OutTime.defaultValue());
}
