// The main window's small widgets: the navigator bar, the status panels and the splash window.

#include "desk/ui/DBNavigator.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmShape.h"
#include "tests/support/QtPrint.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <gtest/gtest.h>

// The buttons property is trimmed, unknown names are dropped and a repeated name is kept once,
// first position first; buttons() gives back the cleaned list.
TEST(DBNavigatorTest, ShowsTheNamedButtonsAndReportsThePressedOne) {
    DBNavigator nav;
    nav.setObjectName(QStringLiteral("DBNavigator4"));
    nav.setProperty("buttons",
                    QStringLiteral("first, prior,next,last,insert,delete,post,cancel,bogus,first"));
    using B = DBNavigator::Button;
    EXPECT_EQ(nav.visibleButtons(),
              (QList<B>{B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Post, B::Cancel}));
    EXPECT_EQ(nav.buttons(), QStringLiteral("first,prior,next,last,insert,delete,post,cancel"));

    // Resetting the list rebuilds the bar with only the five named tool buttons.
    nav.setButtons(QStringLiteral("first,prior,next,last,delete"));
    EXPECT_EQ(nav.button(B::Insert), nullptr);
    EXPECT_EQ(nav.findChildren<QToolButton*>().size(), 5);
    QList<B> pressed;
    QObject::connect(&nav, &DBNavigator::clicked, [&](B b) { pressed << b; });
    nav.click(B::Last);
    nav.click(B::Delete);
    // A click on a button that is not shown emits nothing.
    nav.click(B::Insert); // not shown: nothing happens
    EXPECT_EQ(pressed, (QList<B>{B::Last, B::Delete}));
}

TEST(StatusPanelsTest, PanelsAreAddressedByIndex) {
    QStatusBar bar;
    // Six widths give six panels, numbered from 0.
    StatusPanels panels(&bar, {80, 300, 80, 60, 80, 0});
    EXPECT_EQ(panels.count(), 6);
    panels.setPanelText(1, QStringLiteral("员工刷卡签到成功！"));
    // Out-of-range indexes are ignored on set and give an empty string on get.
    panels.setPanelText(9, QStringLiteral("ignored"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("员工刷卡签到成功！"));
    EXPECT_EQ(panels.panelText(9), QString());
    EXPECT_EQ(panels.panel(1)->objectName(), QStringLiteral("StatusPanel1"));
}

TEST(TfrmShapeTest, BorderlessFixedSizeAndCentred) {
    TfrmShape splash;
    splash.showNow();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.size(), QSize(445, 153));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    const QImage picture = splash.grab().toImage();
    ASSERT_EQ(picture.size(), QSize(445, 153));
    // Painted: the top is the dark blue of the picture, not an empty background.
    EXPECT_LT(QColor(picture.pixel(5, 5)).lightness(), 110);
}

#include "desk/reader/ReadingPause.h"

namespace {

// Records each stop and start in the log and keeps the reading state in on.
class FakeReading : public ReadingSwitch {
public:
    bool readingActive() const override { return on; }
    void stopReading() override {
        on = false;
        log << QStringLiteral("stop");
    }
    void startReading() override {
        on = true;
        log << QStringLiteral("start");
    }
    bool on = false;
    QStringList log;
};

TEST(ReadingPause, RestartsOnlyWhatWasRunningWhateverWayTheScopeEnds) {
    FakeReading r;
    { ReadingPause p(r); }
    EXPECT_TRUE(r.log.isEmpty()) << "not running: nothing stopped, nothing started";

    r.on = true;
    {
        // The outer pause stops reading; the inner one sees it already stopped, so on exit only
        // the outer restarts it, giving one stop and one start.
        ReadingPause outer(r);
        EXPECT_FALSE(r.on);
        ReadingPause inner(r); // a roster reload inside a board rebuild
        EXPECT_FALSE(inner.wasActive());
    }
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.log, (QStringList{QStringLiteral("stop"), QStringLiteral("start")}));

    r.log.clear();
    // Leaving the scope by an exception still restarts reading.
    try {
        ReadingPause p(r);
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.log, (QStringList{QStringLiteral("stop"), QStringLiteral("start")}));
}

} // namespace
