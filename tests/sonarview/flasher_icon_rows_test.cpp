// The flasher's pictures, made by the unit at run time (frames, rings,
// dashboard icons; the only IMAGE32 icons with runs), drawn by rows against
// the pixel-by-pixel reference at every edge position of the clip rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sonarview/t_n_history_flasher.h"
#include "support/image32_rows_check.h"

namespace {

TEST(FlasherIconRows, EveryFlasherPictureMatchesThePixelDrawingAtEveryEdge) {
  T_N_HISTORY_vMakeFlasherIcons();
  std::vector<const ICON*> icons = {&Ice_Flasher_Full_Background,
                                    &Ice_Flasher_Half_Background,
                                    &Ice_Flasher_Zoom_Ring_0,
                                    &Ice_Flasher_Range_Mode_Auto,
                                    &Ice_Flasher_Range_Mode_Manual,
                                    &Ice_Flasher_CHIRP_Icon_Half_1,
                                    &Ice_Flasher_CHIRP_Icon_Half_Off,
                                    &Ice_Flasher_CHIRP_Icon_Full_1,
                                    &Ice_Flasher_CHIRP_Icon_Full_Off,
                                    &Ice_Flasher_CHIRP_Icon_Full_Large,
                                    &Ice_Flasher_CHIRP_Icon_Half_Small,
                                    &Ice_Flasher_Cone_Angle_Wide,
                                    &Ice_Flasher_Cone_Angle_Dual,
                                    &Ice_Flasher_Half_Cone_Angle_Narrow};
  for (const ICON* i : s_pZoomArcIconList) icons.push_back(i);
  for (const ICON* i : s_pZoomFlasherIconList480x800) icons.push_back(i);
  for (const ICON* i : s_FlasherBattery) icons.push_back(i);
  for (const ICON* i : s_pGainIconList) icons.push_back(i);
  for (const ICON* i : s_pPaletteIconList) icons.push_back(i);
  int checked = 0;
  for (size_t k = 0; k < icons.size(); ++k) {
    const ICON* icon = icons[k];
    if (icon == nullptr || icon->eCompression != ICON_PNG_IMAGE32 || icon->pBitmap == nullptr) continue;
    EXPECT_EQ(image32_rows_check::rows_differ_from_reference(*icon, "flasher picture " + std::to_string(k)), "");
    ++checked;
  }
  // The frames and the ring at least are pictures of records.
  EXPECT_GE(checked, 3);
}

}  // namespace
