#include "IPlugVST3Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Steinberg;
using namespace Steinberg::Vst;

void vst3_text::to_string128(const char* text, String128 out) {
  int i = 0;
  for (; text && text[i] && i < 127; ++i) out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

double vst3_to_normalized(const IParam& p, double plain) {
  if (p.GetMax() == p.GetMin()) return 0;
  plain = std::clamp(plain, p.GetMin(), p.GetMax());
  return std::pow((plain - p.GetMin()) / (p.GetMax() - p.GetMin()), 1.0 / p.GetShape());
}

double vst3_to_plain(const IParam& p, double normalized) {
  return std::pow(normalized, p.GetShape()) * (p.GetMax() - p.GetMin()) + p.GetMin();
}

void vst3_display_text(const IParam& p, double normalized, String128 out) {
  double plain = vst3_to_plain(p, normalized);
  char text[32];
  if (p.GetPrecision() == 0)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(plain));
  else
    std::snprintf(text, sizeof text, "%.*f", p.GetPrecision(), plain);
  vst3_text::to_string128(text, out);
}

IPlugParameter::IPlugParameter(IParam* param, ParamID id) : mParam(param) {
  vst3_text::to_string128(param->GetNameForHost(), info.title);
  vst3_text::to_string128(param->GetLabelForHost(), info.units);
  info.id = id;
  info.stepCount = 0;
  info.defaultNormalizedValue = vst3_to_normalized(*param, param->GetDefault());
  valueNormalized = info.defaultNormalizedValue;
  info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
  info.unitId = kRootUnitId;
  precision = param->GetPrecision();
}

void IPlugParameter::toString(ParamValue normalized, String128 string) const {
  vst3_display_text(*mParam, normalized, string);
}

bool IPlugParameter::fromString(const TChar* string, ParamValue& normalized) const {
  char text[128];
  int i = 0;
  for (; string && string[i] && i < 127; ++i) text[i] = static_cast<char>(string[i] < 128 ? string[i] : '?');
  text[i] = 0;
  normalized = vst3_to_normalized(*mParam, std::strtod(text, nullptr));
  return true;
}

ParamValue IPlugParameter::toPlain(ParamValue normalized) const { return vst3_to_plain(*mParam, normalized); }
ParamValue IPlugParameter::toNormalized(ParamValue plain) const { return vst3_to_normalized(*mParam, plain); }
