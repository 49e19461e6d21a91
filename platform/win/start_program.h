#pragma once
// Starting a program as a program of its own: xdg-open opens a file with the desktop's
// application for its type and never runs one, so a program is started here itself.

// Starts the regular file at path, when the user may run it, with no arguments, in a session
// of its own and not as a child of this process (nothing waits for it, and it outlives the
// host). False, with nothing started, when path names anything else or the start fails.
bool start_program(const char* path);
