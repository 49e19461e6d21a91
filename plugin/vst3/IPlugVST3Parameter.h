#pragma once
// Texts and value conversions between the kit's parameters and the VST3 host.
#include "IParam.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace vst3_text {
// Copies at most 127 characters, widening each byte.
void to_string128(const char* text, Steinberg::Vst::String128 out);
}  // namespace vst3_text

double vst3_to_normalized(const IParam& p, double plain);
double vst3_to_plain(const IParam& p, double normalized);
// The text a host shows for a normalised value.
void vst3_display_text(const IParam& p, double normalized, Steinberg::Vst::String128 out);

// One product parameter as the host sees it; the kit parameter is not owned.
class IPlugParameter : public Steinberg::Vst::Parameter {
 public:
  IPlugParameter(IParam* param, Steinberg::Vst::ParamID id);
  void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;
  OBJ_METHODS(IPlugParameter, Parameter)

 private:
  IParam* mParam;
};
