/*
 * Plays a sonar recording back ping by ping, merging its slots by recorded time stamp. An open
 * pairs each slot's SON and IDX file and requests positioning; the next read then positions the
 * slots, picks the one with the smallest remaining delay, finds its record through the index,
 * parses it into the caller's descriptor and works out how long to wait. The slot table carries
 * the state from read to read, so positioning has to come before delivery, and a seek request is
 * served inside a read. Played values go out as database items.
 */
#include "card/t_mmc_playback.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "card/t_mmc_record.h"
#include "card/t_mmc_record_format.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/sonar_states.h"

namespace {

constexpr S32 kFallbackDelay = 20000;
constexpr S32 kDefaultBlankDelay = 300;
constexpr S32 kMaxDelay = 2000;
constexpr int kMaxErrorPoints = 9;

struct SLOT {
  FILE* son = nullptr;
  // Entries are a 4-byte time stamp followed by a 4-byte offset into the SON file. Between reads
  // the position rests on the offset word of the entry whose stamp is in `next`; both directions
  // rely on this.
  FILE* idx = nullptr;
  S32 next = -1;    // time stamp of the slot's next ping, -1 none
  S32 delay = -1;   // ms till the slot's next ping, from the ping just delivered
  BOOLEAN blank = FALSE;
  S32 blankDelay = kDefaultBlankDelay;
  U32 pingCount = 0;  // the fast modes' skip counter
  // The slot's last record was delivered; its end is reported next.
  bool endPending = false;
};

SLOT s_slot[SONAR_RECORD_SLOTS];
S32 s_s32CurrentSlot = -1;
std::atomic<U32> s_u32CurrentTime{0};
std::atomic<U32> s_u32NextIndex{0};
std::atomic<S32> s_s32ReverseOffset{0};
U32 s_u32LastMode = PLAYBACK_MODE_STOP;
std::mutex s_seekMutex;
S32 s_as32Seek[SONAR_RECORD_SLOTS] = {};  // guarded by s_seekMutex
std::atomic<bool> s_bSeekPending{false};
std::atomic<bool> s_bInitTimeStamps{false};
// The setting found in "SSTS" at open: written back at close, and used in place of a recorded
// transducer of 0.
U32 s_u32ConnectedTransducer = 0;
bool s_bOpened = false;  // an open saved the transducer setting
S32 s_s32LastTransducer = -1;
U32 s_au32LastFrequency[4] = {};

// Both group tests use ranges, so they depend on the order of the PLAYBACK_MODE values. The end
// fill counts as reverse because it walks back from the last records.
bool reverse_group(U32 mode) {
  return (mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_REVERSE_SLOW) || mode == PLAYBACK_MODE_END_FILL;
}
bool forward_group(U32 mode) { return mode >= PLAYBACK_MODE_FORWARD_SLOW && mode <= PLAYBACK_MODE_4XFORWARD; }

bool read_u32(FILE* f, U32* v) {
  U8 b[4];
  if (std::fread(b, 1, sizeof b, f) != sizeof b) return false;
  *v = SON_u32GetU32(b);
  return true;
}

S64 size_of(FILE* f) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<S64>(st.st_size);
}

void put_u32(const char (&id)[5], U32 v, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_float(const char (&id)[5], float v, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}

void close_all() {
  for (SLOT& s : s_slot) {
    if (s.son != nullptr) std::fclose(s.son);
    if (s.idx != nullptr) std::fclose(s.idx);
    s = SLOT{};
  }
}

struct KEEP_CONTEXT {
  SLOT* slot;
  U32 mode;
};

// The fast modes keep every second (2×) or fourth (4×) ping of a slot.
bool keep_ping(void* pContext) {
  auto* c = static_cast<KEEP_CONTEXT*>(pContext);
  SLOT& s = *c->slot;
  // The first ping is kept and sets the number to skip: at 4x the count starts at 3, three pings
  // are dropped while it falls to 0, and the next is kept. Modes other than 2x and 4x leave it at
  // 0 and keep every ping.
  if (s.pingCount == 0) {
    if (c->mode == PLAYBACK_MODE_2XREVERSE || c->mode == PLAYBACK_MODE_2XFORWARD) s.pingCount = 1;
    if (c->mode == PLAYBACK_MODE_4XREVERSE || c->mode == PLAYBACK_MODE_4XFORWARD) s.pingCount = 3;
    return true;
  }
  --s.pingCount;
  return false;
}

void publish(PING_DESCRIPTOR* p, const SON_RECORD_FIELDS& f) {
  T_MMC_vSetPlaybackTransducer(p, FALSE);
  if (p->Location.bPositionValid) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), p->Location.s32LatitudeMM, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                    DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), p->Location.s32LongitudeMM, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                    DB_NEVER_EXPIRES);
    // The position in metres is converted to WGS84 degrees first, then shifted to the datum in
    // "SDTM" if that item exists and is in range; otherwise the WGS84 values are published.
    const POINT pt{p->Location.s32LongitudeMM, p->Location.s32LatitudeMM};
    POSITION pos{};
    nv_MeterToDegr(&pt, &pos);
    double lat = pos.lat, lon = pos.lon;
    U32 datum = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, &valid, nullptr) != FALSE && datum < NO_MORE_DATUMS) {
      WGS84_2_Datum(pos.lat, pos.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    }
    put_float("ILTD", static_cast<float>(lat), D_POSITION_LAT);
    put_float("ILND", static_cast<float>(lon), D_POSITION_LON);
  }
  // A value above 0xFFFF has its upper half set, which marks the low 16 bits as valid tenths: a
  // low half of 1234 gives 123.4. Without the mark the heading item is not touched.
  if (f.u32HeadingWord > 0xFFFF) put_float("IHDG", static_cast<float>(f.u32HeadingWord & 0xFFFF) * 0.1f, D_HEADING);
  if (f.u32SpeedWord > 0xFFFF) {
    const float speed = static_cast<float>(f.u32SpeedWord & 0xFFFF) * 0.1f;
    put_float("ISPD", speed, D_SPEED);
    put_float("ISOG", speed, D_SPEED);
  }
  U32 start = 0;
  H_DATABASE_bFetchU32(FOURCC("CRST"), &start, nullptr, nullptr);
  put_u32("IDTM", start + p->u32TimeStampMilliSeconds / 1000, D_DATETIME);
  if (CARD_hooks().isMyChartView(-3) || CARD_hooks().isMyBirdsEyeView(-3)) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Slow modes double the wait, the 2x and 4x modes divide it with truncation: 250 becomes 500, 125
// or 62.
S32 scaled(S32 d, U32 mode) {
  if (mode == PLAYBACK_MODE_REVERSE_SLOW || mode == PLAYBACK_MODE_FORWARD_SLOW) return d * 2;
  if (mode == PLAYBACK_MODE_2XREVERSE || mode == PLAYBACK_MODE_2XFORWARD) return d / 2;
  if (mode == PLAYBACK_MODE_4XREVERSE || mode == PLAYBACK_MODE_4XFORWARD) return d / 4;
  return d;
}

U32 nothing(S32* pDelay, S32 delay) {
  *pDelay = delay;
  return MMC_READ_NOTHING;
}

U32 pause_playback(S32* pDelay) {
  put_u32("CPSP", PLAYBACK_MODE_PAUSED);
  return nothing(pDelay, 300);
}

}  // namespace

U32 T_MMC_u32PlaybackTimeStamp() { return s_u32CurrentTime.load(); }
U32 T_MMC_u32PlaybackRecordOffset() { return s_u32NextIndex.load(); }
S32 T_MMC_s32PlaybackReverseOffset() { return s_s32ReverseOffset.load(); }

BOOLEAN T_MMC_bOpenPlaybackFile(const char* pcName, BOOLEAN bOpen) {
  if (pcName == nullptr) {
    // The transducer setting is given back only when an open took it.
    if (s_bOpened) put_u32("SSTS", s_u32ConnectedTransducer);
    s_bOpened = false;
    // Without the reset, the first ping of the next recording would publish nothing when its
    // transducer and frequency match the last ones played.
    T_MMC_vSetPlaybackTransducer(nullptr, TRUE);
    close_all();
    if (T_MMC_eStatus() == BUSY_ENDFILL) T_MMC_vSetStatus(BUSY_ENDFILL_DONE);
    return TRUE;
  }
  T_MMC_vInitViewParameters();
  if (!bOpen) return FALSE;
  close_all();
  // The folder: the name without the extension of its last part.
  std::string folder = pcName;
  // Searching for the dot only after the last slash keeps folder names with dots intact:
  // "/a.b/R1.DAT" becomes "/a.b/R1".
  const size_t slash = folder.rfind('/');
  const size_t dot = folder.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos) folder.resize(dot);
  BOOLEAN any = FALSE;
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/B%03u.SON", static_cast<unsigned>(i));
    FILE* son = std::fopen((folder + name).c_str(), "rb");
    std::snprintf(name, sizeof name, "/B%03u.IDX", static_cast<unsigned>(i));
    FILE* idx = son != nullptr ? std::fopen((folder + name).c_str(), "rb") : nullptr;
    if (son != nullptr && idx == nullptr) {
      std::fclose(son);
      son = nullptr;
    }
    s_slot[i].son = son;
    s_slot[i].idx = idx;
    if (son != nullptr) any = TRUE;
  }
  U32 transducer = 0;
  // Must be read before the first ping is played, since T_MMC_vSetPlaybackTransducer overwrites
  // "SSTS".
  H_DATABASE_bFetchU32(FOURCC("SSTS"), &transducer, nullptr, nullptr);
  s_u32ConnectedTransducer = transducer;
  s_bOpened = any != FALSE;
  s_bInitTimeStamps.store(true);
  s_bSeekPending.store(false);
  s_s32CurrentSlot = -1;
  s_u32CurrentTime.store(0);
  s_u32NextIndex.store(0);
  s_s32ReverseOffset.store(0);
  s_u32LastMode = PLAYBACK_MODE_STOP;
  return any;
}

void T_MMC_vSeekPingsInPlaybackFile(const S32 as32Stamps[5]) {
  {
    std::lock_guard<std::mutex> lock(s_seekMutex);
    std::copy(as32Stamps, as32Stamps + SONAR_RECORD_SLOTS, s_as32Seek);
  }
  // Raised after the stamps are stored, so a reader that sees the flag finds the complete set.
  s_bSeekPending.store(true);
}

void T_MMC_vSetEndFillDone() {
  if (T_MMC_eStatus() == BUSY_ENDFILL) T_MMC_vSetStatus(BUSY_ENDFILL_DONE);
}

void T_MMC_vCleanupDatabaseAfterPlayback() {
  for (FOURCHARID id : {FOURCC("ILAT"), FOURCC("ILON"), FOURCC("ILTD"), FOURCC("ILND"), FOURCC("IHDG"),
                         FOURCC("IDTM"), FOURCC("ISOG"), FOURCC("ISPD")}) {
    H_DATABASE_vDeleteEntry(id);
  }
}

void T_MMC_vSetPlaybackTransducer(const PING_DESCRIPTOR* pPing, BOOLEAN bReset) {
  if (bReset) {
    s_s32LastTransducer = -1;
    return;
  }
  if (pPing == nullptr) return;
  const BEAM beam = pPing->Beam;
  bool publishFrequency = false;
  if (s_s32LastTransducer < 0 || static_cast<S32>(pPing->u8Transducer) != s_s32LastTransducer) {
    s_s32LastTransducer = pPing->u8Transducer;
    const U32 t = pPing->u8Transducer != 0 ? pPing->u8Transducer : s_u32ConnectedTransducer;
    put_u32("CPTS", t);
    put_u32("SSTS", t);
    publishFrequency = true;
  } else if (beam < 4 && s_au32LastFrequency[beam] != pPing->u32TransmitFrequencyHertz) {
    publishFrequency = true;
  }
  if (!publishFrequency || beam >= 4) return;
  s_au32LastFrequency[beam] = pPing->u32TransmitFrequencyHertz;
  const FOURCHARID item = beam == 0 ? FOURCC("CPFL") : beam == 1 ? FOURCC("CPF2") : FOURCC("CPFS");
  H_DATABASE_bUpdateEverythingU32(item, pPing->u32TransmitFrequencyHertz, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

// Rebuilds every slot's play state and leaves an index for which it found a stamp just past that
// stamp, ready for the offset to be read. A slot that gets no stamp keeps delay -1 and is passed
// over when the next ping is chosen, except for slot 0 as the fallback.
void T_MMC_vSetFilePosition(const S32* ps32Stamps, PLAYBACK_POSITION eKind, U32 u32PlaybackMode) {
  const bool reverse = reverse_group(u32PlaybackMode);
  const bool init = s_bInitTimeStamps.load();
  S32 common = -1;
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    SLOT& s = s_slot[i];
    s.pingCount = 0;
    s.blank = FALSE;
    s.delay = -1;
    s.next = -1;
    s.endPending = false;
    if (s.idx == nullptr) continue;
    U32 t = 0;
    if (init) {
      U32 t5 = 0, t0 = 0;
      // Average of the first five intervals: stamps 0 and 1500 give 300 ms. With fewer than six
      // entries the default holds. This is measured only while the flag set by an open is still
      // up.
      const bool ok = std::fseek(s.idx, 5 * IDX_ENTRY_BYTES, SEEK_SET) == 0 && read_u32(s.idx, &t5) &&
                      std::fseek(s.idx, 0, SEEK_SET) == 0 && read_u32(s.idx, &t0);
      s.blankDelay = ok ? static_cast<S32>(t5 - t0) / 5 : kDefaultBlankDelay;
    }
    if (eKind == PLAYBACK_POSITION_END) {
      if (size_of(s.idx) >= static_cast<S64>(IDX_ENTRY_BYTES) &&
          std::fseek(s.idx, -static_cast<long>(IDX_ENTRY_BYTES), SEEK_END) == 0 && read_u32(s.idx, &t)) {
        // Clearing the top bit keeps the stamp non-negative as S32, since -1 is taken for "none".
        s.next = static_cast<S32>(t & 0x7FFFFFFF);
        common = std::max(common, s.next);
      }
    } else if (eKind == PLAYBACK_POSITION_SEEK && ps32Stamps != nullptr) {
      const S32 target = ps32Stamps[i];
      std::fseek(s.idx, 0, SEEK_SET);
      if (target < 0) continue;
      U32 offset = 0;
      // Linear search for the first entry at or after the target: target 10000 with an entry at
      // 10120 gives a delay of 120. The offset is read along with the stamp, hence the step back
      // of 4 bytes on a match. Running off the end leaves the slot without a next ping.
      while (read_u32(s.idx, &t) && read_u32(s.idx, &offset)) {
        if (static_cast<S64>(t) >= target) {
          s.next = static_cast<S32>(t & 0x7FFFFFFF);
          s.delay = s.next - target;
          std::fseek(s.idx, -4, SEEK_CUR);
          break;
        }
      }
      if (target == 0 && reverse) s.blank = TRUE;
    } else {
      std::fseek(s.idx, 0, SEEK_SET);
      if (read_u32(s.idx, &t)) {
        s.next = static_cast<S32>(t & 0x7FFFFFFF);
        s.delay = s.next;
      }
      if (reverse) s.blank = TRUE;
    }
  }
  if (eKind != PLAYBACK_POSITION_END) return;
  // Delays count back from the latest final stamp: ends at 50000 and 49700 get 0 and 300, so the
  // later ping is delivered first.
  for (SLOT& s : s_slot) {
    if (s.next >= 0) s.delay = std::abs(s.next - common);
  }
}

// Works in three steps: apply a waiting positioning, act on the mode, then deliver from the slot
// that is due. A result of MMC_READ_NOTHING also carries a delay, telling the caller when to ask
// again.
U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* p, S32* pDelay, U32 mode, BOOLEAN* pbNeedSeek) {
  S32 scratch = 0;
  if (pDelay == nullptr) pDelay = &scratch;
  *pDelay = 0;
  if (p == nullptr) return nothing(pDelay, 100);
  if (mode != s_u32LastMode) {
    for (SLOT& s : s_slot) s.pingCount = 0;
    s_u32LastMode = mode;
  }
  if (T_MMC_eStatus() == BUSY_ENDFILL && mode != PLAYBACK_MODE_END_FILL) T_MMC_vSetStatus(BUSY_ENDFILL_DONE);
  const U64 started = svc_clock::mono_ms();

  if (s_bInitTimeStamps.load()) {
    // The flag is cleared only afterwards because T_MMC_vSetFilePosition checks it to measure the
    // blank delay. A seek waiting at the same time is served by the next read.
    T_MMC_vSetFilePosition(nullptr, PLAYBACK_POSITION_START, mode);
    s_bInitTimeStamps.store(false);
  } else if (s_bSeekPending.load()) {
    S32 stamps[SONAR_RECORD_SLOTS];
    {
      std::lock_guard<std::mutex> lock(s_seekMutex);
      std::copy(std::begin(s_as32Seek), std::end(s_as32Seek), stamps);
    }
    s_bSeekPending.store(false);
    T_MMC_vSetFilePosition(stamps, PLAYBACK_POSITION_SEEK, mode);
    if (pbNeedSeek != nullptr) *pbNeedSeek = FALSE;
  } else if (pbNeedSeek != nullptr && *pbNeedSeek) {
    // The caller expects a seek whose stamps have not arrived; playing on would deliver pings from
    // the old place.
    return nothing(pDelay, 100);
  }

  switch (mode) {
    case PLAYBACK_MODE_BEGIN:
      T_MMC_vSetFilePosition(nullptr, PLAYBACK_POSITION_START, mode);
      CARD_hooks().historyPrepareForPlayback();
      put_u32("CPSP", PLAYBACK_MODE_PAUSED_BEGIN);
      T_MMC_vSetPlaybackTransducer(p, TRUE);
      T_MMC_vInitViewParameters();
      T_MMC_vUpdateViewParameters(nullptr, mode);
      return nothing(pDelay, 300);
    case PLAYBACK_MODE_END:
      T_MMC_vSetFilePosition(nullptr, PLAYBACK_POSITION_END, mode);
      put_u32("CPSP", PLAYBACK_MODE_END_FILL);
      if (T_MMC_bMessageRegistered() == FALSE) T_MMC_vShowStatus(BUSY_ENDFILL, nullptr);
      T_MMC_vUpdateViewParameters(nullptr, mode);
      return nothing(pDelay, 50);
    case PLAYBACK_MODE_PAUSED:
    case PLAYBACK_MODE_PAUSED_BEGIN:
    case PLAYBACK_MODE_PAUSED_END:
    case PLAYBACK_MODE_STOP:
    case PLAYBACK_MODE_RECORD:
      T_MMC_vUpdateViewParameters(nullptr, mode);
      return nothing(pDelay, 300);
    default:
      break;
  }
  if (!reverse_group(mode) && !forward_group(mode)) return nothing(pDelay, 300);

  // The slot whose ping comes next: the smallest delay, the lower slot on
  // equal delays; slot 0 is the fallback.
  U32 best = 0;
  // Without a ping of its own, slot 0 gets the fallback delay so that a slot with a shorter one
  // wins. If there is none, slot 0 is still chosen, and an exhausted index then leads to the pause
  // below.
  S32 bestDelay = s_slot[0].delay < 0 ? kFallbackDelay : std::min(s_slot[0].delay, kFallbackDelay);
  for (U32 i = 1; i < SONAR_RECORD_SLOTS; ++i) {
    if (s_slot[i].delay >= 0 && s_slot[i].delay < bestDelay) {
      best = i;
      bestDelay = s_slot[i].delay;
    }
  }
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    // The other slots have waited bestDelay as well: with delays 40 and 100, the first is chosen
    // and the second keeps 60.
    if (i != best && s_slot[i].delay >= 0) s_slot[i].delay -= bestDelay;
  }
  SLOT& s = s_slot[best];
  s_s32CurrentSlot = static_cast<S32>(best);
  if (reverse_group(mode)) {
    U32 columns[SONAR_RECORD_SLOTS] = {};
    CARD_hooks().historyLookupColumnPingTimeStamps(TRUE, columns);
    // Difference between the history column's stamp and the recorded one; a blank has no recorded
    // stamp, so the column's stamp is used whole.
    s_s32ReverseOffset.store(s.blank ? static_cast<S32>(columns[best])
                                     : static_cast<S32>(columns[best]) - s.next);
  } else {
    s_s32ReverseOffset.store(0);
  }
  if (s.next >= 0) s_u32CurrentTime.store(static_cast<U32>(s.next));
  if (s.son == nullptr || s.idx == nullptr) return nothing(pDelay, 100);

  if (s.endPending) {
    // The end gets a read of its own because the last record took the previous one. Delay -1 then
    // takes the slot out of the running.
    s.endPending = false;
    s.delay = -1;
    s.next = -1;
    p->Beam = static_cast<BEAM>(best);
    *pDelay = 10;
    return MMC_READ_END_OF_SLOT;
  }
  if (s.blank) {
    S32 d = (s.delay >= 1 && s.delay <= 1999) ? s.delay : 100;
    if (mode == PLAYBACK_MODE_REVERSE_SLOW) d *= 2;
    if (mode == PLAYBACK_MODE_2XREVERSE) d /= 2;
    if (mode == PLAYBACK_MODE_4XREVERSE) d /= 4;
    if (mode == PLAYBACK_MODE_END_FILL) d = 5;
    s_u32CurrentTime.store(0);
    s_u32NextIndex.store(0);
    T_MMC_vUpdateViewParameters(nullptr, mode);
    // The slot stays blank until it is positioned again, repeating at the measured spacing.
    s.delay = s.blankDelay;
    p->Beam = static_cast<BEAM>(best);
    *pDelay = d;
    return MMC_READ_BLANK;
  }

  const bool reverse = reverse_group(mode);
  p->bReversePing = reverse ? TRUE : FALSE;
  const S32 before = bestDelay;
  int errors = 0;
  SON_RECORD_FIELDS fields{};
  U32 offset = 0;
  for (;;) {
    const long at = std::ftell(s.idx);
    if (at < 0 || at >= size_of(s.idx) || !read_u32(s.idx, &offset)) return pause_playback(pDelay);
    if (static_cast<S64>(offset) >= size_of(s.son) || std::fseek(s.son, static_cast<long>(offset), SEEK_SET) != 0) {
      return pause_playback(pDelay);
    }
    const S32 current = static_cast<S32>(s_u32CurrentTime.load());
    U32 t = 0;
    if (!reverse) {
      if (read_u32(s.idx, &t)) {
        s.next = static_cast<S32>(t & 0x7FFFFFFF);
      } else {
        // The slot's last record: delivered now, its end reported next.
        s.endPending = true;
        s.next = -1;
      }
    } else if (std::fseek(s.idx, -2 * static_cast<long>(IDX_ENTRY_BYTES), SEEK_CUR) != 0 || !read_u32(s.idx, &t)) {
      // With 8-byte entries, stepping back 16 bytes from the end of entry 7, at 64, reaches entry
      // 6 at 48. From entry 0 the target lies before the file, so the seek fails and blanks follow
      // the record now being delivered.
      s.blank = TRUE;
    } else {
      s.next = static_cast<S32>(t & 0x7FFFFFFF);
    }
    if (s.endPending) {
      s.delay = 0;
    } else if (!s.blank) {
      // Works in both directions: from 5000 to 4880 gives 120, as does 5000 to 5120. A slot that
      // has just turned blank keeps its old delay for the first blank.
      s.delay = std::abs(s.next - current);
    }
    KEEP_CONTEXT keep{&s, mode};
    SON_FILE_SOURCE source(s.son);
    const SON_PARSE_RESULT r = T_MMC_eParsePingRecord(source, p, &fields, keep_ping, &keep);
    if (r == SON_PARSE_OK) break;
    if (r == SON_PARSE_DROPPED) return nothing(pDelay, 5);
    // A bad mark weighs double: five of them bring 10 points and end the read, while other errors
    // end it at the tenth.
    errors += r == SON_PARSE_BAD_MARK ? 2 : 1;
    log_me("[%d]%s: record at %u of slot %u refused (%u)", __LINE__, "T_MMC_u32ReadPingFromMMC",
           static_cast<unsigned>(offset), best, static_cast<unsigned>(r));
    if (errors > kMaxErrorPoints || s.endPending || s.blank) return nothing(pDelay, 100);
    // The refused record's successor becomes current, so the next delay is measured from it.
    s_u32CurrentTime.store(static_cast<U32>(s.next));
  }
  s_u32NextIndex.store(offset);
  // During the end fill no position, speed or time is published and the view statistics stay
  // untouched.
  if (mode == PLAYBACK_MODE_END_FILL) {
    *pDelay = 5;
    return MMC_READ_PING;
  }
  publish(p, fields);
  // Long gaps are cut to kMaxDelay before scaling, and time already spent in this call is
  // deducted: 400 at 2x is 200, and 30 spent leaves 170.
  S32 d = scaled(std::min(before, kMaxDelay), mode);
  const U64 spent = svc_clock::mono_ms() - started;
  d = static_cast<S32>(std::max<S64>(0, static_cast<S64>(d) - static_cast<S64>(spent)));
  *pDelay = d;
  T_MMC_vUpdateViewParameters(p, mode);
  return MMC_READ_PING;
}
