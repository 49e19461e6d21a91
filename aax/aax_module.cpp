// The module's exports: registration reaches the description; nothing else is offered.
#include "aax_module.h"

#include "IPlugAAX.h"
#include "IPlugAAX_Describe.h"

#define AAX_EXPORT __attribute__((visibility("default")))

namespace {
// The layer's own version number, answered to hosts that ask.
constexpr uint64_t kLayerVersion = 0x0001000000000000ull;

// The host's services for the length of one registration.
class host_services_scope {
 public:
  explicit host_services_scope(AAX_IHostServices* host) : previous(AAX_GetHostServices()) { AAX_SetHostServices(host); }
  ~host_services_scope() { AAX_SetHostServices(previous); }
  host_services_scope(const host_services_scope&) = delete;
  host_services_scope& operator=(const host_services_scope&) = delete;

 private:
  AAX_IHostServices* previous;
};
}  // namespace

extern "C" {

AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_IHostServices* host, AAX_ICollection* collection) {
  try {
    host_services_scope services(host);
    return GetEffectDescriptions(collection);
  } catch (...) {
    return AAX_ERROR_INTERNAL;
  }
}

AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices*) { return AAX_SUCCESS; }

AAX_EXPORT AAX_Result ACFShutdown() { return AAX_SUCCESS; }

AAX_EXPORT AAX_Result ACFCanUnloadNow() {
  return IPlugAAX::LiveObjects() == 0 ? AAX_SUCCESS : AAX_ERROR_OBJECTS_ALIVE;
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version) {
  if (!version) return AAX_ERROR_NULL_OBJECT;
  *version = kLayerVersion;
  return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFGetClassFactory(const void*, void** factory) {
  if (factory) *factory = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_IHostServices*, void*) { return AAX_ERROR_UNIMPLEMENTED; }

}  // extern "C"
