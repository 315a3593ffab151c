/*
 * Polls a condition until it holds or the time limit passes, pumping Qt events between checks when
 * an application object exists.
 */
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        // Events run for at most 5 ms per turn, and the 1 ms sleep stops the loop from spinning
        // without a pause. A timeout is noticed only after the next check of the condition.
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
