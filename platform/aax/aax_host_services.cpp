/*
 * Holds the registration's host services in an atomic pointer; each assertion report loads it once
 * and passes empty strings for a null source or condition.
 */
#include "aax_host_services.h"

#include <atomic>

namespace {
std::atomic<AAX_IHostServices*> current_services{nullptr};
}

void AAX_SetHostServices(AAX_IHostServices* services) { current_services.store(services); }

AAX_IHostServices* AAX_GetHostServices() { return current_services.load(); }

void AAX_ReportAssertFailure(const char* source, int32_t line, const char* condition) {
  if (AAX_IHostServices* services = current_services.load())
    services->HandleAssertFailure(source ? source : "", line, condition ? condition : "", kAAX_Assert_Log);
}
