#pragma once
// The terminal console: one NV820 terminal at a time through the terminal library. The window is its
// controls (TFrmNV820.ui) and short handlers; every action, its library calls and its log lines are in
// console::Nv820Console. The lists of the pages are the window's own and live as long as it does.

#include "console/Nv820Console.h"
#include "ui_TFrmNV820.h"

#include <QDialog>
#include <QSqlDatabase>

class Clock;
class FileDialogs;
class Prompter;
class QMenu;
class QProgressBar;
class QTimer;

class TFrmNV820 : public QDialog, public Ui::TFrmNV820 {
    Q_OBJECT
public:
    struct Context {
        Prompter& prompter;
        const Clock& clock;
        FileDialogs& fileDialogs;
        QString iniPath;     // [Ports] maps the port names to devices
        QString downDataDir; // where the name-code list is proposed to be saved
        QSqlDatabase db;     // the main window's connection: departments and the register
    };
    explicit TFrmNV820(Context context, QWidget* parent = nullptr);
    ~TFrmNV820() override;

    console::Nv820Console& console() { return console_; }
    QTimer* Timer1;
    QMenu* PopupMenu1;

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here: the running long operation stops and the port is closed.
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void FormShow();
    void Timer1Timer();
    // Port, address, clock, modes, other settings (TFrmNV820.cpp).
    void bbOpenPortClick();
    void bbClosePortClick();
    void bbCallClick();
    void bbGetAddressClick();
    void bbSetAddressClick();
    void bbSetSystemDateTimeClick();
    void bbSetDateTimeClick();
    void bbGetDateTimeClick();
    void bbOpenServiceClick();
    void bbCloseServiceClick();
    void bbResetClick();
    void bbInitializeClick();
    void bbSetKQClick();
    void bbSetReadCardClick();
    void bbGetKQModeExClick();
    void bbSetRedListModeExClick();
    void bbGetRedListModeExClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    // The pages (TFrmNV820Lists.cpp).
    void sbClearClick();
    void sbAutoGenerateBlackClick();
    void sbCheckBlackListClick();
    void SpeedButton3Click();
    void sbDeleteListClick();
    void sbSetBlackListClick();
    void sbRecieveBlackListClick();
    void SpeedButton1Click();
    void sbGetRecordClick();
    void sbSaveRecordClick();
    void sbDeleteRecordClick();
    void SpeedButton22Click();
    void SpeedButton2Click();
    void SpeedButton19Click();
    void SpeedButton20Click();
    void SpeedButton21Click();
    void SpeedButton4Click();
    void SpeedButton10Click();
    void SpeedButton7Click();
    void SpeedButton9Click();
    void SpeedButton16Click();
    void SpeedButton6Click();
    void SpeedButton8Click();
    void SpeedButton17Click();
    void SpeedButton18Click();
    void S1Click();
    void SpeedButton11Click();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void SpeedButton15Click();

private:
    void connectControls();
    void connectPages();
    void setupPages();
    void fillDepartments();
    QString n() const;
    console::Nv820Console::Period messagePeriod() const;
    // The gauge the running long operation moves (none for the record read).
    void useGauge(QProgressBar* gauge) { gauge_ = gauge; }

    Context ctx_;
    console::Nv820Console console_;
    QProgressBar* gauge_ = nullptr;
    bool shown_ = false;
};
