#include "desk/app/AppWindows.h"

namespace app_windows {

void openCardWindow(const AppContext&, QWidget*, Database&) {}

} // namespace app_windows
