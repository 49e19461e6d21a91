#pragma once
// The module's exports, as a host (or a test) calls them after dlopen.
#include <cstdint>

#include "aax_descriptors.h"
#include "aax_host_services.h"

extern "C" {
// Describes the instrument into the host's collection; the host's services (may be null) take
// the assertion reports of this registration.
AAX_Result ACFRegisterPlugin(AAX_IHostServices* host, AAX_ICollection* collection);
AAX_Result ACFStartup(AAX_IHostServices* host);
AAX_Result ACFShutdown();
// AAX_SUCCESS once no object of the module lives any more, so the host may unload it.
AAX_Result ACFCanUnloadNow();
AAX_Result ACFGetSDKVersion(uint64_t* version);
// Neither is offered: instances come from the description's creation routines.
AAX_Result ACFGetClassFactory(const void* class_id, void** factory);
AAX_Result ACFRegisterComponent(AAX_IHostServices* host, void* component);
}

using ACFRegisterPluginProc = AAX_Result (*)(AAX_IHostServices*, AAX_ICollection*);
using ACFCanUnloadNowProc = AAX_Result (*)();
