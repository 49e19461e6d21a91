#pragma once
// Builds every control of the instrument's editor into gui, in the order that decides which
// lies on top, and keeps the plug-in's and the engine's pointers to them.
class IGraphics;
class varnix;

void build_editor(varnix& plug, IGraphics& gui);
