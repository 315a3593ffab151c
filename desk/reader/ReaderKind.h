#pragma once
// The reader kinds a desk can read from. The main window takes its kind text exactly as the radio
// button or Oravik.ini gives it; the card window upper-cases [SysSet] MachType first. A text naming no
// kind reads like an RS232 reader in both.

#include <QString>

namespace reader {

enum class ReaderKind { RS485, RS232, RS232B, NV820, NV620, Other };

// "RS485", "RS232", "RS232B", "NV820", "NV620" as written; anything else is Other.
ReaderKind parseReaderKind(const QString& text);
// The same after trimming and upper-casing, as the card window compares.
ReaderKind parseReaderKindUpper(const QString& text);
// The kind's own text; empty for Other.
QString readerKindText(ReaderKind kind);

// RS485 readers and NV620 terminals send framed cards that are acknowledged.
inline bool isFramed(ReaderKind k) {
    return k == ReaderKind::RS485 || k == ReaderKind::NV620;
}

} // namespace reader
