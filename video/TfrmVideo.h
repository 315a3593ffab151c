#pragma once
// The always-on-top capture window: live pictures of a capture board, snapshots on demand or on a
// timer, the board's settings kept in [VideoSet]. The board's callbacks run on its own thread and only
// count and post; the pictures are fetched on the interface thread by the paint timer.

#include "common/AppHome.h"
#include "video/VideoRules.h"

#include "ui_TfrmVideo.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class Clock;
class Prompter;
class StatusPanels;

class TfrmVideo : public QWidget, public Ui::TfrmVideo {
    Q_OBJECT

public:
    TfrmVideo(const AppHome& home, Prompter& prompter, const Clock& clock, QWidget* parent = nullptr);
    ~TfrmVideo() override;

    int DeviceCount = 0;
    int DeviceHandle = 0;
    int CallbackCountA() const { return counters_.a; }
    int CallbackCountB() const { return counters_.b; }
    // Set by the main window before it closes the window for good; the close button alone is refused.
    bool CloseAllowed = false;

    // Run as the main window does at opening: no message boxes.
    void runQuietly() { run(false); }

    QTimer* Timer1 = nullptr;     // timed capture
    QTimer* PaintTimer = nullptr; // fetches the newest picture while a board is open

public slots:
    void Button1Click();
    void Button2Click();
    void BitBtn1Click();
    void Timer1Timer();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void ComboBox4Change();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void FormResize();
    void FormDblClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void run(bool byUser);
    void closeBoard();
    void capture();
    void paintPicture();
    void writeKey(const char* name, int value);
    void message(const QString& text); // the status bar's message cell

    AppHome home_;
    Prompter& prompter_;
    const Clock& clock_;
    std::unique_ptr<StatusPanels> panels_;
    // The user value given to the board: its callbacks reach the window through it.
    video::CallbackCounters counters_;
};
