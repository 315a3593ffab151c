#include "common/IniFile.h"

#include "common/GbText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How the bytes of a line are, or will be, written.
enum class Encoding { Utf8, Cp936, Utf16Le, Utf16Be };

const QByteArray kBom("\xEF\xBB\xBF");
const QString kNewFileEol = QStringLiteral("\r\n");

// One line of the file with the line end it had. A line nobody changed keeps its bytes, so a file that
// mixes encodings (a line saved by a CP936 editor in a UTF-8 file) is never re-encoded by a write.
struct Line {
    QString text;
    QString eol;
    QByteArray raw; // the line's bytes with their line end, as read; empty for a new or changed line
    bool changed = true;
};

struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    QString name; // section or key name, trimmed
    QString value;
};

Parsed parse(const QString& line) {
    Parsed p;
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';'))) return p;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            p.kind = Parsed::Section;
            p.name = t.mid(1, close - 1).trimmed();
        }
        return p;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return p; // no '=' (or no name): a line the file keeps but nobody reads
    p.name = t.left(eq).trimmed();
    if (p.name.isEmpty()) return p;
    p.kind = Parsed::Key;
    p.value = t.mid(eq + 1).trimmed();
    return p;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The whole file in memory for the length of one read or write.
struct Document {
    std::vector<Line> lines;
    QByteArray prefix;                  // a byte order mark, written back as found
    Encoding encoding = Encoding::Utf8; // of new and changed lines: the file's dominant one
    QString eol = kNewFileEol;

    // [begin, end) of the lines of the first section with that name; begin is the header line.
    std::optional<std::pair<size_t, size_t>> section(const QString& name) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Parsed p = parse(lines[i].text);
            if (p.kind != Parsed::Section || !sameName(p.name, name)) continue;
            size_t end = i + 1;
            while (end < lines.size() && parse(lines[end].text).kind != Parsed::Section)
                ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    std::optional<size_t> key(const QString& sectionName, const QString& keyName) const {
        const auto s = section(sectionName);
        if (!s) return std::nullopt;
        for (size_t i = s->first + 1; i < s->second; ++i) {
            const Parsed p = parse(lines[i].text);
            if (p.kind == Parsed::Key && sameName(p.name, keyName)) return i;
        }
        return std::nullopt;
    }

    void set(size_t at, const QString& text) {
        lines[at].text = text;
        lines[at].changed = true;
    }

    void insert(size_t at, const QString& text) {
        // The line before a new one may be the last of the file and lack a line end.
        if (at > 0 && lines[at - 1].eol.isEmpty()) {
            lines[at - 1].eol = eol;
            lines[at - 1].changed = true;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{text, eol, {}, true});
    }
};

// One line of a byte file. Valid UTF-8 is taken as UTF-8, except when every character beyond ASCII
// would be a two-byte one (U+0080 to U+07FF) and the bytes are also whole CP936: a short Chinese text
// in the code page (such as 值, D6 B5) is valid UTF-8 by accident, and Latin or Hebrew letters in a
// settings file are far less likely than Chinese.
QString decodeLine(const QByteArray& body, bool* cp936 = nullptr) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    bool useCp936 = utf8.hasError();
    if (!useCp936) {
        bool twoByteOnly = false;
        for (const QChar c : text) {
            if (c.unicode() < 0x80) continue;
            if (c.unicode() >= 0x800) {
                twoByteOnly = false;
                break;
            }
            twoByteOnly = true;
        }
        if (twoByteOnly) {
            const QString gbk = gb::decode(body);
            useCp936 = gb::encode(gbk) == body;
        }
    }
    if (cp936) *cp936 = useCp936;
    return useCp936 ? gb::decode(body) : text;
}

QByteArray encodeText(const QString& text, Encoding e) {
    switch (e) {
    case Encoding::Utf16Le:
        return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case Encoding::Utf16Be:
        return QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    case Encoding::Cp936: {
        // A character the code page lacks would be written as '?' and lost: such a line goes as UTF-8,
        // which keeps every character on disk (and reads back whole unless it is nothing but
        // two-byte letters that also spell CP936, such as ÆØÅ).
        const QByteArray bytes = gb::encode(text);
        if (decodeLine(bytes) == text) return bytes;
        return text.toUtf8();
    }
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

QByteArray encodeFile(const Document& doc) {
    QByteArray out = doc.prefix;
    for (const Line& l : doc.lines)
        out += l.changed ? encodeText(l.text + l.eol, doc.encoding) : l.raw;
    return out;
}

void noteEol(Document& doc, const QString& eol, bool& seen) {
    if (!seen && !eol.isEmpty()) {
        doc.eol = eol; // new lines follow the file's first line end
        seen = true;
    }
}

// A UTF-16 file is one encoding throughout: its lines are decoded together and written back the same.
void splitUtf16(const QByteArray& bytes, Encoding e, Document& doc) {
    doc.encoding = e;
    doc.prefix = bytes.left(2);
    const QString text = (e == Encoding::Utf16Le ? QStringDecoder(QStringDecoder::Utf16LE)
                                                 : QStringDecoder(QStringDecoder::Utf16BE))
                             .decode(bytes.mid(2));
    qsizetype start = 0;
    bool seen = false;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = nl < 0 ? text.size() : nl;
        const bool crlf = nl > start && text.at(nl - 1) == QLatin1Char('\r');
        Line line{text.mid(start, end - start - (crlf ? 1 : 0)),
                  nl < 0 ? QString()
                  : crlf ? QStringLiteral("\r\n")
                         : QStringLiteral("\n"),
                  {},
                  false};
        line.raw = encodeText(line.text + line.eol, e);
        noteEol(doc, line.eol, seen);
        doc.lines.push_back(std::move(line));
        start = end + 1;
    }
}

// Lines of bytes, each decoded on its own (see decodeLine).
void splitBytes(const QByteArray& all, Document& doc) {
    QByteArray bytes = all;
    if (bytes.startsWith(kBom)) {
        doc.prefix = kBom;
        bytes = bytes.mid(kBom.size());
    }
    int utf8Lines = 0, cp936Lines = 0;
    qsizetype start = 0;
    bool seen = false;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        const bool crlf = nl > start && bytes.at(nl - 1) == '\r';
        const QByteArray body = bytes.mid(start, end - start - (crlf ? 1 : 0));
        Line line;
        line.raw = bytes.mid(start, (nl < 0 ? end : nl + 1) - start);
        line.eol = nl < 0 ? QString() : crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        line.changed = false;
        bool cp936 = false;
        line.text = decodeLine(body, &cp936);
        const bool ascii = std::all_of(body.begin(), body.end(), [](char c) { return uchar(c) < 0x80; });
        if (cp936)
            ++cp936Lines;
        else if (!ascii)
            ++utf8Lines;
        noteEol(doc, line.eol, seen);
        doc.lines.push_back(std::move(line));
        start = end + 1;
    }
    doc.encoding = (doc.prefix.isEmpty() && cp936Lines > utf8Lines) ? Encoding::Cp936 : Encoding::Utf8;
}

enum class Load { Ok, Missing, Failed };

Load load(const QString& path, Document& doc, QString* error) {
    QFile f(path);
    if (!f.exists()) return Load::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return Load::Failed;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return Load::Failed;
    }
    f.close();
    if (bytes.startsWith("\xFF\xFE")) {
        splitUtf16(bytes, Encoding::Utf16Le, doc);
    } else if (bytes.startsWith("\xFE\xFF")) {
        splitUtf16(bytes, Encoding::Utf16Be, doc);
    } else if (bytes.contains('\0')) {
        // No text file of settings holds NUL bytes; taking it for one would run on defaults unseen.
        if (error) *error = QStringLiteral("%1 is not a text file").arg(path);
        return Load::Failed;
    } else {
        splitBytes(bytes, doc);
    }
    return Load::Ok;
}

bool readOnly(const QFileInfo& fi) {
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // No write bit at all is the read-only mark, which holds even for a user the system lets write.
    return !fi.isWritable() || !(fi.permissions() & anyWrite);
}

// Writes the file through a temporary one and a rename, so a crash never leaves half a file; the new
// file gets the old one's mode and owner. Where the owner cannot be given (another user's file), the
// file is written in place instead.
bool save(const QString& path, const QByteArray& bytes, QString* error) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    const bool existed = ::stat(native.constData(), &st) == 0;
    QSaveFile out(path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    if (existed) {
        const int fd = out.handle();
        ::fchmod(fd, st.st_mode & 07777);
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            out.cancelWriting();
            out.commit();
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
                !f.flush()) {
                if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
                return false;
            }
            return true;
        }
    }
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo(path_).isFile();
}

bool IniFile::readable(QString* error) const {
    Document doc;
    return load(path_, doc, error) != Load::Failed;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    Document doc;
    if (load(path_, doc, nullptr) != Load::Ok) return def;
    const auto i = doc.key(section, key);
    return i ? parse(doc.lines[*i].text).value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const QString s = readString(section, key, QString());
    bool ok = false;
    int v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toInt(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    error_.clear();
    Document doc;
    if (load(path_, doc, &error_) == Load::Failed) return false;
    const QFileInfo fi(path_);
    if (fi.exists() && readOnly(fi)) {
        error_ = QStringLiteral("%1 is read-only").arg(path_);
        return false;
    }

    // A line break in a value would end the line and turn the rest into lines of their own.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));

    if (const auto i = doc.key(section, key)) {
        doc.set(*i, parse(doc.lines[*i].text).name + QLatin1Char('=') + v);
    } else if (const auto s = doc.section(section)) {
        // After the section's last non-blank line, so a blank line before the next section stays there.
        size_t at = s->second;
        while (at > s->first + 1 && doc.lines[at - 1].text.trimmed().isEmpty())
            --at;
        doc.insert(at, key + QLatin1Char('=') + v);
    } else {
        if (!doc.lines.empty() && !doc.lines.back().text.trimmed().isEmpty())
            doc.insert(doc.lines.size(), {});
        doc.insert(doc.lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        doc.insert(doc.lines.size(), key + QLatin1Char('=') + v);
    }

    return save(path_, encodeFile(doc), &error_);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::sectionExists(const QString& section) const {
    Document doc;
    return load(path_, doc, nullptr) == Load::Ok && doc.section(section).has_value();
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    Document doc;
    if (load(path_, doc, nullptr) != Load::Ok) return keys;
    const auto s = doc.section(section);
    if (!s) return keys;
    for (size_t i = s->first + 1; i < s->second; ++i) {
        const Parsed p = parse(doc.lines[i].text);
        if (p.kind == Parsed::Key) keys << p.name;
    }
    return keys;
}
