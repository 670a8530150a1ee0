// The object texts' set-up. Renders of one task follow each other, and the
// view thread's queries read a consistent copy: one small lock.
#include "vendorkit/xp_objects.h"

#include <mutex>

#include "vendorkit/pltr_draw.h"

namespace {

std::mutex s_lock;
XP_SETUP s_setup{0, nullptr, -1, nullptr, nullptr, PL_METERS, FALSE};

}  // namespace

ERRORCODE xp_Init(SINT iLanguage, const RESOURCECONTEXT2* pChart, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit) {
  if (pChart == nullptr || iLanguage < 0 || iLanguage >= XP_LANGUAGES) return VENDOR_ERR_ARGUMENT;
  if (iDepthUnit != PL_METERS && iDepthUnit != PL_FEET && iDepthUnit != PL_FATHOMS) return VENDOR_ERR_ARGUMENT;
  const std::lock_guard<std::mutex> guard(s_lock);
  s_setup = XP_SETUP{iLanguage, pChart, pChart->iChartId, pGuide, pPhotos, iDepthUnit, TRUE};
  return VENDOR_OK;
}

ERRORCODE xp_Init(SINT iLanguage, const MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit) {
  if (pMap == nullptr || pMap->bHeaderSet == FALSE || iLanguage < 0 || iLanguage >= XP_LANGUAGES) {
    return VENDOR_ERR_ARGUMENT;
  }
  if (iDepthUnit != PL_METERS && iDepthUnit != PL_FEET && iDepthUnit != PL_FATHOMS) return VENDOR_ERR_ARGUMENT;
  const std::lock_guard<std::mutex> guard(s_lock);
  s_setup = XP_SETUP{iLanguage, nullptr, pMap->sMapHeader.iChartId, pGuide, pPhotos, iDepthUnit, TRUE};
  return VENDOR_OK;
}

XP_SETUP xp_GetSetup(void) {
  const std::lock_guard<std::mutex> guard(s_lock);
  return s_setup;
}

void xp_Reset(void) {
  const std::lock_guard<std::mutex> guard(s_lock);
  s_setup = XP_SETUP{0, nullptr, -1, nullptr, nullptr, PL_METERS, FALSE};
}
