#pragma once
// The standalone program's main window and its message loop.

// Creates the main window with the editor inside; false when there is no display, in which
// case the program runs on without a window.
bool CreateMainWindow();
bool MainWindowExists();
// Catches SIGTERM, SIGINT and SIGHUP from here on; the first thing the program does.
void ListenForEndSignals();
// Whether one of those signals has come.
bool EndRequested();
// Runs until the main window is destroyed (Quit, the close box) or the process is asked to
// end (SIGTERM, SIGINT, SIGHUP, also before the loop ran). Without a window it waits for such
// a request.
void RunMessageLoop();
void DestroyMainWindow();
