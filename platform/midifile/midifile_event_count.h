#pragma once
// The count of events the song reader would build from a file, made without building them, so
// a file over the song's event cap costs no more than a walk over its bytes.
#include <cstddef>

// Walks the bytes as the reader does (a RIFF/RMID wrapper unwrapped, then every track chunk
// with the reader's own message lengths) and counts every event it would build, also from a
// file it refuses in the end: never fewer than the reader builds. Stops once past limit.
std::size_t count_song_events(const void* bytes, std::size_t size, std::size_t limit);
