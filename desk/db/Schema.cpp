/*
 * Builds the fixed catalogue of tables once, from small column factories, and turns it into SQLite
 * statements. tables() builds the list on its first call into a function-local static. table() and
 * Table::column search that list by name without regard to case. sqlType maps each column kind to
 * a declared type, and createTableStatement joins these into a CREATE TABLE. indexStatements adds
 * one index for each listed column, and createStatements emits each table's create followed by its
 * indexes, in catalogue order.
 */
#include "desk/db/Schema.h"

#include <QStringList>

namespace schema {

namespace {

// These constants are the formats DatasetModel::display compares against. Only kDate makes it cut
// the text to the date.
const QString kDate = QStringLiteral("yyyy-mm-dd");
const QString kDateTime = QStringLiteral("yyyy-mm-dd hh:mm:ss");

// A counter gets no label, size or width, so its title is its name and its width defaults to 10.
Column counter(const char* name) {
    return {QString::fromLatin1(name), Type::Counter, 0, {}, 0, {}};
}
// Each factory fills Column in member order: name, type, size, label, width, format. Names are
// Latin-1, and labels are read as UTF-8 because they hold non-ASCII text.
Column text(const char* name, int size, const char* label = "", int width = 0) {
    return {QString::fromLatin1(name), Type::Text, size, QString::fromUtf8(label), width, {}};
}
Column fixed(const char* name, int size, const char* label = "", int width = 0) {
    return {QString::fromLatin1(name), Type::FixedText, size, QString::fromUtf8(label), width, {}};
}
Column memo(const char* name, const char* label = "") {
    return {QString::fromLatin1(name), Type::Memo, 0, QString::fromUtf8(label), 0, {}};
}
// Only date-time columns carry a format. An empty format shows the whole stored text.
Column dateTime(const char* name, const char* label = "", int width = 0, const QString& format = {}) {
    return {QString::fromLatin1(name), Type::DateTime, 0, QString::fromUtf8(label), width, format};
}
Column integer(const char* name, const char* label = "", int width = 0) {
    return {QString::fromLatin1(name), Type::Integer, 0, QString::fromUtf8(label), width, {}};
}
Column real(const char* name, const char* label = "", int width = 0) {
    return {QString::fromLatin1(name), Type::Float, 0, QString::fromUtf8(label), width, {}};
}

std::vector<QString> names(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* n : list)
        out.push_back(QString::fromLatin1(n));
    return out;
}

// Order here is the order of createStatements' output. Each entry's third member lists the columns
// that get their own index.
std::vector<Table> build() {
    std::vector<Table> t;

    // The swipe table. Clock_Address holds three characters: reader addresses run up to 255, and a
    // two-character column would turn address 100 into 10.
    t.push_back({QStringLiteral("MH_AttendResourceRecord"),
                 {counter("SDID"), text("Empl_Name", 8, "姓名"), text("Dept_Name", 32, "部门", 16),
                  fixed("RE_Flag", 1, "异常标记"), text("RE_Content", 20, "异常种类"),
                  text("ADFlag", 2, "上下班标记", 2), dateTime("Brush_Date", "刷卡时间", 10, kDate),
                  integer("Brush_Hour", "小时", 2), integer("Brush_Minute", "分钟", 2),
                  integer("Brush_Second", "秒钟", 2), fixed("Card_Cord", 12, "卡号", 10),
                  fixed("Clock_Address", 3, "地址"), fixed("Sign_Flag", 2), text("Sign_Reason", 8),
                  text("Sign_Empl", 8), fixed("Flag", 2)},
                 names({"Brush_Date"})});

    // This table has no counter column, so it declares no primary key of its own.
    t.push_back({QStringLiteral("MH_CardReg"),
                 {fixed("Empl_Code", 8, "工号"), text("Empl_Name", 20, "姓名", 8),
                  text("Card_Code", 12, "卡号"), text("Dept_Code", 12, "部门代号", 10),
                  text("Dept_Name", 32, "部门名称", 12), fixed("Attend_Team_Code", 20, "组号", 4),
                  fixed("Attend_Team_Name", 24, "考勤组名", 12), dateTime("Extend_Date", "发卡日期"),
                  real("Receive_Deposit", "收押金", 6), dateTime("Back_Date", "退卡日期"),
                  real("Back_Deposit", "退押金", 6), fixed("Stop_Flag", 2, "停用否"), fixed("sex", 2, "性别"),
                  fixed("Operator", 8, "操作员"), text("Duty", 12, "职务", 8),
                  text("Av_MachNo", 30, "刷卡机号", 8), text("Fit_Shift", 20, "自适应班次", 12)},
                 names({"Empl_Code", "Card_Code", "Dept_Code"})});

    // Department fields carry their own names as labels.
    t.push_back(
        {QStringLiteral("MH_AttendDept"),
         {text("Dept_Code", 12), text("Dept_Name", 32), dateTime("Operater_Date"), integer("Fact_Number")},
         names({"Dept_Code"})});

    // An empty index list, so indexStatements yields nothing for this table.
    t.push_back({QStringLiteral("MH_AttendTeamSet"),
                 {fixed("Attend_Team_Code", 20, "组号", 4), fixed("Attend_Team_Name", 24, "考勤组名", 12)},
                 {}});

    // EMail has an empty label, so its title is the column name.
    t.push_back({QStringLiteral("MH_EMail"),
                 {counter("SDID"), text("Empl_Name", 20, "姓名", 8), text("Dept_Name", 32, "部门", 16),
                  text("Duty", 20, "职务", 12), text("Mobile", 12, "手机"), text("EMail", 50, "", 30),
                  text("Mail_User", 20, "用户名", 12), text("Mail_Password", 12, "口令"),
                  text("Smtp_Server", 50, "Smtp服务器", 30), text("Other", 20, "其它")},
                 {}});

    t.push_back({QStringLiteral("MH_Evection"),
                 {counter("SDID"), text("Empl_Code", 8, "工号", 4), text("Empl_Name", 20, "姓名"),
                  text("Card_Code", 12, "卡号", 10), dateTime("Start_Date", "开始时间", 20, kDateTime),
                  dateTime("End_Date", "结束时间", 20, kDateTime), text("Evection_Reason", 50, "出差原因")},
                 names({"Start_Date"})});

    // Memo columns have no size, so they become TEXT COLLATE NOCASE with the default width of 10.
    t.push_back({QStringLiteral("MH_SendMail"),
                 {counter("SDID"), text("Rec_Man", 20, "收件人名", 8), text("Rec_Mail", 50, "EMail地址", 20),
                  text("Subject", 20, "标题"), memo("Body", "发送内容"), text("Send_Flag", 1, "成功否标记"),
                  dateTime("Send_Time", "发送时间", 20, kDateTime), text("Send_Man", 20, "发送人", 8),
                  text("Other", 50, "其它", 20)},
                 names({"Send_Time"})});

    t.push_back({QStringLiteral("MH_SmsRecord"),
                 {counter("SDID"), text("Rec_Man", 20, "收件人名", 8), text("Mobile", 12, "手机号"),
                  text("Subject", 20, "标题"), memo("Sms_Content", "发送内容"),
                  text("Send_Flag", 1, "成功否标记"), dateTime("Send_Time", "发送时间", 20, kDateTime),
                  text("Send_Man", 20, "发送人", 8), text("Other", 50, "其它", 20)},
                 names({"Send_Time"})});

    t.push_back({QStringLiteral("MH_ChangeCardRec"),
                 {text("Empl_Code", 8), text("Empl_Name", 20), text("Old_Card_Code", 12),
                  text("New_Card_Code", 12), dateTime("Change_Date")},
                 {}});

    // Tables of the wider attendance schema; the desk only rewrites their card column.
    t.push_back({QStringLiteral("MH_AttResRec"),
                 {counter("SDID"), fixed("Empl_Code", 8), text("Empl_Name", 20), fixed("Card_Cord", 12),
                  dateTime("Brush_Date"), fixed("Clock_Address", 3)},
                 names({"Card_Cord"})});
    t.push_back({QStringLiteral("MH_ShiRec"),
                 {counter("SDID"), fixed("Empl_Code", 8), text("Card_Code", 12), dateTime("Shift_Date"),
                  text("Shift_Code", 10)},
                 names({"Card_Code"})});
    t.push_back({QStringLiteral("MH_ShiftLog"),
                 {counter("SDID"), fixed("Empl_Code", 8), text("Card_Code", 12), dateTime("Log_Date"),
                  text("Log_Content", 50)},
                 names({"Card_Code"})});
    t.push_back({QStringLiteral("MH_AttResDay"),
                 {counter("SDID"), fixed("Empl_Code", 8), text("Card_Code", 12), dateTime("Attend_Date"),
                  integer("Work_Minutes"), integer("Late_Minutes"), integer("Early_Minutes")},
                 names({"Card_Code"})});
    // Attend_Month is a 7-character text, not a date-time, so it is stored and shown exactly as
    // written.
    t.push_back(
        {QStringLiteral("MH_AttResMon"),
         {counter("SDID"), fixed("Empl_Code", 8), text("Card_Code", 12), text("Attend_Month", 7),
          integer("Work_Days"), integer("Late_Times"), integer("Early_Times"), integer("Absent_Days")},
         names({"Card_Code"})});
    t.push_back({QStringLiteral("MH_AttResRep"),
                 {counter("SDID"), fixed("Empl_Code", 8), text("Card_Code", 12), dateTime("Rep_Date"),
                  text("Rep_Content", 50)},
                 names({"Card_Code"})});
    return t;
}

} // namespace

int Column::width() const {
    // For example, Dept_Name in the swipe table has width 16 against size 32, so it is 16. RE_Flag
    // has none, so it is its size, 1. A date-time with no width is 19, the length of 'yyyy-mm-dd
    // hh:mm:ss'.
    if (displayWidth > 0) return displayWidth;
    switch (type) {
    case Type::Text:
    case Type::FixedText:
        return size;
    case Type::DateTime:
        return 19;
    default:
        return 10;
    }
}

const Column* Table::column(const QString& n) const {
    // Returns the first match in declaration order.
    for (const Column& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const std::vector<Table>& tables() {
    // A function-local static is built once, even with concurrent first calls. The vector is never
    // changed afterwards, so the pointers from table() and column() stay valid for the whole
    // program.
    static const std::vector<Table> all = build();
    return all;
}

const Table* table(const QString& name) {
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const Column& calculatedNo() {
    // This column is in no table, so createStatements never creates it. It exists for grid titles
    // and width (4).
    static const Column no{QStringLiteral("No"), Type::Integer, 0, QStringLiteral("序号"), 4, {}};
    return no;
}

QString sqlType(const Column& c) {
    switch (c.type) {
    case Type::Counter:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    // Texts compare without regard to letter case, as the desk's statements expect ('y' is 'Y').
    case Type::Text:
        // A size of 32 gives "VARCHAR(32) COLLATE NOCASE". SQLite does not enforce the declared
        // length; Dataset cuts long texts itself on post.
        return QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(c.size);
    case Type::FixedText:
        return QStringLiteral("CHAR(%1) COLLATE NOCASE").arg(c.size);
    case Type::Memo:
        return QStringLiteral("TEXT COLLATE NOCASE");
    case Type::DateTime: // TEXT affinity: the stored form must never be turned into a number
        return QStringLiteral("TEXT");
    case Type::Integer:
        return QStringLiteral("INTEGER");
    case Type::Float:
        return QStringLiteral("REAL");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("TEXT");
}

// Each column becomes "name type". For example, MH_AttendTeamSet gives "CREATE TABLE IF NOT EXISTS
// MH_AttendTeamSet (Attend_Team_Code CHAR(20) COLLATE NOCASE, Attend_Team_Name CHAR(24) COLLATE
// NOCASE)". extraColumns are appended as written.
QString createTableStatement(const Table& t, const QString& as, const QStringList& extraColumns) {
    QStringList cols;
    for (const Column& c : t.columns)
        cols << c.name + QLatin1Char(' ') + sqlType(c);
    cols << extraColumns;
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(as.isEmpty() ? t.name : as, cols.join(QStringLiteral(", ")));
}

std::vector<QString> indexStatements(const Table& t) {
    std::vector<QString> out;
    for (const QString& col : t.indexed)
        out.push_back(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_%1_%2 ON %1 (%2)").arg(t.name, col));
    return out;
}

std::vector<QString> createStatements() {
    std::vector<QString> out;
    for (const Table& t : tables()) {
        // Each table comes before its own indexes, so every CREATE INDEX runs after its table
        // exists.
        out.push_back(createTableStatement(t));
        for (QString& s : indexStatements(t))
            out.push_back(std::move(s));
    }
    return out;
}

} // namespace schema
