// A host's texts for parameter values, both ways, with hostile input: a text gives a finite
// value within 0..1 whatever it holds, and any value, however far out, gives a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vst3_fixture.h"

using namespace vst3_test;

// Note Detune shows whole numbers from 0 to 100.
TEST_F(Vst3Plugin, ParameterTextsGiveFiniteValuesAndEveryValueGivesATextForTheHost) {
  const ParamID id = kNoteDetune;
  ASSERT_EQ(plug.controller->normalizedParamToPlain(id, 0), 0);
  ASSERT_EQ(plug.controller->normalizedParamToPlain(id, 1), 100);

  struct text_row {
    const char* text;
    double plain;  // the number read, before the range limits it
  };
  const text_row texts[] = {
      {"nan", 0}, {"-nan", 0}, {"inf", 0},  {"-inf", 0}, {"1e999", 0},  {"abc", 0},
      {"", 0},    {"150", 150}, {"-3", -3}, {"7.9", 7.9}, {" 42 dB", 42}, {"0x10", 0},
  };
  for (const text_row& r : texts) {
    SCOPED_TRACE(::testing::Message() << "text \"" << r.text << "\"");
    String128 text;
    to_utf16(r.text, text);
    ParamValue normalized = -1;
    ASSERT_EQ(plug.controller->getParamValueByString(id, text, normalized), kResultOk);
    ASSERT_TRUE(std::isfinite(normalized));
    EXPECT_GE(normalized, 0);
    EXPECT_LE(normalized, 1);
    EXPECT_NEAR(plug.controller->normalizedParamToPlain(id, normalized), std::clamp(r.plain, 0.0, 100.0), 1e-9);
  }

  const double inf = std::numeric_limits<double>::infinity();
  struct value_row {
    double normalized;
    const char* text;  // null: any whole number
  };
  const value_row values[] = {
      {std::nan(""), nullptr}, {inf, nullptr}, {-inf, nullptr}, {1e300, nullptr}, {-1e300, nullptr},
      {-0.5, "-50"},           {1.5, "150"},   {0.5, "50"},     {0.079, "7"},
  };
  for (const value_row& r : values) {
    SCOPED_TRACE(::testing::Message() << "value " << r.normalized);
    String128 text{};
    ASSERT_EQ(plug.controller->getParamStringByValue(id, r.normalized, text), kResultOk);
    const std::string shown = to_utf8(text);
    ASSERT_FALSE(shown.empty());
    const size_t digits = shown[0] == '-' ? 1 : 0;
    EXPECT_LT(digits, shown.size());
    EXPECT_TRUE(std::all_of(shown.begin() + static_cast<long>(digits), shown.end(), [](char c) { return c >= '0' && c <= '9'; }))
        << shown;
    if (r.text) {
      EXPECT_EQ(shown, r.text);
    }
  }
}
