/*
 * Maps each reader kind to its text and back through one table. Parsing needs an exact match and
 * gives Other for anything else; the upper-case variant trims and upper-cases first, so " rs232b "
 * parses as RS232B. Other has no table entry, so its text is empty.
 */
#include "desk/reader/ReaderKind.h"

namespace reader {

namespace {
struct Named {
    ReaderKind kind;
    const char* text;
};
constexpr Named kNames[] = {{ReaderKind::RS485, "RS485"},
                            {ReaderKind::RS232, "RS232"},
                            {ReaderKind::RS232B, "RS232B"},
                            {ReaderKind::NV820, "NV820"},
                            {ReaderKind::NV620, "NV620"}};
} // namespace

// Linear search of the five entries; case matters here, so "rs485" parses as Other.
ReaderKind parseReaderKind(const QString& text) {
    for (const Named& n : kNames)
        if (text == QLatin1String(n.text)) return n.kind;
    return ReaderKind::Other;
}

ReaderKind parseReaderKindUpper(const QString& text) {
    return parseReaderKind(text.trimmed().toUpper());
}

// Other never matches an entry, so it falls through to the empty string.
QString readerKindText(ReaderKind kind) {
    for (const Named& n : kNames)
        if (n.kind == kind) return QLatin1String(n.text);
    return {};
}

} // namespace reader
