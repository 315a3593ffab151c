/*
 * Checks the Qt file dialogs against a real, non-native QFileDialog and the scripted dialogs
 * against a queue of answers. For the Qt case, answerNextDialog schedules a zero-delay timer
 * before the blocking call. Once the dialog is up, the timer records what it shows and then either
 * picks a file or cancels. Because of this order, every call to getSaveFileName or getOpenFileName
 * must be preceded by one answerNextDialog.
 */
#include "common/FileDialogs.h"
#include "common/ui/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the dialog showed, captured before answering, so the test can compare it with the Request
// it was built from.
struct Seen {
    QString caption, dir;
    QStringList filters;
};

// Picks `file` in the next file dialog that opens (or cancels it when `file` is empty).
void answerNextDialog(Seen& seen, const QString& file, const QString& filter) {
    // The lambda runs only once an event loop spins. Here that is the modal dialog's own loop,
    // which is why the answer is scheduled before the dialog is opened.
    QTimer::singleShot(0, [&seen, file, filter] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            // No modal file dialog yet, so try again on the next turn of the loop. This repeats
            // for as long as none appears.
            answerNextDialog(seen, file, filter);
            return;
        }
        seen = {d->windowTitle(), d->directory().absolutePath(), d->nameFilters()};
        if (file.isEmpty()) {
            d->reject();
            return;
        }
        // The filter is chosen before the file, so the filter reported back to the caller is this
        // one.
        d->selectNameFilter(filter);
        d->selectFile(file);
        QMetaObject::invokeMethod(d, "accept");
    });
}

TEST(QtFileDialogs, AsksWithCaptionFolderAndFiltersAndGivesTheChoice) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QApplication app(argc, argv);
    // Without this the platform dialog may be used, and activeModalWidget would not return a
    // QFileDialog for the helper to drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir dir;
    QtFileDialogs dialogs;
    // The ";;"-separated filter string must come back as two separate name filters.
    const FileDialogs::Request r{QStringLiteral("导出数据"), dir.path(),
                                 QStringLiteral("文本文件 (*.txt);;XML 文件 (*.xml)")};

    Seen seen;
    const QString target = dir.filePath(QStringLiteral("刷卡记录.xml"));
    answerNextDialog(seen, target, QStringLiteral("XML 文件 (*.xml)"));
    QString chosenFilter;
    EXPECT_EQ(dialogs.getSaveFileName(r, &chosenFilter), target);
    EXPECT_EQ(chosenFilter, QStringLiteral("XML 文件 (*.xml)"));
    EXPECT_EQ(seen.caption, QStringLiteral("导出数据"));
    // The dialog reports an absolute directory, so the temporary path is normalised the same way
    // before comparing.
    EXPECT_EQ(seen.dir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(seen.filters,
              (QStringList{QStringLiteral("文本文件 (*.txt)"), QStringLiteral("XML 文件 (*.xml)")}));

    // An empty file makes the helper reject the dialog, and a cancelled dialog yields a null
    // string.
    answerNextDialog(seen, {}, {});
    EXPECT_EQ(dialogs.getOpenFileName(r), QString()); // cancelled
}

TEST(ScriptedFileDialogs, AnswersInTurnRecordsTheRequestsAndCancelsWhenEmpty) {
    ScriptedFileDialogs d;
    d.queue(QStringLiteral("/tmp/a.txt"), QStringLiteral("文本文件 (*.txt)"));
    QString filter;
    EXPECT_EQ(
        d.getSaveFileName({QStringLiteral("保存"), QStringLiteral("/tmp"), QStringLiteral("*.txt")}, &filter),
        QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(filter, QStringLiteral("文本文件 (*.txt)"));
    // Nothing is left in the queue here, so this call is answered as a cancel but is still
    // recorded in asked.
    EXPECT_EQ(d.getOpenFileName({QStringLiteral("打开"), {}, {}}), QString());
    ASSERT_EQ(d.asked.size(), 2u);
    EXPECT_TRUE(d.asked[0].save);
    EXPECT_EQ(d.asked[0].request.caption, QStringLiteral("保存"));
    EXPECT_FALSE(d.asked[1].save);
    EXPECT_EQ(d.asked[1].request.caption, QStringLiteral("打开"));
}

} // namespace
