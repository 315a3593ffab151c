/*
 * Passes each Request's caption, start folder and filter to the static QFileDialog calls, which
 * give an empty string when the user cancels.
 */
#include "common/ui/QtFileDialogs.h"

#include <QFileDialog>

QString QtFileDialogs::getSaveFileName(const Request& r, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent_, r.caption, r.dir, r.filter, selectedFilter);
}

QString QtFileDialogs::getOpenFileName(const Request& r, QString* selectedFilter) {
    return QFileDialog::getOpenFileName(parent_, r.caption, r.dir, r.filter, selectedFilter);
}
