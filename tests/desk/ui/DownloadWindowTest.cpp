// The terminal's stored swipes through the main window: swipes made on the terminal while the desk was
// closed reach the swipe table and the board by the menu item, and the terminal's clock is set when
// reading starts.

#include "tests/support/QtPrint.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMain.h"
#include "tools/nv820-sim/Nv820Simulator.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QStringList swipeRows(const TestHome& home) {
    QStringList out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(home.home().databasePath());
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("select Card_Cord, Clock_Address from MH_AttendResourceRecord order by SDID")));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

void setTerminalClock(nv820::Nv820Simulator& sim, const QDateTime& t) {
    sim.setClock({t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                  t.time().second()});
}

TEST(DownloadWindowTest, SwipesMadeWhileTheDeskWasClosedReachTheBoard) {
    TestHome home;
    home.sql({
        QStringLiteral("insert into MH_AttendDept (Dept_Code,Dept_Name) values ('1001','行政部')"),
        QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                       "('0001','王小东','0000012345','1001','行政部')"),
        QStringLiteral("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name) values "
                       "('0002','李明','0000012346','1001','行政部')"),
    });
    nv820::Nv820Simulator sim;
    ASSERT_TRUE(sim.start());
    // The desk's time: the terminal's records are of its today.
    const QDateTime now = QDateTime::currentDateTime();
    FixedClock clock(now);
    setTerminalClock(sim, now);
    sim.swipe(12345);
    sim.swipe(12346);
    sim.swipe(77777); // nobody's card
    // The terminal's clock has run five minutes fast since.
    setTerminalClock(sim, now.addSecs(300));

    home.set(QStringLiteral("SysSet"), QStringLiteral("MachType"), QStringLiteral("NV820"));
    home.set(QStringLiteral("SysSet"), QStringLiteral("AutoBrush"), QStringLiteral("Y"));
    home.set(QStringLiteral("SysSet"), QStringLiteral("CallName"), QStringLiteral("N"));
    home.set(QStringLiteral("Ports"), QStringLiteral("COM1"), QString::fromStdString(sim.devicePath()));
    ScriptedPrompter prompter;
    TfrmMain w(home.home(), prompter, clock);
    ASSERT_FALSE(w.terminateRequested());
    w.show();
    ASSERT_TRUE(w.readingActive()) << prompter.texts().join(QLatin1Char('|')).toStdString();

    // Reading started: the clock was set, and the status bar and the log say so.
    EXPECT_TRUE(w.statusPanels().panelText(1).contains(QStringLiteral("已校准")))
        << w.statusPanels().panelText(1).toStdString();
    const nv820::ClockTime t = sim.clock();
    EXPECT_LE(std::abs(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second))
                           .secsTo(QDateTime::currentDateTime())),
              3);
    QFile log(home.home().file(QStringLiteral("NV820.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("已校准")));

    auto* pane = child<QPlainTextEdit>(&w, "SignInPane");
    EXPECT_FALSE(pane->toPlainText().contains(QStringLiteral("王小东")));

    prompter.queue(Prompter::Answer::Yes); // clear the terminal's records
    w.L1->trigger();

    const QStringList texts = prompter.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("新存入2条"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("未开户卡1条")));
    EXPECT_EQ(texts[2], QStringLiteral("感应机刷卡记录已清除！"));
    EXPECT_TRUE(sim.state().records.empty());
    EXPECT_EQ(swipeRows(home), (QStringList{QStringLiteral("0000012345|1"), QStringLiteral("0000012346|1")}));
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("王小东")));
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("李明")));
    EXPECT_TRUE(QFile::exists(home.home().mdbDir() + QStringLiteral("/UnknownCards.txt")));
    // Reading goes on after the download.
    EXPECT_TRUE(w.readingActive());

    w.BitBtn5Click();
    sim.stop();
}

} // namespace
