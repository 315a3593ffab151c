#pragma once
// The desk's own windows behind the main window's openers. Each window's opening lives in a file of its
// own (OpenCardWindow.cpp, OpenConsole.cpp, OpenMaintenance.cpp, OpenVideo.cpp), so the program entry
// is the one place that knows every window and each window's wiring stays with it.

#include "common/AppHome.h"
#include "desk/ui/DeskWindows.h"

#include <memory>

class Clock;
class FileDialogs;
class Prompter;

struct AppContext {
    AppHome home;
    Prompter& prompter;
    Clock& clock;
    FileDialogs& fileDialogs;
};

namespace app_windows {
void openCardWindow(const AppContext& ctx, QWidget* parent, Database& shared);
void openConsole(const AppContext& ctx, QWidget* parent, Database& shared);
bool openBackup(const AppContext& ctx, QWidget* parent, Database& shared);
void openAbout(const AppContext& ctx, QWidget* parent);
std::optional<QString> dailyBackup(const AppContext& ctx, Database& shared);

// The video window lives while it is shown.
class VideoHolder {
public:
    virtual ~VideoHolder() = default; // closes the window for good
    virtual void show() = 0;          // shows it again (and to the front)
};
std::unique_ptr<VideoHolder> showVideo(const AppContext& ctx, QWidget* parent);
} // namespace app_windows

class AppWindows : public DeskWindows {
public:
    explicit AppWindows(AppContext ctx) : ctx_(std::move(ctx)) {}
    void openCardWindow(QWidget* parent, Database& shared) override {
        app_windows::openCardWindow(ctx_, parent, shared);
    }
    void openConsole(QWidget* parent, Database& shared) override { app_windows::openConsole(ctx_, parent, shared); }
    bool openBackup(QWidget* parent, Database& shared) override {
        return app_windows::openBackup(ctx_, parent, shared);
    }
    void openAbout(QWidget* parent) override { app_windows::openAbout(ctx_, parent); }
    std::optional<QString> dailyBackup(Database& shared) override { return app_windows::dailyBackup(ctx_, shared); }
    void showVideo(QWidget* parent, bool shown) override {
        if (!shown)
            video_.reset();
        else if (video_)
            video_->show();
        else
            video_ = app_windows::showVideo(ctx_, parent);
    }

private:
    AppContext ctx_;
    std::unique_ptr<app_windows::VideoHolder> video_;
};
