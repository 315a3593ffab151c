#pragma once
// The windows the main window opens but does not know: the card window, the terminal console, the
// backup window, the about box and the video window. The program entry, the one place that knows every
// window, gives the main window an implementation; the main window keeps the steps around each opening
// (reading paused, the hourglass, the roster reload, the focus).

#include <QString>
#include <optional>

class Database;
class QWidget;

class DeskWindows {
public:
    virtual ~DeskWindows() = default;
    // Modal; the card window builds its datasets on the shared connection.
    virtual void openCardWindow(QWidget* parent, Database& shared) = 0;
    // Modal; the console's query uses the shared connection.
    virtual void openConsole(QWidget* parent, Database& shared) = 0;
    // Modal. True when the backup window asks for the program to end (after a restore).
    virtual bool openBackup(QWidget* parent, Database& shared) = 0;
    // Modal.
    virtual void openAbout(QWidget* parent) = 0;
    // Shows the video window (created and started when there is none), or closes it.
    virtual void showVideo(QWidget* parent, bool shown) = 0;
    // The daily copy of the database, made when one is due (switched on, none made today yet); the
    // outcome for the status bar, or nothing when no copy was due.
    virtual std::optional<QString> dailyBackup(Database&) { return std::nullopt; }
};

// Until those windows exist in the desk: opens nothing.
class NoDeskWindows : public DeskWindows {
public:
    void openCardWindow(QWidget*, Database&) override {}
    void openConsole(QWidget*, Database&) override {}
    bool openBackup(QWidget*, Database&) override { return false; }
    void openAbout(QWidget*) override {}
    void showVideo(QWidget*, bool) override {}
};
