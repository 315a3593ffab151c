/*
 * Builds per-receiver report bodies in two phases. The constructor indexes the roster into
 * department and name ids, then resolves each board line and absent name to those ids once,
 * dropping absences covered by a trip. compose() only filters the prepared entries by department
 * id and assembles the three sections through appendSection. The listed vector ties the sections
 * together: any name id placed in the first or absent section is kept out of the normal section.
 */
#include "reports/ReportComposer.h"

#include "common/GbText.h"

namespace reports {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct SectionTexts {
    QString title;     // followed by a lone CR and the underline
    QString underline; // as wide as the title in bytes
    QString none;      // switched on, no lines
    QString notSent;   // switched off
};

const SectionTexts kLate{QStringLiteral("迟到人员: "), QString(10, QLatin1Char('=')), QStringLiteral("无迟到人员"),
                         QStringLiteral("未发送迟到人员")};
const SectionTexts kEarly{QStringLiteral("早退人员: "), QString(10, QLatin1Char('=')),
                          QStringLiteral("无早退人员"), QStringLiteral("未发送早退人员")};
const SectionTexts kAbsent{QStringLiteral("缺勤人员: "), QString(10, QLatin1Char('=')),
                           QStringLiteral("无缺勤人员"), QStringLiteral("未发送缺勤人员")};
const SectionTexts kNormal{QStringLiteral("正常刷卡人员: "), QString(14, QLatin1Char('=')),
                           QStringLiteral("无正常刷卡人员"), QStringLiteral("未发送正常刷卡人员")};

// The section into the body as its switch says. The "not sent" text of the last section has no line end.
void appendSection(QString& body, const SectionTexts& t, bool on, const QString& lines, bool last) {
    // When not last, a switched-off section gives notSent CR LF CR LF, an empty section gives none
    // CR LF CR LF, and lines (each already ending in CR LF) get one more CR LF. Each case leaves
    // an empty line.
    if (!on) {
        body += t.notSent;
        if (!last) body += kCrLf;
    } else if (lines.isEmpty()) {
        body += t.none;
        body += kCrLf;
    } else {
        body += t.title;
        body += QLatin1Char('\r');
        body += t.underline;
        body += kCrLf;
        body += lines;
    }
    if (!last) body += kCrLf;
}

// The key a late or early line's name field is found by when the roster name is longer than the field.
QString prefixKey(const QString& name) {
    // Case-folded like the keys of firstByName_, so resolveListLine can look a line's name field
    // up in firstByPrefix_ directly.
    return gb::cut(name, 8).trimmed().toCaseFolded();
}

} // namespace

// Ids are handed out in first-seen order, so departments A, B, A get 0, 1, 0. The exact text is
// the key, so names differing in case or spaces get different ids.
int ReportComposer::deptId(const QString& dept) {
    const auto it = deptIds_.constFind(dept);
    if (it != deptIds_.constEnd()) return *it;
    const int id = int(deptIds_.size());
    deptIds_.insert(dept, id);
    return id;
}

ReportComposer::ReportComposer(const DayBoard& board, const EmployeeRoster& roster,
                               const std::vector<TripRow>& trips, const QDateTime& onDutyMoment)
    : names_(roster.NameList()) {
    const QStringList& depts = roster.DeptList();
    const int n = int(names_.size());
    rosterDept_.resize(size_t(n));
    rosterName_.resize(size_t(n));
    nameIds_.reserve(n);
    firstByName_.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString& name = names_.at(i);
        // Names beyond the department list get the empty department, which still receives an id of
        // its own.
        rosterDept_[size_t(i)] = deptId(i < depts.size() ? depts.at(i) : QString());
        const QString key = name.toCaseFolded();
        auto id = nameIds_.constFind(key);
        // Case variants of one name share a name id; firstByName_ keeps the earliest index, whose
        // department is the one used for board names.
        if (id == nameIds_.constEnd()) {
            id = nameIds_.insert(key, int(nameIds_.size()));
            firstByName_.insert(key, i);
        }
        rosterName_[size_t(i)] = *id;
        // Only names wider than 8 get a prefix key; of several names sharing one prefix, the first
        // in roster order wins.
        if (gb::width(name) > 8) {
            const QString prefix = prefixKey(name);
            if (!firstByPrefix_.contains(prefix)) firstByPrefix_.insert(prefix, i);
        }
    }

    QHash<QString, int> firstTrip; // exact name -> first row in the dataset's order
    firstTrip.reserve(qsizetype(trips.size()));
    // Trip names are exact and untrimmed, while absent names are trimmed before the lookup, so a
    // trip name with surrounding spaces matches no one.
    for (size_t k = 0; k < trips.size(); ++k)
        if (!firstTrip.contains(trips[k].Empl_Name)) firstTrip.insert(trips[k].Empl_Name, int(k));

    prepare(onDuty_, board.LateList(), board.OnDutyAbsentList().entries(), trips, firstTrip, onDutyMoment);
    prepare(offDuty_, board.EarlyList(), board.OffDutyAbsentList().entries(), trips, firstTrip,
            onDutyMoment);
}

ReportComposer::Entry ReportComposer::resolveName(const QString& name) const {
    Entry e;
    e.text = name;
    // An unknown name keeps dept and name at -1: it reaches only receivers of everyone and marks
    // nobody as listed.
    const int i = firstByName_.value(name.toCaseFolded(), -1);
    if (i >= 0) {
        e.dept = rosterDept_[size_t(i)];
        e.name = rosterName_[size_t(i)];
    }
    return e;
}

ReportComposer::Entry ReportComposer::resolveListLine(const QString& line) const {
    const QString name = DayBoard::nameOfListLine(line);
    Entry e = resolveName(name);
    e.text = line;
    // The prefix is tried only after the exact name failed, so an exact match always wins.
    if (e.dept < 0 && !name.isEmpty()) {
        // The field holds the first 8 bytes of a longer roster name.
        const int i = firstByPrefix_.value(name.toCaseFolded(), -1);
        if (i >= 0) {
            e.dept = rosterDept_[size_t(i)];
            e.name = rosterName_[size_t(i)];
        }
    }
    return e;
}

void ReportComposer::prepare(Sections& s, const QStringList& lines, const QStringList& absentNames,
                             const std::vector<TripRow>& trips, const QHash<QString, int>& firstTrip,
                             const QDateTime& onDutyMoment) const {
    s.first.reserve(size_t(lines.size()));
    for (const QString& line : lines)
        s.first.push_back(resolveListLine(line));

    s.absent.reserve(size_t(absentNames.size()));
    for (const QString& entry : absentNames) {
        const QString name = entry.trimmed();
        // Only the first trip row of the name counts, also when a later one would cover the moment.
        const int t = firstTrip.value(name, -1);
        if (t >= 0) {
            const TripRow& trip = trips[size_t(t)];
            // A row with an unreadable date excuses nothing; both ends of the range count as
            // covered.
            if (trip.datesReadable && trip.Start_Date <= onDutyMoment && onDutyMoment <= trip.End_Date)
                continue; // on a business trip: not absent, not listed
        }
        s.absent.push_back(resolveName(name));
    }
}

QString ReportComposer::subject(ReportKind kind, const QDate& date) {
    return date.toString(QStringLiteral("yyMMdd")) +
           (kind == ReportKind::OnDuty ? QStringLiteral("上班迟到缺勤报告") : QStringLiteral("下班早退缺勤报告"));
}

ComposedReport ReportComposer::compose(ReportKind kind, const Receiver& receiver,
                                       const ContentSwitches& switches, const QDate& subjectDate) const {
    const QString wanted = receiver.Dept_Name.trimmed();
    const bool everyone = wanted == kAllDepartments;
    // A department no roster employee has matches nothing; -1 (no department) only matches everyone.
    const int wantedId = everyone ? -1 : deptIds_.value(wanted, -2);
    const auto passes = [&](int dept) { return everyone || (dept >= 0 && dept == wantedId); };

    // One flag per name id, not per roster index, so listing one employee keeps every case variant
    // of that name out of the normal section.
    std::vector<char> listed(size_t(nameIds_.size()), 0); // ListedNames, by case-folded name id
    const auto list = [&](int name) {
        if (name >= 0) listed[size_t(name)] = 1;
    };

    const Sections& s = kind == ReportKind::OnDuty ? onDuty_ : offDuty_;

    QString first;
    for (const Entry& e : s.first) {
        if (!passes(e.dept)) continue;
        first += e.text;
        first += kCrLf;
        list(e.name);
    }

    QString absent;
    const QString absentMark = QStringLiteral(" 缺勤");
    for (const Entry& e : s.absent) {
        if (!passes(e.dept)) continue;
        absent += e.text;
        absent += absentMark;
        absent += kCrLf;
        list(e.name);
    }

    QString normal;
    const QString normalMark = QStringLiteral(" 正常");
    // Walks the roster in its own order, so normal lines keep roster order, and an unlisted
    // duplicate name appears once per roster row.
    for (size_t i = 0; i < rosterName_.size(); ++i) {
        if (!passes(rosterDept_[i]) || listed[size_t(rosterName_[i])]) continue;
        normal += names_.at(qsizetype(i));
        normal += normalMark;
        normal += kCrLf;
    }

    ComposedReport r;
    r.subject = subject(kind, subjectDate);
    // The 64 spare characters leave room for titles, underlines and line ends.
    r.body.reserve(first.size() + absent.size() + normal.size() + 64);
    if (kind == ReportKind::OnDuty)
        appendSection(r.body, kLate, switches.AbSdLate, first, false);
    else
        appendSection(r.body, kEarly, switches.AbSdEarly, first, false);
    appendSection(r.body, kAbsent, switches.AbSdAbsence, absent, false);
    appendSection(r.body, kNormal, switches.AbSdAttend, normal, true);
    return r;
}

ComposedReport composeReport(ReportKind kind, const DayBoard& board, const EmployeeRoster& roster,
                             const std::vector<TripRow>& trips, const Receiver& receiver,
                             const ContentSwitches& switches, const QDateTime& onDutyMoment,
                             const QDate& subjectDate) {
    // The full roster and board preparation is paid on every call, for this single report.
    return ReportComposer(board, roster, trips, onDutyMoment).compose(kind, receiver, switches, subjectDate);
}

} // namespace reports
