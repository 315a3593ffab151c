#pragma once
// The backup dialog: copies the database and the settings file to the target in Edit1, and, behind a
// Ctrl-click on the group, puts a backup back in the database's place. The work is DataBackup's; the
// handlers read the controls and show what it says.

#include "maintenance/DataBackup.h"

#include "ui_TfrmADataBackup.h"

#include <QDialog>

class Database;
class FileDialogs;
class Prompter;

class TfrmADataBackup : public QDialog, public Ui::TfrmADataBackup {
    Q_OBJECT

public:
    TfrmADataBackup(const AppHome& home, Database& shared, Prompter& prompter, FileDialogs& dialogs,
                    QWidget* parent = nullptr);
    ~TfrmADataBackup() override;

    // 1 after a successful restore: the program must end.
    int Tag = 0;

public slots:
    void Edit1Change();
    void BitBtn4Click();
    void BitBtn1Click();
    void CloseBitClick();
    void GroupBox2MouseDown(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void busy(bool on);

    FileDialogs& dialogs_;
    maintenance::DataBackup backup_;
    bool busy_ = false;
};
