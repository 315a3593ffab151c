/*
 * Drives the swipe prompt's display state through one animation step per tick. Each tick flips the
 * label, adds dots to the text, lights the rings one by one and advances the counter. A TimeOut
 * prompt reports true once the counter reaches kTicks; any other mode wraps the counter to 0 and
 * keeps going.
 */
#include "desk/reader/SwipePrompt.h"

namespace reader {

void SwipePrompt::begin() {
    barsVisible_ = true;
    labelVisible_ = !labelVisible_;
}

bool SwipePrompt::tick() {
    if (mode_ == Mode::TimeOut) barsVisible_ = true;
    labelVisible_ = !labelVisible_;
    // The dot count is the phase before this tick advances it, so the text grows from one dot to
    // five.
    labelText_ = QStringLiteral("请刷卡") + QString(phase_, QLatin1Char('.'));
    // At phase 5 all rings go dark and the cycle restarts at 1.
    if (phase_ >= 5) {
        shapes_.fill(false);
        phase_ = 1;
    } else {
        // Phase 1 lights Shape4, phase 4 Shape1: the rings grow outwards.
        shapes_[static_cast<std::size_t>(4 - phase_)] = true;
        ++phase_;
    }
    ++counter_;
    barValue_ = counter_;
    if (counter_ >= kTicks) {
        if (mode_ == Mode::TimeOut) return true;
        counter_ = 0;
    }
    return false;
}

// Puts every value back to its starting state, so the next begin() starts from phase 1 and a zero
// count.
void SwipePrompt::end() {
    phase_ = 1;
    shapes_.fill(false);
    counter_ = 0;
    barValue_ = 1;
    barsVisible_ = false;
    labelVisible_ = false;
}

} // namespace reader
