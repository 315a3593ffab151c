#pragma once
// The on-duty and off-duty reports: a subject and a plain-text body composed for one receiver from the
// day board, the roster and the business trips. Nothing is read from the database here.
//
// Body, sections in this order (CR LF line ends unless said otherwise):
//   first   on-duty: the late lines; off-duty: the early lines, each whole as the board has it
//   second  the absent names, each followed by " 缺勤"; an employee whose first trip row covers today at
//           the on-duty time is on a business trip and left out
//   third   the roster names not already placed in the first or second section, each followed by " 正常"
// A section that is switched on and has lines starts with its title, a lone CR, an underline of "=" as
// wide as the title, CR LF; switched on and empty it is one "无…" line; switched off one "未发送…" line.
// An empty line follows the first and the second section; the third ends without a line end when it is
// switched off. The first and second sections are gathered whatever their switches say, so a late
// employee is never reported as normal, even while the late section is not sent.
//
// Every section passes only the employees of the receiver's department (its Dept_Name trimmed), or
// everyone for "全体部门". The department of a board name is the one of the first roster employee of
// that name, letter case ignored.
//
// A late or early line shows at most 8 bytes of a name, so a longer name is not in the roster as the
// line shows it. Such a line is matched to the first roster employee whose name, cut to 8 bytes, is
// the line's name: the employee is reported under their own department and is not listed again as
// normal. A line that matches no roster employee at all has no department and goes only to receivers
// of "全体部门". Lines numbered from 100 on have a longer number field; the name is taken after it
// (DayBoard::nameOfListLine), so they are found like the others.
//
// Lookups are hashed: preparing a composer costs one pass over the roster and the board, and every
// composition after that one pass over the lines it may send.

#include "desk/board/DayBoard.h"
#include "desk/board/EmployeeRoster.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

namespace reports {

enum class ReportKind { OnDuty, OffDuty };

inline const QString kAllDepartments = QStringLiteral("全体部门");

// The four content switches, named after their check boxes and keys.
struct ContentSwitches {
    bool AbSdLate = true;
    bool AbSdEarly = true;
    bool AbSdAbsence = true;
    bool AbSdAttend = false;
};

// One row of MH_EMail as read; every value is trimmed where it is used.
struct Receiver {
    QString Empl_Name;
    QString Dept_Name;
    QString EMail;
    QString Mobile;
};

// One business-trip row. datesReadable is false when a date of the row is empty or no date-time.
struct TripRow {
    QString Empl_Name;
    QDateTime Start_Date;
    QDateTime End_Date;
    bool datesReadable = true;
};

struct ComposedReport {
    QString subject;
    QString body;
};

class ReportComposer {
public:
    // Takes what it needs from the board, the roster and the trips (in the trip dataset's order), so the
    // composer stays valid when they change later. onDutyMoment is today at the on-duty time (ATime):
    // a trip excuses an absence when Start_Date <= onDutyMoment <= End_Date.
    ReportComposer(const DayBoard& board, const EmployeeRoster& roster, const std::vector<TripRow>& trips,
                   const QDateTime& onDutyMoment);

    // subjectDate: the date of the swipe-history view's from-date picker.
    ComposedReport compose(ReportKind kind, const Receiver& receiver, const ContentSwitches& switches,
                           const QDate& subjectDate) const;

    // "yymmdd" and "上班迟到缺勤报告" or "下班早退缺勤报告".
    static QString subject(ReportKind kind, const QDate& date);

private:
    // A board line or absent name resolved to the roster. dept and name are ids; -1 when none.
    struct Entry {
        QString text; // the whole late or early line, or the absent name
        int dept = -1;
        int name = -1;
    };
    struct Sections {
        std::vector<Entry> first;  // late or early lines
        std::vector<Entry> absent; // absent and not on a trip
    };

    int deptId(const QString& dept);
    Entry resolveListLine(const QString& line) const;
    Entry resolveName(const QString& name) const;
    void prepare(Sections& s, const QStringList& lines, const QStringList& absentNames,
                 const std::vector<TripRow>& trips, const QHash<QString, int>& firstTrip,
                 const QDateTime& onDutyMoment) const;

    QHash<QString, int> deptIds_;       // department name (exact) -> id
    QHash<QString, int> nameIds_;       // case-folded roster name -> id
    QHash<QString, int> firstByName_;   // case-folded roster name -> first roster index
    QHash<QString, int> firstByPrefix_; // case-folded first 8 bytes of a longer name -> first index
    QStringList names_;                 // NameList
    std::vector<int> rosterDept_;       // dept id per roster index
    std::vector<int> rosterName_;       // name id per roster index
    Sections onDuty_;
    Sections offDuty_;
};

// One composition without keeping the composer: for a report sent by hand.
ComposedReport composeReport(ReportKind kind, const DayBoard& board, const EmployeeRoster& roster,
                             const std::vector<TripRow>& trips, const Receiver& receiver,
                             const ContentSwitches& switches, const QDateTime& onDutyMoment,
                             const QDate& subjectDate);

} // namespace reports
