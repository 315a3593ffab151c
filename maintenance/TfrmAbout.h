#pragma once
// The about box: the program's title and the supplier's details, which a reseller puts in
// [About_Info] of Oravik.ini. F2 shows or hides the build line.

#include "common/AppHome.h"

#include "ui_TfrmAbout.h"

#include <QDialog>

class TfrmAbout : public QDialog, public Ui::TfrmAbout {
    Q_OBJECT

public:
    explicit TfrmAbout(const AppHome& home, QWidget* parent = nullptr);

public slots:
    void FormShortCut();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();

    AppHome home_;
};
