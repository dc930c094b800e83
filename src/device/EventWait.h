#pragma once
// Waits that keep the program alive: a nested event loop runs until its
// condition holds, so input reports, timers and the user interface are
// handled while a command waits. Whatever changes a condition calls
// WakeWaits(); every waiting loop then looks at its condition again. A loop
// that ends without having been woken was ended by the application quitting.

#include <functional>

namespace halvorn {

// Processes events until done() holds or the application quits; false when it
// ended because the application quits.
bool WaitUntil(const std::function<bool()>& done);

// Makes every running wait look at its condition again.
void WakeWaits();

// True once the application has begun to quit (seen by a wait, or
// QCoreApplication shutting down).
bool ApplicationQuitting();

} // namespace halvorn
