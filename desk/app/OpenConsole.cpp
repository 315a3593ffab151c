#include "desk/app/AppWindows.h"

namespace app_windows {

void openConsole(const AppContext&, QWidget*, Database&) {}

} // namespace app_windows
