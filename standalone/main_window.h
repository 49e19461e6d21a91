#pragma once
// The standalone program's main window and its message loop.

// Creates the main window with the editor inside; false when there is no display, in which
// case the program runs on without a window.
bool CreateMainWindow();
bool MainWindowExists();
// Runs until the main window is destroyed (Quit, the close box) or the process is asked to
// end (SIGTERM, SIGINT). Without a window it waits for such a request.
void RunMessageLoop();
void DestroyMainWindow();
