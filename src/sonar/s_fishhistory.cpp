/*
 * Keeps the fish of recent pings in a ring of columns and draws their symbols from it. A new list
 * is first linked to sightings at similar depth in the columns before it, which also decides which
 * sighting of a fish shows the symbol, and is then copied into the next slot. The links are plain
 * pointers to ring entries, so the history must stay at its address. Adding and drawing both hold
 * RES_FISHID; drawing walks the ring from the recent index, and the alarm looks at the newest
 * column alone.
 */
#include "sonar/s_fishhistory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32_sprite.h"
#include "navdata/u_convert.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "sonar/s_fishid.h"
#include "sonar/sonar_services.h"

// Indexed by beam, then size. A null entry means the beam has no symbol, and the drawing functions
// skip such fish.
const ICON* const FishIconsHorizontal[NUMBER_OF_BEAMS][3] = {
    {&SmfishClr_icon, &MedfishClr_icon, &LrgfishClr_icon},
    {&Smfish_icon, &Medfish_icon, &Lrgfish_icon},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

namespace {

// Atomic because it is set and read without RES_FISHID as well as under it.
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};

constexpr U32 kColumns = SONAR_HISTORY_COLUMNS;

U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

// One index lower, 0 wrapping to 819 (the drawing's walk, whatever the
// scroll direction).
U32 lower_index(U32 c) { return c == 0 ? kColumns - 1 : c - 1; }

U32 count_of(const FISH_TARGET_LIST& l) {
  return l.u8NumberOfTargets > MAX_FISH_PER_PING ? MAX_FISH_PER_PING : l.u8NumberOfTargets;
}

U32 distance(U32 a, U32 b) { return a > b ? a - b : b - a; }

// Links the new list's fish to the fish of the twelve columns before it.
void vCheckNewTargetsAgainstHistory(FISH_TARGET_HISTORY* h, FISH_TARGET_LIST* l, U32 cur) {
  const U32 half = S_FISHID_u32HalfFootSamples();
  const U32 oneAndHalf = S_FISHID_u32OneAndHalfFeetSamples();
  const U32 n = count_of(*l);
  U32 c = cur;
  for (U32 k = 0; k < FISH_HISTORY_LINK_COLUMNS; ++k) {
    // The tolerance grows with the age of the column: at 1500 m/s it is 8, 16 and then 23 samples.
    const U32 allowed = std::min((k + 1) * half, oneAndHalf);
    FISH_TARGET_LIST& column = h->Items[c];
    const U32 m = count_of(column);
    for (U32 i = 0; i < n; ++i) {
      FISH_TARGET& f = l->target[i];
      // Columns are searched from the newest back, and the first one that links a fish ends its
      // search. Within that column the inner loop runs on, so the last match keeps the link.
      if (f.pPreviousInstance != nullptr || f.bIgnoreThisFish != FALSE) continue;
      for (U32 j = 0; j < m; ++j) {
        FISH_TARGET& g = column.target[j];
        if (g.criteria.bRemovedFish != FALSE) continue;
        if (distance(g.u32DepthInSamples, f.u32DepthInSamples) >= allowed) continue;
        // An ignored earlier sighting only links to a deeper new one.
        if (g.bIgnoreThisFish != FALSE && g.u32DepthInSamples >= f.u32DepthInSamples) continue;
        f.pPreviousInstance = &g;
        if (g.beam == BEAM_200KHZ) f.beam = BEAM_200KHZ;
        // A hidden earlier sighting hides the new one too, so the same fish is not given a second
        // symbol.
        if (g.bIgnoreThisFish != FALSE) {
          f.bIgnoreThisFish = TRUE;
        } else if (f.u32DepthInSamples > g.u32DepthInSamples + FISH_DEEPER_SAMPLES) {
          // Clearly deeper: the symbol stays on the earlier, shallower sighting.
          f.bIgnoreThisFish = TRUE;
          // The sighting that keeps the symbol takes the larger size, here and below, so following
          // a fish does not shrink it.
          g.u8Size = std::max(g.u8Size, f.u8Size);
        } else {
          // The symbol moves to the new sighting.
          g.bIgnoreThisFish = TRUE;
          f.u8Size = std::max(f.u8Size, g.u8Size);
        }
      }
    }
    c = S_FISHID_u32PreviousColumn(c);
  }
  // First sightings outside their criteria are removed.
  for (U32 i = 0; i < n; ++i) {
    FISH_TARGET& f = l->target[i];
    // A linked fish is not held to the criteria, so a known fish may fade and still be followed.
    if (f.pPreviousInstance != nullptr) continue;
    const FISH_CRITERIA& cr = f.criteria;
    // The peak limits are exclusive, the elongation limits inclusive.
    const bool peakInside = f.u8Peak > cr.u8MinPeakAmplitude && f.u8Peak < cr.u8MaxPeakAmplitude;
    const bool lengthInside =
        cr.u32ElongationUs >= cr.u32MinElongationUs && cr.u32ElongationUs <= cr.u32MaxElongationUs;
    if (peakInside && lengthInside) continue;
    f.bIgnoreThisFish = TRUE;
    f.criteria.bRemovedFish = TRUE;
    // A link to itself marks a removed fish, whereas null marks a true first sighting, which is
    // what the alarm looks for.
    f.pPreviousInstance = &f;
  }
}

// Copies the list into a column; a fish that names itself as its previous
// instance (a removed first sighting) names its copy in the history.
void store_column(FISH_TARGET_LIST* column, const FISH_TARGET_LIST* l) {
  const U32 n = count_of(*l);
  column->u8NumberOfTargets = static_cast<U8>(n);
  column->bSimulatedFishList = l->bSimulatedFishList;
  for (U32 i = 0; i < n; ++i) {
    column->target[i] = l->target[i];
    // Without this the copy would go on pointing into the caller's list, not into the ring.
    if (l->target[i].pPreviousInstance == &l->target[i]) column->target[i].pPreviousInstance = &column->target[i];
  }
}

const FONT_DEF* label_font() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// The label under a symbol drawn at (x, y) with an icon h pixels high.
void draw_label(BITMAP* b, S32 x, S32 y, U32 h, double metres, UNIT_TYPE units, COLOR colour) {
  char text[20];
  S_FISHID_vFormatDepthLabel(dConvertFromInternal(metres, D_DEPTH, units), text);
  // The widened text needs two bytes per character and a two-byte end.
  char shown[1024] = {};
  std::memcpy(shown, text, sizeof text);
  U_WSTRING_vReplaceNarrowWithWide(shown);
  const FONT_DEF* font = label_font();
  const auto* bytes = reinterpret_cast<const BYTE*>(shown);
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, bytes));
  const U32 asc = G_FONTS_u32GetAscenderHeight(font);
  const S32 x0 = x - w / 2;
  // The box height 23 - asc is unsigned and would wrap for a taller font.
  if (asc < 23) {
    const POINT box{x0 - 4, y + static_cast<S32>(h) + 1};
    G_BOX_vDrawFilledAlpha(b, FISH_LABEL_BOX_COLOR, &box, static_cast<U32>(w + 5), 23 - asc, FISH_LABEL_BOX_ALPHA);
  }
  POINT at{x0 - 1, y + static_cast<S32>(h) + 4};
  G_STRING_vPut(b, colour, &at, font, bytes);
}

// Checks both indexes, so it has to be called before put_fish, which uses them on its sprite table
// unchecked.
const ICON* icon_of(const FISH_TARGET& f) {
  if (f.beam >= NUMBER_OF_BEAMS || f.u8Size > 2) return nullptr;
  return FishIconsHorizontal[f.beam][f.u8Size];
}

// A fish symbol at `at`: the pane draws thousands a frame, so each picture
// is decoded once into a sprite (a picture that cannot be is drawn as is).
void put_fish(BITMAP* b, const FISH_TARGET& f, const ICON* icon, const POINT& at) {
  using Row = std::array<G_IMAGE32_SPRITE, 3>;
  // Built by the first call and kept from then on; a sprite without pIcon sends its symbol to the
  // plain icon path.
  static const std::array<Row, NUMBER_OF_BEAMS> sprites = [] {
    std::array<Row, NUMBER_OF_BEAMS> all{};
    for (size_t beam = 0; beam < all.size(); ++beam)
      for (size_t size = 0; size < 3; ++size) G_IMAGE32_bMakeSprite(FishIconsHorizontal[beam][size], &all[beam][size]);
    return all;
  }();
  const G_IMAGE32_SPRITE& sprite = sprites[f.beam][f.u8Size];
  if (sprite.pIcon != nullptr) {
    G_IMAGE32_vPutSprite(b, &sprite, &at);
  } else {
    G_ICON_vPut(b, icon, &at);
  }
}

// The clip of the copy the symbols are drawn into: the pane's rectangle
// within the bitmap's own clip, so that columns or heights beyond the page
// never reach memory outside it.
void clip_within(BITMAP* b, const BITMAP* page, S32 left, S32 top, S32 right, S32 bottom) {
  b->s32ClipLeft = std::max(left, page->s32ClipLeft);
  b->s32ClipRight = std::min(right, page->s32ClipRight);
  // Rows count upward and top is the larger number, so narrowing takes the smaller top and the
  // larger bottom.
  b->s32ClipTop = std::min(top, page->s32ClipTop);
  b->s32ClipBottom = std::max(bottom, page->s32ClipBottom);
}

// A sample is 26 µs of round trip, and 5e-7 halves it: 1000 samples at 1500 m/s are 19.5 m.
// Signed, because a fish may lie below the smoothed bottom.
double metres_of_samples(S64 samples) {
  return static_cast<double>(static_cast<float>(speed())) * 5e-7 * static_cast<double>(samples * 26);
}

}  // namespace

// Adding 13 rounds to the nearest 26 µs sample: at 1500 m/s, 304800 / 1500 = 203 and (203 + 13) /
// 26 = 8.
U32 S_FISHID_u32HalfFootSamples() { return (304800 / speed() + 13) / 26; }
U32 S_FISHID_u32OneAndHalfFeetSamples() { return (914400 / speed() + 13) / 26; }

// S_FISHID_u32PreviousColumn undoes this step as long as the scroll direction is the same. The
// direction is read on each call, so both must change together.
U32 S_FISHID_u32NextColumn(U32 c) {
  if (s_bReverseScroll.load() != FALSE) return c == 0 ? kColumns - 1 : c - 1;
  return c + 1 >= kColumns ? 0 : c + 1;
}

U32 S_FISHID_u32PreviousColumn(U32 c) {
  if (s_bReverseScroll.load() != FALSE) return c + 1 >= kColumns ? 0 : c + 1;
  return c == 0 ? kColumns - 1 : c - 1;
}

void S_FISHID_vInitialiseHistory(FISH_TARGET_HISTORY* h) {
  h->u16IndexToMostRecentTargets = 0;
  // Zero counts are enough, as readers stop at the count; old targets stay behind unread.
  for (FISH_TARGET_LIST& l : h->Items) {
    l.u8NumberOfTargets = 0;
    l.bSimulatedFishList = FALSE;
  }
}

void S_FISHID_vSetReverseScroll(BOOLEAN bState) { s_bReverseScroll.store(bState != FALSE ? TRUE : FALSE); }
BOOLEAN S_FISHID_bReverseScroll() { return s_bReverseScroll.load(); }

void S_FISHID_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* h, FISH_TARGET_LIST* l) {
  MutexGuard lock(RES_FISHID);
  const U32 cur = h->u16IndexToMostRecentTargets % kColumns;
  const U32 next = S_FISHID_u32NextColumn(cur);
  // Linking changes the caller's list and has to come before the copy, which carries the links and
  // flags into the ring. Simulated lists keep the flags they came with.
  if (l->bSimulatedFishList == FALSE) vCheckNewTargetsAgainstHistory(h, l, cur);
  store_column(&h->Items[next], l);
  h->u16IndexToMostRecentTargets = static_cast<U16>(next);
}

void S_FISHID_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* h) {
  MutexGuard lock(RES_FISHID);
  const U32 cur = h->u16IndexToMostRecentTargets % kColumns;
  const U32 next = S_FISHID_u32NextColumn(cur);
  FISH_TARGET_LIST& from = h->Items[cur];
  FISH_TARGET_LIST& to = h->Items[next];
  store_column(&to, &from);
  // Runs after the copy, or the copies would be hidden along with the originals. The link to the
  // original also keeps a repeated fish from raising the alarm again.
  for (U32 i = 0; i < count_of(to); ++i) {
    to.target[i].pPreviousInstance = &from.target[i];
    from.target[i].bIgnoreThisFish = TRUE;
  }
  h->u16IndexToMostRecentTargets = static_cast<U16>(next);
}

void S_FISHID_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* h) {
  MutexGuard lock(RES_FISHID);
  const U32 next = S_FISHID_u32NextColumn(h->u16IndexToMostRecentTargets % kColumns);
  // Old targets need no clearing, and linking can still reach across the empty column to the ones
  // before it.
  h->Items[next].u8NumberOfTargets = 0;
  h->Items[next].bSimulatedFishList = FALSE;
  h->u16IndexToMostRecentTargets = static_cast<U16>(next);
}

void S_FISHID_vCheckAlarm(const FISH_TARGET_HISTORY* h, const FISH_SIZE_ALARM size) {
  const FISH_TARGET_LIST& l = h->Items[h->u16IndexToMostRecentTargets % kColumns];
  bool sizes[3] = {false, false, false};
  for (U32 i = 0; i < count_of(l); ++i) {
    const FISH_TARGET& f = l.target[i];
    // Fish with a link were seen before, so a fish that is followed does not ring on each ping.
    if (f.bIgnoreThisFish != FALSE || f.pPreviousInstance != nullptr || f.u8Size > 2) continue;
    sizes[f.u8Size] = true;
  }
  if (size == FISH_SIZE_ALARM_OFF) return;
  // One signal at most, for the largest size the setting admits: medium and small fish under
  // FISH_SIZE_ALARM_SML signal medium alone. Large needs no further test, since OFF has already
  // returned.
  if (sizes[2]) {
    L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  } else if (sizes[1] && (size == FISH_SIZE_ALARM_SML || size == FISH_SIZE_ALARM_ML)) {
    L_SEMA_Signal(SEMA_FISH_ALARM_MEDIUM);
  } else if (sizes[0] && size == FISH_SIZE_ALARM_SML) {
    L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
  }
}

void S_FISHID_vFormatDepthLabel(double value, char text[20]) {
  // The limit 9.95 is where one decimal would round up to 10.0: 9.94 shows as 9.9 and 9.96 as 10.
  std::snprintf(text, 20, value < 9.95 ? "%.1f" : "%.0f", value);
}

void S_FISHID_vDrawStandardFishHistory(const BITMAP* pBmp, const FISH_TARGET_HISTORY* h, const PIXEL oldest,
                                       const PIXEL newest, PIXEL bottom, PIXEL top, const U32 upper, const U32 lower,
                                       const UNIT_TYPE units, const COLOR colour, const BOOLEAN slanted) {
  // No depth range: nothing to place (and no division by zero).
  if (lower <= upper) return;
  // Works on a copy, so the narrowed clip does not reach the caller's bitmap.
  BITMAP b = *pBmp;
  // A slanted pane sinks one row per column, so its clip has to reach span rows further down.
  const S32 span = oldest > newest ? oldest - newest : newest - oldest;
  clip_within(&b, pBmp, std::min(oldest, newest), top, std::max(oldest, newest),
              slanted != FALSE ? bottom - span : bottom);
  if (b.s32ClipLeft > b.s32ClipRight || b.s32ClipBottom > b.s32ClipTop) return;
  const S32 step = newest < oldest ? 1 : -1;
  MutexGuard lock(RES_FISHID);
  U32 c = h->u16IndexToMostRecentTargets % kColumns;
  // With reverse scroll the slot below the newest is the one written next, so the walk starts at
  // the oldest slot and goes toward newer ones.
  if (s_bReverseScroll.load() != FALSE) c = lower_index(c);
  // The end is tested inside the loop because x may run either way and the column at oldest is
  // drawn too.
  for (S32 x = newest;; x += step) {
    const FISH_TARGET_LIST& l = h->Items[c];
    for (U32 i = 0; i < count_of(l); ++i) {
      const FISH_TARGET& f = l.target[i];
      const U32 d = f.u32DepthInSamples;
      if (f.bIgnoreThisFish != FALSE || d <= upper || d >= lower) continue;
      const ICON* icon = icon_of(f);
      if (icon == nullptr) continue;
      const U32 rows = static_cast<U32>(top - bottom + 1);
      // With top 479, bottom 0 and a range of 0 to 1000, depth 250 gives 480 - 250 * 480 / 1000 =
      // 360. The product is 64 bits wide so that deep fish do not overflow it.
      const S32 y = (top + 1) - static_cast<S32>(static_cast<U64>(d - upper) * rows / (lower - upper));
      const POINT at{x - static_cast<S32>(G_ICON_u32GetWidth(icon) / 2), y + 1};
      put_fish(&b, f, icon, at);
      if (f.bIdPlusThisFish != FALSE)
        draw_label(&b, x, y, G_ICON_u32GetHeight(icon), metres_of_samples(static_cast<S64>(d)), units, colour);
    }
    if (slanted != FALSE) {
      --top;
      --bottom;
    }
    if (x == oldest) break;
    c = lower_index(c);
  }
}

void S_FISHID_vDrawBottomLockFishHistory(const BITMAP* pBmp, const FISH_TARGET_HISTORY* h, const FULL_SCREEN_TSU* tsu,
                                         const PIXEL left, const PIXEL right, const U32 height, const U32 upper,
                                         const U32 lower, const UNIT_TYPE units, const COLOR colour) {
  if (upper + lower == 0 || right < left) return;
  BITMAP b = *pBmp;
  clip_within(&b, pBmp, left, 479, right, 480 - static_cast<S32>(std::min<U32>(height, 480)));
  if (b.s32ClipLeft > b.s32ClipRight || b.s32ClipBottom > b.s32ClipTop) return;
  MutexGuard lock(RES_FISHID);
  U32 c = h->u16IndexToMostRecentTargets % kColumns;
  U32 s = tsu->u32NextFreeColumn % kColumns;
  // The next free column holds no current depth yet; the one below it belongs to the newest ping.
  // From here s and c step together, so each fish meets its own ping's bottom.
  s = lower_index(s);
  for (S32 x = right; x >= left; --x) {
    const U32 bottom = tsu->aTsuStore[s].u32SmoothedDepthInSamples;
    const FISH_TARGET_LIST& l = h->Items[c];
    for (U32 i = 0; i < count_of(l); ++i) {
      const FISH_TARGET& f = l.target[i];
      const U32 d = f.u32DepthInSamples;
      if (f.bIgnoreThisFish != FALSE) continue;
      // Written as sums in 64 bits, since bottom - upper would wrap in shallow water. It also
      // keeps fromTop below from going negative.
      if (!(U64{bottom} < U64{upper} + d && U64{d} < U64{lower} + bottom)) continue;
      const ICON* icon = icon_of(f);
      if (icon == nullptr) continue;
      const U64 fromTop = U64{d} + upper - bottom;
      // With bottom 1000, upper 200, lower 50 and height 250, a fish at 900 has fromTop 100 and
      // lands on row 480 - 100 = 380.
      const S32 y = 480 - static_cast<S32>(U64{height} * fromTop / (U64{upper} + lower));
      const POINT at{x - static_cast<S32>(G_ICON_u32GetWidth(icon) / 2), y + 1};
      put_fish(&b, f, icon, at);
      if (f.bIdPlusThisFish != FALSE) {
        // The label here is the height above the bottom, not the depth below the surface.
        const S64 above = static_cast<S64>(bottom) - static_cast<S64>(d);
        draw_label(&b, x, y, G_ICON_u32GetHeight(icon), metres_of_samples(above), units, colour);
      }
    }
    c = lower_index(c);
    s = lower_index(s);
  }
}
