// The card window's department tree: mirroring DeptTree, selection, the three buttons and the menu, the
// department-name overlay and the drops.

#include "personnel/ui/TfrmACard.h"

#include "common/Prompter.h"
#include "personnel/core/DepartmentEditor.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/ui/EmployeeGridModel.h"
#include "personnel/ui/OverlayPanel.h"

#include <QLineEdit>
#include <QStyle>

// Rebuilds the tree view from the rules' tree; selects nothing.
void TfrmACard::mirrorTree() {
    // The flag is saved and set so the item changes made by clearing and refilling the view do not
    // run TreeView1Change; it is restored to its earlier value rather than cleared, so a rebuild
    // started from inside TreeView1Change leaves that guard up.
    const bool was = selecting_;
    selecting_ = true;
    TreeView1->clear();
    const auto& nodes = tree_.nodes();
    // Items are indexed by node number. A node goes under its parent's item only when that parent
    // is alive and came earlier in the list; otherwise the lookup gives null and the node is
    // placed at the top level.
    std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    const QIcon rootIcon = style()->standardIcon(QStyle::SP_DirHomeIcon);
    const QIcon deptIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const DeptNode& n = nodes[i];
        if (!n.alive) continue;
        QTreeWidgetItem* parent = n.parent >= 0 ? items[size_t(n.parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
        item->setText(0, n.name);
        // Only nodes without a parent (parent below 0) get the home icon.
        item->setIcon(0, n.parent < 0 ? rootIcon : deptIcon);
        // The node number kept in kNodeRole is what nodeOf and itemOfNode use to map between items
        // and the rules' nodes.
        item->setData(0, DeptTreeWidget::kNodeRole, int(i));
        items[i] = item;
    }
    selecting_ = was;

    // The grid's department pick list is the tree's name list.
    if (picks_ && model_) picks_->setPickList(model_->columnOf(QStringLiteral("Dept_Name")), tree_.nameList());
}

// -1 when nothing is selected; with several items selected, the first one counts.
int TfrmACard::selectedNode() const {
    const QList<QTreeWidgetItem*> sel = TreeView1->selectedItems();
    return sel.isEmpty() ? -1 : DeptTreeWidget::nodeOf(sel.first());
}

void TfrmACard::selectNode(int node) {
    QTreeWidgetItem* item = TreeView1->itemOfNode(node);
    if (!item) return;
    item->setExpanded(true);
    // When the item is already current and selected, setCurrentItem would change nothing, so the
    // list reload is started directly. An unknown node leaves the selection as it is.
    if (TreeView1->currentItem() == item && item->isSelected())
        TreeView1Change();
    else
        TreeView1->setCurrentItem(item);
}

void TfrmACard::reloadList() {
    // With no selection the employee list and the name box keep their contents.
    const int node = selectedNode();
    if (node < 0) return;
    reg_->reload(node);
    Edit8->setText(tree_.node(node).name.trimmed());
}

// A new selection: an open name overlay is cancelled, the change overlays are closed, the list reloads.
void TfrmACard::TreeView1Change() {
    // Guards against re-entry while the tree is being rebuilt and against selections made before
    // the register exists.
    if (selecting_ || !reg_) return;
    selecting_ = true;
    Edit8->setReadOnly(true);
    // An open name overlay is cancelled through Button2Click, which also restores the name box.
    if (Panel2->isOpen()) Button2Click();
    closeCardOverlays();
    reloadList();
    selecting_ = false;
}

void TfrmACard::setTreeButtons(bool add, bool rename, bool remove) {
    BitBtn2->setEnabled(add);
    BitBtn3->setEnabled(rename);
    BitBtn4->setEnabled(remove);
}

void TfrmACard::BitBtn2Click() {
    QString preset;
    if (!editor_->askAdd(selectedNode(), &preset)) return;
    // All three buttons stay disabled while a new name is being typed; Button1Click or
    // Button2Click enable them again.
    setTreeButtons(false, false, false);
    Panel2->label()->setText(QStringLiteral("请输入新部门的名称："));
    Panel2->open();
    Panel2->box()->setText(preset);
    Panel2->focusBox();
}

void TfrmACard::BitBtn3Click() {
    QString preset;
    if (!editor_->askRename(selectedNode(), &preset)) {
        // After a refusal, focus goes back to the tree only when the editor stayed idle and the
        // selection is none (-1) or node 0.
        if (editor_->mode() == DepartmentEditor::Mode::Idle && selectedNode() <= 0) TreeView1->setFocus();
        return;
    }
    // While renaming, only delete stays enabled.
    setTreeButtons(false, false, true);
    Panel2->label()->setText(QStringLiteral("请输入新的部门名称："));
    Panel2->open();
    Panel2->box()->setText(preset);
    Panel2->focusBox();
}

void TfrmACard::BitBtn4Click() {
    const int selected = selectedNode();
    // The parent is read before the removal, while the node still exists; an invalid selection
    // gives -1.
    const int parent = tree_.isValid(selected) ? tree_.node(selected).parent : -1;
    const DepartmentEditor::DeleteResult r = editor_->remove(selected);
    // A declined removal changes nothing. A confirmed removal that deleted nothing only reloads
    // the list.
    if (!r.confirmed) return;
    if (r.deleted) {
        // The parent takes the selection of the department that went.
        mirrorTree();
        selectNode(parent >= 0 ? parent : tree_.defaultSelection());
    }
    reloadList();
}

void TfrmACard::Button1Click() {
    const int selected = selectedNode();
    // The mode is read before confirmName, which may take the editor out of renaming.
    const bool renaming = editor_->mode() == DepartmentEditor::Mode::Renaming;
    const DepartmentEditor::NameResult r = editor_->confirmName(selected, Panel2->box()->text());
    // A refused name keeps the overlay open with focus in the box, so it can be corrected.
    if (!r.done) {
        Panel2->focusBox();
        return;
    }
    Panel2->close();
    setTreeButtons(true, true, true);
    if (renaming) {
        // A rename changes only that item's text, so expansion and selection stay as they were;
        // the pick list is refreshed because a name changed.
        if (QTreeWidgetItem* item = TreeView1->itemOfNode(r.node)) item->setText(0, tree_.node(r.node).name);
        if (picks_) picks_->setPickList(model_->columnOf(QStringLiteral("Dept_Name")), tree_.nameList());
        reloadList();
    } else if (r.node >= 0) {
        QTreeWidgetItem* parent = TreeView1->itemOfNode(tree_.node(r.node).parent);
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, tree_.node(r.node).name);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        item->setData(0, DeptTreeWidget::kNodeRole, r.node);
        if (parent) parent->setExpanded(true);
        if (picks_) picks_->setPickList(model_->columnOf(QStringLiteral("Dept_Name")), tree_.nameList());
    }
    TreeView1->setFocus();
}

void TfrmACard::Button2Click() {
    editor_->cancelName();
    Panel2->close();
    setTreeButtons(true, true, true);
    Edit8->setReadOnly(true);
    const int node = selectedNode();
    // The name box shows the selected department's name again, replacing whatever was typed.
    if (node >= 0) Edit8->setText(tree_.node(node).name.trimmed());
}

void TfrmACard::N9Click() {
    // When the menu refresh is refused, the tree view is left as it is.
    if (!editor_->refreshFromMenu()) return;
    mirrorTree();
    selectNode(tree_.defaultSelection());
}

// Drops: a department on another (move or swap), or the grid's current employee on a department.
void TfrmACard::TreeView1DragDrop(int target, bool fromGrid) {
    if (fromGrid) {
        // A drop from the grid goes to the register; the list is redrawn only when the employee
        // really moved.
        if (reg_->dropCurrentOn(target)) listMoved();
        return;
    }
    const DepartmentEditor::DropResult r = editor_->drop(selectedNode(), target);
    if (!r.rebuilt) return;
    mirrorTree();
    // The selection is looked up by code after the rebuild, not kept as a node number from before
    // it.
    selectNode(tree_.find(r.selectCode));
}
