#pragma once
// Rewriting a file the user owns (settings, the registry's INI files) without undoing what the
// user made of it: the file keeps its mode, a symlink is written through to its target, and
// the new text replaces the old whole (written beside it as "<file>.tmp-<pid>-<n>", then
// renamed), so a crash never leaves it torn. The copy is never more readable than the file,
// and copies left by a writer that died are removed at the next write: one bearing this
// process's pid whenever this process is not writing it (in a PID namespace every run has the
// same pid), another pid's once that process is gone. A leftover never stops a write: a name
// taken by something not ours to remove is passed over. A read-only file, a
// symlink loop, a file with other hard links, or a folder that cannot take the new file, is
// left alone.
#include <string>

// The file a write to path changes: path itself, or the end of its chain of symlinks.
std::string user_file_target(const std::string& path);

// Replaces the file at path (through its symlinks) with text. False, with the reason in
// *error, when it cannot: the file is read-only, not a regular file, hard-linked or a symlink
// loop, or its folder is missing, read-only or not a folder. Nothing is changed then.
bool replace_user_file(const std::string& path, const std::string& text, std::string* error);

// For tests: called with the temporary's path once its text is in, before it gets the file's
// mode and is renamed. Null for none.
using user_file_hook = void (*)(const char* temporary);
void set_user_file_hook(user_file_hook hook);
