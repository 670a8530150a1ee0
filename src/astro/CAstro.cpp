/*
 * Answers sun and moon queries from one lazily made almanac object, copying its members into the
 * caller's outputs. The sunrise/sunset entry is the one that refreshes it on each call; the moon
 * entries read what the last computation left. So for a new date or position the sunrise/sunset
 * call has to come first, or the moon answers stay those of the earlier day.
 */
#include "astro/CAstro.h"

#include <memory>

namespace {

// Guarded by nothing: only the view task's draw functions call the entries.
std::unique_ptr<CAstroInfo> s_pAstroInfo;

// The cached instance, made and computed for the arguments when there is none.
CAstroInfo& instance(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day, double dTimeZone) {
  if (!s_pAstroInfo) {
    s_pAstroInfo = std::make_unique<CAstroInfo>(dLat, dLon);
    // The result can be ignored: it tells only whether the sun's times exist, and the moon members
    // are filled in before it is returned, polar night or not.
    s_pAstroInfo->bCalculateAlmanac(u32Year, u32Month, u32Day, dTimeZone);
  }
  return *s_pAstroInfo;
}

}  // namespace

BOOLEAN ASTRO_bGetSunriseSunsetTimes(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day,
                                     double dTimeZone, U32* pu32RiseHr, U32* pu32RiseMin, U32* pu32SetHr,
                                     U32* pu32SetMin, U32* pu32NextRiseHr, U32* pu32NextRiseMin) {
  // A NaN coordinate compares unequal even to itself, so it forces a new object on each call.
  if (s_pAstroInfo && (s_pAstroInfo->m_dLatitude != dLat || s_pAstroInfo->m_dLongitude != dLon)) {
    s_pAstroInfo.reset();
  }
  if (!s_pAstroInfo) s_pAstroInfo = std::make_unique<CAstroInfo>(dLat, dLon);
  CAstroInfo& a = *s_pAstroInfo;
  // On FALSE the object stays cached with the new date, so the moon entries and the date of
  // tomorrow already follow it. Seconds are dropped below, not rounded: 5.699 hours gives 5 and
  // 41.
  if (!a.bCalculateAlmanac(u32Year, u32Month, u32Day, dTimeZone)) return FALSE;
  *pu32RiseHr = a.m_u32SunriseHours;
  *pu32RiseMin = a.m_u32SunriseMinutes;
  *pu32SetHr = a.m_u32SunsetHours;
  *pu32SetMin = a.m_u32SunsetMinutes;
  *pu32NextRiseHr = a.m_u32SunriseTomorrowHours;
  *pu32NextRiseMin = a.m_u32SunriseTomorrowMinutes;
  return TRUE;
}

BOOLEAN ASTRO_bGetMoonPhaseDates(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day,
                                 double dTimeZone, U32* pu32NewMonth, U32* pu32NewDay, U32* pu32FullMonth,
                                 U32* pu32FullDay, U32* pu32FirstMonth, U32* pu32FirstDay, U32* pu32ThirdMonth,
                                 U32* pu32ThirdDay) {
  // No year is handed out: asked in December, a month of 1 means January of the next year.
  const CAstroInfo& a = instance(dLat, dLon, u32Year, u32Month, u32Day, dTimeZone);
  *pu32NewMonth = a.m_u32NextNewMoon_u32Month;
  *pu32NewDay = a.m_u32NextNewMoon_u32Day;
  *pu32FullMonth = a.m_u32NextFullMoon_u32Month;
  *pu32FullDay = a.m_u32NextFullMoon_u32Day;
  *pu32FirstMonth = a.m_u32NextFirstQuarterMoon_u32Month;
  *pu32FirstDay = a.m_u32NextFirstQuarterMoon_u32Day;
  *pu32ThirdMonth = a.m_u32NextLastQuarterMoon_u32Month;
  *pu32ThirdDay = a.m_u32NextLastQuarterMoon_u32Day;
  return TRUE;
}

BOOLEAN ASTRO_bGetNextMoonPhase(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day, double dTimeZone,
                                U32* pu32MoonPhase, U32* pu32NextMonth, U32* pu32NextDay) {
  const CAstroInfo& a = instance(dLat, dLon, u32Year, u32Month, u32Day, dTimeZone);
  // Each principal phase shares a case with the octant after it, because on the day of a phase its
  // own next date is still today. On the day of a full moon the answer is therefore the last
  // quarter, 7, not the full moon again.
  switch (a.m_eQuadrum) {
    case CAstroInfo::AstroQuadrumNewMoon:
    case CAstroInfo::AstroQuadrumWaxingCrescent:
      *pu32MoonPhase = CAstroInfo::AstroQuadrumFirstQuarter;
      *pu32NextMonth = a.m_u32NextFirstQuarterMoon_u32Month;
      *pu32NextDay = a.m_u32NextFirstQuarterMoon_u32Day;
      break;
    case CAstroInfo::AstroQuadrumFirstQuarter:
    case CAstroInfo::AstroQuadrumWaxingGibbous:
      *pu32MoonPhase = CAstroInfo::AstroQuadrumFullMoon;
      *pu32NextMonth = a.m_u32NextFullMoon_u32Month;
      *pu32NextDay = a.m_u32NextFullMoon_u32Day;
      break;
    case CAstroInfo::AstroQuadrumFullMoon:
    case CAstroInfo::AstroQuadrumWaningGibbous:
      *pu32MoonPhase = CAstroInfo::AstroQuadrumThirdQuarter;
      *pu32NextMonth = a.m_u32NextLastQuarterMoon_u32Month;
      *pu32NextDay = a.m_u32NextLastQuarterMoon_u32Day;
      break;
    case CAstroInfo::AstroQuadrumThirdQuarter:
    case CAstroInfo::AstroQuadrumWaningCrescent:
      *pu32MoonPhase = CAstroInfo::AstroQuadrumNewMoon;
      *pu32NextMonth = a.m_u32NextNewMoon_u32Month;
      *pu32NextDay = a.m_u32NextNewMoon_u32Day;
      break;
  }
  return TRUE;
}

BOOLEAN ASTRO_bGetDateTomorrow(U32* pu32Day, U32* pu32Month, U32* pu32Year) {
  // A cached object has always been through a computation, which sets tomorrow's date before the
  // sun's times. Cached 31 December 2024 gives 1, 1, 2025.
  if (!s_pAstroInfo) return FALSE;
  *pu32Day = s_pAstroInfo->m_u32DayTomorrow;
  *pu32Month = s_pAstroInfo->m_u32MonthTomorrow;
  *pu32Year = s_pAstroInfo->m_u32YearTomorrow;
  return TRUE;
}

// The cache keeps ownership: the pointer dangles after a drop or a sunrise/sunset call for another
// position.
const CAstroInfo* ASTRO_pCachedInstance() { return s_pAstroInfo.get(); }

void ASTRO_vDropCachedInstance() { s_pAstroInfo.reset(); }
