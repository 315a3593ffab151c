// The console's pages: red list, swipe records, name codes, messages.

#include "console/TFrmNV820.h"

#include "common/FileDialogs.h"
#include "desk/ui/WaitCursor.h"

#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>

namespace {

using console::CardRow;
using console::NameCodeRow;
using console::RecordRow;

// Reads columns 0 and 1 of every top-level item in list order; an empty list gives an empty list
// of rows.
QList<CardRow> cardRows(const QTreeWidget* list) {
    QList<CardRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.append({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)});
    return rows;
}

// Same as cardRows but with a third column, the name.
QList<NameCodeRow> nameRows(const QTreeWidget* list) {
    QList<NameCodeRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.append({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

// Replaces the whole list: it is cleared first, then all items are added in one call. Every item
// takes the row's strings as its columns; rightAlignedColumn -1 means no column is right-aligned.
void fill(QTreeWidget* list, const QList<QStringList>& rows, int rightAlignedColumn = -1) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& row : rows) {
        auto* item = new QTreeWidgetItem(row);
        if (rightAlignedColumn >= 0) item->setTextAlignment(rightAlignedColumn, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    list->addTopLevelItems(items);
}

// Shows each card row as two columns, number then card, with no column right-aligned.
void fill(QTreeWidget* list, const QList<CardRow>& rows) {
    QList<QStringList> texts;
    for (const CardRow& r : rows)
        texts.append({r.no, r.card});
    fill(list, texts);
}

} // namespace

void TFrmNV820::setupPages() {
    Panel77->hide(); // created hidden, and nothing in the console shows it
    Gauge1->hide();
    Gauge2->hide();
    pcList->setCurrentWidget(TabSheet1);
    Notebook1->setCurrentWidget(NotebookRecordList);
    // Right-aligns the header of column 2 to match the cells that sbSaveRecordClick right-aligns
    // in that column.
    lvList->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // The count shown in edtCardSum starts at 305 and may range from 0 to 30000;
    // sbAutoGenerateBlackClick reads it through position(), so a typed count is clamped to that
    // range.
    udBlackCardCount->setAssociate(edtCardSum);
    udBlackCardCount->setRange(0, 30000);
    udBlackCardCount->setPosition(305);

    // The menu is owned by the dialog and holds only S1; it pops up at the click point, mapped
    // from the viewport because the signal's position is in viewport coordinates.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(S1);
    lvSendNameCode->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvSendNameCode, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        S1->setEnabled(console::Nv820Console::canSaveNameCodes(nameRows(lvSendNameCode)));
        PopupMenu1->popup(lvSendNameCode->viewport()->mapToGlobal(at));
    });
    // S1's enabled state is recomputed again just before the menu shows, so it matches the list at
    // that moment.
    connect(PopupMenu1, &QMenu::aboutToShow, this,
            [this] { S1->setEnabled(console::Nv820Console::canSaveNameCodes(nameRows(lvSendNameCode))); });
}

void TFrmNV820::connectPages() {
    const std::pair<QPushButton*, void (TFrmNV820::*)()> buttons[] = {
        {sbClear, &TFrmNV820::sbClearClick},
        {sbAutoGenerateBlack, &TFrmNV820::sbAutoGenerateBlackClick},
        {sbCheckBlackList, &TFrmNV820::sbCheckBlackListClick},
        {SpeedButton3, &TFrmNV820::SpeedButton3Click},
        {sbDeleteList, &TFrmNV820::sbDeleteListClick},
        {sbSetBlackList, &TFrmNV820::sbSetBlackListClick},
        {sbRecieveBlackList, &TFrmNV820::sbRecieveBlackListClick},
        {SpeedButton1, &TFrmNV820::SpeedButton1Click},
        {sbGetRecord, &TFrmNV820::sbGetRecordClick},
        {sbSaveRecord, &TFrmNV820::sbSaveRecordClick},
        {sbDeleteRecord, &TFrmNV820::sbDeleteRecordClick},
        {SpeedButton22, &TFrmNV820::SpeedButton22Click},
        {SpeedButton2, &TFrmNV820::SpeedButton2Click},
        {SpeedButton19, &TFrmNV820::SpeedButton19Click},
        {SpeedButton20, &TFrmNV820::SpeedButton20Click},
        {SpeedButton21, &TFrmNV820::SpeedButton21Click},
        {SpeedButton4, &TFrmNV820::SpeedButton4Click},
        {SpeedButton10, &TFrmNV820::SpeedButton10Click},
        {SpeedButton7, &TFrmNV820::SpeedButton7Click},
        {SpeedButton9, &TFrmNV820::SpeedButton9Click},
        {SpeedButton16, &TFrmNV820::SpeedButton16Click},
        {SpeedButton6, &TFrmNV820::SpeedButton6Click},
        {SpeedButton8, &TFrmNV820::SpeedButton8Click},
        {SpeedButton17, &TFrmNV820::SpeedButton17Click},
        {SpeedButton18, &TFrmNV820::SpeedButton18Click},
        {SpeedButton11, &TFrmNV820::SpeedButton11Click},
        {SpeedButton12, &TFrmNV820::SpeedButton12Click},
        {SpeedButton13, &TFrmNV820::SpeedButton13Click},
        {SpeedButton14, &TFrmNV820::SpeedButton14Click},
        {SpeedButton15, &TFrmNV820::SpeedButton15Click},
    };
    for (const auto& [button, handler] : buttons) {
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
    }
    // S1 is a QAction, not a button, so it is connected outside the table.
    connect(S1, &QAction::triggered, this, &TFrmNV820::S1Click);
}

void TFrmNV820::fillDepartments() {
    WaitCursor wait;
    ComboBox1->clear();
    // The combo is cleared first, so when no names come back it stays empty; otherwise the last
    // name is selected.
    if (auto names = console_.departments(ctx_.db)) {
        ComboBox1->addItems(*names);
        ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    }
}

// ---- red list ----------------------------------------------------------------------------------------

void TFrmNV820::sbClearClick() {
    lvSendList->clear();
}

void TFrmNV820::sbAutoGenerateBlackClick() {
    // The list is rebuilt from rows after the call, so whatever generateCards leaves in rows, the
    // existing rows plus any added up to the count, replaces the list.
    QList<CardRow> rows = cardRows(lvSendList);
    console_.generateCards(rows, udBlackCardCount->position());
    fill(lvSendList, rows);
}

void TFrmNV820::sbCheckBlackListClick() {
    // Compares the list to be sent with the list last received from the terminal; both are read as
    // they stand in the two widgets.
    console_.compareRedLists(cardRows(lvSendList), cardRows(lvRecieveBlackList));
}

void TFrmNV820::SpeedButton3Click() {
    console_.redListCount(n());
}

void TFrmNV820::sbDeleteListClick() {
    console_.deleteRedList(n());
}

void TFrmNV820::sbSetBlackListClick() {
    // The scope guard resets gauge_ to null on every exit from the handler, so later progress
    // hooks from other actions move no gauge.
    useGauge(Gauge1);
    auto done = qScopeGuard([this] { useGauge(nullptr); });
    console_.sendRedList(n(), cardRows(lvSendList));
}

void TFrmNV820::sbRecieveBlackListClick() {
    useGauge(Gauge1);
    auto done = qScopeGuard([this] { useGauge(nullptr); });
    // The received list is replaced only when rows come back; a failed receive leaves the previous
    // contents.
    if (auto rows = console_.receiveRedList(n())) fill(lvRecieveBlackList, *rows);
}

void TFrmNV820::SpeedButton1Click() {
    console_.readRedRecord(n(), Edit3->text());
}

// ---- swipe records -------------------------------------------------------------------------------------

void TFrmNV820::sbGetRecordClick() {
    console_.recordCount(n());
}

void TFrmNV820::sbSaveRecordClick() {
    // readRecords fills rows as it reads, and the list is filled from whatever rows hold when it
    // returns. No gauge is set for this read, so the progress hooks only run the event loop.
    QList<RecordRow> rows;
    // The list is cleared when the read starts; what was read stays, also when the read ends early.
    lvList->clear();
    console_.readRecords(n(), rows);
    QList<QStringList> texts;
    for (const RecordRow& r : rows)
        texts.append({r.no, r.card, r.time});
    // Column 2, the time, is right-aligned to match the header set in setupPages.
    fill(lvList, texts, 2);
}

void TFrmNV820::sbDeleteRecordClick() {
    console_.deleteRecords(n());
}

// ---- name codes ---------------------------------------------------------------------------------------------

void TFrmNV820::SpeedButton22Click() {
    WaitCursor wait;
    lvSendNameCode->clear();
    // The list is cleared before the query, so a failed query leaves it empty rather than showing
    // the previous department's rows.
    if (auto rows = console_.nameCodesFromRegister(ctx_.db, ComboBox1->currentText())) {
        QList<QStringList> texts;
        for (const NameCodeRow& r : *rows)
            texts.append({r.no, r.card, r.name});
        fill(lvSendNameCode, texts);
    }
}

void TFrmNV820::SpeedButton2Click() {
    useGauge(Gauge2);
    auto done = qScopeGuard([this] { useGauge(nullptr); });
    // Sends every row currently in the name-code list, with Gauge2 as the progress gauge.
    console_.sendNameCodes(n(), nameRows(lvSendNameCode));
}

void TFrmNV820::SpeedButton19Click() {
    // SpeedButton19 and SpeedButton21 differ only in the second argument, 1 or 2; the same pairing
    // runs through the read, count and delete buttons below.
    console_.modifyNameCode(n(), 1, Edit5->text(), Edit9->text());
}

void TFrmNV820::SpeedButton20Click() {
    useGauge(Gauge2);
    auto done = qScopeGuard([this] { useGauge(nullptr); });
    console_.sendTempNameCodes(n(), nameRows(lvSendNameCode));
}

void TFrmNV820::SpeedButton21Click() {
    console_.modifyNameCode(n(), 2, Edit5->text(), Edit9->text());
}

void TFrmNV820::SpeedButton4Click() {
    console_.sendTempNameCode(n(), Edit5->text(), Edit9->text());
}

void TFrmNV820::SpeedButton10Click() {
    console_.readNameCode(n(), 1, Edit7->text());
}

void TFrmNV820::SpeedButton7Click() {
    console_.readNameCode(n(), 2, Edit7->text());
}

void TFrmNV820::SpeedButton9Click() {
    console_.nameCodeCount(n(), 1);
}

void TFrmNV820::SpeedButton16Click() {
    console_.nameCodeCount(n(), 2);
}

void TFrmNV820::SpeedButton6Click() {
    console_.deleteNameCodes(n(), 1);
}

void TFrmNV820::SpeedButton8Click() {
    console_.deleteNameCodes(n(), 2);
}

void TFrmNV820::SpeedButton17Click() {
    console_.deleteNameCodeOf(n(), 1, Edit8->text());
}

void TFrmNV820::SpeedButton18Click() {
    console_.deleteNameCodeOf(n(), 2, Edit8->text());
}

void TFrmNV820::S1Click() {
    const QList<NameCodeRow> rows = nameRows(lvSendNameCode);
    // Checked again here so the action does nothing when the rows cannot be saved, however it was
    // triggered.
    if (!console::Nv820Console::canSaveNameCodes(rows)) return;
    FileDialogs::Request request;
    // The proposed file name is placed inside downDataDir; an empty path means the dialog was
    // cancelled, and nothing is saved.
    request.dir = QDir(ctx_.downDataDir).filePath(console_.proposedNameCodeFile());
    request.filter = QStringLiteral("TxtFile (*.Txt);;AllFile (*.*)");
    const QString path = ctx_.fileDialogs.getSaveFileName(request);
    if (!path.isEmpty()) console_.saveNameCodes(path, rows);
}

// ---- messages ---------------------------------------------------------------------------------------------

console::Nv820Console::Period TFrmNV820::messagePeriod() const {
    // The period runs from the F date and time to the L date and time, in that field order.
    return {dtpFDate->date(), dtpFTime->time(), dtpLDate->date(), dtpLTime->time()};
}

void TFrmNV820::SpeedButton11Click() {
    // The personal message goes to the person in Edit6; the public message below takes the same
    // period and text but no person.
    console_.sendPersonalMessage(n(), Edit6->text(), messagePeriod(), Memo1->toPlainText());
}

void TFrmNV820::SpeedButton12Click() {
    console_.sendPublicMessage(n(), messagePeriod(), Memo1->toPlainText());
}

void TFrmNV820::SpeedButton13Click() {
    console_.deleteAllMessages(n());
}

void TFrmNV820::SpeedButton14Click() {
    console_.deletePersonalMessage(n(), Edit6->text());
}

void TFrmNV820::SpeedButton15Click() {
    console_.deletePublicMessage(n());
}
