#pragma once
// The state of the pointer's buttons at this moment, independent of pending
// pointer events.

namespace halvorn {

// Whether the primary button is held now. When the user has swapped the
// buttons (left-handed), the primary one is the physical right button.
bool IsPrimaryButtonDown();

} // namespace halvorn
