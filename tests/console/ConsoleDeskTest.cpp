// The console in the running desk: opened from the NV820 button's menu through the program's own
// window openers while the main window reads a simulated reader on one pseudo-terminal, it calls the
// simulated terminal on another, reads its records and closes; the main window then reads again.

#include "tests/support/TestHome.h"
#include "tests/support/Waits.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/Prompter.h"
#include "console/TFrmNV820.h"
#include "desk/app/AppWindows.h"
#include "desk/ui/TfrmMain.h"
#include "tervox/tervox.h"
#include "tools/nv820-sim/Nv820Simulator.h"
#include "tools/reader-sim/ReaderSim.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Two simulators run on pseudo-terminals: a reader on COM1 and a terminal on COM2. A test home
// holds one department and one registered card, and the settings select RS485 with automatic
// reading. A fixed clock and scripted prompter and dialogs make the run repeatable.
TEST(ConsoleInTheDesk, OpenedFromTheTerminalMenuWhileReadingAndReadingResumesAfterwards) {
    readersim::ReaderSim reader;
    ASSERT_TRUE(reader.ok());
    nv820::Nv820Simulator terminal;
    ASSERT_TRUE(terminal.start());
    // Eight records with cards 777 to 784 at minutes 50 to 57. The first row is expected as
    // "0000000777" at "26-03-08 07:50", and the log expects version text "2.15".
    terminal.update([](nv820::TerminalState& s) {
        s.version = {0x33, 2, 15};
        for (int i = 0; i < 8; ++i)
            s.records.push_back({static_cast<uint32_t>(777 + i), 2026, 3, 8, 7, 50 + i});
    });

    TestHome home;
    home.sql({QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('1001','行政部')"),
              QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                             "('0001','王小东','0000012345','1001','行政部')")});
    home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("RS485"));
    home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("Y"));
    home.set(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("N"));
    home.set(QStringLiteral("Ports"), QStringLiteral("COM1"), QString::fromStdString(reader.slavePath()));
    home.set(QStringLiteral("Ports"), QStringLiteral("COM2"), QString::fromStdString(terminal.devicePath()));

    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2026, 3, 8), QTime(8, 10, 0))};
    ScriptedFileDialogs dialogs;
    AppWindows windows(AppContext{home.home(), prompter, clock, dialogs});
    TfrmMain w(home.home(), prompter, clock, windows, dialogs);
    // Startup must not have asked to quit, or the reading check below would be meaningless.
    ASSERT_FALSE(w.terminateRequested());
    w.show();
    // On failure, the prompter's texts are printed to show why reading did not start.
    ASSERT_TRUE(w.readingActive()) << prompter.texts().join(u'|').toStdString();

    // What the operator does in the console, once it is up.
    struct Seen {
        bool opened = false;
        bool readingWhileOpen = true;
        bool modal = false;
        QStringList log;
        int rows = 0;
        QStringList firstRow;
        std::string error;
    } seen;
    // Opening the console blocks inside its modal loop, so the operator's steps are queued first
    // and run from inside that loop. Any exception from child closes the modal window so the
    // blocking call returns and the error is reported rather than hanging.
    QTimer::singleShot(100, &w, [&] {
        try {
            auto* console = qobject_cast<TFrmNV820*>(QApplication::activeModalWidget());
            if (!console) throw std::runtime_error("no console is shown");
            seen.opened = true;
            seen.modal = console->isModal();
            // Sampled while the console is open. It must be false, because the main window gives
            // up its port during this time.
            seen.readingWhileOpen = w.readingActive();
            child<QComboBox>(console, "cbPort")->setCurrentText(QStringLiteral("COM2"));
            child<QPushButton>(console, "bbOpenPort")->click();
            child<QPushButton>(console, "bbCall")->click();
            child<QTabWidget>(console, "pcList")->setCurrentWidget(child<QWidget>(console, "tsRecord"));
            child<QPushButton>(console, "sbSaveRecord")->click();
            auto* list = child<QTreeWidget>(console, "lvList");
            seen.rows = list->topLevelItemCount();
            // Guarded by rows, so topLevelItem(0) is only read when the list has a row.
            for (int c = 0; seen.rows && c < 3; ++c)
                seen.firstRow << list->topLevelItem(0)->text(c);
            seen.log = child<QPlainTextEdit>(console, "Memo")->toPlainText().split(u'\n');
            child<QPushButton>(console, "BitBtn2")->click();
        } catch (const std::exception& e) {
            seen.error = e.what();
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        }
    });

    // The NV820 button's menu, item "感应机设置(&S)".
    auto* button = child<QRadioButton>(&w, "RadioButton4");
    auto* menu = child<QMenu>(&w, "PopupMenu2");
    // The signal is emitted directly instead of simulating a right-click, which opens PopupMenu2
    // at that point.
    emit button->customContextMenuRequested(QPoint(2, 2));
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, 2000));
    QAction* item = child<QAction>(&w, "S1");
    ASSERT_TRUE(menu->actions().contains(item));
    ASSERT_EQ(item->text(), QStringLiteral("感应机设置(&S)"));
    menu->setActiveAction(item);
    // Return triggers the active item, which opens the modal console. The checks that follow rely
    // on the queued steps having closed it before keyClick returns.
    QTest::keyClick(menu, Qt::Key_Return);

    ASSERT_TRUE(seen.error.empty()) << seen.error;
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.modal);
    EXPECT_FALSE(seen.readingWhileOpen); // the main window let go of its port meanwhile
    EXPECT_EQ(seen.log.value(0), QStringLiteral("串口打开成功！"));
    EXPECT_EQ(seen.log.value(1), QStringLiteral("点名成功！感应机版本号:2.15"));
    EXPECT_EQ(seen.log.value(2), QStringLiteral("共读取1号感应机共有考勤记录8条！"));
    EXPECT_EQ(seen.rows, 8);
    EXPECT_EQ(seen.firstRow, (QStringList{"1", "0000000777", "26-03-08 07:50"}));
    EXPECT_EQ(ClosePort(), 2); // the console closed the terminal's port
    // No busy cursor may be left behind after the console's calls.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Reading again: a swipe on the reader is stored and acknowledged.
    ASSERT_TRUE(w.readingActive());
    reader.send(readersim::rs485Frame(12345, 7));
    std::vector<readersim::Ack> acks;
    // Polls the reader for up to 3000 ms and gathers acknowledgements across polls. Exactly one
    // must arrive.
    waitFor(
        [&] {
            reader.listen(5);
            for (auto& a : reader.takeAcks())
                acks.push_back(a);
            return !acks.empty();
        },
        3000);
    ASSERT_EQ(acks.size(), 1u);
    // The swiped card is shown padded to ten digits.
    EXPECT_EQ(child<QLineEdit>(&w, "Edit3")->text(), QStringLiteral("0000012345"));

    // Closing the main window asks for confirmation. Yes is queued so that close goes ahead.
    prompter.queue(Prompter::Answer::Yes);
    w.close();
}

} // namespace
