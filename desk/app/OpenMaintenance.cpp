#include "desk/app/AppWindows.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/TfrmADataBackup.h"
#include "maintenance/TfrmAbout.h"

namespace app_windows {

bool openBackup(const AppContext& ctx, QWidget* parent, Database& shared) {
    TfrmADataBackup dialog(ctx.home, shared, ctx.prompter, ctx.fileDialogs, parent);
    dialog.exec();
    // Tag 1: a restore replaced the database; the program ends so it starts again on the new file.
    return dialog.Tag == 1;
}

void openAbout(const AppContext& ctx, QWidget* parent) {
    TfrmAbout dialog(ctx.home, parent);
    dialog.exec();
}

std::optional<QString> dailyBackup(const AppContext& ctx, Database& shared) {
    maintenance::AutoBackup backup(ctx.home, shared, ctx.clock);
    const maintenance::AutoBackupResult r = backup.runIfDue();
    if (!r.ran) return std::nullopt;
    return r.statusText;
}

} // namespace app_windows
