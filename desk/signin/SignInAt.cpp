/*
 * Classifies a swipe at a given moment and builds its row. Yesterday's overtime file is checked
 * only when needsOvertimeLookup says the time calls for it. An overtime swipe is then appended to
 * the file for the swipe's own day.
 */
#include "desk/signin/SignInAt.h"

bool classifyAt(const OvertimeFile& overtime, const TimeSettings& times, const QString& card, const QDateTime& at,
                Classification* out, QString* error) {
    const QTime n = at.time();
    bool inYesterdaysOvertime = false;
    if (needsOvertimeLookup(n, times)) {
        QString e;
        // A lookup error shows up as a non-empty e, not in the return value.
        inYesterdaysOvertime = overtime.FindLine(at.date().addDays(-1), card, &e);
        if (!e.isEmpty()) {
            if (error) *error = e;
            return false;
        }
    }
    *out = classify(n, times, inYesterdaysOvertime);
    // A swipe that is not overtime returns true without writing anything; an overtime one succeeds
    // only if the append does.
    return !out->overtime || overtime.AppendLine(at.date(), card, error);
}

SignInRecord signInRow(const QString& card, const QString& name, const QString& dept, const QDateTime& at,
                       const Classification& c, const QString& clockAddress) {
    SignInRecord r;
    r.Card_Cord = card;
    r.Empl_Name = name;
    r.Dept_Name = dept;
    r.Brush_Date = at;
    r.ADFlag = c.ADFlag;
    r.RE_Flag = c.RE_Flag;
    r.RE_Content = c.RE_Content;
    // The time is stored twice, as the full Brush_Date and as hour, minute and second.
    r.Brush_Hour = at.time().hour();
    r.Brush_Minute = at.time().minute();
    r.Brush_Second = at.time().second();
    r.Clock_Address = clockAddress;
    return r;
}
