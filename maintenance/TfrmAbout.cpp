/*
 * About box. Its labels are filled from readAbout of the settings file at home_.iniPath() and from
 * the application version. A bare F2 shows or hides Label14; every other key goes to QDialog.
 */
#include "maintenance/TfrmAbout.h"

#include "common/IniFile.h"
#include "maintenance/AboutInfo.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>

TfrmAbout::TfrmAbout(const AppHome& home, QWidget* parent) : QDialog(parent), home_(home) {
    setupUi(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    Label14->setText(QStringLiteral("版本 %1").arg(QCoreApplication::applicationVersion()));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
    // A fixed dialog border: the box keeps the size its contents need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmAbout::FormCreate() {
    const maintenance::AboutInfo a = maintenance::readAbout(IniFile(home_.iniPath()));
    Company->setText(a.company);
    Tel->setText(a.telephone);
    Fax->setText(a.hotline);
    WebSite->setText(a.website);
    EMail->setText(a.email);
}

void TfrmAbout::FormShortCut() {
    Label14->setVisible(Label14->isHidden());
}

void TfrmAbout::keyPressEvent(QKeyEvent* e) {
    // Only F2 with no modifier is taken here; other keys keep QDialog's handling, Escape among
    // them.
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        FormShortCut();
        return;
    }
    QDialog::keyPressEvent(e);
}
