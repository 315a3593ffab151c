#pragma once
// What the backup dialog does: copy the database and the settings file to the target, and put a
// backup back in the database's place. Every question and message goes through the Prompter; the
// status label and the hourglass through hooks. The dialog's handlers call one method each.

#include "common/AppHome.h"

#include <QString>
#include <functional>

class Database;
class Prompter;

namespace maintenance {

struct BackupHooks {
    std::function<void(const QString&)> status; // the status label
    std::function<void(bool)> busy;              // hourglass on / off
};

struct BackupResult {
    bool ok = false;          // the database and the settings file were both copied
    bool focusTarget = false; // the target box should take the focus (a refused target)
};

struct RestoreResult {
    bool ok = false; // the database was replaced: the program must end (the dialog's tag 1)
    // The live connection was closed and opened again after a late failure: datasets built on the old
    // connection must be given Database::connection() again.
    bool reopened = false;
};

class DataBackup {
public:
    // live: the desk's shared connection, on home.databasePath(). Closed by a restore.
    DataBackup(const AppHome& home, Database& live, Prompter& prompter, BackupHooks hooks = {});

    // At creation: makes Backup/ when missing; the text for the target box (BackPath, else its default).
    QString prepare();
    // The target box changed: written to BackPath when Oravik.ini exists.
    void targetEdited(const QString& text);

    BackupResult backup(const QString& target);

    // The file dialog of a restore: its title, filter ("a|*.x|b|*.y" pairs) and start folder.
    static QString restoreDialogTitle();
    static QString restoreDialogFilter();
    QString restoreDialogFolder() const;
    // After the file dialog gave a file: asks the two questions, checks the file and replaces the
    // database. The live database is left untouched by every refusal.
    RestoreResult restore(const QString& chosen);

private:
    void status(const QString& text) const;
    void busy(bool on) const;
    // True with why set when the target would overwrite a file the desk is using.
    bool targetRefused(const QString& target, QString* why) const;
    QString databasePath() const;
    QString absolute(const QString& path) const;
    bool copySettings(const QString& folder, QString* why) const;

    AppHome home_;
    Database& live_;
    Prompter& prompter_;
    BackupHooks hooks_;
};

} // namespace maintenance
