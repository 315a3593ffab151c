#pragma once
// Bounded waits for tests: bytes crossing a pseudo-terminal, a timer firing, a thread finishing.

#include <functional>

// Until the condition holds or `ms` have passed; whether it came true. Lets Qt events run while it waits
// when there is an application object, so timers and queued signals keep working.
bool waitFor(const std::function<bool()>& condition, int ms = 3000);
