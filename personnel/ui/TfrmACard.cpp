// The card window's creation, its entry panel and its grid.

#include "personnel/ui/TfrmACard.h"

#include "common/Prompter.h"
#include "desk/reader/CardReadingSession.h"
#include "personnel/core/CardChanges.h"
#include "personnel/core/DepartmentEditor.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/ui/EmployeeGridModel.h"
#include "personnel/ui/OverlayPanel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

// The setup steps build widgets that later steps need, so their order matters. The overlays and
// menus come before create(): its progress callback writes to LabelProgress, and setupGrid hands
// PopupMenu2 to the grid. setupExchange connects N5, N6 and L1, which setupMenus has already
// created.
TfrmACard::TfrmACard(AppHome home, const Database& shared, Prompter& prompter, Clock& clock,
                     FileDialogs& fileDialogs, reader::TerminalLink* link, QWidget* parent)
    : QDialog(parent), home_(std::move(home)), prompter_(prompter), clock_(clock), fileDialogs_(fileDialogs) {
    setupUi(this);
    setupOverlays();
    setupMenus();
    setupExchange();
    setupReading(link);
    // A failed creation returns before setupEntryPanel, so the entry boxes get no Enter chain.
    // With tag_ at 99, showEvent closes the window at its first showing.
    if (!create(shared)) return;
    setupEntryPanel();
}

TfrmACard::~TfrmACard() {
    // The reading session is closed here as well as in closeEvent and done, so its port is
    // released even when the window is destroyed without being closed.
    if (session_) session_->close();
    // The grid and the model go before the rules whose dataset they show.
    DBGrid1->setModel(nullptr);
    // The window deletes the model itself. The grid is detached from it first, so the view never
    // holds a pointer to a deleted model.
    delete model_;
    model_ = nullptr;
}

// The creation steps, in their order. A connection that cannot be opened leaves the window useless: it
// says so and closes at its first showing.
bool TfrmACard::create(const Database& shared) {
    // The window opens its own connection on the shared database's file. On failure, tag_ becomes
    // 99 before any rule object exists, so reg_, editor_ and changes_ stay null.
    if (!db_.openFile(shared.filePath())) {
        prompter_.info(QStringLiteral("打开数据库失败，不能操作！"));
        tag_ = 99;
        return false;
    }
    // All three rule objects get the same connection c. changes_ works through *reg_, so reg_ must
    // be built before it.
    const QSqlDatabase c = db_.connection();
    editor_ = std::make_unique<DepartmentEditor>(c, tree_, prompter_, clock_);
    reg_ = std::make_unique<EmployeeRegister>(c, tree_, prompter_, clock_);
    changes_ = std::make_unique<CardChanges>(*reg_, prompter_, clock_);
    // Both busy callbacks drive the application's override cursor, which QGuiApplication keeps as
    // a stack. Each busy(true) therefore needs a matching busy(false), or the wait cursor stays.
    editor_->busy = [this](bool on) { busy(on); };
    reg_->busy = [this](bool on) { busy(on); };
    // An empty text hides the progress label. repaint draws the text at once instead of waiting
    // for the event loop.
    changes_->progress = [this](const QString& text) {
        LabelProgress->setText(text);
        LabelProgress->setVisible(!text.isEmpty());
        LabelProgress->repaint();
    };

    QString error;
    // If the lists cannot load, creation stops before setupGrid, and model_ stays null.
    if (!reg_->loadLists(&error)) {
        prompter_.message(error, QStringLiteral("错误"), Prompter::Icon::Error);
        tag_ = 99;
        return false;
    }
    // The two team boxes are filled from the register's codes and names. setupEntryPanel links
    // them by index, so both lists need the same order and length.
    ComboBox2->addItems(reg_->teamCodes());
    ComboBox3->addItems(reg_->teamNames());
    setupGrid();

    // A tree that fails to load is reported but does not stop creation: tag_ is already 0, and the
    // tree is still mirrored and a default node selected.
    tag_ = 0;
    if (!tree_.load(c, &error)) prompter_.message(error, QStringLiteral("错误"), Prompter::Icon::Error);
    mirrorTree();
    selectNode(tree_.defaultSelection());
    return true;
}

void TfrmACard::setupGrid() {
    // The lambda reads reg_'s current code at the moment the model calls it, so the model needs no
    // refresh when the code changes.
    model_ = new EmployeeGridModel(&reg_->list(), [this] { return reg_->currentCode(); });
    DBGrid1->setModel(model_);
    picks_ = new PickListDelegate(DBGrid1);
    picks_->setPickList(model_->columnOf(QStringLiteral("sex")), {QStringLiteral("男"), QStringLiteral("女")});
    picks_->setPickList(model_->columnOf(QStringLiteral("Attend_Team_Name")), reg_->teamPickList());
    DBGrid1->setItemDelegate(picks_);
    DBGrid1->setPopup(PopupMenu2);
    const QFontMetrics fm(DBGrid1->font());
    for (int c = 0; c < model_->columnCount(); ++c)
        DBGrid1->setColumnWidth(c, fm.horizontalAdvance(QLatin1Char('0')) * std::max(model_->displayWidth(c), 4) + 12);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { model_->sort(column); });

    // The grid's current row and the list's cursor follow each other.
    Dataset& list = reg_->list();
    // The grid moves only when its row differs from the list's, which stops this connection and
    // currentRowChanged below from echoing each other. The kept column is never below 1.
    connect(&list, &Dataset::currentChanged, this, [this](int row) {
        if (row >= 0 && row < model_->rowCount() && DBGrid1->currentIndex().row() != row)
            DBGrid1->setCurrentIndex(model_->index(row, std::max(DBGrid1->currentIndex().column(), 1)));
        listMoved();
    });
    connect(&list, &Dataset::reset, this, &TfrmACard::listMoved);
    connect(&list, &Dataset::rowInserted, this, &TfrmACard::listMoved);
    connect(&list, &Dataset::rowRemoved, this, &TfrmACard::listMoved);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                Dataset& d = reg_->list();
                // Invalid indexes and moves to the row the list already has are ignored. setRecNo
                // takes a one-based number, so grid row 0 becomes record 1. A refusal without an
                // error text stays silent.
                if (!now.isValid() || now.row() == d.currentRow()) return;
                if (!d.setRecNo(now.row() + 1) && !d.error().isEmpty())
                    prompter_.message(d.error(), QStringLiteral("错误"), Prompter::Icon::Error);
            });

    DBNavigator1->button(DBNavigator::Button::First)->setToolTip(QStringLiteral("第一条记录"));
    DBNavigator1->button(DBNavigator::Button::Prior)->setToolTip(QStringLiteral("上一条记录"));
    DBNavigator1->button(DBNavigator::Button::Next)->setToolTip(QStringLiteral("下一条记录"));
    DBNavigator1->button(DBNavigator::Button::Last)->setToolTip(QStringLiteral("最后一条记录"));
    DBNavigator1->button(DBNavigator::Button::Post)->setToolTip(QStringLiteral("保存修改数据"));
    DBNavigator1->button(DBNavigator::Button::Cancel)->setToolTip(QStringLiteral("放去修改"));
    // A closed list ignores every button. First, Prior, Next and Last always count as success, and
    // Cancel's result is not checked, so only a failed Post with an error text is reported.
    connect(DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) {
        Dataset& d = reg_->list();
        if (!d.isOpen()) return;
        bool ok = true;
        switch (b) {
        case DBNavigator::Button::First: ok = (d.first(), true); break;
        case DBNavigator::Button::Prior: ok = (d.prior(), true); break;
        case DBNavigator::Button::Next: ok = (d.next(), true); break;
        case DBNavigator::Button::Last: ok = (d.last(), true); break;
        case DBNavigator::Button::Post: ok = d.post(); break;
        case DBNavigator::Button::Cancel: d.cancel(); break;
        default: break;
        }
        if (!ok && !d.error().isEmpty()) prompter_.message(d.error(), QStringLiteral("错误"), Prompter::Icon::Error);
    });

    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmACard::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmACard::SpeedButton2Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &TfrmACard::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfrmACard::RadioButton2Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TfrmACard::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TfrmACard::SpeedButton6Click);
    // SpeedButton5 starts hidden because the entry panel starts shown.
    SpeedButton5->hide();
    connect(BitBtn6, &QPushButton::clicked, this, &QDialog::reject);
}

// Enter walks the entry boxes in their order and ends on "增加(&A)".
void TfrmACard::setupEntryPanel() {
    // The team boxes are set only when there are teams. With none, both keep index -1.
    ComboBox1->setCurrentIndex(0);
    if (ComboBox2->count() > 0) {
        ComboBox2->setCurrentIndex(0);
        ComboBox3->setCurrentIndex(0);
    }
    // BitBtn1 is last, so the loop gives it no filter and no enterNext. Enter on it reaches
    // keyPressEvent, which clicks the focused button. For example, Enter in Edit3 moves the focus
    // to BitBtn1.
    const QList<QWidget*> order{Edit1, Edit2, ComboBox1, Edit4, Edit5, ComboBox2, ComboBox3, Edit6, Edit7, Edit3, BitBtn1};
    for (int i = 0; i + 1 < order.size(); ++i) {
        order[i]->installEventFilter(this);
        order[i]->setProperty("enterNext", QVariant::fromValue<QObject*>(order[i + 1]));
        setTabOrder(order[i], order[i + 1]);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmACard::BitBtn1Click);
    // With autoDefault off, the button is not made the dialog's default when it gets the focus.
    BitBtn1->setAutoDefault(false);
    // The group boxes keep the same index.
    connect(ComboBox2, &QComboBox::activated, ComboBox3, &QComboBox::setCurrentIndex);
    connect(ComboBox3, &QComboBox::activated, ComboBox2, &QComboBox::setCurrentIndex);
    // A deposit that does not parse as a number keeps the focus in Edit5; the text itself is not
    // rejected. An empty or blank box also counts as not a number.
    connect(Edit5, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool number = false;
        text.trimmed().toDouble(&number);
        if (!number) Edit5->setFocus();
    });
}

// Only widgets carrying an enterNext property move on. Every other event or key goes to the
// default filter.
bool TfrmACard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto* next = qobject_cast<QWidget*>(watched->property("enterNext").value<QObject*>())) {
                next->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The int comes from the register's focus result. None leaves the focus where it is.
void TfrmACard::focusField(int field) {
    QWidget* target = nullptr;
    switch (EntryField(field)) {
    case EntryField::Code: target = Edit1; break;
    case EntryField::Name: target = Edit2; break;
    case EntryField::Sex: target = ComboBox1; break;
    case EntryField::Duty: target = Edit4; break;
    case EntryField::Deposit: target = Edit5; break;
    case EntryField::TeamCode: target = ComboBox2; break;
    case EntryField::TeamName: target = ComboBox3; break;
    case EntryField::MachNo: target = Edit6; break;
    case EntryField::FitShift: target = Edit7; break;
    case EntryField::Card: target = Edit3; break;
    case EntryField::Tree: target = TreeView1; break;
    case EntryField::None: break;
    }
    if (target) target->setFocus();
}

void TfrmACard::BitBtn1Click() {
    EmployeeEntry e;
    e.code = Edit1->text();
    e.name = Edit2->text();
    e.sex = ComboBox1->currentText();
    e.duty = Edit4->text();
    e.deposit = Edit5->text();
    e.teamCode = ComboBox2->currentText();
    e.teamName = ComboBox3->currentText();
    e.machNo = Edit6->text();
    e.fitShift = Edit7->text();
    e.card = Edit3->text();
    // The entry is added under the selected node. The focus follows r.focus whether or not the row
    // was added.
    const EmployeeRegister::AddResult r = reg_->add(e, selectedNode());
    if (r.added) {
        Edit1->setText(r.nextCode);
        Edit2->clear();
        // The card number is cleared where it was typed: in the new-card overlay when that is
        // open, otherwise in Edit3.
        if (PanelCard->isOpen())
            PanelCard->box()->clear();
        else
            Edit3->clear();
    }
    focusField(int(r.focus));
}

void TfrmACard::listMoved() {
    // The count label and the grid are refreshed on every cursor move, reset, insert and remove of
    // the list.
    Label11->setText(QString::number(reg_->list().recordCount()));
    DBGrid1->viewport()->update();
}

bool TfrmACard::listHasRows() const {
    // reg_ is null after a failed creation, so it is checked before the list.
    return reg_ && reg_->list().isOpen() && !reg_->list().isEmpty();
}

void TfrmACard::SpeedButton1Click() {
    if (reg_->list().isOpen()) reg_->searchDuplicateCodes();
}

void TfrmACard::SpeedButton2Click() {
    if (reg_->list().isOpen()) reg_->searchDuplicateCards();
}

void TfrmACard::D1Click() {
    if (listHasRows()) reg_->deleteCurrent();
}

void TfrmACard::R1Click() {
    if (listHasRows()) reg_->deleteAllStaff(selectedNode());
}

void TfrmACard::RadioButton1Click() {
    DBGrid1->setDragMode(false);
}

// Drag mode lets grid rows be dragged. The tree accepts a drop from the grid only while the list
// has rows.
void TfrmACard::RadioButton2Click() {
    DBGrid1->setDragMode(true);
}

// "放大数据表格" hides the entry panel; "缩小数据表格" shows it again. The one on top is the one shown.
void TfrmACard::SpeedButton6Click() {
    Panel1->hide();
    SpeedButton6->hide();
    SpeedButton5->show();
}

void TfrmACard::SpeedButton5Click() {
    Panel1->show();
    SpeedButton5->hide();
    SpeedButton6->show();
}

void TfrmACard::busy(bool on) {
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TfrmACard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (tag_ == 99) {
        // The reject is queued with a zero timer, so it runs from the event loop after the show
        // has finished, not inside showEvent.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    Edit1->setFocus();
}

// Closing releases the reader's port, however the window is closed.
void TfrmACard::closeEvent(QCloseEvent* event) {
    if (session_) session_->close();
    QDialog::closeEvent(event);
}

void TfrmACard::done(int result) {
    // Accept and reject end here, including BitBtn6 and the delayed reject after a failed start.
    if (session_) session_->close();
    QDialog::done(result);
}

// Enter belongs to the entry boxes, the overlays and the focused button, and Esc to the overlays: neither
// closes the window.
void TfrmACard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks a focused push button and is otherwise swallowed, so QDialog never accepts
        // on Enter.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Accepting Esc keeps QDialog from rejecting the window.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
