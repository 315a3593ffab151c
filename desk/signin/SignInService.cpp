/*
 * Signs in one card number for the window. The box text is checked, the card is looked up in the
 * roster, and the moment is classified against the time settings and overtime files. The row is
 * then saved through SwipeStore, and its stored form is handed to the day board. Between steps
 * processEvents lets the window run, so a nested sign-in can start in between. After a stored row
 * come the RS485 acknowledgement and the optional name call.
 */
#include "desk/signin/SignInService.h"

#include "desk/signin/SignInAt.h"
#include "desk/sound/Recordings.h"

#include <QDir>
#include <QFileInfo>

// overtime_ is built from home_, which is already constructed because it is declared before
// overtime_ in the class.
SignInService::SignInService(const EmployeeRoster& roster, DayBoard& board, const Clock& clock,
                             SwipeStore& store, QString homeDir, SignInCallbacks callbacks)
    : roster_(roster), board_(board), clock_(clock), store_(store), home_(std::move(homeDir)),
      overtime_(home_), cb_(std::move(callbacks)) {}

void SignInService::status(const QString& text) const {
    if (cb_.status) cb_.status(text);
}

void SignInService::processEvents() const {
    if (cb_.processEvents) cb_.processEvents();
}

QString SignInService::soundPath(const QString& name) const {
    return recordings::soundFile(home_, name);
}

SignInService::Outcome SignInService::signIn(const QString& boxText, bool fromReader) {
    Outcome out;
    processEvents();
    // Only the emptiness test trims; lookup, classification and the stored row all use the text as
    // typed.
    if (boxText.trimmed().isEmpty()) {
        status(QStringLiteral("卡号不能为空!"));
        out.result = Result::Empty;
        return out;
    }
    const int i = roster_.findCard(boxText);
    if (i < 0) {
        status(QStringLiteral("该卡号未开户!"));
        out.result = Result::Unknown;
        return out;
    }
    // Taken now: the roster may be reloaded while pending messages are processed below.
    const QString name = roster_.lineName(i);
    const QString dept = roster_.DeptList().at(i);

    const QDateTime now = clock_.now();
    processEvents();

    Classification c;
    if (!classifyAt(overtime_, times_, boxText, now, &c, &out.error)) {
        out.result = Result::Failed;
        return out;
    }

    processEvents();
    const SignInRecord r = signInRow(boxText, name, dept, now, c, QString::number(clockAddress_));
    if (!store_.append(r, &out.error)) {
        // A store that fails without a message still gives the window a text to report.
        if (out.error.isEmpty()) out.error = QStringLiteral("刷卡记录保存失败");
        out.result = Result::Failed;
        return out;
    }

    // The board shows the row as the table holds it (a name longer than the column is cut there).
    processEvents();
    out.record = asStored(r);
    out.board = board_.applySignIn(out.record);
    if (cb_.boardTaken) cb_.boardTaken(out.board);

    // Set only here, after the row is stored, so a Failed or early return keeps the previous
    // address for the next attempt.
    clockAddress_ = 90;
    status(QStringLiteral("员工刷卡签到成功！"));
    processEvents();

    if (fromReader && readerKind_ == QLatin1String("RS485") && cb_.acknowledge) cb_.acknowledge();
    // The recording is named after the employee's full roster name, or after the name as stored.
    if (callNames_) callName(name.trimmed());
    out.result = Result::Stored;
    return out;
}

void SignInService::callName(const QString& name) const {
    const QString path = recordings::find(home_, name);
    if (path.isEmpty()) {
        status(QStringLiteral("该员工没有录音，播叫失败！"));
        return;
    }
    status(QStringLiteral("正在播叫，请稍等..."));
    // A missing playSound callback counts as a failed start.
    const bool started = cb_.playSound && cb_.playSound(path);
    status(started ? QStringLiteral("播叫成功！") : QStringLiteral("播叫失败！"));
}
