/*
 * Qt dialog that passes its controls to a DataBackup. The constructor gives DataBackup hooks that
 * write status text into Label3 and switch the wait cursor, then fills Edit1 from prepare. The
 * backup button sends Edit1's text, and the focus goes back to Edit1 when the target was refused.
 * The restore button appears only after a Ctrl-click on GroupBox2. It asks FileDialogs for a file
 * and, after a successful restore, sets Tag to 1 and accepts the dialog.
 */
#include "maintenance/TfrmADataBackup.h"

#include "common/FileDialogs.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace {

// "Access文件(.mdb)|*.mdb|..." pairs as a file dialog's filter: "Access文件(.mdb) (*.mdb);;...".
QString dialogFilter(const QString& pairs) {
    // Turns pairs into Qt filter entries. For example, "A|*.a|B|*.b" gives "A (*.a);;B (*.b)". A
    // last part without a pattern is dropped.
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return out.join(QStringLiteral(";;"));
}

} // namespace

TfrmADataBackup::TfrmADataBackup(const AppHome& home, Database& shared, Prompter& prompter, FileDialogs& dialogs,
                                 QWidget* parent)
    : QDialog(parent), dialogs_(dialogs),
      backup_(home, shared, prompter,
              maintenance::BackupHooks{[this](const QString& text) {
                                           Label3->setText(text);
                                           // Paints at once, since the work runs in the handler
                                           // and the event loop does not get to paint until it
                                           // returns.
                                           Label3->repaint();
                                       },
                                       [this](bool on) { busy(on); }}) {
    setupUi(this);
    // Lets mouse presses on the group reach GroupBox2MouseDown through eventFilter.
    GroupBox2->installEventFilter(this);
    // Typing writes BackPath; the text put there at creation does not, so a default keeps following
    // the home folder.
    connect(Edit1, &QLineEdit::textEdited, this, &TfrmADataBackup::Edit1Change);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmADataBackup::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmADataBackup::BitBtn1Click);
    connect(CloseBit, &QPushButton::clicked, this, &TfrmADataBackup::CloseBitClick);
    FormCreate();
}

TfrmADataBackup::~TfrmADataBackup() {
    // Clears a wait cursor a hook may have left on.
    busy(false);
}

void TfrmADataBackup::FormCreate() {
    Edit1->setText(backup_.prepare());
}

void TfrmADataBackup::busy(bool on) {
    // Override cursors stack, so busy_ makes each set pair with one restore and ignores repeated
    // calls.
    if (on == busy_) return;
    busy_ = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TfrmADataBackup::Edit1Change() {
    backup_.targetEdited(Edit1->text());
}

void TfrmADataBackup::BitBtn4Click() {
    const maintenance::BackupResult r = backup_.backup(Edit1->text());
    if (r.focusTarget) Edit1->setFocus();
}

void TfrmADataBackup::BitBtn1Click() {
    FileDialogs::Request request;
    request.caption = maintenance::DataBackup::restoreDialogTitle();
    request.dir = backup_.restoreDialogFolder();
    request.filter = dialogFilter(maintenance::DataBackup::restoreDialogFilter());
    const QString chosen = dialogs_.getOpenFileName(request);
    // An empty name means the file dialog was cancelled.
    if (chosen.isEmpty()) return;
    if (!backup_.restore(chosen).ok) return;
    Tag = 1;
    accept();
}

void TfrmADataBackup::CloseBitClick() {
    close();
}

void TfrmADataBackup::GroupBox2MouseDown(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ControlModifier) BitBtn1->setVisible(BitBtn1->isHidden());
}

bool TfrmADataBackup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GroupBox2 && event->type() == QEvent::MouseButtonPress)
        GroupBox2MouseDown(static_cast<QMouseEvent*>(event)->modifiers());
    // The press is passed on, not consumed.
    return QDialog::eventFilter(watched, event);
}
