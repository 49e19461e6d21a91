#pragma once
// Brings the top-level window with this caption to the front, when a display is there and
// such a window exists; otherwise does nothing.
void BringWindowToFront(const char* caption);
