/*
 * Checks how a day's attendance becomes report text. composeReport and ReportComposer take a
 * DayBoard built from a roster and sign-in records, the roster, trip rows, a receiver's
 * department, content switches, an on-duty moment and a subject date, and return a subject and a
 * CRLF-separated body. A small fixture day is run through tables that vary the department filter,
 * the switches and the trip rows. A random day is checked against a linear-search restatement of
 * the same rules. The last test reads receivers and trips back from a freshly created database
 * through ReportInputs.
 */
#include "reports/ReportComposer.h"
#include "reports/ReportInputs.h"

#include "common/GbText.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/views/ViewQueries.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

using namespace reports;

namespace {

// The subject shows this date as yymmdd, so "060109". kATime is the on-duty moment that the trips
// are checked against.
const QDate kDay(2006, 1, 9);
const QTime kATime(8, 30);
QDateTime at(int h, int m) {
    return QDateTime(kDay, QTime(h, m));
}

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Fields in order: name, card number as text, department.
RegisterRow reg(const char* name, const char* dept, int card) {
    return {u(name), QString::number(card), u(dept)};
}

// RE_Flag is "Y" only when the record carries a remark such as a late or early note, and "N"
// otherwise. ADFlag is the duty marker ("上" or "下"). The record goes through asStored before the
// board sees it, so the test works with stored values.
SignInRecord swipe(const QString& name, const char* content, const char* duty, const QDateTime& when) {
    SignInRecord r;
    r.Empl_Name = name;
    r.RE_Content = u(content);
    r.RE_Flag = r.RE_Content.isEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
    r.ADFlag = u(duty);
    r.Brush_Date = when;
    return asStored(r);
}

// Only the department matters to the composer here. The same manager name is used for every
// receiver.
Receiver receiver(const char* dept) {
    Receiver r;
    r.Empl_Name = u("经理");
    r.Dept_Name = u(dept);
    return r;
}

// Switch order, as referenceBody reads them: late, early, absence, normal attendance.
const ContentSwitches kAllOn{true, true, true, true};

// Compares the bytes a mail or SMS carries, and shows the text on failure.
void expectBody(const QString& got, const QString& expected) {
    // Comparing GB-encoded bytes means a changed character or line end fails, even where the
    // printed texts look alike.
    EXPECT_EQ(gb::encode(got), gb::encode(expected)) << "got:\n"
                                                     << got.toStdString() << "\nexpected:\n"
                                                     << expected.toStdString();
}

// A small day: two late on duty (one with a five-character name the late line cuts), one absent, one
// absent but on a trip that covers 08:30, one who signed in normally and left early; one late employee
// signed off normally.
class ComposerFixture : public ::testing::Test {
protected:
    // 欧阳小东明 is wider than 8 GB columns, so the board's late line carries it cut to 欧阳小东. The
    // composer still has to tie that cut name back to the roster entry.
    void SetUp() override {
        roster.load({reg("王小东", "办公室", 1), reg("李明", "生产部", 2), reg("欧阳小东明", "生产部", 3),
                     reg("张三", "办公室", 4), reg("赵四", "销售部", 5)});
        // 王小东 signs in on time and leaves 30 minutes early. 李明 is late and signs off normally.
        // 欧阳小东明 has only a late sign-in. 张三 and 赵四 never swipe.
        board.rebuild(roster, {swipe(u("王小东"), "", "上", at(8, 20)),
                               swipe(u("李明"), "迟到5分钟", "上", at(8, 35)),
                               swipe(u("欧阳小东明"), "迟到9分钟", "上", at(8, 39)),
                               swipe(u("王小东"), "早退30分钟", "下", at(16, 30)),
                               swipe(u("李明"), "", "下", at(17, 5))});
        // 赵四's trip covers the on-duty moment; 张三's starts later that morning.
        trips = {{u("赵四"), at(8, 0), at(18, 0), true}, {u("张三"), at(10, 0), at(18, 0), true}};
    }
    // Every report in the fixture uses 08:30 on kDay both for the trip check and as the subject
    // date, whether it is an on-duty or an off-duty report.
    ComposedReport compose(ReportKind kind, const char* dept, const ContentSwitches& sw = kAllOn) {
        return composeReport(kind, board, roster, trips, receiver(dept), sw, QDateTime(kDay, kATime), kDay);
    }

    EmployeeRoster roster;
    DayBoard board;
    std::vector<TripRow> trips;
};

// On duty, 王小东 counts as normal even though the board also holds his early leave, because only the
// late list is read. Late lines are shown as the board built them: a two-digit number, a padded
// name and the remark.
TEST_F(ComposerFixture, OnDutyReportForEveryDepartment) {
    ASSERT_EQ(board.LateList().size(), 2);
    const ComposedReport r = compose(ReportKind::OnDuty, "全体部门");
    EXPECT_EQ(r.subject, u("060109上班迟到缺勤报告"));
    // The five-character name shows cut in its late line but is not listed again as normal; 赵四 is on
    // a trip, so normal; 张三's trip starts after 08:30, so absent.
    expectBody(r.body, u("迟到人员: \r==========\r\n"
                         "01     李明    迟到5分钟\r\n"
                         "02 欧阳小东    迟到9分钟\r\n"
                         "\r\n"
                         "缺勤人员: \r==========\r\n"
                         "张三 缺勤\r\n"
                         "\r\n"
                         "正常刷卡人员: \r==============\r\n"
                         "王小东 正常\r\n"
                         "赵四 正常\r\n"));
}

// 欧阳小东明 signed in but not off, so here he is absent under his full roster name. 赵四 is still normal
// because the trip check uses the 08:30 moment for off-duty reports too.
TEST_F(ComposerFixture, OffDutyReportListsLateButNotEarlyAsNormal) {
    const ComposedReport r = compose(ReportKind::OffDuty, "全体部门");
    EXPECT_EQ(r.subject, u("060109下班早退缺勤报告"));
    expectBody(r.body, u("早退人员: \r==========\r\n"
                         "01   王小东   早退30分钟\r\n"
                         "\r\n"
                         "缺勤人员: \r==========\r\n"
                         "欧阳小东明 缺勤\r\n"
                         "张三 缺勤\r\n"
                         "\r\n"
                         "正常刷卡人员: \r==============\r\n"
                         "李明 正常\r\n"
                         "赵四 正常\r\n"));
}

// Each case gives the receiver's department raw, with spaces and tabs around it. The expected
// bodies show that the filter trims them before comparing.
TEST_F(ComposerFixture, DepartmentFilterIsTrimmedAndKeepsLongNamesInTheirDepartment) {
    const struct {
        const char* dept;
        ReportKind kind;
        const char* body;
    } cases[] = {
        // Blanks around the department name; the cut long name belongs to 生产部.
        {"  生产部 ", ReportKind::OnDuty,
         "迟到人员: \r==========\r\n01     李明    迟到5分钟\r\n02 欧阳小东    迟到9分钟\r\n\r\n"
         "无缺勤人员\r\n\r\n无正常刷卡人员\r\n"},
        {"办公室", ReportKind::OnDuty,
         "无迟到人员\r\n\r\n缺勤人员: \r==========\r\n张三 缺勤\r\n\r\n"
         "正常刷卡人员: \r==============\r\n王小东 正常\r\n"},
        {"销售部", ReportKind::OnDuty,
         "无迟到人员\r\n\r\n无缺勤人员\r\n\r\n正常刷卡人员: \r==============\r\n赵四 正常\r\n"},
        {"\t销售部\t", ReportKind::OffDuty,
         "无早退人员\r\n\r\n无缺勤人员\r\n\r\n正常刷卡人员: \r==============\r\n赵四 正常\r\n"},
        // A department nobody works in, and an empty one, get nothing but the "none" lines.
        {"财务部", ReportKind::OnDuty, "无迟到人员\r\n\r\n无缺勤人员\r\n\r\n无正常刷卡人员\r\n"},
        {"", ReportKind::OffDuty, "无早退人员\r\n\r\n无缺勤人员\r\n\r\n无正常刷卡人员\r\n"},
    };
    // The department string labels any failure, so a broken case can be told apart from the
    // others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dept);
        expectBody(compose(c.kind, c.dept).body, u(c.body));
    }
}

// A section that is switched off prints its "not sent" text. Employees on the late or absent lists
// are never moved into the normal section.
TEST_F(ComposerFixture, SwitchesChooseTheTextsButNotWhoIsListed) {
    const struct {
        ContentSwitches sw;
        const char* body;
    } cases[] = {
        // All off: the last section has no line end.
        {{false, false, false, false}, "未发送迟到人员\r\n\r\n未发送缺勤人员\r\n\r\n未发送正常刷卡人员"},
        // Late and absent not sent, yet those employees are still not reported as normal.
        {{false, true, false, true},
         "未发送迟到人员\r\n\r\n未发送缺勤人员\r\n\r\n正常刷卡人员: \r==============\r\n王小东 正常\r\n"
         "赵四 正常\r\n"},
        // The default switches: late, early and absent on, normal off.
        {ContentSwitches{},
         "迟到人员: \r==========\r\n01     李明    迟到5分钟\r\n02 欧阳小东    迟到9分钟\r\n\r\n"
         "缺勤人员: \r==========\r\n张三 缺勤\r\n\r\n未发送正常刷卡人员"},
    };
    // The first case also shows the last section losing its CRLF only when the normal section is
    // off. When it is on but empty, "无正常刷卡人员\r\n" keeps its line end.
    for (const auto& c : cases)
        expectBody(compose(ReportKind::OnDuty, "全体部门", c.sw).body, u(c.body));
    // The early switch does not touch the on-duty report.
    EXPECT_EQ(compose(ReportKind::OnDuty, "全体部门", {true, false, true, true}).body,
              compose(ReportKind::OnDuty, "全体部门", kAllOn).body);
}

// The first trip row whose name matches exactly decides the case. If that row covers 08:30, with
// both ends included, the employee counts as normal; in every other case they stay absent.
TEST_F(ComposerFixture, OnlyTheFirstTripRowOfANameCounts) {
    const struct {
        std::vector<TripRow> trips;
        bool absent;
    } cases[] = {
        {{{u("赵四"), at(8, 30), at(8, 30), true}}, false}, // both bounds included
        {{{u("赵四"), at(8, 31), at(18, 0), true}}, true},  // starts after the on-duty time
        {{{u("赵四"), at(0, 0), at(8, 29), true}}, true},   // ended before it
        {{{u("赵四"), QDateTime(), QDateTime(), false}}, true}, // dates unreadable
        // A first row that does not cover hides a later one that does.
        {{{u("赵四"), at(12, 0), at(18, 0), true}, {u("赵四"), at(0, 0), at(23, 0), true}}, true},
        // The name must match exactly.
        {{{u("赵四 "), at(0, 0), at(23, 0), true}}, true},
    };
    // The index labels each case, because the trip vectors have no readable name of their own.
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        trips = cases[k].trips;
        const QString body = compose(ReportKind::OnDuty, "销售部").body;
        EXPECT_EQ(body.contains(u("赵四 缺勤\r\n")), cases[k].absent) << body.toStdString();
        EXPECT_EQ(body.contains(u("赵四 正常\r\n")), !cases[k].absent) << body.toStdString();
    }
}

// The subject takes its date from the last argument (2006-12-31 gives 061231), not from the
// on-duty moment. With the 办公室 filter, 李明 drops out and the normal lines follow roster order.
TEST(Composer, NobodyLateAndEverybodySignedIn) {
    EmployeeRoster roster;
    roster.load({reg("王小东", "办公室", 1), reg("李明", "生产部", 2), reg("Tom", "办公室", 3)});
    DayBoard board;
    board.rebuild(roster, {swipe(u("王小东"), "", "上", at(8, 0)), swipe(u("李明"), "", "上", at(8, 1)),
                           swipe(u("Tom"), "", "上", at(8, 2))});
    const ComposedReport r = composeReport(ReportKind::OnDuty, board, roster, {}, receiver("办公室"), kAllOn,
                                           QDateTime(kDay, kATime), QDate(2006, 12, 31));
    EXPECT_EQ(r.subject, u("061231上班迟到缺勤报告"));
    expectBody(r.body, u("无迟到人员\r\n\r\n无缺勤人员\r\n\r\n正常刷卡人员: \r==============\r\n"
                         "王小东 正常\r\nTom 正常\r\n"));
}

// With 105 lines, the numbers grow to three digits, as in "103  员工103". The later part shows a
// board line outliving its roster entry.
TEST(Composer, LinesNumberedFrom100AndNamesTheRosterNoLongerHas) {
    // 105 late employees; the 103rd alone works in 质检部.
    std::vector<RegisterRow> rows;
    std::vector<SignInRecord> day;
    for (int i = 1; i <= 105; ++i) {
        const QString name = u("员工") + QString::number(i);
        rows.push_back({name, QString::number(i), i == 103 ? u("质检部") : u("生产部")});
        // Each sign-in is at 09:00 plus i seconds, all after 08:30. Every employee therefore sits
        // on the late list.
        day.push_back(swipe(name, "迟到1分钟", "上", at(9, 0).addSecs(i)));
    }
    EmployeeRoster roster;
    roster.load(rows);
    DayBoard board;
    board.rebuild(roster, day);
    ASSERT_EQ(board.LateList().size(), 105);

    expectBody(composeReport(ReportKind::OnDuty, board, roster, {}, receiver("质检部"), kAllOn,
                             QDateTime(kDay, kATime), kDay)
                   .body,
               u("迟到人员: \r==========\r\n103  员工103    迟到1分钟\r\n\r\n"
                 "无缺勤人员\r\n\r\n无正常刷卡人员\r\n"));

    // The roster is reloaded without 员工104 while the board keeps its line: the line has no
    // department, so it goes to receivers of every department only, and the report is still made.
    rows.erase(rows.begin() + 103);
    // After erasing index 103, the roster no longer has 员工104, but the board built earlier still
    // has his late line. Only the all-departments receiver sees that line, and the report is still
    // built.
    roster.load(rows);
    const auto body = [&](const char* dept) {
        return composeReport(ReportKind::OnDuty, board, roster, {}, receiver(dept), kAllOn, QDateTime(kDay, kATime),
                             kDay)
            .body;
    };
    EXPECT_TRUE(body("全体部门").contains(u("104  员工104    迟到1分钟\r\n")));
    EXPECT_FALSE(body("生产部").contains(u("员工104")));
    EXPECT_TRUE(body("生产部").contains(u("105  员工105    迟到1分钟\r\n")));
}

// The rules as written, with linear searches: the hashed composer must give the same bodies.
QString referenceBody(ReportKind kind, const DayBoard& board, const EmployeeRoster& roster,
                      const std::vector<TripRow>& trips, const Receiver& rc, const ContentSwitches& sw,
                      const QDateTime& m) {
    // A restatement with plain loops over the roster; the random test requires the composer to
    // give byte-identical bodies.
    const QStringList& names = roster.NameList();
    const QStringList& depts = roster.DeptList();
    const QString wanted = rc.Dept_Name.trimmed();
    // Tries an exact, case-insensitive match first. Only then does it try the cut form of long
    // names (over 8 columns, cut to 8 and trimmed), which is how they appear in board lines. It
    // returns -1 when nothing matches.
    const auto indexOf = [&](const QString& name) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        for (int i = 0; i < names.size(); ++i) // the cut long names
            if (gb::width(names[i]) > 8 && gb::cut(names[i], 8).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The all-departments receiver takes every line, even those with an unknown name (-1). Any
    // other receiver needs a roster index whose department equals the trimmed wanted name exactly.
    const auto passes = [&](int i) { return wanted == kAllDepartments || (i >= 0 && depts[i] == wanted); };
    // Holds the names already put in the first or absent section. The normal section skips them,
    // matching case-insensitively.
    QStringList listed;
    const auto isListed = [&](const QString& n) {
        for (const QString& l : listed)
            if (l.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString first, absent, normal;
    for (const QString& line : kind == ReportKind::OnDuty ? board.LateList() : board.EarlyList()) {
        const int i = indexOf(DayBoard::nameOfListLine(line));
        if (!passes(i)) continue;
        first += line + u("\r\n");
        // The roster's full name is recorded, not the cut one, so a long late name is not listed
        // again as normal.
        if (i >= 0) listed << names[i];
    }
    const AbsentList& al = kind == ReportKind::OnDuty ? board.OnDutyAbsentList() : board.OffDutyAbsentList();
    for (const QString& entry : al.entries()) {
        const QString n = entry.trimmed();
        if (!passes(indexOf(n))) continue;
        bool onTrip = false;
        // Only the first row with the same name, compared case-sensitively, counts; the break
        // stops later rows from overriding it.
        for (const TripRow& t : trips)
            if (t.Empl_Name == n) {
                onTrip = t.datesReadable && t.Start_Date <= m && m <= t.End_Date;
                break;
            }
        if (onTrip) continue;
        absent += n + u(" 缺勤\r\n");
        listed << n;
    }
    // Normal lines follow roster order, for every roster name that passes the filter and was not
    // listed above.
    for (int i = 0; i < names.size(); ++i)
        if (passes(i) && !isListed(names[i])) normal += names[i] + u(" 正常\r\n");
    const auto section = [](bool on, const QString& lines, const char* title, int eq, const char* none,
                            const char* off) {
        if (!on) return u(off) + u("\r\n");
        if (lines.isEmpty()) return u(none) + u("\r\n");
        // A section is its title, a lone CR, a run of '=' (10, or 14 for the normal title) and
        // CRLF, then its lines.
        return u(title) + u("\r") + QString(eq, QLatin1Char('=')) + u("\r\n") + lines;
    };
    QString body = kind == ReportKind::OnDuty
                       ? section(sw.AbSdLate, first, "迟到人员: ", 10, "无迟到人员", "未发送迟到人员")
                       : section(sw.AbSdEarly, first, "早退人员: ", 10, "无早退人员", "未发送早退人员");
    body += u("\r\n") + section(sw.AbSdAbsence, absent, "缺勤人员: ", 10, "无缺勤人员", "未发送缺勤人员");
    body += u("\r\n") + section(sw.AbSdAttend, normal, "正常刷卡人员: ", 14, "无正常刷卡人员", "未发送正常刷卡人员");
    // Drops the CRLF after the normal section's "not sent" text, so the body then ends without a
    // line end.
    if (!sw.AbSdAttend) body.chop(2);
    return body;
}

// Seed 7 makes the day repeat from run to run. The lower- and upper-case "tom" and the short name
// pool give case-insensitive clashes and duplicate names.
TEST(Composer, SameBodiesAsLinearLookupsOnARandomDay) {
    std::mt19937 rng(7);
    const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "小东", "建国", "海燕明", "tom", "Tom"};
    const char* surnames[] = {"王", "李", "欧阳", "司马", "诸葛"};
    std::vector<RegisterRow> rows;
    // 400 employees; three in four get a two-part given name. The departments are 部门0 to 部门5.
    for (int i = 0; i < 400; ++i)
        rows.push_back({u(surnames[rng() % 5]) + u(given[rng() % 10]) + (rng() % 4 ? u(given[rng() % 10]) : QString()),
                        QString::number(i + 1), u("部门") + QString::number(rng() % 6)});
    EmployeeRoster roster;
    roster.load(rows);
    std::vector<SignInRecord> day;
    for (int i = 0; i < 600; ++i) {
        const QString& name = roster.NameList()[int(rng() % 400)];
        // Kinds 0 to 3: late on-duty, early off-duty, plain on-duty, plain off-duty. The sign-ins
        // are a minute apart from 07:00.
        const int kind = int(rng() % 4);
        day.push_back(swipe(name, kind == 0 ? "迟到3分钟" : kind == 1 ? "早退7分钟" : "",
                            kind == 1 || kind == 3 ? "下" : "上", at(7, 0).addSecs(i * 60)));
    }
    DayBoard board;
    board.rebuild(roster, day);
    std::vector<TripRow> trips;
    // Trips start between 00:00 and 11:00 and end between 08:00 and 17:00, so some cover 08:30 and
    // some do not. About one in ten has unreadable dates.
    for (int i = 0; i < 60; ++i)
        trips.push_back({roster.NameList()[int(rng() % 400)], at(int(rng() % 12), 0), at(8 + int(rng() % 10), 0),
                         rng() % 10 != 0});

    const QDateTime m(kDay, kATime);
    // One composer serves all receivers and switch sets. Any state it keeps between compose calls
    // must not change the bodies.
    const ReportComposer composer(board, roster, trips, m);
    // " 部门1 " checks trimming, and 部门9 is a department with nobody in it.
    const char* depts[] = {"全体部门", " 部门1 ", "部门2", "部门5", "部门9"};
    for (const char* dept : depts)
        for (ReportKind kind : {ReportKind::OnDuty, ReportKind::OffDuty})
            for (int s = 0; s < 16; ++s) {
                // s runs through all 16 on/off combinations of the four switches.
                const ContentSwitches sw{bool(s & 1), bool(s & 2), bool(s & 4), bool(s & 8)};
                SCOPED_TRACE(std::string(dept) + " switches " + std::to_string(s));
                const QString got = composer.compose(kind, receiver(dept), sw, kDay).body;
                ASSERT_EQ(got, referenceBody(kind, board, roster, trips, receiver(dept), sw, m));
            }
}

TEST(ReportInputs, ReceiversAndTripsFromTheDatabase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The database file sits in a subdirectory of the temporary directory, which is removed when
    // dir goes out of scope.
    const QString file = dir.filePath(QStringLiteral("mdb/Oravik.mdb"));
    QString err;
    ASSERT_TRUE(Database::createFile(file, &err)) << err.toStdString();
    Database db;
    ASSERT_TRUE(db.openFile(file)) << db.error().toStdString();
    // The values are stored with spaces around them, to show what receiverAt returns untrimmed.
    ASSERT_TRUE(db.exec(u("insert into MH_EMail (Empl_Name, Dept_Name, EMail, Mobile) values "
                          "(' 经理 ', ' 生产部 ', 'a@b.example', ' 13800000000 ')")));
    ASSERT_TRUE(db.exec(u("insert into MH_Evection (Empl_Name, Start_Date, End_Date) values "
                          "('赵四', '2006-01-09 08:00:00', '2006-01-09 18:00:00'), "
                          "('张三', '2006-01-09 07:00:00', NULL)")));

    Dataset receivers(db.connection(), QStringLiteral("select * from MH_EMail"));
    ASSERT_TRUE(receivers.open()) << receivers.error().toStdString();
    const Receiver r = receiverAt(receivers, 0);
    // Padding is kept as stored; trimming of the department happens in the composer.
    EXPECT_EQ(r.Dept_Name, u(" 生产部 "));
    EXPECT_EQ(r.EMail, u("a@b.example"));
    EXPECT_EQ(r.Mobile, u(" 13800000000 "));
    // A row index past the end gives an empty Receiver, not a failure.
    EXPECT_EQ(receiverAt(receivers, 1).Empl_Name, QString()); // past the end: an empty row

    Dataset tripsView(db.connection(), view_sql::kTripsInitial);
    ASSERT_TRUE(tripsView.open()) << tripsView.error().toStdString();
    const std::vector<TripRow> trips = tripRows(tripsView);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].Empl_Name, u("张三"));
    // A NULL end date leaves the row marked unreadable, so such a trip never covers the on-duty
    // moment.
    EXPECT_FALSE(trips[0].datesReadable); // no end date
    EXPECT_EQ(trips[1].Empl_Name, u("赵四"));
    EXPECT_TRUE(trips[1].datesReadable);
    EXPECT_EQ(trips[1].Start_Date, at(8, 0));
    // onDutyMoment keeps the seconds and drops the milliseconds: 08:30:15.500 becomes 08:30:15.
    EXPECT_EQ(onDutyMoment(kDay, QTime(8, 30, 15, 500)), QDateTime(kDay, QTime(8, 30, 15)));
}

} // namespace
