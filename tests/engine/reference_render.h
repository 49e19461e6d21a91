#pragma once
// A frozen copy of the render as it was before it was rearranged for speed: voice by voice,
// frame by frame, in the plainest order. The equivalence test holds the engine's render to it.
#include "vandril.h"

// One block as vandril::RenderBlock renders it, for an engine with no on-screen keyboard note,
// no pending note-map rebuild and no other thread loading samples meanwhile.
void reference_render_block(vandril& engine, double** outputs, int frames);
