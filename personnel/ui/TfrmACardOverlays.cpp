// The card window's popup menus and its overlays: department name, find, new code, new card and move
// staff.

#include "personnel/ui/TfrmACard.h"

#include "common/Prompter.h"
#include "personnel/core/CardChanges.h"
#include "personnel/core/DepartmentEditor.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/ui/OverlayPanel.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QVBoxLayout>

namespace {
// Each action is owned by owner and added to menu. A shortcut is limited to the widget the action
// is added to and its children, which lets Ctrl+E rename a department in the tree and change a
// code in the grid.
QAction* menuAction(QMenu* menu, QObject* owner, const char* name, const QString& text,
                   const QKeySequence& keys = {}) {
    auto* a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    menu->addAction(a);
    return a;
}
} // namespace

void TfrmACard::setupMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N2 = menuAction(PopupMenu1, this, "N2", QStringLiteral("新增部门(&A)"), QKeySequence(QStringLiteral("Ctrl+A")));
    N3 = menuAction(PopupMenu1, this, "N3", QStringLiteral("修改部门名称(&E)"), QKeySequence(QStringLiteral("Ctrl+E")));
    N4 = menuAction(PopupMenu1, this, "N4", QStringLiteral("删除部门(&D)"), QKeySequence(QStringLiteral("Ctrl+D")));
    N9 = menuAction(PopupMenu1, this, "N9", QStringLiteral("刷新部门(&R)"));
    PopupMenu1->addSeparator();
    N5 = menuAction(PopupMenu1, this, "N5", QStringLiteral("导出(&F)"));
    N6 = menuAction(PopupMenu1, this, "N6", QStringLiteral("导入(&I)"));
    N7 = menuAction(PopupMenu1, this, "N7", QStringLiteral("保存(&S)"));
    N8 = menuAction(PopupMenu1, this, "N8", QStringLiteral("取消(&C)"));
    N7->setEnabled(false);
    N8->setEnabled(false);
    // The shortcuts work while the tree has the focus.
    TreeView1->addActions({N2, N3, N4});
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(TreeView1->viewport()->mapToGlobal(at)); });
    connect(N2, &QAction::triggered, this, &TfrmACard::BitBtn2Click);
    connect(N3, &QAction::triggered, this, &TfrmACard::BitBtn3Click);
    connect(N4, &QAction::triggered, this, &TfrmACard::BitBtn4Click);
    connect(N9, &QAction::triggered, this, &TfrmACard::N9Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmACard::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmACard::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmACard::BitBtn4Click);
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, &TfrmACard::TreeView1Change);
    // The list is reloaded unless selecting_ is set, so a selection the window makes itself does
    // not trigger this reload.
    TreeView1->pressedSelected = [this] {
        if (!selecting_) reloadList();
    };
    // A drop from the grid needs only rows in the list. A drop within the tree is judged by the
    // editor, from the selected node to the target, and is refused while editor_ is null after a
    // failed creation.
    TreeView1->acceptsDrop = [this](int target, bool fromGrid) {
        if (fromGrid) return listHasRows();
        return editor_ && editor_->acceptsDrop(selectedNode(), target);
    };
    TreeView1->dropped = [this](int target, bool fromGrid) { TreeView1DragDrop(target, fromGrid); };

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    F1 = menuAction(PopupMenu2, this, "F1", QStringLiteral("查找员工(&F)"), QKeySequence(QStringLiteral("Ctrl+F")));
    E1 = menuAction(PopupMenu2, this, "E1", QStringLiteral("修改工号(&E)"), QKeySequence(QStringLiteral("Ctrl+E")));
    P1 = menuAction(PopupMenu2, this, "P1", QStringLiteral("修改卡号(&P)"), QKeySequence(QStringLiteral("Ctrl+P")));
    L1 = menuAction(PopupMenu2, this, "L1", QStringLiteral("下载员工资料(&L)"));
    PopupMenu2->addSeparator();
    D1 = menuAction(PopupMenu2, this, "D1", QStringLiteral("删除当前记录(&D)"));
    R1 = menuAction(PopupMenu2, this, "R1", QStringLiteral("删除所选部门所有记录(&R)"));
    G1 = menuAction(PopupMenu2, this, "G1", QStringLiteral("调动所选择部门员工到其它部门(&G)"));
    // Adding F1, E1 and P1 to the grid makes their shortcuts work while the grid or its children
    // have the focus.
    DBGrid1->addActions({F1, E1, P1});
    connect(F1, &QAction::triggered, this, &TfrmACard::F1Click);
    connect(E1, &QAction::triggered, this, &TfrmACard::E1Click);
    connect(P1, &QAction::triggered, this, &TfrmACard::P1Click);
    connect(D1, &QAction::triggered, this, &TfrmACard::D1Click);
    connect(R1, &QAction::triggered, this, &TfrmACard::R1Click);
    connect(G1, &QAction::triggered, this, &TfrmACard::G1Click);
}

void TfrmACard::setupOverlays() {
    // Every overlay is a child of GridArea, so open centres it over the grid area.
    QWidget* host = GridArea;
    Panel2 = new OverlayPanel(host, QStringLiteral("PanelDept"), QStringLiteral("Edit9"), QStringLiteral("确定"),
                              QStringLiteral("取消"));
    connect(Panel2, &OverlayPanel::confirmed, this, &TfrmACard::Button1Click);
    // Only the department-name overlay sends its cancel to a window handler; the others close
    // themselves.
    connect(Panel2, &OverlayPanel::cancelled, this, &TfrmACard::Button2Click);

    PanelFind = new OverlayPanel(host, QStringLiteral("PanelFind"), QStringLiteral("Edit10"), QStringLiteral("确定"),
                                 QStringLiteral("取消"));
    PanelFind->label()->setText(QStringLiteral("请输入要查找员工的工号或姓名："));
    connect(PanelFind, &OverlayPanel::confirmed, this, &TfrmACard::FindOk);
    connect(PanelFind, &OverlayPanel::cancelled, PanelFind, &OverlayPanel::close);

    PanelCode = new OverlayPanel(host, QStringLiteral("PanelCode"), QStringLiteral("Edit11"), QStringLiteral("确定"),
                                 QStringLiteral("取消"));
    PanelCode->label()->setText(QStringLiteral("请输入新的工号："));
    connect(PanelCode, &OverlayPanel::confirmed, this, &TfrmACard::CodeOk);
    connect(PanelCode, &OverlayPanel::cancelled, PanelCode, &OverlayPanel::close);

    PanelCard = new OverlayPanel(host, QStringLiteral("PanelCard"), QStringLiteral("Edit12"), QStringLiteral("确定"),
                                 QStringLiteral("取消"));
    PanelCard->label()->setText(QStringLiteral("请输入新的卡号："));
    SpeedButton13 = new QPushButton(QStringLiteral("读卡"), PanelCard);
    SpeedButton13->setObjectName(QStringLiteral("SpeedButton13"));
    // autoDefault is off, so the read button is not made a default button when it gets the focus.
    SpeedButton13->setAutoDefault(false);
    // The read button goes in at index 2 of the panel's body.
    PanelCard->body()->insertWidget(2, SpeedButton13);
    // The label starts hidden. The progress callback set in create shows it only for a non-empty
    // text.
    LabelProgress = new QLabel(PanelCard);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->hide();
    PanelCard->body()->addWidget(LabelProgress);
    connect(SpeedButton13, &QPushButton::clicked, this, &TfrmACard::SpeedButton13Click);
    connect(PanelCard, &OverlayPanel::confirmed, this, &TfrmACard::CardOk);
    connect(PanelCard, &OverlayPanel::cancelled, PanelCard, &OverlayPanel::close);

    // The empty box name gives this overlay no line edit, so box() is null here. ComboBox5 takes
    // its place, and MoveOk reads the combo box instead.
    PanelMove = new OverlayPanel(host, QStringLiteral("PanelMove"), QString(), QStringLiteral("确  定"),
                                 QStringLiteral("退  出"));
    auto* group = new QGroupBox(QStringLiteral("将所选部门员工调到其它部门中"), PanelMove);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(group);
    PanelMove->label()->setText(QStringLiteral("请选择新的部门："));
    // The panel's own label is moved into the group box's layout.
    groupLayout->addWidget(PanelMove->label());
    ComboBox5 = new QComboBox(group);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    groupLayout->addWidget(ComboBox5);
    PanelMove->body()->insertWidget(0, group);
    connect(PanelMove, &OverlayPanel::confirmed, this, &TfrmACard::MoveOk);
    connect(PanelMove, &OverlayPanel::cancelled, PanelMove, &OverlayPanel::close);
}

// The overlays that act on the current employee close when another department is chosen.
void TfrmACard::closeCardOverlays() {
    PanelCode->close();
    PanelCard->close();
}

namespace {
// When both overlays are open, the new-card one wins.
Overlay openOverlay(const OverlayPanel* code, const OverlayPanel* card) {
    if (card->isOpen()) return Overlay::NewCard;
    if (code->isOpen()) return Overlay::NewCode;
    return Overlay::None;
}
} // namespace

void TfrmACard::F1Click() {
    if (!listHasRows()) return;
    const Overlay open = openOverlay(PanelCode, PanelCard);
    if (!reg_->mayOpenFind(open)) {
        (open == Overlay::NewCard ? PanelCard : PanelCode)->focusBox();
        return;
    }
    PanelFind->open();
}

void TfrmACard::FindOk() {
    const QString text = PanelFind->box()->text();
    if (text.trimmed().isEmpty()) {
        // The register asks for a text and the overlay stays.
        reg_->find(text);
        PanelFind->focusBox();
        return;
    }
    // close clears the box, but the text was read before, so find still gets it.
    PanelFind->close();
    reg_->find(text);
}

void TfrmACard::E1Click() {
    if (!listHasRows()) return;
    if (!reg_->mayOpenNewCode(openOverlay(PanelCode, PanelCard))) {
        PanelCode->focusBox();
        return;
    }
    PanelCode->open();
}

void TfrmACard::P1Click() {
    if (!listHasRows()) return;
    // On a refusal, the focus returns only to an open new-code overlay.
    if (!reg_->askOpenNewCard(openOverlay(PanelCode, PanelCard))) {
        if (PanelCode->isOpen()) PanelCode->focusBox();
        return;
    }
    PanelCard->open();
}

void TfrmACard::CodeOk() {
    // The overlay closes on Changed or Failed. Any other outcome keeps it open with the focus in
    // its box, so the text can be corrected.
    switch (changes_->changeCode(PanelCode->box()->text())) {
    case CardChanges::Outcome::Changed:
    case CardChanges::Outcome::Failed:
        PanelCode->close();
        break;
    default:
        PanelCode->focusBox();
    }
}

void TfrmACard::CardOk() {
    // Same outcomes as CodeOk: closed on Changed or Failed, otherwise kept with the focus in its
    // box.
    switch (changes_->changeCard(PanelCard->box()->text())) {
    case CardChanges::Outcome::Changed:
    case CardChanges::Outcome::Failed:
        PanelCard->close();
        break;
    default:
        PanelCard->focusBox();
    }
}

void TfrmACard::G1Click() {
    if (!listHasRows()) return;
    QStringList names;
    // The names and moveCodes_ are filled index for index. moveCodes_ is kept so MoveOk can map
    // the chosen index back to a code.
    if (!reg_->moveStaffChoices(&names, &moveCodes_)) return;
    ComboBox5->clear();
    ComboBox5->addItems(names);
    // Index 0 is chosen, so a department is selected whenever any exist.
    if (!names.isEmpty()) ComboBox5->setCurrentIndex(0);
    PanelMove->open();
    // The combo box gets the focus, since this overlay has no box for open to focus.
    ComboBox5->setFocus();
}

void TfrmACard::MoveOk() {
    const int i = ComboBox5->currentIndex();
    // An index outside moveCodes_, such as -1 for an empty combo box, gives an empty code. The
    // register receives both the shown name and the code.
    const QString code = i >= 0 && i < moveCodes_.size() ? moveCodes_[i] : QString();
    const EmployeeRegister::MoveStaffResult r = reg_->moveStaff(ComboBox5->currentText(), code);
    // The register's stayOpen decides whether the overlay stays open.
    if (!r.stayOpen) PanelMove->close();
}
