// The defaults of the navigation task's settings, and the reset of its
// transient state.
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_tick.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/system_states.h"
#include "runtime/t_nvram.h"
#include "text/phrases.h"
#include "unit/u_movinand.h"

namespace {

// The mark for no waypoint, as stored in ITWP and IGWP.
constexpr U32 kNone = 0xFFFF;
constexpr float kOffsetSpeed = 2.2352f;  // 5 mph

bool domestic() { return MODEL_bDomesticModel() != FALSE; }
// Read from the SICE setting on each call, so a change of mode counts from the next call on.
bool ice_mode() {
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  return ice != FALSE;
}

// The id is taken as an array of five characters, so a literal that is not four characters long
// does not compile. The name is optional and dereferenced when given.
void u32(const char (&id)[5], U32 v, U32 p, DATA_TYPE t = D_UNKNOWN, const ARRAY_OF_STRING_PTRS* name = nullptr) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, p, t, name != nullptr ? *name : nullptr, DB_NEVER_EXPIRES);
}
void s32(const char (&id)[5], S32 v, U32 p, DATA_TYPE t = D_UNKNOWN, const ARRAY_OF_STRING_PTRS* name = nullptr) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, p, t, name != nullptr ? *name : nullptr, DB_NEVER_EXPIRES);
}
void flt(const char (&id)[5], double v, U32 p, DATA_TYPE t = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), static_cast<float>(v), p, t, nullptr, DB_NEVER_EXPIRES);
}
void bln(const char (&id)[5], BOOLEAN v, U32 p, const ARRAY_OF_STRING_PTRS* name = nullptr) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, p, D_UNKNOWN, name != nullptr ? *name : nullptr,
                                      DB_NEVER_EXPIRES);
}
BOOLEAN B(bool b) { return b ? TRUE : FALSE; }

// A distance or depth given in feet on domestic models, metres otherwise.
double dist(double feet, double metres) {
  // The two arguments are round figures for each kind of user and not conversions of each other:
  // dist(16, 5) is 16 feet, about 4.88 metres, on a domestic model and 5 metres elsewhere.
  return domestic() ? dConvertToInternal(feet, D_DISTANCE, U_FEET) : dConvertToInternal(metres, D_DISTANCE, U_METRES);
}
double depth(double feet, double metres) {
  return domestic() ? dConvertToInternal(feet, D_DEPTH, U_FEET) : dConvertToInternal(metres, D_DEPTH, U_METRES);
}

// True when the item can be fetched and its value is valid; one without the other is not enough.
bool usable(const char (&id)[5]) {
  DB_DATA_TYPE v{};
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetch(FOURCC(id), &v, &valid, nullptr) != FALSE && valid != FALSE;
}

// The last argument differs between settings: the two switches SDH0 and SHP0 are subscribed with
// updates on, the ranges and safe depth items with updates off.
void subscribe_changes(const char (&id)[5], bool updates) {
  H_DATABASE_bRegisterForDataWithConditions(FOURCC(id), M_NAV, TRUE, FALSE, updates ? TRUE : FALSE);
}

// A forced reset writes the start point at normal priority, except in the point-of-sale state,
// where it stays at the default-setting priority.
void simulator_start(bool forced) {
  U32 state = STATE_STARTUP;
  const bool pos = H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE &&
                   state == STATE_POINT_OF_SALE;
  const U32 p = forced && !pos ? P_NORMAL : P_DEFAULT_SETTING;
  const S32* at = NAV_SIM_START;
  // Ice mode is tested first, so it wins over a contour card.
  if (ice_mode()) {
    at = NAV_SIM_START_ICE;
  } else if (U_MOVINAND_eGetMovinandState(0) == MOVINAND_STATE_BATHORIX) {
    at = NAV_SIM_START_CONTOURS;
  }
  // A start point that the testing aid gave at start wins over the first
  // boot's factory defaults, which come while the quick set-up is pending.
  const BOOLEAN f = forced ? TRUE : FALSE;
  // Latitude and longitude are tested separately, so each given item is kept on its own.
  if (T_NVRAM_bGivenItemHolds(FOURCC("SNLT"), f) == FALSE) s32("SNLT", at[0], p, D_POSITION_LAT_MM);
  if (T_NVRAM_bGivenItemHolds(FOURCC("SNLN"), f) == FALSE) s32("SNLN", at[1], p, D_POSITION_LON_MM);
}

// Exactly one of two sets of views is switched on. In ice mode these are SV17 and SV19; otherwise
// SVNA, SVHI, SVCB, SVCC and SVCO. The SVCH, SV20, SVIC and SVI2 items are off in both.
void view_rotation(U32 P) {
  const bool ice = ice_mode();
  bln("SV17", B(ice), P, &Chart_View);
  bln("SVNA", B(!ice), P, &Chart_View);
  bln("SVHI", B(!ice), P, &Birds_Eye_View);
  bln("SVCH", FALSE, P, &Chart_Plus_Pilot_Book_View);
  s32("SZCH", 50, P, D_UNKNOWN, &Chart_Plus_Pilot_Book_View);
  bln("SVCB", B(!ice), P, &Chart_Birds_Eye_Combo_View);
  s32("SZCB", 50, P, D_UNKNOWN, &Chart_Birds_Eye_Combo_View);
  bln("SVCC", B(!ice), P, &Chart_Chart_Combo_View);
  bln("SV20", FALSE, P, &Chart_Chart_Combo_View);
  s32("SZCC", 50, P, D_UNKNOWN, &Chart_Chart_Combo_View);
  bln("SVCO", B(!ice), P, &Chart_Sonar_Combo_View);
  bln("SV19", B(ice), P, &Chart_Sonar_Combo_View);
  s32("SZCO", 40, P, D_UNKNOWN, &Chart_2D_Combo_View);
  bln("SVIC", FALSE, P, &Chart_Instrument_View);
  bln("SVI2", FALSE, P, &Chart_Plus_Birds_Eye_Instrument_View);
  s32("SZI2", 50, P, D_UNKNOWN, &Chart_Plus_Birds_Eye_Instrument_View);
}

// The live map's display settings from the factory, in the order they are
// written. One table for the defaults written at start and for the value a
// reader gets while no item was fetched yet.
enum class LIVE_KIND : U8 { U32, S32, DEPTH };
// A depth uses the feet and metres fields and ignores value; the other kinds use value alone. The
// id keeps its terminator so that it fits the helpers and FOURCC.
struct LIVE_DEFAULT {
  char id[5];
  LIVE_KIND kind;
  S32 value;       // U32 and S32 items
  double feet;     // depths: domestic models
  double metres;   // depths: other models
};
// The order of the rows is the order of writing, so a new row belongs where its setting should be
// written. An id should stand here once, since T_NAV_bLiveMapFactoryValue stops at the first
// match.
constexpr LIVE_DEFAULT kLiveMapDefaults[] = {
    {"SACN", LIVE_KIND::DEPTH, 0, 0.0, 0.0},   {"SACX", LIVE_KIND::DEPTH, 0, 50.0, 15.24},
    {"SACT", LIVE_KIND::U32, 0, 0, 0},  {"SART", LIVE_KIND::U32, 0, 0, 0},  {"SACH", LIVE_KIND::U32, 1, 0, 0},
    {"SARO", LIVE_KIND::U32, 0, 0, 0},  {"SACB", LIVE_KIND::U32, 1, 0, 0},  {"SARA", LIVE_KIND::U32, 2, 0, 0},
    {"SACI", LIVE_KIND::U32, 0, 0, 0},  {"SARI", LIVE_KIND::U32, 0, 0, 0},  {"SCCI", LIVE_KIND::U32, 3, 0, 0},
    {"CMWL", LIVE_KIND::U32, 0, 0, 0},  {"SACL", LIVE_KIND::U32, 1, 0, 0},  {"SARL", LIVE_KIND::U32, 1, 0, 0},
    {"SAC1", LIVE_KIND::U32, 3, 0, 0},  {"SAC2", LIVE_KIND::U32, 1, 0, 0},  {"SAC3", LIVE_KIND::U32, 1, 0, 0},
    {"SAC4", LIVE_KIND::U32, 1, 0, 0},  {"SARC", LIVE_KIND::U32, 1, 0, 0},  {"SACD", LIVE_KIND::U32, 1, 0, 0},
    {"SARD", LIVE_KIND::U32, 1, 0, 0},  {"SACR", LIVE_KIND::U32, 1, 0, 0},  {"SZLC", LIVE_KIND::U32, 1, 0, 0},
    {"SZLL", LIVE_KIND::U32, 0, 0, 0},  {"SZLP", LIVE_KIND::U32, 0, 0, 0},  {"SABL", LIVE_KIND::U32, 0, 0, 0},
    {"SABR", LIVE_KIND::U32, 1, 0, 0},  {"SABT", LIVE_KIND::U32, 1, 0, 0},  {"SABA", LIVE_KIND::U32, 80, 0, 0},
    {"SABI", LIVE_KIND::U32, 10, 0, 0}, {"SABC", LIVE_KIND::U32, 4, 0, 0},  {"SAHL", LIVE_KIND::U32, 0, 0, 0},
    {"SARH", LIVE_KIND::U32, 0, 0, 0},  {"SAVA", LIVE_KIND::U32, 80, 0, 0}, {"SAVI", LIVE_KIND::U32, 10, 0, 0},
    {"SAVC", LIVE_KIND::U32, 1, 0, 0},  {"SAVL", LIVE_KIND::U32, 0, 0, 0},  {"SARV", LIVE_KIND::U32, 0, 0, 0},
    {"SACG", LIVE_KIND::S32, -5, 0, 0}, {"SARE", LIVE_KIND::U32, 1, 0, 0},  {"SACE", LIVE_KIND::U32, 1, 0, 0},
    {"SACC", LIVE_KIND::U32, 2, 0, 0},
};

// Depths are converted when asked for, because the model decides which of the two figures applies.
// SACX is 50 feet or 15.24 metres, the same depth either way.
DB_DATA_TYPE live_default_value(const LIVE_DEFAULT& d) {
  DB_DATA_TYPE v{};
  switch (d.kind) {
    case LIVE_KIND::U32:
      v.u32Val = static_cast<U32>(d.value);
      break;
    case LIVE_KIND::S32:
      v.s32Val = d.value;
      break;
    case LIVE_KIND::DEPTH:
      v.fVal = static_cast<float>(domestic() ? dConvertToInternal(d.feet, D_DEPTH, U_FEET)
                                             : dConvertToInternal(d.metres, D_DEPTH, U_METRES));
      break;
  }
  return v;
}

// Values come through live_default_value, so what is stored here is what
// T_NAV_bLiveMapFactoryValue reports.
void live_map(U32 P) {
  for (const LIVE_DEFAULT& d : kLiveMapDefaults) {
    const DB_DATA_TYPE v = live_default_value(d);
    switch (d.kind) {
      case LIVE_KIND::U32:
        u32(d.id, v.u32Val, P);
        break;
      case LIVE_KIND::S32:
        s32(d.id, v.s32Val, P, D_SIGNED32);
        break;
      case LIVE_KIND::DEPTH:
        flt(d.id, v.fVal, P, D_DEPTH);
        break;
    }
  }
  // SACM is not in the table and is not written here. The mode starts at 1 and the fetch must
  // succeed, so a missing item does not trigger the hook.
  U32 mode = 1;
  if (H_DATABASE_bFetchU32(FOURCC("SACM"), &mode, nullptr, nullptr) != FALSE && mode == 0) {
    NAV_hooks().chartSettings(NAV_CS_RAW_OR_MAP_DATA, 0);
  }
}

}  // namespace

// Answers from the table without reading the stored setting. A null pValue asks just whether the
// id is a live map setting; for an unknown id, FALSE is returned and pValue is left alone.
BOOLEAN T_NAV_bLiveMapFactoryValue(FOURCHARID id, DB_DATA_TYPE* pValue) {
  for (const LIVE_DEFAULT& d : kLiveMapDefaults) {
    if (FOURCC(d.id) != id) continue;
    if (pValue != nullptr) *pValue = live_default_value(d);
    return TRUE;
  }
  return FALSE;
}

// Can be called alone, apart from the full reset, and picks its own priority: normal when forced,
// default-setting otherwise.
void T_NAV_vSetDepthHighlightDefaults(BOOLEAN bForceFactoryDefaults) {
  const U32 Q = bForceFactoryDefaults != FALSE ? P_NORMAL : P_DEFAULT_SETTING;
  bln("SDH0", FALSE, Q);
  subscribe_changes("SDH0", true);
  bln("SHP0", TRUE, Q);
  subscribe_changes("SHP0", true);
  // Each range has ids for its switch, colour, lower and upper depth. The upper figure of a row is
  // the lower figure of the next, as in 20 to 30 and 30 to 40 feet, so the bands join; change them
  // in pairs.
  static const struct {
    const char on[5], colour[5], min[5], max[5];
    BOOLEAN bOn;
    U32 u32Colour;
    double minFt, minM, maxFt, maxM;
  } kRanges[] = {
      {"SHD0", "SHC0", "SWH0", "", TRUE, 0xEC0005, 10, 3, 0, 0},
      {"SH10", "SJ10", "SM10", "SX10", TRUE, 0xF8B920, 20, 6, 30, 9},
      {"SH20", "SJ20", "SM20", "SX20", FALSE, 0xFFFF00, 30, 9, 40, 12},
      {"SH30", "SJ30", "SM30", "SX30", FALSE, 0x500097, 40, 12, 80, 24},
      {"SH40", "SJ40", "SM40", "SX40", FALSE, 0x08F300, 80, 24, 160, 48},
  };
  for (const auto& r : kRanges) {
    bln(r.on, r.bOn, Q);
    subscribe_changes(r.on, false);
    u32(r.colour, r.u32Colour, Q);
    subscribe_changes(r.colour, false);
    flt(r.min, depth(r.minFt, r.minM), Q, D_DEPTH);
    subscribe_changes(r.min, false);
    // A row without an upper id gets neither an upper depth nor a subscription for one.
    if (r.max[0] == 0) continue;
    flt(r.max, depth(r.maxFt, r.maxM), Q, D_DEPTH);
    subscribe_changes(r.max, false);
  }
}

// Writes the safe depth, 7 feet or 2 metres, and its four switches. SCCS is subscribed here
// although its value is not written here.
void T_NAV_vSetSafeDepthDefaults(BOOLEAN bForceFactoryDefaults) {
  const U32 Q = bForceFactoryDefaults != FALSE ? P_NORMAL : P_DEFAULT_SETTING;
  flt("SRDS", depth(7, 2), Q, D_DEPTH);
  bln("SHSR", FALSE, Q);
  bln("SOSR", FALSE, Q);
  bln("SSDS", FALSE, Q);
  bln("SSDJ", FALSE, Q);
  subscribe_changes("SRDS", false);
  subscribe_changes("SCCS", false);
  subscribe_changes("SSDS", false);
}

// The priority P runs through most of the steps: normal for a forced reset, default-setting at an
// ordinary start. Items passed P_NORMAL or P_DEFAULT_SETTING outright are treated alike in both
// cases.
void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const NAV_HOOKS& hooks = NAV_hooks();
  const bool forced = bForceFactoryDefaults != FALSE;
  const U32 P = forced ? P_NORMAL : P_DEFAULT_SETTING;
  // 1.
  if (forced) {
    // The default waypoint icon depends on the model and not on the ice mode setting, and is
    // written on a forced reset alone.
    u32("SWDI", MODEL_bIceModel() != FALSE ? NAV_FIRST_ICE_ICON : 0, P_NORMAL);
    bln("STOS", FALSE, P_NORMAL);
  }
  // 2.
  u32("SUHD", 30, P, D_UNITS);
  u32("SCOR", 0, P);
  u32("SNTI", 1, P, D_TIME);
  // 3.
  flt("SNTD", dist(16, 5), P, D_DISTANCE);
  flt("SNCR", 0.0, P, D_DISTANCE);
  flt("SNAO", dist(300, 100), P, D_DISTANCE);
  flt("SNAA", dist(150, 50), P, D_DISTANCE);
  flt("CNDA", 0.0, P, D_DISTANCE);
  // 4.
  bln("SNWP", FALSE, P);
  bln("SNWD", TRUE, P);
  u32("SSCW", 266, P);
  u32("SSDW", 266, P);
  u32("SDTM", 0, P);
  u32("SCCP", 1, P);
  bln("SPVO", TRUE, P);
  flt("SNGA", 0.0, P, D_FLOAT);
  u32("ITWP", kNone, P, D_WAYPOINT);
  u32("IGWP", kNone, P, D_WAYPOINT);
  bln("SNCM", FALSE, P);
  bln("SNUP", TRUE, P);
  // 5.
  float speed = kOffsetSpeed;
  BOOLEAN valid = FALSE;
  // Without force, a valid stored speed is read and written back; with force, or when there is no
  // valid value, the 5 mph default is used. It is set again here because the fetch may have
  // written to speed.
  if (!forced && (H_DATABASE_bFetchFloat(FOURCC("SNOS"), &speed, &valid, nullptr) == FALSE || valid == FALSE)) {
    speed = kOffsetSpeed;
  }
  flt("SNOS", speed, P, D_SPEED);
  // These three are checked one by one and written at normal priority, so without force a usable
  // value is not written over.
  if (forced || !usable("SVOS")) u32("SVOS", 0, P_NORMAL);
  if (forced || !usable("SAZM")) bln("SAZM", FALSE, P_NORMAL);
  if (forced || !usable("SARS")) bln("SARS", FALSE, P_NORMAL);
  // 6.
  bln("SDST", FALSE, P);
  s32("SLTZ", -300, P);
  u32("SIDF", 0, P);
  u32("SITF", 3, P);
  u32("SIPF", 5, P);
  s32("SNBS", 18, P);
  s32("SNCS", 17, P);
  s32("SNCL", 17, P);
  // INCN, like IPEN and IPPB below, stays at the default-setting priority even on a forced reset.
  s32("INCN", 16, P_DEFAULT_SETTING);
  // 7.
  simulator_start(forced);
  // 8.
  u32("SNTV", 0xFFFFFFFF, P);
  u32("SNV2", 0xFFFFFFFF, P);
  static const char* const kZero[] = {"SNS1", "SNS2", "SNS3", "SNS4", "SNS5", "SNS6", "SNS7", "SNS8",
                                      "SNC1", "SNC2", "SNC3", "SNC4", "SNC5", "SNC6", "SNC7", "SNC8",
                                      "SNRC", "SNDC", "SNDS"};
  // The helper u32 wants an array of known length, which a pointer from this list is not, so the
  // id is put together from its characters.
  for (const char* id : kZero) {
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), 0, P, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  }
  u32("SNDV", 0xFFFFFFFF, P);
  u32("SNCC", 9, P);
  u32("SNCP", 3, P);
  bln("IPEN", FALSE, P_DEFAULT_SETTING);
  bln("IPPB", FALSE, P_DEFAULT_SETTING);
  u32("SPOT", 60, P);
  u32("SPVT", 1, P);
  u32("SPCO", 0, P);
  bln("SP3E", TRUE, P);
  bln("SP23", FALSE, P);
  bln("SP3O", TRUE, P);
  bln("SPNI", FALSE, P);
  bln("SPRG", FALSE, P);
  bln("SPRB", FALSE, P);
  // 9.
  hooks.editReset(P);
  hooks.groupReset(P);
  T_NAV_vStopNavigating(FALSE, nullptr);
  T_NAV_vSetMOBWaypoint(0xFFFF);
  // 10.
  T_NAV_vRemoveGridNow();
  T_NAV_vRemoveTargetNow();
  // 11.
  view_rotation(P);
  // 12.
  for (const char* id : {"OSXS", "OSYS", "OSXL", "OSYL"}) {
    // These four and the K items below go to zero at normal priority on each call, whether forced
    // or not.
    H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), 0.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  }
  s32("KZMC", 0, P_NORMAL);
  s32("KZLC", 0, P_NORMAL);
  s32("KTMC", 0, P_NORMAL);
  s32("KTLC", 0, P_NORMAL);
  flt("KSMC", 0.0, P_NORMAL);
  flt("KSLC", 0.0, P_NORMAL);
  hooks.chartInfoReset(P);
  // 13.
  if (ice_mode()) {
    // In ice mode no track is started, and CTRE is set to FALSE if tracking is off. Otherwise a
    // running track just has CTRE confirmed, and a stopped one is started.
    if (T_NAV_bTrackEnabled() == FALSE) bln("CTRE", FALSE, P_NORMAL);
  } else if (T_NAV_bTrackEnabled() != FALSE) {
    bln("CTRE", TRUE, P_NORMAL);
  } else {
    T_NAV_vStartTrack();
  }
  // 14.
  live_map(P);
  // 15.
  T_NAV_vSetDepthHighlightDefaults(bForceFactoryDefaults);
  // 16.
  hooks.chartSettings(NAV_CS_CHART_OBJECT_DEFAULTS, forced ? 1 : 0);
  // The hooks do not get a priority; they are told by 1 or 0 whether the reset is forced.
  hooks.chartSettings(NAV_CS_CONTOUR_LINES_DEFAULTS, forced ? 1 : 0);
  hooks.chartSettings(NAV_CS_DATA_SOURCE_DEFAULTS, forced ? 1 : 0);
  // 17.
  T_NAV_vSetSafeDepthDefaults(bForceFactoryDefaults);
  // 18.
  bln("SNSC", FALSE, P);
  // The quick view chart menus are set up on a forced reset alone, as the last step, after the
  // settings above have been written.
  if (forced) hooks.chartSettings(NAV_CS_SETUP_QV_CHART_MENUS, 1);
}
