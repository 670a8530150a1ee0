// The sonar settings the history task owns: their defaults (weakly owned at
// start so stored values win, strongly owned on a factory reset or a change
// of fishing mode), the subscriptions of the task's mailbox, the module
// copies, the transducer step, and the switch between open water and ice
// fishing, which changes many defaults and restarts the unit.
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "sonar/s_depth.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_beams.h"
#include "sonar/s_transducer_chirp.h"
#include "sonarview/t_n_history.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

// Refreshed from STVG each time the defaults are written, and by later STVG messages. In ice mode
// it decides whether 4 is added to the sensitivity.
BOOLEAN s_bSelectTvgView = TRUE;
BOOLEAN s_bSuperUserMenuSetting = FALSE;
U32 s_eDataBoxOption = 0;
// The starting values of sensitivity, gamma and white line level repeat the open water defaults of
// SSS2, S2SG and SSWF, so the colouring inputs agree with the table before the first registration.
U32 s_u32Sensitivity = 10;
U32 s_u32Gamma = 20;
U32 s_u32Contrast = 10;
U32 s_u32WhiteLineLevel = 140;
float fCurrentPingDepthMetres = 30.0f;
BOOLEAN s_bTemperatureOverlay = FALSE;
// Slept through in full by transducer_step on each registration. The factory reset and the change
// of fishing mode both hold RES_S_INFO meanwhile, so a larger value also blocks the other users of
// that lock for longer.
U32 g_u32TransducerSettleMs = 2000;

namespace {

constexpr float kFeet = 0.3048f;

// Selects the database writer in write_row. Booleans share the U32 writer, so K_BOOL and K_U32
// differ only as a note to the reader.
enum KIND : U8 { K_BOOL, K_U32, K_S32, K_FLOAT };

// One default: open water / ice values, the data type, the display name,
// a fixed priority (0: the registration's), whether the task subscribes.
struct DEFAULT_ROW {
  FOURCHARID id;
  KIND kind;
  // A double holds each 32-bit integer exactly, signed or unsigned, so one pair of columns can
  // serve all the kinds without loss.
  double open;
  double ice;
  DATA_TYPE type;
  // Points to a whole array of texts, one per language. It may be nullptr, and write_row then
  // passes no texts to the database.
  const ARRAY_OF_STRING_PTRS* name;
  // A value other than 0 replaces the caller's priority on a factory reset too, not only at start.
  // SSEN, for example, is written with P_UNOWNED in both cases.
  U32 fixedPriority;
  BOOLEAN subscribe;
};

// Lets a row give its id as a plain four-letter string. The macro is dropped again right after the
// table.
#define ROW(id, kind, open, ice, type, name, prio, sub) \
  DEFAULT_ROW { FOURCC(id), kind, open, ice, type, name, prio, sub }

// In table order. Rows with special handling (the beam selection, the depth
// unit, the interference rejection, the bottom range) are written in place
// by write_defaults.
const DEFAULT_ROW kDefaults[] = {
    ROW("SV14", K_BOOL, 0, 1, D_UNKNOWN, &History_2D_View, 0, FALSE),
    ROW("SVSO", K_BOOL, 1, 0, D_UNKNOWN, &History_2D_View, 0, FALSE),
    ROW("SV13", K_BOOL, 1, 1, D_UNKNOWN, &History_Flasher_View, 0, FALSE),
    ROW("SV12", K_BOOL, 1, 1, D_UNKNOWN, &History_Flasher_2D_View, 0, FALSE),
    ROW("SV18", K_BOOL, 1, 1, D_UNKNOWN, &History_Chart_Flasher_View, 0, FALSE),
    ROW("SV11", K_BOOL, 1, 1, D_UNKNOWN, &History_Flasher_2D_Zoom_View, 0, FALSE),
    ROW("SVSS", K_BOOL, 0, 0, D_UNKNOWN, &History_Split_Sonar_View, 0, FALSE),
    ROW("SV16", K_BOOL, 0, 1, D_UNKNOWN, &History_Split_Sonar_View, 0, FALSE),
    ROW("SVSZ", K_BOOL, 1, 0, D_UNKNOWN, &History_2D_Zoom_View, 0, FALSE),
    ROW("SVBD", K_BOOL, 1, 0, D_UNKNOWN, &History_Big_Digits_View, 0, FALSE),
    ROW("SV10", K_BOOL, 0, 1, D_UNKNOWN, &History_2D_Zoom_View, 0, FALSE),
    ROW("SV15", K_BOOL, 0, 1, D_UNKNOWN, &History_Big_Digits_View, 0, FALSE),
    ROW("SSBD", K_U32, 0, 0, D_UNKNOWN, nullptr, P_NORMAL, FALSE),
    ROW("SSIE", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SPAL", K_U32, 1, 1, D_UNKNOWN, &History_Color_Palette, 0, FALSE),
    ROW("SSPL", K_U32, 3, 10, D_UNKNOWN, &History_Sonar, 0, TRUE),
    ROW("SCW0", K_U32, 1, 1, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW1", K_U32, 1, 1, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW2", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW3", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW4", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW5", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW6", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCW7", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCH0", K_U32, 1, 1, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH1", K_U32, 1, 1, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH2", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH3", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH4", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH5", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH6", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCH7", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCLB", K_U32, 1, 1, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SVMS", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SSCI", K_BOOL, 1, 1, D_UNKNOWN, &History_Color_Bar, 0, TRUE),
    ROW("SSTO", K_BOOL, 0, 0, D_UNKNOWN, &History_Temperature, 0, TRUE),
    ROW("SSBV", K_U32, 0, 0, D_UNKNOWN, &History_Bottom_View, 0, TRUE),
    ROW("SSEN", K_BOOL, 1, 1, D_UNKNOWN, nullptr, P_UNOWNED, TRUE),
    ROW("SSLD", K_FLOAT, 0, 0, D_DEPTH, nullptr, 0, TRUE),
    ROW("YSLD", K_FLOAT, 0, 0, D_DEPTH, nullptr, 0, FALSE),
    ROW("SSUD", K_FLOAT, 0, 0, D_DEPTH, nullptr, 0, TRUE),
    ROW("SSS2", K_U32, 10, 12, D_UNKNOWN, &History_2D_Sensitivity, 0, TRUE),
    ROW("SDLC", K_U32, 10, 10, D_UNKNOWN, &History_Sensitivity, 0, FALSE),
    ROW("SSS8", K_S32, 0, 0, D_SIGNED32, &History_83kHz_Balance, 0, TRUE),
    ROW("SSS5", K_S32, 0, 0, D_SIGNED32, &History_50kHz_Sensitivity, 0, TRUE),
    ROW("S2SG", K_U32, 20, 20, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SSZL", K_U32, 0, 0, D_UNKNOWN, &History_Zoom_Level, 0, TRUE),
    ROW("SSBL", K_BOOL, 0, 0, D_UNKNOWN, &History_Bottom_Lock, 0, TRUE),
    ROW("SSBR", K_FLOAT, 5, 5, D_DEPTH, &History_Bottom_Range, 0, TRUE),
    ROW("SSZB", K_S32, 25, 25, D_PERCENT, nullptr, 0, TRUE),
    ROW("SSWF", K_U32, 140, 140, D_UNKNOWN, &History_WhiteLine_Level, 0, TRUE),
    ROW("SUDP", K_U32, U_FEET, U_FEET, D_UNITS, &History_Units_Depth, 0, TRUE),
    ROW("SSSP", K_U32, 5, 5, D_UNKNOWN, &History_Chart_Speed, 0, TRUE),
    ROW("SICA", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("YICR", K_U32, 0, 0, D_UNKNOWN, nullptr, P_NORMAL, FALSE),
    ROW("SICR", K_U32, 0, 0, D_UNKNOWN, nullptr, P_NORMAL, TRUE),
    ROW("CICZ", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SICS", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SSRF", K_U32, 66, 66, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SFRW", K_U32, 66, 66, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SFRT", K_FLOAT, 0, 1, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SSRW", K_U32, 0, 0, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SSRT", K_FLOAT, 1, 1, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SZRW", K_U32, 66, 66, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SZRT", K_FLOAT, 0, 1, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SSQL", K_U32, 1, 1, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("CSCH", K_U32, 480, 480, D_UNKNOWN, nullptr, P_UNOWNED, TRUE),
    ROW("CSCW", K_U32, 400, 400, D_UNKNOWN, nullptr, P_UNOWNED, TRUE),
    ROW("SSWA", K_BOOL, 0, 0, D_UNKNOWN, nullptr, P_UNOWNED, TRUE),
    ROW("SSSV", K_U32, 1, 1, D_UNKNOWN, &History_Beam_Select, 0, TRUE),
    ROW("SSDL", K_U32, 3, 3, D_UNKNOWN, &History_Depth_Lines, 0, TRUE),
    ROW("SSFI", K_BOOL, 0, 0, D_UNKNOWN, &History_Fish_Detect, 0, TRUE),
    ROW("SSFA", K_U32, 0, 0, D_UNKNOWN, &History_Fish_Alarm, 0, TRUE),
    ROW("CSPD", K_FLOAT, 30, 30, D_DEPTH, nullptr, P_UNOWNED, TRUE),
    ROW("SSZW", K_U32, 320, 320, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SZFZ", K_S32, 62, 62, D_UNKNOWN, nullptr, P_NORMAL, FALSE),
    ROW("SZGZ", K_S32, 62, 62, D_UNKNOWN, nullptr, P_NORMAL, FALSE),
    ROW("SZHZ", K_S32, 62, 62, D_UNKNOWN, nullptr, P_NORMAL, FALSE),
    ROW("SZC1", K_S32, 30, 30, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SZC2", K_S32, 30, 30, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SZC4", K_S32, 30, 30, D_UNKNOWN, nullptr, 0, TRUE),
    ROW("SCFB", K_BOOL, 1, 1, D_UNKNOWN, &History_Frequency_Label, 0, TRUE),
    ROW("SCMC", K_S32, 0, 0, D_SIGNED32, &History_Medium_Sensitivity_Offset, 0, FALSE),
    ROW("SCLS", K_S32, 0, 0, D_SIGNED32, &History_Low_Sensitivity_Offset, 0, FALSE),
    ROW("SCHS", K_S32, 0, 0, D_SIGNED32, &History_High_Sensitivity_Offset, 0, FALSE),
    ROW("SCDW", K_BOOL, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
    ROW("SCIW", K_BOOL, 0, 0, D_UNKNOWN, nullptr, 0, FALSE),
};
#undef ROW

// Subscribed without a default of this task.
constexpr const char* kSubscribedOnly[] = {
    "SOFC", "IPUF", "OFBT", "ISEN", "SUDS", "STVG", "CVEW", "CVAS", "CSBP", "CCST", "CPTS", "CPFL", "CPF2", "CPFS",
    "SLNG", "SCFE", "SCFT", "SCLL", "SCLU", "SCML", "SCMU", "SCTL", "SCTU", "SCHL", "SCHU", "SCIE", "SCJE", "SC2L",
    "SC2U", "SC4L", "SC4U", "SC8L", "SC8U", "SC1L", "SC1U", "SCAL", "SCAU", "SCBL", "SCBU", "SCEL", "SCEU", "SCFL",
    "SCFU", "SM1L", "SM1U", "SM4L", "SM4U", "SCF1", "SCF2", "SCF3", "SCF4", "SCF5", "SCF6", "SCIC", "SCJC", "SMDI",
    "YCFE", "YCIE", "YCJE", "SSCS", "ISPD", "SZDS", "SZDZ", "SZCS", "SZD2", "SZS2", "SZD3", "SZDH", "SSMS"};

// Counterpart of FOURCC for strings that are only known inside a loop. It reads four characters
// without checking, so a shorter string must not be passed.
FOURCHARID id_of(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

// Registers an item for the task's own mailbox, M_HISTORY. Several items pass through here twice
// in one registration, such as ISEN, SUDS, SSMS and SSSV, and all of them do so again after a
// reset.
void subscribe(FOURCHARID id, BOOLEAN bInvalid = FALSE, BOOLEAN bUpdated = FALSE) {
  H_DATABASE_bRegisterForDataWithConditions(id, M_HISTORY, TRUE, bInvalid, bUpdated);
}

// The result of the fetch is ignored. The fallback is loaded into the variable beforehand and
// comes back if the fetch leaves it untouched.
U32 fetch_u32_or(FOURCHARID id, U32 absent) {
  U32 v = absent;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Picks the value by fishing mode and the priority by row, then writes with the matching type. For
// SSS2 this gives 12 in ice mode and 10 in open water, both with priority p because its fixed
// priority is 0.
void write_row(const DEFAULT_ROW& r, BOOLEAN ice, U32 p) {
  const double v = ice ? r.ice : r.open;
  const U32 prio = r.fixedPriority != 0 ? r.fixedPriority : p;
  // The name is a pointer to an array, so it is dereferenced once to get the first text. The test
  // must come first because many rows have no name.
  const char* const* texts = r.name != nullptr ? *r.name : nullptr;
  switch (r.kind) {
    case K_BOOL:
    case K_U32:
      H_DATABASE_bUpdateEverythingU32(r.id, static_cast<U32>(v), prio, r.type, texts, DB_NEVER_EXPIRES);
      break;
    case K_S32:
      H_DATABASE_bUpdateEverythingS32(r.id, static_cast<S32>(v), prio, r.type, texts, DB_NEVER_EXPIRES);
      break;
    case K_FLOAT:
      H_DATABASE_bUpdateEverythingFloat(r.id, static_cast<float>(v), prio, r.type, texts, DB_NEVER_EXPIRES);
      break;
  }
}

// The module copies and the special cases that follow a row.
void after_row(const DEFAULT_ROW& r, BOOLEAN ice, U32 p) {
  // Runs straight after the row was written. Copies that are fetched back hold what the database
  // settled on, which at start may be a stored value and not the default of the table.
  const FOURCHARID id = r.id;
  if (id == FOURCC("SSCI")) {
    SonarViewInfo.bColorIntensityBar = fetch_u32_or(id, TRUE) != 0 ? TRUE : FALSE;
  } else if (id == FOURCC("SSTO")) {
    // Ice fishing has no temperature overlay, so the item is written as off and the copy becomes
    // FALSE whatever the database holds.
    if (ice) H_DATABASE_bUpdateValueU32(id, FALSE, p);
    s_bTemperatureOverlay = ice ? FALSE : (fetch_u32_or(id, FALSE) != 0 ? TRUE : FALSE);
    bInitialTemperatureCycle.store(TRUE);
  } else if (id == FOURCC("SSBV")) {
    // Not read back from the database. A stored bottom view reaches this copy only with the SSBV
    // message that the task handles later.
    SonarViewInfo.BottomView = POST_PROCESS_NONE;
  } else if (id == FOURCC("SSEN")) {
    subscribe(FOURCC("ISEN"));
  } else if (id == FOURCC("SSS2")) {
    // Takes the table's value, 10 or 12, and not the stored one. The SSS2 message that follows the
    // registration brings the stored value and adds the ice offset where it applies.
    s_u32Sensitivity = static_cast<U32>(ice ? r.ice : r.open);
  } else if (id == FOURCC("SDLC")) {
    // The SDLC row is not subscribed and the task has no case for it, so this copy stays at 10
    // when the setting changes.
    s_u32Contrast = 10;
  } else if (id == FOURCC("S2SG")) {
    s_u32Gamma = 20;
    U32 tvg = TRUE;
    // A missing STVG counts as on. Only a stored 0 switches it off.
    s_bSelectTvgView = H_DATABASE_bFetchU32(FOURCC("STVG"), &tvg, nullptr, nullptr) ? (tvg != 0 ? TRUE : FALSE) : TRUE;
    // Must be read before bottom_line_step runs, since that step decides by this flag whether the
    // depth line may be drawn at all.
    s_bSuperUserMenuSetting = fetch_u32_or(FOURCC("SMSU"), FALSE) != 0 ? TRUE : FALSE;
  } else if (id == FOURCC("SSZL")) {
    SonarViewInfo.u32ZoomLevel = fetch_u32_or(id, 0);
  } else if (id == FOURCC("SSBL")) {
    SonarViewInfo.bBottomLockZoom = fetch_u32_or(id, FALSE) != 0 ? TRUE : FALSE;
  } else if (id == FOURCC("SSWF")) {
    s_u32WhiteLineLevel = 140;
  } else if (id == FOURCC("SUDP")) {
    // Domestic models are held to feet or fathoms, with feet as the fallback. The check follows
    // the write of SUDP, so it works on the value that won, including one stored earlier.
    if (MODEL_bDomesticModel()) {
      static const U32 kDomestic[] = {U_FEET, U_FATHOMS};
      H_DATABASE_vCheckForValidUnits(id, kDomestic, 2, U_FEET);
    }
    subscribe(FOURCC("SUDS"));
  } else if (id == FOURCC("SICR")) {
    S_TRANSDUCER_vUpdateICEMenus(1, TRUE, 0);
  } else if (id == FOURCC("SSSV")) {
    U32 v = 1;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    // A stored selection beyond the last known beam is replaced by the 200 kHz beam. The
    // correction uses P_NORMAL even at start, because a write at the weak default priority is
    // meant to lose against a stored value.
    if (v > BEAM_COMPOSITE_2D) {
      v = BEAM_200KHZ;
      H_DATABASE_bUpdateValueU32(id, v, P_NORMAL);
    }
    // The cast relies on the range check above. Without it, an unknown number from the database
    // would become a BEAM.
    s_beamSelect = static_cast<BEAM>(v);
  } else if (id == FOURCC("SSDL")) {
    SonarViewInfo.u32DepthLines = fetch_u32_or(id, 3);
  } else if (id == FOURCC("SSFI")) {
    SonarViewInfo.bFishID = fetch_u32_or(id, FALSE) != 0 ? TRUE : FALSE;
  } else if (id == FOURCC("CSPD")) {
    fCurrentPingDepthMetres = 30.0f;
  } else if (id == FOURCC("SSZW")) {
    s_u32UnZoomedWidth = fetch_u32_or(id, 320);
  }
}

// Handles each row in a fixed order: write the default, refresh the module copies, then subscribe.
// The copies that are fetched back depend on the write having been done.
void write_defaults(BOOLEAN ice, U32 p) {
  for (const DEFAULT_ROW& r : kDefaults) {
    if (r.id == FOURCC("SSBR")) {
      // The 5 in the table's SSBR row is not used here. Domestic models get 15 feet, which is 15 *
      // 0.3048 = 4.572 metres, and the others get 5 metres, as the item is kept in metres.
      const float metres = MODEL_bDomesticModel() ? 15.0f * kFeet : 5.0f;
      // The name is dereferenced without a test, so the SSBR row must keep a name.
      H_DATABASE_bUpdateEverythingFloat(r.id, metres, p, D_DEPTH, *r.name, DB_NEVER_EXPIRES);
    } else {
      write_row(r, ice, p);
    }
    after_row(r, ice, p);
    if (r.subscribe) subscribe(r.id, FALSE, r.id == FOURCC("SSSV") ? TRUE : FALSE);
  }
}

// Chooses the transducer, writes it and subscribes to it. With force it starts from SSTD, the
// stored default; without force it keeps the current selection in SSTS.
void transducer_step(BOOLEAN force, U32 p) {
  const U32 mode360 = fetch_u32_or(FOURCC("SSPM"), 0);
  subscribe(FOURCC("SSPM"));
  subscribe(FOURCC("SSMS"));
  if (mode360 == 2) log_me("[%d]%s: show forget 360 menu", __LINE__, "T_N_HISTORY");
  // SSPM has two values that matter here: 2 brings up the forget menu, and 1 switches on the 360
  // imaging mode. Any other value turns both off.
  vMenuVexa360Mode(mode360 == 2 ? TRUE : FALSE);
  s_b360ImagingMode = mode360 == 1 ? TRUE : FALSE;
  U32 t = 0;
  if (force) {
    const U32 stored = fetch_u32_or(FOURCC("SSTD"), 0);
    // A stored 0 means no default was chosen. With SSTD at 0 the model's default is used, while
    // with SSTD at 5 the result is 5.
    t = stored != 0 ? stored : S_TRANSDUCER_u32GetDefaultTransducer();
  } else {
    t = fetch_u32_or(FOURCC("SSTS"), S_TRANSDUCER_u32GetDefaultTransducer());
  }
  svc_clock::sleep_ms(g_u32TransducerSettleMs);
  // Overrides whatever was chosen above: in 360 imaging mode the selection is 0. It must stay
  // before the writes so that SSTS and LSTS agree.
  if (mode360 == 1) t = 0;
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSTS"), t, p, D_UNKNOWN, History_Connected_Transducer, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueU32(FOURCC("SUST"), 1, p);
  // LSTS gets the same number as SSTS but is strongly owned even at start, whereas SSTS and SUST
  // use the priority of the registration.
  H_DATABASE_bUpdateValueU32(FOURCC("LSTS"), t, P_NORMAL);
  T_N_HISTORY_vSetCompositeDIMode();
  subscribe(FOURCC("LSTS"));
  subscribe(FOURCC("SSTS"), FALSE, TRUE);
}

// Depends on the super user flag that write_defaults has just fetched. With the flag off the line
// is not drawn, whatever SDLN holds, and SDLN is neither read nor subscribed here.
void bottom_line_step(U32 p) {
  if (!s_bSuperUserMenuSetting) {
    s_bDrawDepthLine.store(FALSE);
    return;
  }
  U32 v = TRUE;
  // A missing SDLN is created as on, so the line shows by default once the super user menu is
  // enabled.
  if (!H_DATABASE_bFetchU32(FOURCC("SDLN"), &v, nullptr, nullptr)) {
    v = TRUE;
    H_DATABASE_bUpdateValueU32(FOURCC("SDLN"), TRUE, p);
  }
  s_bDrawDepthLine.store(v != 0 ? TRUE : FALSE);
  subscribe(FOURCC("SDLN"));
}

// Loads the chirp flags from the database. The local and the source flag of each group get the
// same value, so they start out in agreement.
void chirp_step() {
  s_ChirpInfo.bDIChirpCapable = fetch_u32_or(FOURCC("SCIC"), FALSE) != 0 ? TRUE : FALSE;
  s_ChirpInfo.bSIChirpCapable = fetch_u32_or(FOURCC("SCJC"), FALSE) != 0 ? TRUE : FALSE;
  s_ChirpInfo.bLocalChirpOn = s_ChirpInfo.bSourceChirpOn = fetch_u32_or(FOURCC("SCFE"), FALSE) != 0 ? TRUE : FALSE;
  s_ChirpInfo.ImagingDI.bLocalChirpOn = s_ChirpInfo.ImagingDI.bSourceChirpOn =
      fetch_u32_or(FOURCC("SCIE"), FALSE) != 0 ? TRUE : FALSE;
  s_ChirpInfo.ImagingSI.bLocalChirpOn = s_ChirpInfo.ImagingSI.bSourceChirpOn =
      fetch_u32_or(FOURCC("SCJE"), FALSE) != 0 ? TRUE : FALSE;
  // Comes last because the chirp flags should be loaded by then. It reads SSTS, which
  // transducer_step has written, so the chirp step has to follow that one.
  S_TRANSDUCER_vUpdateBeamSelect(static_cast<U8>(fetch_u32_or(FOURCC("SSTS"), 0)));
}

// The answers of the fishing-mode confirmation box.
void change_to_open_water() { T_N_HISTORY_vChangeToOpenWater(); }
// Thin wrappers that give the message box its callbacks. Each one only forwards to the public
// function that does the work.
void change_to_ice() { T_N_HISTORY_vChangeToIceFishing(); }
void cancel_change() { T_N_HISTORY_vFishingModeChangeCancel(); }

// Wakes the view, then puts up the box with the given action for yes and an empty one for cancel.
// The mode does not change here; that happens when the yes callback runs.
void confirm(MESSAGEBOX_ACTION yes) {
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // A language number outside the table falls back to entry 0, so the text array is not read past
  // its end.
  T_MESSAGEBOX_vSetupConfMessageNoTitle(
      History_Fishing_Mode_Changed[nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : 0], cancel_change, yes,
      TRUE, 30);
  svc_clock::sleep_ms(100);
}

}  // namespace

// Writes the defaults, refreshes the copies and subscribes the mailbox. It waits without a time
// limit until CCST exists, because the system state decides below whether SBAK is written. It also
// sleeps in the transducer step, so it is a slow call.
void t_n_history::vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  // At start the weak priority lets stored settings stand. On a factory reset or a change of mode
  // the normal priority makes the defaults replace them.
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  if (bForceFactoryDefaults) s_bTransducerChanged = TRUE;
  while (!H_DATABASE_bFetchU32(FOURCC("CCST"), nullptr, nullptr, nullptr)) svc_clock::sleep_ms(1);
  subscribe(FOURCC("SICE"), FALSE, TRUE);
  // A missing SICE counts as open water. This one value selects the column of the table for the
  // whole registration.
  const BOOLEAN ice = fetch_u32_or(FOURCC("SICE"), FALSE) != 0 ? TRUE : FALSE;
  s_bFlasherICEOn.store(ice);
  S_DEPTH_vSetIceMode(ice);
  if (fetch_u32_or(FOURCC("CCST"), 0) != STATE_POINT_OF_SALE) {
    H_DATABASE_bUpdateValueU32(FOURCC("SBAK"), ice ? 7 : 10, p);
  }
  // The order of these four steps matters: write_defaults fetches the flag for bottom_line_step,
  // and transducer_step writes the SSTS that chirp_step reads.
  write_defaults(ice, p);
  transducer_step(bForceFactoryDefaults, p);
  bottom_line_step(p);
  chirp_step();
  s_eDataBoxOption = fetch_u32_or(FOURCC("SDBO"), 0);
  for (const char* id : {"SDBO", "SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SC50", "SC51", "SC52", "SC53", "SC54"}) {
    subscribe(id_of(id));
  }
  for (const char* id : kSubscribedOnly) subscribe(id_of(id));
  // The only item subscribed with bInvalid set, so the depth is registered under different
  // conditions from the rest.
  subscribe(FOURCC("IDEP"), TRUE, FALSE);
  subscribe(FOURCC("SSSV"), FALSE, TRUE);
  for (const char* id : {"SSGC", "SDGC"}) H_DATABASE_bUpdateValueU32(id_of(id), 0, p);
  // SMGC starts at 1 while SSGC and SDGC start at 0. All three are written before they are
  // subscribed.
  H_DATABASE_bUpdateValueU32(FOURCC("SMGC"), 1, p);
  for (const char* id : {"SSGC", "SDGC", "SMGC"}) subscribe(id_of(id));
  // Publishes the number of this task's mailbox in the database, where other code can look it up.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TSMG"), static_cast<U32>(M_HISTORY), P_NORMAL, D_MAILBOX, nullptr,
                                  DB_NEVER_EXPIRES);
  // Has to stay last. It asks for the registered items to be sent to the mailbox, and those
  // messages bring the copies that were set to fixed values above, such as the sensitivity, in
  // line with the database.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_HISTORY);
}

// Only asks the user. SICE is left alone until the box is answered with yes.
void T_N_HISTORY_vActionOpenWater() { confirm(change_to_open_water); }
void T_N_HISTORY_vActionIceFishing() { confirm(change_to_ice); }
// Writes the setting and nothing else. The task subscribes to SICE, so the change comes back as a
// message, and T_N_HISTORY_vHandleIceMode then does the real switch.
void T_N_HISTORY_vChangeToIceFishing() { H_DATABASE_bUpdateValueU32(FOURCC("SICE"), TRUE, P_NORMAL); }
void T_N_HISTORY_vChangeToOpenWater() { H_DATABASE_bUpdateValueU32(FOURCC("SICE"), FALSE, P_NORMAL); }
// Empty on purpose of the flow: the question is asked before SICE is written, so a cancel has
// nothing to undo.
void T_N_HISTORY_vFishingModeChangeCancel() {}

// Carries out a change of fishing mode when the SICE message arrives. It runs in the history task
// with RES_S_INFO held and takes at least the settle time of the transducer step.
void T_N_HISTORY_vHandleIceMode(BOOLEAN bIce) {
  const BOOLEAN ice = bIce ? TRUE : FALSE;
  // SICE is sent again after each registration, including the one started below. This test ends
  // such repeats, which would otherwise reset the settings over and over.
  if (ice == s_bFlasherICEOn.load()) return;
  s_bFlasherICEOn.store(ice);
  s_bIceModeChanged = TRUE;
  const BOOLEAN pos = fetch_u32_or(FOURCC("CCST"), 0) == STATE_POINT_OF_SALE ? TRUE : FALSE;
  if (ice && !pos) {
    for (const char* id : {"YST2", "YST3", "YST4"}) H_DATABASE_bUpdateValueU32(id_of(id), 0, P_NORMAL);
  }
  // The forced registration that follows chooses the transducer afresh, from SSTD if that is set,
  // and writes SSTS again.
  H_DATABASE_bUpdateValueU32(FOURCC("SSTS"), S_TRANSDUCER_u32GetDefaultTransducer(), P_NORMAL);
  t_n_history::vRegisterDatabaseItems(TRUE);
  if (ice) {
    // Must follow the registration, whose table has just set SSSV to 1 for both modes. Written
    // earlier, these ice values could be overwritten by the defaults.
    H_DATABASE_bUpdateValueU32(FOURCC("SSSV"), BEAM_200KHZ, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SCFT"), 13, P_NORMAL);
  }
  // Signalled before CSIC is set, so that storing the new settings is requested before the restart
  // is.
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  log_me("[%d]%s: ice mode change done", __LINE__, "T_N_HISTORY_vMain");
  // Fetched a second time because the registration in between sleeps, and the system state may
  // have moved on since the first look.
  const U32 state = fetch_u32_or(FOURCC("CCST"), 0);
  if (state != STATE_POINT_OF_SALE) {
    log_me("[%d]%s: not in point of sale, reboot, s_u32SystemState %d, u32SystemState %d", __LINE__,
           "T_N_HISTORY_vMain", static_cast<int>(state), static_cast<int>(state));
    // Requests the restart after a change of mode. A unit in point of sale skips it and carries on
    // with the new defaults.
    H_DATABASE_bUpdateValueU32(FOURCC("CSIC"), TRUE, P_NORMAL);
  }
}
