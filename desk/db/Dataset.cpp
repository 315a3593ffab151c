/*
 * Loads the rows of an SQL select into memory and lets callers move through, edit, insert, delete
 * and sort them, writing each change back to one table by its rowid. open() runs analyse(), which
 * uses a small tokenizer to decide whether the statement is a plain single-table select; if so it
 * runs a rewritten statement that puts the rowid in front, and otherwise it runs the statement
 * unchanged and the dataset stays read-only. The state goes from Inactive to Browse on open, to
 * Edit or Insert through edit, append or setField, and back through post or cancel. Every
 * navigation call first runs checkBrowseMode, which posts a modified row. Calculated fields take
 * the field indexes after the stored ones, and signals are held back while the disabled_ counter
 * is above zero.
 */
#include "desk/db/Dataset.h"

#include "desk/db/Schema.h"
#include "desk/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Alias of the rowid column that analyse puts in front of the select list; open skips column 0
// whenever the rewritten statement ran.
const QString kRowidAlias = QStringLiteral("__oravik_rowid");

// One lexical token. pos and len locate it in the source text so analyse can splice at it; text
// holds a word or a quoted name without its delimiters, and stays empty for literals and numbers.
struct Token {
    enum Kind { Word, Quoted, Punct, Other } kind;
    qsizetype pos;
    qsizetype len;
    int depth; // parenthesis depth at the token
    QString text;
};

// Splits a statement into words, quoted names, literals and punctuation; comments are dropped.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    // A ')' takes the depth after the decrement and a '(' takes it before the increment, so both
    // parentheses of a pair share one depth. In "count(x)" the '(' and ')' are at 0 and x is at 1.
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // A line comment runs up to the newline, and the next pass then skips that newline as
            // space.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('\'')) {
            // Inside a string literal a doubled quote is an escaped quote, so in 'it''s' the scan
            // steps over '' and stops at the last quote; the token covers both delimiters.
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\''))
                        j += 2;
                    else
                        break;
                } else {
                    ++j;
                }
            }
            // The literal's content is never needed by analyse, so no text is kept.
            out.push_back({Token::Other, i, j + 1 - i, depth, {}});
            i = j + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            // A quoted name ends at the first matching closer: '"', ']' or '`'. If there is no
            // closer, the token runs to the end of the statement.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = s.indexOf(close, i + 1);
            if (j < 0) j = n - 1;
            out.push_back({Token::Quoted, i, j + 1 - i, depth, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            // After the first letter or underscore, a word may also contain digits and '$'.
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('$')))
                ++j;
            out.push_back({Token::Word, i, j - i, depth, s.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            // A number also takes letters and dots, so "1.5" or "0x1F" becomes a single token.
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Token::Other, i, j - i, depth, {}});
            i = j;
        } else {
            // Every other character is its own punctuation token, so "<=" gives two tokens.
            if (c == QLatin1Char(')')) --depth;
            out.push_back({Token::Punct, i, 1, depth, QString(c)});
            if (c == QLatin1Char('(')) ++depth;
            ++i;
        }
    }
    return out;
}

// Matches only bare words and ignores case, so a quoted "select" is never taken as a keyword.
bool isWord(const Token& t, const char* w) {
    return t.kind == Token::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token& t, char c) {
    return t.kind == Token::Punct && t.text == QLatin1Char(c);
}
// A bare or quoted identifier.
bool isName(const Token& t) {
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

// Keywords that may directly follow a table name; analyse uses them so that "FROM t WHERE" is not
// read as t with the alias WHERE.
bool isClauseWord(const Token& t) {
    static const char* const words[] = {"where", "order",   "group",     "limit",   "join",   "inner",
                                        "left",  "right",   "cross",     "natural", "full",   "outer",
                                        "union", "except",  "intersect", "having",  "window", "on",
                                        "using", "indexed", "not"};
    for (const char* w : words)
        if (isWord(t, w)) return true;
    return false;
}

// Result of analyse; a table with an empty rewritten statement means the source table is known but
// rows cannot be mapped back to it.
struct Analysis {
    QString table;     // the table after "from"; empty when none is found
    QString rewritten; // the statement with the rowid in front; empty when rows cannot be written back
};

// Finds the table of a single-table select and rewrites it to fetch each row's rowid first.
Analysis analyse(const QString& sql) {
    Analysis a;
    const std::vector<Token> t = tokenize(sql);
    // A statement that does not start with select, for example one starting with WITH or '(',
    // gives an empty result: no table and read-only.
    if (t.empty() || !isWord(t[0], "select")) return a;
    size_t from = 0;
    // Looks for the first FROM at depth 0, so a FROM inside a subquery in the select list is
    // skipped. Index 0 is the select keyword, so from == 0 afterwards means no FROM was found.
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i].depth == 0 && isWord(t[i], "from")) {
            from = i;
            break;
        }
    if (from == 0 || from + 1 >= t.size() || !isName(t[from + 1])) return a;
    a.table = t[from + 1].text;

    // Picks up an alias, written either "AS x" or as a bare name that is not a clause keyword. For
    // "FROM orders o WHERE", qualifier becomes o and k points at WHERE.
    size_t k = from + 2;
    QString qualifier = a.table;
    if (k < t.size() && isWord(t[k], "as") && k + 1 < t.size() && isName(t[k + 1])) {
        qualifier = t[k + 1].text;
        k += 2;
    } else if (k < t.size() && isName(t[k]) && !isClauseWord(t[k])) {
        qualifier = t[k].text;
        ++k;
    }
    // After the table and its alias, only WHERE, ORDER, LIMIT, ';' or the end may follow. A comma,
    // JOIN or '(' rejects the statement but keeps a.table.
    if (k < t.size() &&
        !(isWord(t[k], "where") || isWord(t[k], "order") || isWord(t[k], "limit") || isPunct(t[k], ';')))
        return a;
    // A top-level set operation or grouping anywhere after the table rejects the statement,
    // because its rows no longer stand for single table rows.
    for (size_t i = k; i < t.size(); ++i)
        if (t[i].depth == 0 && (isWord(t[i], "union") || isWord(t[i], "except") ||
                                isWord(t[i], "intersect") || isWord(t[i], "group") || isWord(t[i], "having")))
            return a;

    // The select list: * or plain column names, each optionally qualified by the table.
    size_t i = 1;
    // The i < from loop below only accepts items of the form *, name, q.name and q.*, each
    // followed by a comma unless it is last. "a AS b" fails when AS is met instead of a comma, and
    // so do a function call and a trailing comma before FROM.
    if (isWord(t[i], "distinct") || isWord(t[i], "all")) return a;
    // A qualifier in the select list may be either the alias or the table's own name.
    const auto sameName = [&](const Token& tok) {
        return tok.text.compare(qualifier, Qt::CaseInsensitive) == 0 ||
               tok.text.compare(a.table, Qt::CaseInsensitive) == 0;
    };
    while (i < from) {
        if (isPunct(t[i], '*')) {
            ++i;
        } else if (isName(t[i]) && i + 2 < from && isPunct(t[i + 1], '.') &&
                   (isName(t[i + 2]) || isPunct(t[i + 2], '*'))) {
            if (!sameName(t[i])) return a;
            i += 3;
        } else if (isName(t[i])) {
            ++i;
        } else {
            return a;
        }
        if (i < from) {
            if (!isPunct(t[i], ',')) return a;
            ++i;
            if (i == from) return a;
        }
    }
    // Splices right after the select keyword: "SELECT a FROM t" becomes SELECT "t".rowid AS alias,
    // a FROM t.
    const qsizetype at = t[0].pos + t[0].len;
    a.rewritten =
        sql.left(at) + QStringLiteral(" \"%1\".rowid AS %2,").arg(qualifier, kRowidAlias) + sql.mid(at);
    return a;
}

// Doubles embedded double quotes, so my"t becomes "my""t".
QString quoteName(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Cuts a text to `size` characters without splitting a surrogate pair.
QString cutText(const QString& s, int size) {
    if (size <= 0 || s.size() <= size) return s;
    qsizetype n = size;
    if (s[n - 1].isHighSurrogate()) --n;
    return s.left(n);
}

// Only numeric metatypes count, so sortBy compares numeric strings as text.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Null as the driver binds it: a null text is bound as NULL too.
bool isNullValue(const QVariant& v) {
    // An empty QString is not null here; only a null QString is.
    return v.isNull() || (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull());
}

} // namespace

Dataset::Dataset(QSqlDatabase db, QString sql, QObject* parent) : QObject(parent), db_(std::move(db)) {
    // Records the table at once so it is known before open.
    setSql(sql);
}

void Dataset::setSql(const QString& sql) {
    sql_ = sql;
    // While open, table_ keeps the opened table; open analyses sql_ again anyway.
    if (!isOpen()) table_ = analyse(sql_).table;
}

// Stores the message and returns false so callers can write return fail(...).
bool Dataset::fail(const QString& why) {
    error_ = why;
    return false;
}

void Dataset::setState(State s) {
    if (state_ == s) return;
    state_ = s;
    // Emits only on a real change and only while controls are enabled.
    if (!disabled_) emit stateChanged();
}

void Dataset::moveTo(int row) {
    cur_ = row;
    if (!disabled_) emit currentChanged(cur_);
}

// Calculated names go after the stored ones. The index is filled from the back, so when a name
// repeats the lowest index wins: for id, name, id, the name "id" maps to 0.
void Dataset::rebuildFieldNames() {
    fields_ = storedFields_;
    for (const auto& c : calcs_)
        fields_ << c.first;
    exactIndex_.clear();
    for (int i = int(fields_.size()) - 1; i >= 0; --i)
        exactIndex_.insert(fields_[i], i);
}

bool Dataset::open() {
    // Closing first emits the reset signals for the old rows before the new ones arrive.
    if (isOpen()) close();
    // Cached statements and table facts belong to the previous table, so they are dropped.
    dropStatements();
    error_.clear();
    if (!db_.isOpen()) return fail(QStringLiteral("the database connection is not open"));

    const Analysis a = analyse(sql_);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    bool withRowid = !a.rewritten.isEmpty();
    if (withRowid && !q.exec(a.rewritten)) // e.g. a view, which has no rowid: read-only then
        withRowid = false;
    if (!withRowid) {
        // Starts over with a new query instead of reusing the one whose rewritten statement
        // failed.
        q = QSqlQuery(db_);
        q.setForwardOnly(true);
        if (!q.exec(sql_)) return fail(q.lastError().text());
    }
    // Catches statements that run but return no result set, such as an UPDATE.
    if (!q.isSelect()) return fail(QStringLiteral("the statement returns no rows"));

    const QSqlRecord rec = q.record();
    // When the rewritten statement ran, column 0 is the rowid alias and the real fields start at
    // 1.
    const int first = withRowid ? 1 : 0;
    const int n = int(rec.count()) - first;
    storedFields_.clear();
    for (int i = 0; i < n; ++i)
        storedFields_ << rec.fieldName(i + first);

    std::vector<Row> rows;
    rows.reserve(1024);
    while (q.next()) {
        Row r;
        if (withRowid) r.rowid = q.value(0).toLongLong();
        r.values.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            r.values.push_back(q.value(i + first));
        rows.push_back(std::move(r));
    }
    // An error reported partway through reading throws away the whole read, and the dataset keeps
    // its closed state.
    if (q.lastError().isValid()) {
        storedFields_.clear();
        return fail(q.lastError().text());
    }

    table_ = a.table;
    writable_ = withRowid;
    // The schema may not describe this table; then every entry of columns_ stays null and convert
    // treats each field as Memo.
    const schema::Table* st = schema::table(table_);
    columns_.assign(size_t(n), nullptr);
    if (st)
        for (int i = 0; i < n; ++i)
            columns_[size_t(i)] = st->column(storedFields_[i]);
    storedFieldCount_ = n;
    rebuildFieldNames();
    rows_ = std::move(rows);
    modified_.assign(size_t(n), false);
    // After an open, bof_ is always true; the current row is -1 only when there are no rows.
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    // The state is set directly so that the three signals below are emitted together, in a fixed
    // order.
    state_ = State::Browse;
    if (!disabled_) {
        emit reset();
        emit stateChanged();
        emit currentChanged(cur_);
    }
    return true;
}

// Forgets everything prepared or probed for the table: the insert statements keyed by bound-column
// pattern, the reread statement and the affinity probe. An empty keeps_ makes storedAsBound probe
// again.
void Dataset::dropStatements() {
    inserts_.clear();
    reread_ = QSqlQuery();
    rereadPrepared_ = false;
    keeps_.clear();
    hasDefault_.clear();
    tableChangesRows_ = true;
}

void Dataset::close() {
    // Closing never posts; a pending edit or insert is simply discarded. The calculated field
    // definitions in calcs_ survive and return at the next open.
    if (state_ == State::Inactive) return;
    dropStatements();
    rows_.clear();
    rows_.shrink_to_fit();
    storedFields_.clear();
    fields_.clear();
    exactIndex_.clear();
    columns_.clear();
    storedFieldCount_ = 0;
    cur_ = -1;
    bof_ = eof_ = true;
    writable_ = false;
    state_ = State::Inactive;
    if (!disabled_) {
        emit reset();
        emit stateChanged();
        emit currentChanged(cur_);
    }
}

// Only an Edit or Insert with at least one stored field set through setField counts as modified.
bool Dataset::isModified() const {
    return (state_ == State::Edit || state_ == State::Insert) &&
           std::find(modified_.begin(), modified_.end(), true) != modified_.end();
}

// One-based, and 0 when there is no current row.
int Dataset::recNo() const {
    return cur_ < 0 ? 0 : cur_ + 1;
}

// A modified row is posted, and a failed post returns false, which blocks the move. An unmodified
// edit or insert is cancelled, so a blank appended row disappears.
bool Dataset::checkBrowseMode() {
    if (state_ != State::Edit && state_ != State::Insert) return true;
    if (isModified()) return post();
    cancel();
    return true;
}

bool Dataset::setRecNo(int n) {
    if (!isOpen() || n < 1 || n > recordCount()) return false;
    if (n - 1 == cur_) return true;
    // cancel() of an unmodified insert removes a row, so the range is checked again afterwards.
    if (!checkBrowseMode() || n > recordCount()) return false;
    bof_ = eof_ = false;
    moveTo(n - 1);
    return true;
}

void Dataset::first() {
    if (!isOpen() || !checkBrowseMode()) return;
    // first() always sets bof_; eof_ is set too only when there are no rows.
    bof_ = true;
    eof_ = rows_.empty();
    moveTo(rows_.empty() ? -1 : 0);
}

void Dataset::last() {
    if (!isOpen() || !checkBrowseMode()) return;
    eof_ = true;
    bof_ = rows_.empty();
    // On an empty dataset this moves to -1.
    moveTo(int(rows_.size()) - 1);
}

void Dataset::next() {
    if (!isOpen() || !checkBrowseMode()) return;
    if (cur_ + 1 < recordCount()) {
        bof_ = eof_ = false;
        moveTo(cur_ + 1);
    } else {
        // At the last row, next() only sets eof_ and does not move, so no signal is emitted.
        eof_ = true;
    }
}

void Dataset::prior() {
    if (!isOpen() || !checkBrowseMode()) return;
    if (cur_ > 0) {
        bof_ = eof_ = false;
        moveTo(cur_ - 1);
    } else {
        // At the first row, prior() only sets bof_ and does not move.
        bof_ = true;
    }
}

// Tries an exact match through the hash first, then a case-insensitive scan in field order;
// returns -1 when nothing matches.
int Dataset::fieldIndex(const QString& name) const {
    const auto it = exactIndex_.constFind(name);
    if (it != exactIndex_.constEnd()) return it.value();
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const schema::Column* Dataset::column(int index) const {
    // Calculated fields and indexes out of range have no column.
    return index >= 0 && index < storedFieldCount_ ? columns_[size_t(index)] : nullptr;
}

QVariant Dataset::value(int row, int column) const {
    // A row or column out of range gives an invalid QVariant; this covers cur_ == -1 for
    // fieldByName.
    if (row < 0 || row >= recordCount() || column < 0 || column >= fields_.size()) return {};
    if (column < storedFieldCount_) return rows_[size_t(row)].values[size_t(column)];
    // A calculated value is computed again on every call from the dataset and the row index.
    return calcs_[size_t(column - storedFieldCount_)].second(*this, row);
}

QVariant Dataset::value(int row, const QString& name) const {
    return value(row, fieldIndex(name));
}

QVariant Dataset::fieldByName(const QString& name) const {
    return value(cur_, fieldIndex(name));
}

QString Dataset::text(const QString& name) const {
    const QVariant v = fieldByName(name);
    // NULL becomes a null QString rather than the text of an invalid variant.
    return v.isNull() ? QString() : v.toString();
}

QDateTime Dataset::dateTime(const QString& name) const {
    return sql::parseStored(text(name));
}

bool Dataset::append() {
    if (!isOpen()) return fail(QStringLiteral("the dataset is closed"));
    if (!writable_) return fail(QStringLiteral("the dataset is read-only"));
    if (!checkBrowseMode()) return false;
    error_.clear();
    // Remembers where to return if this insert is cancelled.
    beforeAppend_ = cur_;
    Row r;
    // The new row always goes at the end, with every stored value an invalid QVariant, that is,
    // null.
    r.values.resize(size_t(storedFieldCount_));
    if (!disabled_) emit rowAboutToBeInserted(int(rows_.size()));
    rows_.push_back(std::move(r));
    modified_.assign(size_t(storedFieldCount_), false);
    cur_ = int(rows_.size()) - 1;
    bof_ = eof_ = false;
    state_ = State::Insert;
    if (!disabled_) {
        emit rowInserted(cur_);
        emit stateChanged();
        emit currentChanged(cur_);
    }
    return true;
}

bool Dataset::edit() {
    if (!isOpen()) return fail(QStringLiteral("the dataset is closed"));
    // edit() does nothing when an edit or insert is already going on.
    if (state_ == State::Edit || state_ == State::Insert) return true;
    // On an empty dataset, edit() turns into an append, which does its own read-only check.
    if (rows_.empty()) return append();
    if (!writable_) return fail(QStringLiteral("the dataset is read-only"));
    error_.clear();
    // Snapshot of the row that cancel restores.
    backup_ = rows_[size_t(cur_)];
    modified_.assign(size_t(storedFieldCount_), false);
    setState(State::Edit);
    return true;
}

bool Dataset::convert(int index, const QVariant& in, QVariant* out) {
    // With no schema column the field is treated as Memo, and the value is passed through.
    const schema::Column* c = column(index);
    const bool empty =
        in.isNull() || (in.typeId() == QMetaType::QString && in.toString().trimmed().isEmpty());
    const schema::Type type = c ? c->type : schema::Type::Memo;
    switch (type) {
    case schema::Type::Counter:
        // Counter fields can never be set; post fills them from the rowid.
        return fail(QStringLiteral("%1 is filled by the database").arg(fields_[index]));
    case schema::Type::DateTime:
        if (empty) {
            *out = QVariant();
        } else if (in.typeId() == QMetaType::QDateTime) {
            if (!in.toDateTime().isValid())
                return fail(QStringLiteral("invalid date-time for %1").arg(fields_[index]));
            *out = sql::dateTimeText(in.toDateTime());
        } else if (in.typeId() == QMetaType::QDate) {
            *out = sql::dateTimeText(QDateTime(in.toDate(), QTime(0, 0)));
        } else {
            // Any other input is read as text; a null result from normalizeDateTime marks it
            // invalid.
            const QString n = sql::normalizeDateTime(in.toString());
            if (n.isNull())
                return fail(QStringLiteral("'%1' is not a valid date and time").arg(in.toString()));
            *out = n;
        }
        return true;
    case schema::Type::Integer: {
        if (empty) {
            *out = QVariant();
            return true;
        }
        bool ok = false;
        // Text is trimmed before it is parsed. A double must be whole: 3.0 gives 3, while 3.5
        // parses as 3, differs from 3.5 and is rejected.
        const qlonglong v =
            in.typeId() == QMetaType::QString ? in.toString().trimmed().toLongLong(&ok) : in.toLongLong(&ok);
        if (!ok || (in.typeId() == QMetaType::Double && in.toDouble() != double(v)))
            return fail(QStringLiteral("'%1' is not a valid integer value").arg(in.toString()));
        *out = v;
        return true;
    }
    case schema::Type::Float: {
        if (empty) {
            *out = QVariant();
            return true;
        }
        bool ok = false;
        const double v =
            in.typeId() == QMetaType::QString ? in.toString().trimmed().toDouble(&ok) : in.toDouble(&ok);
        // Text is trimmed before it is parsed, as for integers.
        if (!ok) return fail(QStringLiteral("'%1' is not a valid floating point value").arg(in.toString()));
        *out = v;
        return true;
    }
    case schema::Type::Text:
    case schema::Type::FixedText:
        *out = in.isNull() ? QVariant() : QVariant(in.toString());
        return true;
    case schema::Type::Memo:
        // Date-times are stored as text through sql::dateTimeText; anything else is kept
        // unchanged.
        if (in.typeId() == QMetaType::QDateTime)
            *out = sql::dateTimeText(in.toDateTime());
        else
            *out = in;
        return true;
    }
    // Reached only for a type value outside the cases above; the output is left unset.
    return true;
}

bool Dataset::setField(const QString& name, const QVariant& v) {
    const int index = fieldIndex(name);
    if (index < 0) return fail(QStringLiteral("no field %1").arg(name));
    if (isCalculated(index)) return fail(QStringLiteral("%1 is calculated").arg(name));
    QVariant value;
    // Converting before entering edit means a bad value leaves the state and the row unchanged.
    if (!convert(index, v, &value)) return false;
    // Starts an edit on its own, or an append when the dataset is empty.
    if (state_ != State::Edit && state_ != State::Insert && !edit()) return false;
    rows_[size_t(cur_)].values[size_t(index)] = value;
    modified_[size_t(index)] = true;
    if (!disabled_) emit rowChanged(cur_);
    // The callback runs after rowChanged and also while controls are disabled.
    if (onFieldChange) onFieldChange(*this, fields_[index]);
    return true;
}

// Text is cut to the column's size, and date-times become text, so the cached row matches what is
// written.
QVariant Dataset::forStorage(int index, const QVariant& v) const {
    const schema::Column* c = column(index);
    if (c && (c->type == schema::Type::Text || c->type == schema::Type::FixedText) && !v.isNull())
        return cutText(v.toString(), c->size);
    if (v.typeId() == QMetaType::QDateTime) return sql::dateTimeText(v.toDateTime());
    return v;
}

// Reads the row back by rowid into row.values, in stored field order. It returns false and leaves
// the posted values in place if the statement does not prepare or the row is not found.
bool Dataset::reread(Row& row) {
    // Prepared once per table; dropStatements forces a new prepare.
    if (!rereadPrepared_) {
        QStringList cols;
        for (const QString& f : storedFields_)
            cols << quoteName(f);
        reread_ = QSqlQuery(db_);
        reread_.setForwardOnly(true);
        if (!reread_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                 .arg(cols.join(QLatin1Char(',')), quoteName(table_))))
            return false;
        rereadPrepared_ = true;
    }
    reread_.bindValue(0, row.rowid);
    const bool found = reread_.exec() && reread_.next();
    if (found)
        for (int i = 0; i < storedFieldCount_; ++i)
            row.values[size_t(i)] = reread_.value(i);
    reread_.finish(); // a kept statement must not stay in the middle of a read
    return found;
}

// True when the row as posted is what the table now holds, so that reading it back would change nothing:
// no trigger or default can have touched it, and each value is of the kind its column keeps as bound.
// Nulls are then given the form a read gives them.
bool Dataset::storedAsBound(Row& row, const std::vector<bool>& bound) {
    // Probes the table once. The pessimistic defaults are set first, so a probe that fails returns
    // early and leaves tableChangesRows_ true with keeps_ filled: every later post then rereads
    // without probing again.
    if (keeps_.empty()) {
        keeps_.assign(size_t(storedFieldCount_), Keeps::Nothing);
        hasDefault_.assign(size_t(storedFieldCount_), true);
        tableChangesRows_ = true;
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        // Counts triggers on the table in both the main and the temp schema, ignoring case.
        if (!q.prepare(QStringLiteral("SELECT count(*) FROM (SELECT tbl_name FROM sqlite_master WHERE type='trigger' "
                                      "UNION ALL SELECT tbl_name FROM sqlite_temp_master WHERE type='trigger') "
                                      "WHERE lower(tbl_name)=lower(?)")))
            return false;
        q.addBindValue(table_);
        if (!q.exec() || !q.next()) return false;
        const bool triggers = q.value(0).toLongLong() != 0;
        q.finish();
        if (!q.exec(QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoteName(table_)))) return false;
        bool allKnown = true;
        std::vector<bool> seen(size_t(storedFieldCount_), false);
        while (q.next()) {
            const QString name = q.value(1).toString();
            const int i = fieldIndex(name);
            // A stored field that matches no table column, such as an expression, stays unseen;
            // allKnown then fails and the table is treated as changing rows.
            if (i < 0 || i >= storedFieldCount_) continue;
            seen[size_t(i)] = true;
            const QString type = q.value(2).toString().toUpper();
            const bool pk = q.value(5).toInt() != 0;
            const bool hidden = q.value(6).toInt() != 0; // generated
            hasDefault_[size_t(i)] = !q.value(4).isNull();
            const schema::Column* c = column(i);
            if (c && c->type == schema::Type::Counter) {
                keeps_[size_t(i)] = Keeps::Integer; // the rowid, known after the insert
                continue;
            }
            if (hidden || pk) continue; // a key column may be the rowid under another name
            // The column's affinity, by the database's rules.
            if (type.contains(QLatin1String("INT")))
                keeps_[size_t(i)] = Keeps::Integer;
            else if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
                     type.contains(QLatin1String("TEXT")))
                keeps_[size_t(i)] = Keeps::Text;
            else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
                     type.contains(QLatin1String("DOUB")))
                keeps_[size_t(i)] = Keeps::Real;
        }
        for (bool b : seen)
            allKnown = allKnown && b;
        tableChangesRows_ = triggers || !allKnown;
    }
    if (tableChangesRows_) return false;
    for (int i = 0; i < storedFieldCount_; ++i) {
        const schema::Column* c = column(i);
        if (c && c->type == schema::Type::Counter) continue;
        // An unbound column keeps NULL only if it has no default; a default could fill it, so it
        // forces a reread.
        if (!bound[size_t(i)]) {
            if (hasDefault_[size_t(i)]) return false;
            continue;
        }
        const QVariant& v = row.values[size_t(i)];
        // A null stays null under any affinity.
        if (isNullValue(v)) continue;
        // The bound type must be exactly the one the affinity keeps; a QString "12" in an INTEGER
        // column forces a read-back, and so does a NaN in a REAL column. Nothing always forces one
        // for a bound value.
        switch (keeps_[size_t(i)]) {
        case Keeps::Text:
            if (v.typeId() != QMetaType::QString) return false;
            break;
        case Keeps::Integer:
            if (v.typeId() != QMetaType::LongLong) return false;
            break;
        case Keeps::Real:
            if (v.typeId() != QMetaType::Double || std::isnan(v.toDouble())) return false;
            break;
        default:
            return false;
        }
    }
    const QVariant null{QMetaType::fromType<QString>()}; // as the driver reads a NULL
    // Turns every null into the null QString variant so the row looks like one freshly read.
    for (int i = 0; i < storedFieldCount_; ++i)
        if (isNullValue(row.values[size_t(i)])) row.values[size_t(i)] = null;
    return true;
}

bool Dataset::post() {
    if (!isOpen()) return fail(QStringLiteral("the dataset is closed"));
    if (state_ == State::Browse) return true;
    error_.clear();
    // beforePost can veto the post; error_ is then whatever the hook left.
    if (beforePost && !beforePost(*this)) return false;
    Row& row = rows_[size_t(cur_)];
    const auto isCounter = [&](int i) { return column(i) && column(i)->type == schema::Type::Counter; };

    if (state_ == State::Insert) {
        // A column is bound when it is not the counter and was modified or holds a value. key has
        // one '0' or '1' per stored field: with three fields and the 1st and 3rd bound it is
        // "101", so each column set reuses its own prepared INSERT.
        std::vector<bool> bound(size_t(storedFieldCount_), false);
        QByteArray key(storedFieldCount_, '0');
        QVariantList values;
        for (int i = 0; i < storedFieldCount_; ++i) {
            if (isCounter(i) || (!modified_[size_t(i)] && row.values[size_t(i)].isNull())) continue;
            bound[size_t(i)] = true;
            key[i] = '1';
            values << forStorage(i, row.values[size_t(i)]);
        }
        auto it = inserts_.find(key);
        QSqlQuery fresh;
        QSqlQuery* q = nullptr;
        if (it != inserts_.end()) {
            q = &it.value();
        } else {
            QStringList cols, marks;
            for (int i = 0; i < storedFieldCount_; ++i)
                if (bound[size_t(i)]) {
                    cols << quoteName(storedFields_[i]);
                    marks << QStringLiteral("?");
                }
            // With no bound column, the row is inserted with DEFAULT VALUES.
            const QString stmt =
                cols.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table_))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoteName(table_), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            fresh = QSqlQuery(db_);
            // A statement that does not prepare is not kept; running it reports why.
            if (fresh.prepare(stmt)) {
                it = inserts_.insert(key, fresh);
                q = &it.value();
            } else {
                // An unprepared statement is used once and then discarded.
                q = &fresh;
            }
        }
        // Values were collected in the same order as the column list and its markers, so binding
        // by position lines them up.
        for (int k = 0; k < values.size(); ++k)
            q->bindValue(k, values[k]);
        // On failure the row stays in Insert state, so the caller can correct it or cancel.
        if (!q->exec()) {
            const QString why = q->lastError().text();
            // Resets the kept statement so it can run again.
            q->finish();
            return fail(why);
        }
        row.rowid = q->lastInsertId().toLongLong();
        q->finish();
        // The counter gets the new rowid and the other values take their stored form.
        for (int i = 0; i < storedFieldCount_; ++i) {
            if (isCounter(i))
                row.values[size_t(i)] = row.rowid;
            else
                row.values[size_t(i)] = forStorage(i, row.values[size_t(i)]);
        }
        // If the table may have changed the row, it is read back; a failed read-back leaves the
        // posted values.
        if (!storedAsBound(row, bound)) reread(row);
    } else {
        QStringList sets;
        QVariantList values;
        for (int i = 0; i < storedFieldCount_; ++i) {
            // Only modified, non-counter columns are written. When none is modified no statement
            // runs, yet the row still returns to Browse.
            if (isCounter(i) || !modified_[size_t(i)]) continue;
            sets << quoteName(storedFields_[i]) + QStringLiteral("=?");
            values << forStorage(i, row.values[size_t(i)]);
        }
        if (!sets.isEmpty()) {
            QSqlQuery q(db_);
            // A prepare error is reported by exec below.
            q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                          .arg(quoteName(table_), sets.join(QLatin1Char(','))));
            for (const QVariant& v : values)
                q.addBindValue(v);
            q.addBindValue(row.rowid);
            if (!q.exec()) return fail(q.lastError().text());
            // No row matched the rowid, so the row stays in Edit state with its values.
            if (q.numRowsAffected() == 0)
                return fail(
                    QStringLiteral("the row cannot be found for updating; it was changed or deleted"));
            // Only the written values take their stored form.
            for (int i = 0; i < storedFieldCount_; ++i)
                if (modified_[size_t(i)]) row.values[size_t(i)] = forStorage(i, row.values[size_t(i)]);
        }
    }
    modified_.assign(size_t(storedFieldCount_), false);
    backup_ = {};
    setState(State::Browse);
    if (!disabled_) emit rowChanged(cur_);
    return true;
}

// Does nothing in Browse state.
void Dataset::cancel() {
    if (state_ == State::Edit) {
        rows_[size_t(cur_)] = backup_;
        backup_ = {};
        modified_.assign(size_t(storedFieldCount_), false);
        setState(State::Browse);
        if (!disabled_) emit rowChanged(cur_);
    } else if (state_ == State::Insert) {
        // Removes the appended row and goes back to the row current before append, kept within
        // range. If that was -1 and rows remain, the first row becomes current.
        const int row = cur_;
        if (!disabled_) emit rowAboutToBeRemoved(row);
        rows_.erase(rows_.begin() + row);
        modified_.assign(size_t(storedFieldCount_), false);
        // The state is set directly so that stateChanged comes after rowRemoved and before
        // currentChanged.
        state_ = State::Browse;
        cur_ = std::min(beforeAppend_, int(rows_.size()) - 1);
        if (cur_ < 0 && !rows_.empty()) cur_ = 0;
        bof_ = rows_.empty();
        eof_ = rows_.empty();
        if (!disabled_) {
            emit rowRemoved(row);
            emit stateChanged();
            emit currentChanged(cur_);
        }
    }
}

bool Dataset::remove() {
    if (!isOpen()) return fail(QStringLiteral("the dataset is closed"));
    // An unsaved inserted row is only discarded; nothing is deleted from the table.
    if (state_ == State::Insert) {
        cancel();
        return true;
    }
    if (rows_.empty()) return fail(QStringLiteral("the dataset is empty"));
    // The edit is cancelled first, so beforeDelete sees the stored values.
    if (state_ == State::Edit) cancel();
    error_.clear();
    if (beforeDelete && !beforeDelete(*this)) return false;
    if (!writable_) return fail(QStringLiteral("the dataset is read-only"));
    const int row = cur_;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteName(table_)));
    q.addBindValue(rows_[size_t(row)].rowid);
    if (!q.exec()) return fail(q.lastError().text());
    // A row another connection deleted already is gone all the same.
    const bool wasLast = row == recordCount() - 1;
    if (!disabled_) emit rowAboutToBeRemoved(row);
    rows_.erase(rows_.begin() + row);
    // The same index now holds the following row; after deleting the last of 3 rows, row 1 becomes
    // current and eof_ is set.
    cur_ = rows_.empty() ? -1 : std::min(row, int(rows_.size()) - 1);
    bof_ = rows_.empty();
    eof_ = rows_.empty() || wasLast;
    if (!disabled_) {
        emit rowRemoved(row);
        emit currentChanged(cur_);
    }
    return true;
}

// Deletes only the rows loaded here, by rowid, and not the whole table.
bool Dataset::removeAll() {
    if (!isOpen()) return fail(QStringLiteral("the dataset is closed"));
    if (state_ == State::Insert || state_ == State::Edit) cancel();
    if (rows_.empty()) return true;
    if (!writable_) return fail(QStringLiteral("the dataset is read-only"));
    error_.clear();
    // transaction() returns false when none can be begun, for example if one is already open; the
    // deletes then run in the connection's current state and are neither committed nor rolled back
    // here.
    const bool own = db_.transaction();
    QSqlQuery q(db_);
    constexpr size_t kBatch = 500;
    // Ids go in batches of up to 500 per statement, so 1200 rows need batches of 500, 500 and 200.
    for (size_t at = 0; at < rows_.size(); at += kBatch) {
        const size_t end = std::min(rows_.size(), at + kBatch);
        QString ids;
        for (size_t i = at; i < end; ++i) {
            if (i > at) ids += QLatin1Char(',');
            ids += QString::number(rows_[i].rowid);
        }
        if (!q.exec(QStringLiteral("DELETE FROM %1 WHERE rowid IN (%2)").arg(quoteName(table_), ids))) {
            error_ = q.lastError().text();
            q.finish();
            if (own) db_.rollback();
            return false;
        }
    }
    q.finish();
    if (own && !db_.commit()) {
        error_ = db_.lastError().text();
        db_.rollback();
        return false;
    }
    // The rows are cleared in memory only after every delete and the commit succeeded; on failure
    // all of them stay.
    rows_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    if (!disabled_) {
        emit reset();
        emit currentChanged(cur_);
    }
    return true;
}

// Sorts only the rows in memory. Nulls come first in ascending order and two nulls are equal. Two
// numbers compare as numbers and anything else compares as case-sensitive text, so 10 against "9"
// puts "10" first.
bool Dataset::sortBy(const QString& name, bool ascending) {
    const int index = fieldIndex(name);
    if (!isOpen() || index < 0) return fail(QStringLiteral("no field %1").arg(name));
    if (!checkBrowseMode()) return false;
    // The count is read after checkBrowseMode, which may have removed a cancelled insert.
    const int n = recordCount();
    std::vector<QVariant> keys(static_cast<size_t>(n));
    // Keys are read before any row moves, so calculated fields see the old row indexes.
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = value(i, index);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const auto less = [&](int a, int b) {
        const QVariant& x = keys[size_t(a)];
        const QVariant& y = keys[size_t(b)];
        if (x.isNull() || y.isNull()) return x.isNull() && !y.isNull();
        if (isNumber(x) && isNumber(y)) return x.toDouble() < y.toDouble();
        return x.toString().compare(y.toString()) < 0;
    };
    // Descending swaps the arguments, so equal keys keep their earlier order either way.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ascending ? less(a, b) : less(b, a); });
    std::vector<Row> sorted;
    sorted.reserve(size_t(n));
    int newCur = -1;
    for (int i = 0; i < n; ++i) {
        // The current row stays the same record at its new position.
        if (order[size_t(i)] == cur_) newCur = i;
        sorted.push_back(std::move(rows_[size_t(order[size_t(i)])]));
    }
    rows_ = std::move(sorted);
    cur_ = newCur;
    if (!disabled_) {
        emit reset();
        emit currentChanged(cur_);
    }
    return true;
}

// Calculated fields go after the stored ones; while the dataset is closed, the name appears at the
// next open.
void Dataset::addCalculatedField(const QString& name, std::function<QVariant(const Dataset&, int)> calc) {
    calcs_.emplace_back(name, std::move(calc));
    if (isOpen()) {
        rebuildFieldNames();
        if (!disabled_) emit reset();
    }
}

void Dataset::addRecordNumberField(const QString& name) {
    // The row for which isInsertRow is true shows 1; every other row shows its index plus one.
    addCalculatedField(name,
                       [](const Dataset& d, int row) { return QVariant(d.isInsertRow(row) ? 1 : row + 1); });
}

void Dataset::disableControls() {
    // A nestable counter; each call needs a matching enableControls.
    ++disabled_;
}

void Dataset::enableControls() {
    // A call at 0 is ignored. Only the outermost call emits a full refresh, because signals held
    // back earlier were never queued.
    if (disabled_ == 0 || --disabled_ > 0) return;
    emit reset();
    emit stateChanged();
    emit currentChanged(cur_);
}
