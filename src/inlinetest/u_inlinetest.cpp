// The test screen, the keypad check, the measuring routines and the
// test-parameter record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#include "board/dd_sd.h"
#include "board/h_backlight.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "inlinetest/t_inlinetest.h"
#include "inlinetest/t_inlinetest_state.h"
#include "nmea/t_nmea_gpsview.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/ls_fs.h"
#include "runtime/path_map.h"
#include "runtime/t_nvram.h"
#include "runtime/u_wstring.h"
#include "ui/u_dialog.h"
#include "unit/t_startup.h"

using namespace inlinetest_detail;

namespace {

// ---- Keypad steps ----
struct KEY_STEP {
  // One key of the keypad check, which covers two consecutive steps: press, then release. The
  // prompts for the screen and for the station are kept apart because their wording differs, for
  // instance in the closing full stop.
  U32 key;
  CURSOR_POSITION cursor;  // CURSOR_UP for keys other than the cursor
  const char* press;
  const char* release;
  const char* pressLine;  // the prompt as sent to the station
  const char* releaseLine;
};
// The row is the step number halved, an even step being the press and an odd one the release. Step
// 19, for example, is row 9 with the low bit set: release Cursor North. The order of the rows is
// therefore the order in which the operator is led through the keys.
constexpr KEY_STEP kSteps[TESTING_KEY_STEPS / 2] = {
    {KEY_BIT_VIEW, CURSOR_UP, "Press VIEW Key.", "Release VIEW Key.", "Press VIEW Key", "Release VIEW Key"},
    {KEY_BIT_MENU, CURSOR_UP, "Press MENU Key.", "Release MENU Key.", "Press MENU Key", "Release MENU Key"},
    {KEY_BIT_EXIT, CURSOR_UP, "Press EXIT Key.", "Release EXIT Key.", "Press EXIT Key", "Release EXIT Key"},
    {KEY_BIT_POWER, CURSOR_UP, "Press POWER Key.", "Release POWER Key.", "Press POWER Key", "Release POWER Key"},
    {KEY_BIT_GOTO, CURSOR_UP, "Press GO TO Key.", "Release GO TO Key.", "Press GO TO Key", "Release GO TO Key"},
    {KEY_BIT_MARK, CURSOR_UP, "Press MARK Key.", "Release MARK Key.", "Press MARK Key", "Release MARK Key"},
    {KEY_BIT_INFO, CURSOR_UP, "Press INFO Key.", "Release INFO To Key.", "Press INFO Key", "Release INFO Key"},
    {KEY_BIT_ZOOM_OUT, CURSOR_UP, "Press Zoom Out (-) Key.", "Release Zoom Out (-) Key.", "Press Zoom Out (-) Key",
     "Release Zoom Out (-) Key"},
    {KEY_BIT_ZOOM_IN, CURSOR_UP, "Press Zoom In (+) Key.", "Release Zoom In (+) Key.", "Press Zoom In (+) Key",
     "Release Zoom In (+) Key"},
    {KEY_BIT_CURSOR, CURSOR_NORTH, "Press Cursor North Key.", "Release Cursor North Key.", "Press Cursor North Key",
     "Release Cursor North Key"},
    {KEY_BIT_CURSOR, CURSOR_SOUTH, "Press Cursor South Key.", "Release Cursor South Key.", "Press Cursor South Key",
     "Release Cursor South Key"},
    {KEY_BIT_CURSOR, CURSOR_EAST, "Press Cursor East Key.", "Release Cursor East Key.", "Press Cursor East Key",
     "Release Cursor East Key"},
    {KEY_BIT_CURSOR, CURSOR_WEST, "Press Cursor West Key.", "Release Cursor West Key.", "Press Cursor West Key",
     "Release Cursor West Key"},
};

// The names end in dashes because the keypad handler appends "Pressed" or "Released" to them,
// giving "View Key--Pressed". A null result marks a key that has no part in the check.
const char* key_name(const MSG_KEY_CHANGE* k) {
  switch (k->key) {
    case KEY_BIT_VIEW:
      return "View Key--";
    case KEY_BIT_MENU:
      return "Menu Key--";
    case KEY_BIT_EXIT:
      return "Exit Key--";
    case KEY_BIT_POWER:
      return "Power Key--";
    case KEY_BIT_GOTO:
      return "Goto Key--";
    case KEY_BIT_MARK:
      return "Mark Key--";
    case KEY_BIT_INFO:
      return "Info Key--";
    case KEY_BIT_ZOOM_OUT:
      return "Zoom out Key--";
    case KEY_BIT_ZOOM_IN:
      return "Zoom in Key--";
    case KEY_BIT_CURSOR:
      switch (k->cursor) {
        case CURSOR_NORTH:
          return "Cursor North Key--";
        case CURSOR_EAST:
          return "Cursor East Key--";
        case CURSOR_SOUTH:
          return "Cursor South Key--";
        case CURSOR_WEST:
          return "Cursor West Key--";
        default:
          return "Cursor Key--";
      }
    default:
      return nullptr;
  }
}

// Works only on the 200-byte text buffers of the task state, as the size is fixed here and not
// passed in. Text that does not fit is cut, and a full buffer is left as it is.
void append(char* text, const char* more) {
  const std::size_t used = std::strlen(text);
  if (used >= 199) return;
  std::snprintf(text + used, 200 - used, "%s", more);
}

const FONT_DEF* font17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// The colour table is reached through a pointer, so drawing before it is set yields colour 0 and
// not a null access.
COLOR colour(int entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }

// Any result other than PASS or FAIL is shown as PENDING.
const char* result_label(TEST_RESULT r) { return r == PASS ? "PASS" : r == FAIL ? "FAIL" : "PENDING"; }

void message_block(BITMAP* pBitmap, const char* text) {
  const POINT anchor{5, 240};
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, text, font17(), 2, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, &anchor,
                                     790, colour(35), colour(32), colour(32));
}

// With the station in control there is no operator to bypass the test, so the hint is left out.
void bypass_hint(BITMAP* pBitmap, const TASK_STATE& s) {
  if (s.eTestControl == PC_DRIVEN_TEST) return;
  const POINT anchor{5, 0};
  U_DIALOG_u32DrawMessageBlock(pBitmap, "Press Menu to bypass this test", font17(), 2, JUSTIFICATION_LEFT,
                               JUSTIFICATION_BOTTOM, &anchor, 790, colour(35), colour(32));
}

// Used when s32DisplayColor is negative; the low two bits of s32DisplayNextColor pick the entry,
// so the counter may run on without a range check.
const COLOR kCycle[4] = {0x001F, 0x07E0, 0xF800, 0x0000};

// ---- Record layouts ----
void put16(U8* p, U32 at, S16 v) {
  // Low byte first, whatever the byte order of the host: -2 is 0xFFFE and is stored as FE FF.
  p[at] = static_cast<U8>(static_cast<U16>(v) & 0xFF);
  p[at + 1] = static_cast<U8>(static_cast<U16>(v) >> 8);
}
S16 get16(const U8* p, U32 at) { return static_cast<S16>(static_cast<U16>(p[at] | (p[at + 1] << 8))); }
S32 get32(const U8* p, U32 at) {
  // Each byte is widened to U32 before the shift, because a byte of 0x80 or more shifted left by
  // 24 would overflow a signed int.
  return static_cast<S32>(static_cast<U32>(p[at]) | (static_cast<U32>(p[at + 1]) << 8) |
                          (static_cast<U32>(p[at + 2]) << 16) | (static_cast<U32>(p[at + 3]) << 24));
}
float getf(const U8* p, U32 at) {
  const U32 bits = static_cast<U32>(get32(p, at));
  float f = 0.0f;
  // The bits are copied and not read through a cast pointer, which would break the aliasing rules
  // and could be misaligned.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The older layouts, at the natural alignment of the 32-bit target: ints
// and floats on 4 bytes, U16 on 2, eCountry a 4-byte enum, and each record
// closed by 4 reserved bytes (the 304 and 476 the layouts state).
struct OLD_LAYOUT {
  // Also the stride of the arrays: each one takes 4 * beams bytes, and they follow one another
  // without gaps.
  U32 beams;       // elements of each beam array
  U32 beamArrays;  // offset of iTransmittFrequency
  U32 floats;      // offset of fSpeedMinTestSpeed
};
// The beam arrays fill the space up to the floats. Version 1 has 252 - 12 = 240 bytes, or 12
// arrays of 5 ints; version 2 has 396 - 12 = 384 bytes, or 12 arrays of 8 ints.
constexpr OLD_LAYOUT kV1{5, 12, 252};
constexpr OLD_LAYOUT kV2{8, 12, 396};
// Offsets of the version 2 fields that version 1 lacks.
constexpr U32 kV2MaxCno = 444, kV2MinCno = 445, kV2SatelliteNo = 446, kV2AuxTempMin = 460, kV2AuxTempMax = 464,
              kV2Bandwidth = 468;
// 468 + 4 + 4 = 476. A changed offset stops the build here instead of shifting the fields read
// from stored records.
static_assert(kV2Bandwidth + 4 + 4 == V2_RECORD_BYTES, "bandwidth, padding and the reserved word close the record");
// 252 + 32 + 10 + 6 + 4 = 304, where the 32 bytes are the eight unit floats.
static_assert(kV1.floats + 32 + 10 + 6 + 4 == V1_RECORD_BYTES, "unit fields and the reserved word close the record");

// Builds a version 3 record from an older one. The target is cleared first, so whatever the old
// layout lacks, such as receiver numbers or beams past its own count, stays zero.
void convert_old(const U8* b, const OLD_LAYOUT& l, bool v2, V3_TEST_PARAMETERS* p) {
  *p = V3_TEST_PARAMETERS{};
  p->u32Version_X10 = 30;
  // Cuts towards zero, so 12.9 becomes 12 and -3.7 becomes -3. Values outside the S16 range are
  // clamped before the cast, which would otherwise be undefined, and infinities and NaN become 0.
  auto trunc = [](float f) {
    return static_cast<S16>(std::isfinite(f) ? std::trunc(std::fmax(-32768.0f, std::fmin(32767.0f, f))) : 0);
  };
  const U32 f = l.floats;
  p->s16MinSpeed = trunc(getf(b, f + 0));
  p->s16MaxSpeed = trunc(getf(b, f + 4));
  p->s16MinTransducerTemp = trunc(getf(b, f + 8));
  p->s16MaxTransducerTemp = trunc(getf(b, f + 12));
  // The two floats at f + 16 and f + 20 are skipped and not carried over.
  p->s16MinVoltage = trunc(getf(b, f + 24));
  p->s16MaxVoltage = trunc(getf(b, f + 28));
  // These offsets lie beyond the end of a version 1 record, so they may be read only for version
  // 2.
  if (v2) {
    p->s16MaxCNOvalue = b[kV2MaxCno];
    p->s16MinCNOvalue = b[kV2MinCno];
    p->s16SatelliteNo = b[kV2SatelliteNo];
    p->s16MinPaddleWheelTemp = trunc(getf(b, kV2AuxTempMin));
    p->s16MaxPaddleWheelTemp = trunc(getf(b, kV2AuxTempMax));
  }
  p->u8NumberMMC_Slots = 1;
  p->u8NumberSonarBeams = static_cast<U8>(get32(b, 0));
  // The old record holds one bandwidth byte for the whole unit; it is copied to every converted
  // beam. Version 1 has none and gives 0.
  const S16 bandwidth = v2 ? static_cast<S16>(b[kV2Bandwidth]) : 0;
  // Bounded by both the old and the new beam count, so neither the source arrays nor aBeamData is
  // overrun.
  for (U32 i = 0; i < l.beams && i < V3_BEAMS; ++i) {
    // Element i of array number which. In version 2, array 3 for beam 2 is at 12 + 3 * 32 + 8 =
    // 116; in version 1 it is at 12 + 3 * 20 + 8 = 80.
    auto arr = [&](U32 which) { return static_cast<S16>(get32(b, l.beamArrays + which * 4 * l.beams + 4 * i)); };
    V3_BEAM_DATA& d = p->aBeamData[i];
    d.s16TransmitFrequency = arr(0);
    d.s16MinDepth = arr(1);
    d.s16MaxDepth = arr(2);
    d.s16MinSignalLevel = arr(3);
    d.s16MaxSignalLevel = arr(4);
    d.s16NoiseFloor = arr(5);
    d.s16Bandwidth = bandwidth;
  }
}

}  // namespace

// ---- Record ----

void U_INLINETEST_vPackV3(const V3_TEST_PARAMETERS* p, U8 o[V3_RECORD_BYTES]) {
  // Bytes that no field covers go out as zero, so equal parameters always give equal records.
  std::memset(o, 0, V3_RECORD_BYTES);
  for (U32 i = 0; i < 4; ++i) o[i] = static_cast<U8>(p->u32Version_X10 >> (8 * i));
  // The order of this list is the stored format: entry i goes to offset 4 + 2 * i, which fills
  // bytes 4 to 25. The list in U_INLINETEST_vUnpackV3 must stay in the same order.
  const S16 head[11] = {p->s16MaxSpeed,          p->s16MinSpeed,           p->s16MaxTransducerTemp,
                        p->s16MinTransducerTemp, p->s16MaxPaddleWheelTemp, p->s16MinPaddleWheelTemp,
                        p->s16MaxVoltage,        p->s16MinVoltage,         p->s16SatelliteNo,
                        p->s16MinCNOvalue,       p->s16MaxCNOvalue};
  for (U32 i = 0; i < 11; ++i) put16(o, 4 + 2 * i, head[i]);
  o[26] = p->u8NumberMMC_Slots;
  o[27] = p->u8NumberSonarBeams;
  for (U32 i = 0; i < 6; ++i) put16(o, 28 + 2 * i, p->s16Reserve[i]);
  for (U32 b = 0; b < V3_BEAMS; ++b) {
    const V3_BEAM_DATA& d = p->aBeamData[b];
    // Fourteen fields of 2 bytes make the 28-byte stride of a beam, and the first beam starts at
    // 40, behind the reserved words. The minimum signal level of beam 1 is thus at 40 + 28 + 6 =
    // 74.
    const S16 f[14] = {d.s16TransmitFrequency, d.s16RecieverNumber, d.s16Bandwidth,      d.s16MinSignalLevel,
                       d.s16MaxSignalLevel,    d.s16MinDepth,       d.s16MaxDepth,       d.s16NoiseFloor,
                       d.s16BeamReserve[0],    d.s16BeamReserve[1], d.s16BeamReserve[2], d.s16BeamReserve[3],
                       d.s16BeamReserve[4],    d.s16BeamReserve[5]};
    for (U32 i = 0; i < 14; ++i) put16(o, 40 + 28 * b + 2 * i, f[i]);
  }
}

// The mirror of U_INLINETEST_vPackV3: pointers to the fields stand where the values stood there. A
// field added or moved in one function must be changed in the other too, or stored records are
// misread. Nothing is range-checked here.
void U_INLINETEST_vUnpackV3(const U8 in[V3_RECORD_BYTES], V3_TEST_PARAMETERS* p) {
  p->u32Version_X10 = static_cast<U32>(get32(in, 0));
  S16* head[11] = {&p->s16MaxSpeed,          &p->s16MinSpeed,           &p->s16MaxTransducerTemp,
                   &p->s16MinTransducerTemp, &p->s16MaxPaddleWheelTemp, &p->s16MinPaddleWheelTemp,
                   &p->s16MaxVoltage,        &p->s16MinVoltage,         &p->s16SatelliteNo,
                   &p->s16MinCNOvalue,       &p->s16MaxCNOvalue};
  for (U32 i = 0; i < 11; ++i) *head[i] = get16(in, 4 + 2 * i);
  p->u8NumberMMC_Slots = in[26];
  p->u8NumberSonarBeams = in[27];
  for (U32 i = 0; i < 6; ++i) p->s16Reserve[i] = get16(in, 28 + 2 * i);
  for (U32 b = 0; b < V3_BEAMS; ++b) {
    V3_BEAM_DATA& d = p->aBeamData[b];
    S16* f[14] = {&d.s16TransmitFrequency, &d.s16RecieverNumber, &d.s16Bandwidth,      &d.s16MinSignalLevel,
                  &d.s16MaxSignalLevel,    &d.s16MinDepth,       &d.s16MaxDepth,       &d.s16NoiseFloor,
                  &d.s16BeamReserve[0],    &d.s16BeamReserve[1], &d.s16BeamReserve[2], &d.s16BeamReserve[3],
                  &d.s16BeamReserve[4],    &d.s16BeamReserve[5]};
    for (U32 i = 0; i < 14; ++i) *f[i] = get16(in, 40 + 28 * b + 2 * i);
  }
}

// Tells the layouts apart by content and fills p from whichever is found. TRUE means the record
// was converted from an older layout, which the loader takes as the signal to store it again in
// the new one.
BOOLEAN U_INLINETEST_bRecordFromBlock(const U8 b[SONAR_BLOCK_BYTES], V3_TEST_PARAMETERS* p) {
  // The older layouts begin with the beam count, a small number, while version 3 begins with the
  // version times ten, 30 for a converted record. The compare is unsigned, so a first word with
  // the top bit set also counts as version 3.
  if (static_cast<U32>(get32(b, 0)) > 9) {
    U_INLINETEST_vUnpackV3(b, p);
    return FALSE;
  }
  // The older layouts carry no version, so the position of the last non-zero byte decides. A
  // satellite number at offset 446, for instance, puts it past 300 and selects version 2. A block
  // of zeros ends at -1 and is taken as version 1.
  int last = static_cast<int>(SONAR_BLOCK_BYTES) - 1;
  while (last >= 0 && b[last] == 0) --last;
  if (last <= 300) {
    convert_old(b, kV1, false, p);
  } else {
    convert_old(b, kV2, true, p);
  }
  return TRUE;
}

namespace {

// Sends one read or write request to the mailbox published as TNVR and waits for the answer, which
// comes back in the same message. FALSE covers an unpublished mailbox, a failed send and a request
// answered without success.
BOOLEAN nvram_sonar_request(CMD_ID cmd, SONAR_DATA_BLOCK* pBlock) {
  MBOX nvr = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TNVR"), &nvr) == FALSE) return FALSE;
  auto* msg = static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_SONAR_DATA)));
  // The clearing also leaves bSuccess FALSE until the receiver sets it.
  std::memset(static_cast<void*>(msg), 0, sizeof *msg);
  msg->msg.Cmd = cmd;
  msg->pSonarData = pBlock;
  BOOLEAN ok = FALSE;
  // Without a time limit: the block must stay the caller's until the answer.
  if (L_MBOX_SendWait(nvr, &msg->msg.msghdr, NORMAL_PRIORITY, SEMA_TEST_PARAMS) == 0) ok = msg->bSuccess;
  // Freed only after the wait, since the answer is read from this message.
  H_MEMORY_vFree(msg);
  return ok;
}

}  // namespace

BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pBlock) {
  return nvram_sonar_request(CMD_ID_WRITE_SONAR_DATA, pBlock);
}

// Reads the stored block, decodes it and, if it was in an older layout, writes it back as version
// 3, so that the next load takes the direct path.
void U_INLINETEST_vLoadTestParametersUserTest(V3_TEST_PARAMETERS* pParams) {
  // Keeps its contents between calls. When TNVR is not published, the block is decoded as it was
  // last left: zeros the first time, after that the version 3 record packed below.
  static SONAR_DATA_BLOCK s_block{};
  MBOX nvr = 0;
  const bool published = H_DATABASE_bFetchMailbox(FOURCC("TNVR"), &nvr) != FALSE;
  if (published) nvram_sonar_request(CMD_ID_READ_SONAR_DATA, &s_block);
  U8 bytes[SONAR_BLOCK_BYTES];
  std::memcpy(bytes, s_block.au16Words, sizeof bytes);
  if (U_INLINETEST_bRecordFromBlock(bytes, pParams) == FALSE) return;
  // The rest of the block behind the packed record is written as zeros, so no remains of the old
  // layout survive.
  std::memset(bytes, 0, sizeof bytes);
  U_INLINETEST_vPackV3(pParams, bytes);
  std::memcpy(s_block.au16Words, bytes, sizeof bytes);
  if (published) nvram_sonar_request(CMD_ID_WRITE_SONAR_DATA, &s_block);
  // Reached only after a conversion, whether or not there was a mailbox to write the block to.
  H_DATABASE_bUpdateEverythingU32(FOURCC("STTP"), 0x4002CBF7u, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// ---- Keypad ----

const char* U_INLINETEST_pcKeyPrompt(U32 u32Step) {
  // A step past the last one means the keypad check is finished; the empty prompt avoids reading
  // beyond the table.
  if (u32Step >= TESTING_KEY_STEPS) return "";
  const KEY_STEP& k = kSteps[u32Step / 2];
  return (u32Step & 1) != 0 ? k.release : k.press;
}

// Takes one key event: moves the last text to the previous line, writes the new text and advances
// the expected step if the event fits. Both text buffers must hold 200 bytes.
void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pKey, TESTING_KEY* peExpected, char* pcLast,
                                    char* pcPrevious) {
  // 1.
  if (pcLast[0] != '\0') {
    std::snprintf(pcPrevious, 200, "%s", pcLast);
    // Emptied even if the key turns out to be unknown. The last line is then blank, and the next
    // event leaves the previous line alone because there is nothing to move.
    pcLast[0] = '\0';
  }
  // 2.
  const char* name = key_name(pKey);
  const bool pressed = pKey->state == KEY_DOWN;
  if (name == nullptr) {
    if (pressed) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  append(pcLast, name);
  // 3. and 4.
  U32 step = *peExpected;
  // Once all steps are done, events are still written to the text lines but no longer change the
  // step or give a click.
  if (step < TESTING_KEY_STEPS) {
    const KEY_STEP& k = kSteps[step / 2];
    const bool releaseStep = (step & 1) != 0;
    bool same = pKey->key == k.key;
    // The direction is compared on a press only; the release of the cursor pad counts for
    // whichever direction was asked.
    if (same && k.key == KEY_BIT_CURSOR && pressed) same = pKey->cursor == k.cursor;
    if (same) {
      // The right key in the wrong phase, such as a second press while its release is awaited,
      // changes nothing and stays silent.
      if (pressed && !releaseStep) {
        ++step;
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      } else if (!pressed && releaseStep) {
        ++step;
      }
    } else {
      // A wrong key returns to the press step of the same key. With step 3 expected (release
      // MENU), pressing VIEW gives step 2, so MENU must be pressed again; at step 2 the step stays
      // 2.
      step &= ~1u;
      if (pressed) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
    *peExpected = static_cast<TESTING_KEY>(step);
  }
  // 5.
  append(pcLast, pressed ? "Pressed" : "Released");
}

// ---- Drawing ----

void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pcText) {
  U_DIALOG_vDrawDialog(pBitmap, pcText, font17(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
}

void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pcPrompt, const char* pcLast, const char* pcPrevious) {
  U_INLINETEST_vDrawStatusMessage(pBitmap, pcPrompt);
  const POINT at{2, 28};
  const U32 h = U_DIALOG_u32DrawMessageBlock(pBitmap, pcLast, font17(), 2, JUSTIFICATION_LEFT, JUSTIFICATION_TOP, &at,
                                             800, colour(35), colour(32));
  // y grows upwards, so the older text goes below the newer by subtracting the height just drawn,
  // which depends on how many lines the text wrapped to.
  const POINT under{2, 28 - static_cast<S32>(h)};
  U_DIALOG_u32DrawMessageBlock(pBitmap, pcPrevious, font17(), 2, JUSTIFICATION_LEFT, JUSTIFICATION_TOP, &under, 800,
                               colour(35), colour(32));
}

void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pcText, U32 u32Line) {
  if (u32Line < 1 || u32Line > 8) return;
  S32 y = pBitmap->s32ClipTop - pBitmap->pixels_high * static_cast<S32>(u32Line - 1) / 8 - 2;
  // The outline reaches a few pixels above the anchor and a text that would
  // cross the top edge is not drawn: the first line stays inside.
  y = std::min(y, pBitmap->s32ClipTop - 8);
  U32 width = G_STRING_u32GetWidth(font17(), reinterpret_cast<const BYTE*>(pcText)) + 8;
  // Keeps the block inside the bitmap, and the width at 1 or more when the bitmap is too narrow
  // for the subtraction.
  const U32 most = pBitmap->pixels_wide > 2 ? static_cast<U32>(pBitmap->pixels_wide - 2) : 1;
  if (width > most) width = most;
  const POINT at{0, y};
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, pcText, font17(), 2, JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &at, width,
                                     colour(35), colour(32), colour(32));
}

// Does not lock: T_INLINETEST_vDrawTestLayer calls it while holding RES_INLINETEST, and any other
// caller must hold it as well.
void T_INLINETEST_vDisplayMMC_TestResults(BITMAP* pBitmap) {
  const TASK_STATE& s = state();
  char text[96];
  const char* slot = s.u32MmcSlot == 0 ? "Left " : "Right ";
  const char* tail = "";
  if (s.eCurrentTest == TESTING_MMC) {
    tail = s.eTestResult == PENDING ? "-- Card Not Found!"
           : s.eTestResult == PASS  ? "-- PASS"
           : s.u32MmcResult == 3    ? "-- FAIL on write"
                                    : "-- FAIL on read";
  } else {
    // This is the removal check, where PENDING means that the card is still in the slot.
    tail = s.eTestResult == PENDING ? "-- Card in Unit!" : "-- PASS!";
  }
  std::snprintf(text, sizeof text, "%sMMC Test %s", slot, tail);
  message_block(pBitmap, text);
  bypass_hint(pBitmap, s);
}

void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr) return;
  // Held for the whole draw, so that the test, its result and its texts come from the same moment.
  // The helpers called below get the state passed in or rely on this lock.
  MutexGuard lock(RES_INLINETEST);
  const TASK_STATE& s = state();
  G_BMP_vSet(pBitmap, colour(35));
  const char* label = result_label(s.eTestResult);
  char text[256];
  switch (s.eCurrentTest) {
    case TESTING_KEYPAD: {
      const U32 step = s.eCurrentKey;
      U_INLINETEST_vDrawKeyMessage(pBitmap, U_INLINETEST_pcKeyPrompt(step), s.acLastKeyAction, s.acPrevKeyAction);
      if (step < TESTING_KEY_STEPS) {
        const KEY_STEP& k = kSteps[step / 2];
        // Sent with each draw of the layer and not only when the step changes, so the station can
        // receive the same prompt repeatedly.
        T_INLINETEST_vSendString((step & 1) != 0 ? k.releaseLine : k.pressLine);
      }
      break;
    }
    case TESTING_DISPLAY:
      if (s.s32DisplaySplash != 0) {
        T_STARTUP_vDisplaySplashScreen(pBitmap, psWindowSpec);
      } else {
        // A non-negative s32DisplayColor is a fixed colour and takes precedence over the cycling
        // one.
        G_BMP_vSet(pBitmap, s.s32DisplayColor >= 0 ? static_cast<COLOR>(s.s32DisplayColor)
                                                   : kCycle[static_cast<U32>(s.s32DisplayNextColor) & 3]);
      }
      break;
    case TESTING_BACK_LIGHT:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Back Light ");
      break;
    case TESTING_BUZZER:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Audio Press MENU if Good");
      break;
    case TESTING_SONAR: {
      // The index is used for both the parameters and the beam table; one outside the table falls
      // back to beam 0.
      const S32 beam = static_cast<S32>(s.u32CurrentBeam < BEAM_ORDER_COUNT ? s.u32CurrentBeam : 0);
      std::snprintf(text, sizeof text, "%s %d %s %s", "Sonar Frequency   ",
                    s.params.aBeamData[beam].s16TransmitFrequency, aBeamOrder[beam].freqString,
                    aBeamOrder[beam].beamDisplayNumber);
      U_INLINETEST_vDrawSonarData(pBitmap, text, 1);
      std::snprintf(text, sizeof text, "Depth   %d   %s", s.sonar.u16Depth, s.sonar.bDepthPass ? "PASS" : "FAIL");
      U_INLINETEST_vDrawSonarData(pBitmap, text, 5);
      std::snprintf(text, sizeof text, "Signal   %d   %s", s.sonar.u16Signal, s.sonar.bSignalPass ? "PASS" : "FAIL");
      U_INLINETEST_vDrawSonarData(pBitmap, text, 6);
      std::snprintf(text, sizeof text, "Noise   %d   %s", s.sonar.u16Noise, s.sonar.bNoisePass ? "PASS" : "FAIL");
      U_INLINETEST_vDrawSonarData(pBitmap, text, 7);
      break;
    }
    case TESTING_SPEED:
    case TESTING_TRANSDUCER_WATER_TEMPERATURE:
    case TESTING_SPEED_WATER_TEMPERATURE:
    case TESTING_BATTERY_VOLTAGE:
    case TESTING_INTERNAL_GPS: {
      const char* title = s.eCurrentTest == TESTING_SPEED                          ? "Speed = "
                          : s.eCurrentTest == TESTING_TRANSDUCER_WATER_TEMPERATURE ? "Water Temp. from Transducer = "
                          : s.eCurrentTest == TESTING_SPEED_WATER_TEMPERATURE      ? "Water Temp. from Speed Port = "
                          : s.eCurrentTest == TESTING_BATTERY_VOLTAGE              ? "Battery Voltage = "
                                                                                   : "GPS CNO Average = ";
      // A pending measurement has no value of its own, so the number is replaced by a word instead
      // of showing one left from earlier.
      if (s.eTestResult == PENDING) {
        std::snprintf(text, sizeof text, "%sMissing", title);
      } else {
        std::snprintf(text, sizeof text, "%s%d--%s", title, static_cast<int>(s.u32DisplayValue), label);
      }
      if (s.eCurrentTest == TESTING_SPEED) {
        U_INLINETEST_vDrawStatusMessage(pBitmap, text);
      } else {
        message_block(pBitmap, text);
      }
      bypass_hint(pBitmap, s);
      break;
    }
    case TESTING_NAND_MAP:
    case TESTING_NAND_SIM:
    case TESTING_EXTERNAL_NMEA:
    case TESTING_TRANSDUCER_ID:
    case TESTING_MFI:
    case TESTING_BLUETOOTH:
    case TESTING_WIFI: {
      const char* title = s.eCurrentTest == TESTING_NAND_MAP        ? "NAND Map Test "
                          : s.eCurrentTest == TESTING_NAND_SIM      ? "NAND Simulator Test "
                          : s.eCurrentTest == TESTING_EXTERNAL_NMEA ? "External NMEA Test "
                          : s.eCurrentTest == TESTING_TRANSDUCER_ID ? "Transducer ID Test "
                          : s.eCurrentTest == TESTING_MFI           ? "MFI Chip Test "
                          : s.eCurrentTest == TESTING_BLUETOOTH     ? "Bluetooth Test "
                                                                    : "Wifi Test ";
      std::snprintf(text, sizeof text, "%s%s", title, label);
      U_INLINETEST_vDrawStatusMessage(pBitmap, text);
      if (s.eCurrentTest == TESTING_NAND_MAP || s.eCurrentTest == TESTING_NAND_SIM) bypass_hint(pBitmap, s);
      break;
    }
    case TESTING_MMC:
    case TESTING_IF_MMC_CARD_PRESENT:
      T_INLINETEST_vDisplayMMC_TestResults(pBitmap);
      break;
    case TESTING_FINISHED_PASS:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Passed");
      break;
    case TESTING_FINISHED_FAIL:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Failed");
      break;
    default:
      U_INLINETEST_vDrawStatusMessage(pBitmap, s.acStartingTest);
      break;
  }
}

// ---- Measurements ----

namespace {

// Rounds half up, so 12.5 gives 13. Everything below 0.5, negative values included, gives 0,
// because converting a negative float to unsigned is undefined.
U32 rounded(float v) { return v < 0.5f ? 0 : static_cast<U32>(v + 0.5f); }

// Shared by the speed and temperature tests. PENDING means no usable reading and leaves the
// display value untouched.
TEST_RESULT float_rule(FOURCHARID id, bool needValid, U32* pu32Display, S32 s32Min, S32 s32Max) {
  float v = 0.0f;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchFloat(id, &v, &valid, nullptr) == FALSE) return PENDING;
  if (needValid && valid == FALSE) return PENDING;
  *pu32Display = rounded(v);
  // The limits are inclusive and apply to the unrounded value: with a maximum of 12, a reading of
  // 12.6 is shown as 13 and fails, and so does 12.3, although it is shown as 12.
  return static_cast<float>(s32Min) <= v && v <= static_cast<float>(s32Max) ? PASS : FAIL;
}

}  // namespace

TEST_RESULT H_INLINETEST_eTestSpeed(U32* pu32Display, S32 s32Min, S32 s32Max) {
  // The valid flag is ignored here, so a stored value counts even when it is marked as not valid.
  return float_rule(FOURCC("ISTW"), false, pu32Display, s32Min, s32Max);
}

TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(U32* pu32Display, S32 s32Min, S32 s32Max) {
  return float_rule(FOURCC("ITMT"), false, pu32Display, s32Min, s32Max);
}

TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(U32* pu32Display, S32 s32Min, S32 s32Max) {
  // Unlike the transducer temperature, this reading must also be marked valid; until then the test
  // stays pending.
  return float_rule(FOURCC("ITMS"), true, pu32Display, s32Min, s32Max);
}

// The limits come maximum first here, the reverse of the speed and temperature tests.
TEST_RESULT H_INLINETEST_eBatteryVoltage(U32* pu32Display, U32 u32Max, U32 u32Min) {
  float v = 0.0f;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchFloat(FOURCC("IVLT"), &v, &valid, nullptr) == FALSE || valid == FALSE) return PENDING;
  const U32 r = rounded(v);
  *pu32Display = r;
  // Judges the rounded value, unlike float_rule: with a maximum of 16, a reading of 16.4 rounds to
  // 16 and passes.
  return r < u32Min || r > u32Max ? FAIL : PASS;
}

// Has no pending state: an average below the minimum is a FAIL at once. As with the battery, the
// maximum is passed before the minimum.
TEST_RESULT H_INLINETEST_eTestGPS(U32* pu32Display, U32 u32Max, U32 u32Min, U32 u32Satellite) {
  const U32 v = T_NMEA_u32GetAvgCnoValues(static_cast<U8>(u32Satellite & 0xFF));
  *pu32Display = v;
  return v < u32Min || v > u32Max ? FAIL : PASS;
}

// A missing or invalid reading is PENDING, while a valid FALSE is a FAIL.
TEST_RESULT H_INLINETEST_eAccessoryPort() {
  BOOLEAN on = FALSE;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("IACC"), &on, &valid, nullptr) == FALSE || valid == FALSE) return PENDING;
  return on != FALSE ? PASS : FAIL;
}

// Writes a line to a new file on the card and reads it back. Returns 1 if the card cannot be
// initialised, 2 on success, 3 if writing fails and 4 if reading or comparing fails.
U32 H_INLINETEST_eTestMMC(U32 u32Slot) {
  // The card is unmounted first so that the initialisation below starts afresh and does not rest
  // on an earlier mount.
  DD_SD_vUmount(u32Slot);
  if (DD_SD_bInitCard(u32Slot) == FALSE) return 1;
  // Seeded once per run; the number varies the file name between checks, 42 giving test0042.txt.
  static std::minstd_rand s_random{std::random_device{}()};
  char name[48];
  std::snprintf(name, sizeof name, "/mnt/mmc%d/test%04d.txt", static_cast<int>(u32Slot),
                static_cast<int>(s_random() % 1000));
  log_me("Opening %s", name);
  const std::string path = path_map::map(name);
  const char kText[] = "Testing SD write";
  U32 result = 2;
  // A write-protected card is mounted read-only: opening for writing fails.
  const SD_STATUS* status = DD_SD_psStatus(u32Slot);
  FILE* f = status != nullptr && status->bReadOnly != FALSE ? nullptr : std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    log_me("%s not opened for writing", name);
    result = 3;
  } else {
    log_me("%s opened", name);
    // fprintf alone may only fill the buffer of the C library, so the flush is part of the
    // verdict. The fsync that follows asks the system to put the data on the card before the file
    // is closed.
    const bool wrote = std::fprintf(f, "%s\n", kText) > 0 && std::fflush(f) == 0;
    log_me("Success on write? result = %d", wrote ? 1 : 0);
    ::fsync(::fileno(f));
    std::fclose(f);
    if (!wrote) result = 3;
  }
  if (result == 2) {
    FILE* r = std::fopen(path.c_str(), "r");
    char line[101] = {};
    if (r == nullptr || std::fgets(line, sizeof line, r) == nullptr) {
      result = 4;
    } else {
      log_me("testStr = \"%s\"", line);
      // The text with its newline has 17 characters; comparing 18 includes the terminating zero,
      // so a line with anything after the newline would not match.
      if (std::strncmp(line, "Testing SD write\n", 18) == 0) {
        log_me("Strings Match--Pass!");
      } else {
        result = 4;
      }
    }
    if (r != nullptr) std::fclose(r);
  }
  // Runs after a failed write or read too, so that a partly written file does not stay on the
  // card.
  std::remove(path.c_str());
  return result;
}

// Passes when the slot is empty, as the operator is expected to take the card out; until then it
// stays PENDING.
TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 u32Slot) {
  // Pending writes are flushed on each poll, before the card is likely to be pulled.
  LS_sync();
  return DD_SD_bIsCardPresent(u32Slot) == FALSE ? PASS : PENDING;
}

TEST_RESULT H_INLINETEST_eCheckNand(const char* pcPath1, const char* pcPath2, BOOLEAN bBoth) {
  // A file counts if it can be opened for reading; its contents are not looked at. A null or empty
  // path does not count, so with bBoth set both paths must be given.
  auto counts = [](const char* p) {
    if (p == nullptr || p[0] == '\0') return false;
    FILE* f = std::fopen(path_map::map(p).c_str(), "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
  };
  const bool a = counts(pcPath1);
  const bool b = counts(pcPath2);
  if (bBoth != FALSE) return a && b ? PASS : FAIL;
  return a || b ? PASS : FAIL;
}

// Each call moves to the next of three levels, 3, 6, 10 and then 3 again. It always returns
// PENDING, so the verdict has to come from elsewhere.
TEST_RESULT H_INLINETEST_eTestBackLight() {
  static const S32 kLevels[3] = {3, 6, 10};
  S32 level = 0;
  {
    // The inner block limits the lock to the counter. It is released before the redraw, as the
    // draw function takes the same mutex.
    MutexGuard lock(RES_INLINETEST);
    TASK_STATE& s = state();
    // The unsigned cast keeps the index within 0 to 2 even if the counter were negative.
    level = kLevels[static_cast<U32>(s.s32backlightLevelCount) % 3];
    s.s32backlightLevelCount = (s.s32backlightLevelCount + 1) % 3;
  }
  H_DATABASE_bUpdateValueU32(FOURCC("SBAK"), static_cast<U32>(level), P_TESTMODE);
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level));
  redraw();
  return PENDING;
}

// Checks the files named in a checksum list and remembers success in SNMV, so later calls return
// TRUE without the long run. A failure is not stored, and the next call tries again.
BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pcFile) {
  BOOLEAN done = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SNMV"), &done, nullptr, nullptr) != FALSE && done != FALSE) return TRUE;
  // A unit without the chart card's checksum list (every simulated root)
  // fails the check with one line of its own instead of md5sum's complaint.
  const std::string list = path_map::map(pcFile);
  if (::access(list.c_str(), R_OK) != 0) {
    log_me("chart checksums: no list %s", list.c_str());
    return FALSE;
  }
  char command[600];
  std::snprintf(command, sizeof command, "md5sum -c %s", list.c_str());
  // md5sum -c exits with 0 only if every listed file could be read and matched, so one bad file
  // fails the whole check.
  if (std::system(command) != 0) return FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SNMV"), TRUE, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Signalled after the value is in the database, so that whoever waits on it finds the new value
  // there.
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  return TRUE;
}
