#include "IPlugVST3Parameter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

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

namespace {

// The whole part of v as an int; a value no int holds gives the nearest int, NaN gives 0.
int truncated_int(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

// The leading decimal number of text (blanks, sign, digits, point, digits, exponent), or 0 when
// there is none or it is not finite. No "inf", "nan" or hexadecimal forms; the point is always '.'.
double leading_decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // from_chars reads the rest as the decimal grammar does, but would also take a second sign and
  // the words "inf" and "nan": the number starts with a digit or a point.
  if (!((*p >= '0' && *p <= '9') || *p == '.')) return 0;
  double value = 0;
  const auto [end, error] = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

}  // namespace

void vst3_display_text(const IParam& p, double normalized, String128 out) {
  double plain = vst3_to_plain(p, normalized);
  char text[32];
  if (p.GetPrecision() == 0)
    std::snprintf(text, sizeof text, "%d", truncated_int(plain));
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
  normalized = vst3_to_normalized(*mParam, leading_decimal(text));
  return true;
}

ParamValue IPlugParameter::toPlain(ParamValue normalized) const { return vst3_to_plain(*mParam, normalized); }
ParamValue IPlugParameter::toNormalized(ParamValue plain) const { return vst3_to_normalized(*mParam, plain); }
