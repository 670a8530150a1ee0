// The text instructions' shared font is made once per process, at the
// resolution of the first caller, and serves every later caller whatever
// resolution it passes. In the unit the chart task's first frame makes it, at
// the display's resolution (the interface's 4,634 dots a metre); in this test
// program any test that builds a text instruction could come first, with a
// resolution of its own, and the pictures of the tests after it would depend
// on the order the tests ran in. So the font is made before any test, as the
// unit makes it.
#include <gtest/gtest.h>

#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzS52Symbology.h"

namespace duz_shared_font_env {
namespace {

constexpr int kDisplayDotsPerMetre = 4634;
constexpr double kMetresPerPoint = 0.0254 / 72.0;

class SharedFont : public ::testing::Environment {
 public:
  void SetUp() override {
    duz_test::EnsureGuiApplication();
    (void)DuzLib::ENC_FONT(static_cast<float>(kDisplayDotsPerMetre * kMetresPerPoint));
  }
};

[[maybe_unused]] ::testing::Environment* const kSharedFont = ::testing::AddGlobalTestEnvironment(new SharedFont);

}  // namespace
}  // namespace duz_shared_font_env
