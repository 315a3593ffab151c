#pragma once
// The settings file as the platform's INI object treats it: every read or write opens the file, finds the
// key and closes it again; section and key names compare without letter case; other lines and comments
// are kept as they are. A write changes only its key's line: every other line keeps its bytes. Each line
// is read as UTF-8 when it is valid UTF-8, else as CP936 (files edited with different tools mix them);
// a new or changed line takes the file's dominant encoding (a new file is UTF-8). A file with a UTF-16
// byte order mark (LE or BE) is read and written as such. The file's mode and owner survive a write.

#include <QString>
#include <QStringList>

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;
    // False, with the reason, when the file exists but cannot be read or holds no text; reads then give
    // their defaults.
    bool readable(QString* error = nullptr) const;

    // The value of Key in [Section], trimmed of blanks, or def when the file, section or key is missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    // Writes the key (creating the file, section or key as needed). False when the file cannot be
    // written; lastError() then says why.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);

    bool sectionExists(const QString& section) const;
    QStringList readSection(const QString& section) const; // key names in file order
    QString lastError() const { return error_; }

private:
    QString path_;
    QString error_;
};
