/*
 * Runs MessageBoxPrompter against a real QMessageBox that is answered from a zero-delay timer
 * scheduled before each blocking call. The timer records the box's title, text, icon, buttons and
 * default button, then presses a button or rejects the box. The test checks how the Prompter's
 * Buttons, Icon and default Answer turn into the box's settings, and how the press turns back into
 * an Answer.
 */
#include "common/ui/MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Seen {
    QString title, text;
    // These defaults stay in place for any field a box never set.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next box that opens by pressing `press` (or Escape when it is NoButton).
void answerNextBox(Seen& seen, QMessageBox::StandardButton press) {
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            answerNextBox(seen, press); // not up yet
            return;
        }
        // defaultButton() can be null, in which case NoButton is recorded.
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton};
        if (press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(press)->click();
    });
}

TEST(MessageBoxPrompter, ShowsTitleButtonsIconAndReturnsTheAnswer) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QApplication app(argc, argv);
    MessageBoxPrompter p;
    Seen seen;

    answerNextBox(seen, QMessageBox::Yes);
    EXPECT_EQ(
        p.ask(QStringLiteral("您确定真的要退出本系统吗？"), QStringLiteral("提示"), Prompter::Buttons::YesNo),
        Prompter::Answer::Yes);
    EXPECT_EQ(seen.title, QStringLiteral("提示"));
    EXPECT_EQ(seen.text, QStringLiteral("您确定真的要退出本系统吗？"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    // With no default Answer given, the first button of the pair is the default: Yes here, and Ok
    // below.
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);

    answerNextBox(seen, QMessageBox::NoButton); // closed
    EXPECT_EQ(p.ask(QStringLiteral("删除？"), QStringLiteral("警告"), Prompter::Buttons::OkCancel,
                    Prompter::Icon::Warning),
              Prompter::Answer::Cancel);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Ok);

    // A risky question makes Cancel the button Enter presses.
    answerNextBox(seen, QMessageBox::Ok);
    // The fifth argument chooses the default button, here Cancel instead of Ok.
    EXPECT_EQ(p.ask(QStringLiteral("还原？"), QStringLiteral("警告"), Prompter::Buttons::OkCancel,
                    Prompter::Icon::Question, Prompter::Answer::Cancel),
              Prompter::Answer::Ok);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Cancel);

    answerNextBox(seen, QMessageBox::Ok);
    // message shows a single Ok button with the Information icon. Its result is not checked.
    p.message(QStringLiteral("保存成功！"), QStringLiteral("提示"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace
