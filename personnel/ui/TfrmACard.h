#pragma once
// The card window: departments, the employee register and card issuing. Layout in TfrmACard.ui; the
// handlers are spread by concern over TfrmACard.cpp (creation, entry panel, grid), TfrmACardTree.cpp,
// TfrmACardOverlays.cpp and TfrmACardReading.cpp. The rules are in personnel/core; the three of them
// share the window's own connection, so one transaction covers the rows the employee list posts.

#include "ui_TfrmACard.h"

#include "common/AppHome.h"
#include "desk/db/Database.h"
#include "personnel/core/DeptTree.h"

#include <QDialog>
#include <memory>

class CardChanges;
class Clock;
class DepartmentEditor;
class EmployeeGridModel;
class EmployeeRegister;
class FileDialogs;
class OverlayPanel;
class PickListDelegate;
class Prompter;
class QAction;
class QMenu;
class QProgressBar;
class QTimer;
namespace personnel {
struct ExportHooks;
struct ImportHooks;
} // namespace personnel
namespace reader {
class CardReadingSession;
class TerminalLink;
} // namespace reader

class TfrmACard : public QDialog, public Ui::TfrmACard {
    Q_OBJECT
public:
    // Opens the window's own connection on the shared one's database file and runs the creation steps.
    // fileDialogs: the export and import file choices. link: the terminal library for NV820 reading
    // (may be null).
    TfrmACard(AppHome home, const Database& shared, Prompter& prompter, Clock& clock, FileDialogs& fileDialogs,
              reader::TerminalLink* link = nullptr, QWidget* parent = nullptr);
    ~TfrmACard() override;

    // 99 after a failed start: the first showing closes the window.
    int tag() const { return tag_; }
    EmployeeRegister& employees() { return *reg_; }
    const DeptTree& tree() const { return tree_; }
    reader::CardReadingSession* readingSession() const { return session_.get(); }

    // The overlays, by their object names PanelDept, PanelFind, PanelCode, PanelCard, PanelMove.
    OverlayPanel* Panel2 = nullptr;     // department name
    OverlayPanel* PanelFind = nullptr;  // find an employee
    OverlayPanel* PanelCode = nullptr;  // new employee code
    OverlayPanel* PanelCard = nullptr;  // new card number
    OverlayPanel* PanelMove = nullptr;  // move staff
    QComboBox* ComboBox5 = nullptr;     // the move-staff overlay's departments
    QLabel* LabelProgress = nullptr;    // the new-card overlay's progress
    QPushButton* SpeedButton13 = nullptr; // "读卡" on the new-card overlay
    QFrame* PanelProgress = nullptr;      // shown over the grid while an export or import runs
    QProgressBar* Gauge1 = nullptr;       // its gauge
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* SenTimer = nullptr;

    // Tree popup menu.
    QMenu* PopupMenu1 = nullptr;
    QAction *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N9 = nullptr, *N5 = nullptr, *N6 = nullptr,
            *N7 = nullptr, *N8 = nullptr;
    // Grid popup menu.
    QMenu* PopupMenu2 = nullptr;
    QAction *F1 = nullptr, *E1 = nullptr, *P1 = nullptr, *L1 = nullptr, *D1 = nullptr, *R1 = nullptr,
            *G1 = nullptr;

public slots:
    // Entry panel and grid.
    void BitBtn1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void D1Click();
    void R1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    // Tree.
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void N9Click();
    void Button1Click(); // the department-name overlay's "确定"
    void Button2Click(); // its "取消"
    void TreeView1Change();
    void TreeView1DragDrop(int target, bool fromGrid);
    // Overlays.
    void F1Click();
    void E1Click();
    void P1Click();
    void G1Click();
    void FindOk();
    void CodeOk();
    void CardOk();
    void MoveOk();
    // Reading.
    void ReadCardClick();
    void SpeedButton13Click() { ReadCardClick(); }
    void Timer1Timer();
    void Timer2Timer();
    void SenTimerTimer();
    void ComboBox4Change(int index);
    // Data exchange.
    void SpeedButton3Click(); // "导出"
    void SpeedButton4Click(); // "导入"
    void N5Click();           // "导出(&F)"
    void N6Click();           // "导入(&I)"
    void L1Click();           // "下载员工资料(&L)"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    bool create(const Database& shared);
    void setupGrid();
    void setupEntryPanel();
    void setupMenus();
    void setupOverlays();
    void setupReading(reader::TerminalLink* link);
    void setupExchange();
    void exchangeBusy(bool on);
    void exchangeProgress(qint64 done, qint64 total);
    personnel::ExportHooks exportHooks();
    personnel::ImportHooks importHooks();
    QString askSaveFile(const QString& presetName, const QString& filter, bool withXlsx, const QString& ext);
    void renderPrompt();

    void mirrorTree();
    void selectNode(int node);
    int selectedNode() const;
    void reloadList();
    void setTreeButtons(bool add, bool rename, bool remove);
    void closeCardOverlays();
    void listMoved();
    bool listHasRows() const;
    void focusField(int field);
    void busy(bool on);

    AppHome home_;
    Prompter& prompter_;
    Clock& clock_;
    FileDialogs& fileDialogs_;
    Database db_;
    int tag_ = 0;
    bool selecting_ = false;
    DeptTree tree_;
    std::unique_ptr<DepartmentEditor> editor_;
    std::unique_ptr<EmployeeRegister> reg_;
    std::unique_ptr<CardChanges> changes_;
    EmployeeGridModel* model_ = nullptr;
    PickListDelegate* picks_ = nullptr;
    QStringList moveCodes_;
    QString machType_;
    QString provider_;
    int portAtStart_ = 1; // [Comm] PORT as read at creation: the NV820's port
    std::unique_ptr<reader::CardReadingSession> session_;
};
