#include "desk/app/AppWindows.h"

#include "desk/reader/TervoxLink.h"
#include "personnel/ui/TfrmACard.h"

namespace app_windows {

// One card window at a time, modal and maximised, on its own connection to the shared database.
void openCardWindow(const AppContext& ctx, QWidget* parent, Database& shared) {
    reader::TervoxLink link;
    TfrmACard window(ctx.home, shared, ctx.prompter, ctx.clock, ctx.fileDialogs, &link, parent);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

} // namespace app_windows
