#include "desk/app/AppWindows.h"

namespace app_windows {

bool openBackup(const AppContext&, QWidget*, Database&) {
    return false;
}

void openAbout(const AppContext&, QWidget*) {}

} // namespace app_windows
