#include "common/IniFile.h"
#include "desk/app/AppWindows.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/settings/SettingsRules.h"
#include "platform/capture/MVAPI.h"
#include "video/TfrmVideo.h"

#include <QPointer>

namespace app_windows {

namespace {

class Holder : public VideoHolder {
public:
    explicit Holder(TfrmVideo* w) : window_(w) {}
    ~Holder() override {
        // The main window may already have taken its child window with it.
        if (!window_) return;
        window_->CloseAllowed = true;
        window_->close();
        delete window_.data();
    }
    void show() override {
        if (!window_) return;
        window_->showNormal();
        window_->raise();
    }

private:
    QPointer<TfrmVideo> window_;
};

} // namespace

std::unique_ptr<VideoHolder> showVideo(const AppContext& ctx, QWidget* parent) {
    // The board setting applies when the window opens; ORAVIK_CAPTURE, when set, wins over it.
    capture::selectBackend(settings::read(IniFile(ctx.home.iniPath()), settings::VideoSet::Board));
    auto* window = new TfrmVideo(ctx.home, ctx.prompter, ctx.clock, parent);
    window->runQuietly();
    if (parent) {
        // Beside the board of swipes, at the main window's upper right corner.
        const QRect area = parent->geometry();
        window->move(area.right() - window->width() - 20, area.top() + 60);
    }
    window->show();
    return std::make_unique<Holder>(window);
}

} // namespace app_windows
