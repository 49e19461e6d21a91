#pragma once
// The effect's two creation routines. Host's user-interface thread; no exception leaves them.
#include "aax_effect.h"

// Kind 0: one plug-in object on preset 0, as its parameters face; null when none could be made.
AAX_IObject* CreateEffectParameters() noexcept;
// Kind 1: the kit's editor object; null when none could be made.
AAX_IObject* CreateEffectGUI() noexcept;
