#include "desk/app/AppWindows.h"

namespace app_windows {

std::unique_ptr<VideoHolder> showVideo(const AppContext&, QWidget*) {
    return nullptr;
}

} // namespace app_windows
