// The desk restarted in the middle of a day shows the same board it showed before: every line comes
// back from the stored swipes, in the same order and with the same texts.

#include "tests/support/QtPrint.h"
#include "tests/support/Seed.h"
#include "tests/support/TestHome.h"
#include "tests/support/Widgets.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/ui/TfrmMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList board(const TfrmMain& w) {
    QStringList out;
    for (const char* pane : {"SignInPane", "ExceptionPane"})
        out << QString::fromLatin1(pane) << child<QPlainTextEdit>(&w, pane)->toPlainText().split(u'\n');
    for (const char* box : {"LateListBox", "EarlyListBox", "OnDutyAbsentBox", "OffDutyAbsentBox"}) {
        out << QString::fromLatin1(box);
        const auto* list = child<QListWidget>(&w, box);
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
    }
    return out;
}

TEST(RestartTest, TheBoardAfterARestartIsTheBoardBeforeIt) {
    TestHome home;
    QStringList rows;
    const QString names[] = {QStringLiteral("王小东"), QStringLiteral("李明"), QStringLiteral("张伟"),
                             QStringLiteral("O'Neil"), QStringLiteral("欧阳诸葛司马上官明"), QStringLiteral("陈静")};
    for (int i = 0; i < 6; ++i)
        rows << seed::employee(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), names[i],
                               QStringLiteral("%1").arg(12345 + i, 10, 10, QLatin1Char('0')),
                               QStringLiteral("100%1").arg(1 + i % 2),
                               i % 2 ? QStringLiteral("财务部") : QStringLiteral("行政部"));
    home.sql(rows);

    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2006, 1, 9), QTime(7, 55, 0))};
    const auto open = [&] {
        auto w = std::make_unique<TfrmMain>(home.home(), prompter, clock);
        EXPECT_FALSE(w->terminateRequested());
        w->show();
        child<QCheckBox>(&*w, "CheckBox5")->setChecked(false); // no name calling
        return w;
    };
    const auto swipe = [](TfrmMain& w, int card, QTime at, FixedClock& c) {
        c.set(QDateTime(QDate(2006, 1, 9), at));
        auto* box = child<QLineEdit>(&w, "Edit3");
        box->setText(QStringLiteral("%1").arg(12345 + card, 10, 10, QLatin1Char('0')));
        QTest::keyClick(box, Qt::Key_Return);
    };

    auto before = open();
    swipe(*before, 0, QTime(7, 55, 0), clock);   // on time
    swipe(*before, 1, QTime(8, 47, 10), clock);  // late
    swipe(*before, 3, QTime(9, 2, 40), clock);   // late, a quote in the name
    swipe(*before, 4, QTime(9, 30, 0), clock);   // late, a name longer than the column
    swipe(*before, 0, QTime(16, 40, 0), clock);  // leaves early
    swipe(*before, 2, QTime(17, 45, 0), clock);  // off duty
    const QStringList shown = board(*before);
    ASSERT_GT(shown.size(), 12);
    before.reset(); // the desk goes away without its closing steps

    clock.set(QDateTime(QDate(2006, 1, 9), QTime(17, 50, 0)));
    auto after = open();
    EXPECT_EQ(board(*after), shown);
}

} // namespace
