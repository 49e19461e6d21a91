#pragma once
// The host's services a module may use while it registers: for now the assertion report.
#include <cstdint>

#include "aax_types.h"

class AAX_IHostServices {
 public:
  virtual ~AAX_IHostServices() = default;
  virtual AAX_Result HandleAssertFailure(const char* source, int32_t line, const char* condition, int32_t flags) = 0;
};

// The services of the registration in progress (null: the host offers none). Set by the
// module's registration entry for the length of one registration.
void AAX_SetHostServices(AAX_IHostServices* services);
AAX_IHostServices* AAX_GetHostServices();

// Reports a failed condition when the host offers the service; nothing otherwise.
void AAX_ReportAssertFailure(const char* source, int32_t line, const char* condition);
