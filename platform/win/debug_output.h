#pragma once
// The kit's debug-message routine: one formatted line to the debugger output, which on this
// system is standard error. Trailing white space is dropped and one line end added.
void DebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
