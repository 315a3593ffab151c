// The record views' export commands through the main window: the save dialog's preset name, folder and
// filter, the file by the chosen name's ending, and the grid's row afterwards.

#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "desk/db/Dataset.h"
#include "desk/ui/DeskWindows.h"
#include "desk/ui/TfrmMain.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Three swipes of 王小东 one minute apart from 08:00 on the fixed clock's day give the history grid 3
// rows.
class ExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        seed::Swipe s;
        s.name = QStringLiteral("王小东");
        s.dept = QStringLiteral("行政部");
        std::vector<SignInRecord> rows;
        for (int i = 0; i < 3; ++i) {
            s.date = QStringLiteral("2006-01-09 08:0%1:00").arg(i);
            s.minute = i;
            rows.push_back(seed::swipe(s));
        }
        home.swipes(rows);
    }
    std::unique_ptr<TfrmMain> open() {
        // Scripted dialogs and NoDeskWindows are passed in, so each save dialog takes its answer
        // from the dialogs queue.
        auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock, windows, dialogs);
        EXPECT_FALSE(w->terminateRequested()) << prompter.texts().join(QLatin1Char('|')).toStdString();
        w->show();
        child<QCheckBox>(&*w, "CheckBox5")->setChecked(false);
        // Entries are cleared after CheckBox5 is unchecked, so only prompts raised by the test
        // itself remain.
        prompter.entries.clear();
        return w;
    }
    QString downData(const QString& name) const { return QDir(home.home().downDataDir()).filePath(name); }

    TestHome home;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    NoDeskWindows windows;
    // 08:30:05 supplies the end of the preset name's stamp, 083005, after the two-digit year,
    // month and day.
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(8, 30, 5))};
};

TEST_F(ExportWindowTest, HistoryDownloadPresetsItsNameAndWritesByTheEnding) {
    auto w = open();
    EXPECT_TRUE(child<QMenu>(&*w, "HistoryPopup")->actions().contains(child<QAction>(&*w, "N3")));
    EXPECT_EQ(child<QAction>(&*w, "N3")->text(), QStringLiteral("下载历史刷卡数据(&D)"));
    Dataset* history = w->swipeDataset();
    ASSERT_EQ(history->recordCount(), 3);

    // A name without extension is written as TXT; the grid keeps its row.
    history->setRecNo(2);
    // The answer has no extension, so .txt is added. The current record 2 survives the export.
    dialogs.queue(downData(QStringLiteral("刷卡")));
    child<QAction>(&*w, "N3")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].save);
    // The dialog's dir is the down-data folder joined with 刷卡记录_ and the clock stamp.
    EXPECT_EQ(dialogs.asked[0].request.dir, downData(QStringLiteral("刷卡记录_060109083005")));
    EXPECT_EQ(dialogs.asked[0].request.filter,
              QStringLiteral("TxtFile(*.TXT) (*.txt);;ExcelFile(*.XLS) (*.xls);;ExcelFile 2007(*.XLSX) (*.xlsx);;"
                             "XMLFile(*.XML) (*.xml)"));
    EXPECT_TRUE(QFile::exists(downData(QStringLiteral("刷卡.txt"))));
    EXPECT_EQ(history->recNo(), 2);
    EXPECT_FALSE(child<QWidget>(&*w, "ExportPanel")->isVisible());

    // A spreadsheet leaves the grid on its first row; another ending writes nothing, silently.
    dialogs.queue(downData(QStringLiteral("刷卡.xls")));
    dialogs.queue(downData(QStringLiteral("刷卡.doc")));
    child<QAction>(&*w, "N3")->trigger();
    child<QAction>(&*w, "N3")->trigger();
    EXPECT_TRUE(QFile::exists(downData(QStringLiteral("刷卡.xls"))));
    EXPECT_EQ(history->recNo(), 1);
    EXPECT_FALSE(QFile::exists(downData(QStringLiteral("刷卡.doc"))));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(ExportWindowTest, EmptyGridsAskNothingAndFailuresAreReported) {
    auto w = open();
    // These four exports run on empty grids, so none of them opens a dialog.
    for (const char* name : {"D1", "D2", "D3", "D4"}) {
        child<QAction>(&*w, name)->trigger();
        EXPECT_TRUE(dialogs.asked.empty()) << name;
    }
    // A path that cannot be written yields exactly one prompt, saying the file cannot be written.
    dialogs.queue(home.home().file(QStringLiteral("Oravik.ini/x.xml")));
    child<QAction>(&*w, "N3")->trigger();
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_TRUE(prompter.texts()[0].contains(QStringLiteral("无法写入文件")));
}

} // namespace
