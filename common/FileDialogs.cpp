/*
 * Both dialog calls funnel into one scripted answer: each request is logged in order, then the
 * oldest queued answer is consumed, or an empty name is returned as a cancel once the queue is
 * empty.
 */
#include "common/FileDialogs.h"

QString ScriptedFileDialogs::getSaveFileName(const Request& request, QString* selectedFilter) {
    return answer(true, request, selectedFilter);
}

QString ScriptedFileDialogs::getOpenFileName(const Request& request, QString* selectedFilter) {
    return answer(false, request, selectedFilter);
}

QString ScriptedFileDialogs::answer(bool save, const Request& request, QString* selectedFilter) {
    asked.push_back({save, request});
    if (answers.empty()) return {};
    const Answer a = answers.front();
    answers.pop_front();
    if (selectedFilter) *selectedFilter = a.selectedFilter;
    return a.file;
}
