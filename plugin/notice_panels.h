#pragma once
// The notices over the editor: the update panel with its two texts, the download panel, the
// announcement and the consent panel, attached in that order, and the start-up sequence that
// decides which of them shows.
#include <functional>

class IGraphics;
class varnix;

// Controls attach_notice_panels attaches.
constexpr int kNoticePanelControls = 6;

// Runs the update check (blocking on the versions page), may fetch an announcement picture,
// reads the consent markers into the plug-in's statistics flags and shows at most one notice.
void attach_notice_panels(varnix& plug, IGraphics& gui);
// The same with the one-in-twenty draw of the announcement replaced (tests).
void attach_notice_panels(varnix& plug, IGraphics& gui, const std::function<int()>& announcement_draw);
