// The sign-in: Enter in the card-number box, the row through the swipe-history dataset, the live board.

#include "desk/ui/TfrmMain.h"
#include "desk/ui/TfrmMainParts.h"

#include "common/Prompter.h"
#include "desk/board/DayBoard.h"
#include "desk/db/Dataset.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// Runs the sign-in on Enter in the card-number box; every other key goes to the box.
class EnterKeyFilter : public QObject {
public:
    explicit EnterKeyFilter(TfrmMain* w) : QObject(w), w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        w_->Edit3KeyPress(watched, 13);
        return true;
    }

private:
    TfrmMain* w_;
};

void removeRow(QListWidget* list, int row) {
    if (row >= 0 && row < list->count()) delete list->takeItem(row);
}

} // namespace

void TfrmMain::setupSignIn() {
    parts_->store = std::make_unique<DatasetSwipeStore>(*parts_->ADOAttResRec);
    parts_->caller = std::make_unique<NameCaller>();

    SignInCallbacks cb;
    cb.status = [this](const QString& text) { showSignIn(text); };
    cb.processEvents = [] { QCoreApplication::processEvents(); };
    cb.boardTaken = [this](const DayBoard::Change& c) { showBoardChange(c); };
    cb.acknowledge = [this] {
        if (parts_->onSignInAck) parts_->onSignInAck();
    };
    cb.playSound = [this](const QString& path) {
        // The service names the file; the caller wants the name back (EmpSound/<name>.wav).
        const QString name = QFileInfo(path).fileName().chopped(4);
        // Only a failure found later, once the recording has loaded, goes to the panel: the service
        // writes the texts of the call itself.
        auto late = std::make_shared<bool>(false);
        const QString result = parts_->caller->call(home_.dir(), name, [this, late](const QString& text) {
            if (*late) showSignIn(text);
        });
        *late = true;
        return result == NameCaller::kCalled;
    };
    const int address = parts_->service ? parts_->service->clockAddress() : 0;
    parts_->service = std::make_unique<SignInService>(*parts_->Roster, *parts_->Board, clock_, *parts_->store,
                                                      home_.dir(), std::move(cb));
    parts_->service->setClockAddress(address);

    Edit3->installEventFilter(new EnterKeyFilter(this));
}

// Only what the swipe changed: the panes and lists are not refilled.
void TfrmMain::showBoardChange(const DayBoard::Change& c) {
    SignInPane->appendPlainText(c.signInLine);
    SignInPane->moveCursor(QTextCursor::End);
    if (!c.exceptionLine.isEmpty()) {
        ExceptionPane->appendPlainText(c.exceptionLine);
        ExceptionPane->moveCursor(QTextCursor::End);
    }
    if (!c.lateLine.isEmpty()) LateListBox->addItem(c.lateLine);
    if (!c.earlyLine.isEmpty()) EarlyListBox->addItem(c.earlyLine);
    removeRow(OnDutyAbsentBox, c.onDutyAbsentRow);
    removeRow(OffDutyAbsentBox, c.offDutyAbsentRow);
}

void TfrmMain::showSignIn(const QString& text) {
    parts_->Panels->setPanelText(1, text);
    parts_->Panels->repaint();
}

void TfrmMain::setClockAddress(int address) {
    if (parts_->service) parts_->service->setClockAddress(address);
}

void TfrmMain::setSignInAck(std::function<void()> ack) {
    parts_->onSignInAck = std::move(ack);
}

int TfrmMain::clockAddress() const {
    return parts_->service ? parts_->service->clockAddress() : 0;
}

void TfrmMain::Edit3KeyPress(QObject* Sender, char Key) {
    if (Key != 13 || !parts_->service) return;
    SignInService& s = *parts_->service;
    // The settings as the window shows them at this swipe.
    const SystemSettingsTab& sys = *systemTab();
    s.setTimes(
        {sys.ATime->time(), sys.DTime->time(), sys.ADTime->time(), sys.ASTime->time(), sys.ASATime->time()});
    s.setReaderKind(ReaderKind);
    s.setCallNames(sys.CheckBox5->isChecked());

    lastSignInStored_ = false;
    const SignInService::Outcome out = s.signIn(Edit3->text(), Sender != Edit3);
    lastSignInStored_ = out.result == SignInService::Result::Stored;
    if (out.result == SignInService::Result::Failed) {
        reportError(out.error);
    }
    Edit3->setFocus();
}
