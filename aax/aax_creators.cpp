#include "aax_creators.h"

#include <memory>

#include "identity.h"
#include "varnix.h"

AAX_IObject* CreateEffectParameters() noexcept {
  try {
    varnix_instance_info info;
    info.format_kind = varnix_identity::kFormatAAX;
    std::unique_ptr<varnix> plug(MakePlug(info));
    if (!plug) return nullptr;
    // The constructor leaves the custom preset current; like the other builds, start from
    // preset 0 so the parameters and the engine agree before the host sees either.
    {
      critical_section_guard lock(plug->mMutex);
      plug->RestorePreset(0);
    }
    AAX_CIPlugParameters* face = plug.release();
    return face;
  } catch (...) {
    return nullptr;
  }
}

AAX_IObject* CreateEffectGUI() noexcept {
  try {
    return new AAX_CEffectGUI_IPLUG();
  } catch (...) {
    return nullptr;
  }
}
