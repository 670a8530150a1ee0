// The kit stand-in's set-up calls: what it refuses, and what its own set-up
// hands itself.
#include <gtest/gtest.h>

#include "vendorkit/vendor_kit.h"

namespace {

// Slot 5 is the last accepted and 6 the first refused; refused calls do not raise the count of
// fonts.
TEST(VendorKit, RefusesWhatItCannotKeep) {
  vendor_kit::reset();
  FONT f{};
  fnt_INIT_Vendor09x15(&f);
  EXPECT_EQ(gr_AddFont(6, &f), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_AddFont(-1, &f), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_AddFont(0, nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_SetColorPalette(nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_AddFont(5, &f), VENDOR_OK);
  EXPECT_EQ(vendor_kit::record().fonts_added, 1);
  EXPECT_EQ(vendor_kit::record().fonts[5], &f);
  // The record holds the address of the local font, so it is cleared before that font goes away.
  vendor_kit::reset();
}

TEST(VendorKit, SetupTakesPaletteFontsAndPatterns) {
  vendor_kit::reset();
  // Static, so the address handed to the set-up outlives the call; the test compares pointers, not
  // colours.
  static const COLOR palette[108] = {};
  VENDOR_KIT_vSetup(palette);
  const vendor_kit::RECORD r = vendor_kit::record();
  EXPECT_EQ(r.palette, palette);
  EXPECT_EQ(r.fonts_added, 6);
  EXPECT_EQ(r.patterns_installed, 1);
  for (int i = 0; i < VENDOR_FONT_SLOTS; ++i) {
    ASSERT_NE(r.fonts[static_cast<size_t>(i)], nullptr) << i;
    EXPECT_NE(r.fonts[static_cast<size_t>(i)]->cell_height, 0) << i;
  }
  vendor_kit::reset();
}

}  // namespace
