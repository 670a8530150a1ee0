// The kit's chart-object texts: the set-up a render gives it before drawing
// (the language of object texts, the chart's text resources and those of its
// guide and photo companions, the depth unit), which the object texts and
// queries of the drawn chart then use.
#pragma once

#include "vendorkit/ch2_chart.h"

// Object-text languages the kit knows: 0 to XP_LANGUAGES - 1.
inline constexpr SINT XP_LANGUAGES = 32;

// What the last xp_Init set up.
struct XP_SETUP {
  SINT iLanguage;                    // object-text language
  const RESOURCECONTEXT2* pChart;    // the drawn chart's text resources
  const RESOURCECONTEXT2* pGuide;    // its guide companion's, or null
  const RESOURCECONTEXT2* pPhotos;   // its photo companion's, or null
  SINT iDepthUnit;                   // PL_METERS, PL_FEET or PL_FATHOMS
  BOOLEAN bReady;                    // an xp_Init was accepted
};

// Sets up the object texts for the chart about to be drawn. The companions
// may be null; the chart may not. VENDOR_ERR_ARGUMENT (and the set-up as it
// was) for a null chart, a language outside 0 to XP_LANGUAGES - 1 or a depth
// unit other than 1, 2 or 3.
ERRORCODE xp_Init(SINT iLanguage, const RESOURCECONTEXT2* pChart, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit);
// The set-up in force (bReady FALSE before the first accepted xp_Init).
XP_SETUP xp_GetSetup(void);
// Tests: back to no set-up.
void xp_Reset(void);
