#include "desk/app/AppWindows.h"

#include "console/TFrmNV820.h"
#include "desk/db/Database.h"

#include <QGuiApplication>

namespace app_windows {

void openConsole(const AppContext& ctx, QWidget* parent, Database& shared) {
    TFrmNV820 console({ctx.prompter, ctx.clock, ctx.fileDialogs, ctx.home.iniPath(), ctx.home.downDataDir(),
                       shared.connection()},
                      parent);
    // The opener's hourglass stays up until the console closes; the console itself shows the normal
    // pointer (and its own hourglass while it reads the departments).
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    console.exec();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace app_windows
