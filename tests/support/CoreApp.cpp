// One QCoreApplication for a window-free test program: the SQL driver plugins load only with an
// application object.

#include <QCoreApplication>

namespace {
int argc = 1;
char arg0[] = "oravik_tests";
char* argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv);
} // namespace
