// One QApplication for the whole test program (the windows need it), offscreen.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The platform is set before the QApplication exists, so it starts offscreen with no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QApplication keeps using argc and argv after construction, so
        // they must outlive app_.
        static int argc = 1;
        static char name[] = "desk_ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Oravik"));
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
