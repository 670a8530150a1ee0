// What the modules of the group tree share (tree, spaces, links, collection):
// the tables of a space or of the unit seen alike, the traversal lists and
// the depth-first walk of a group and its sub-groups. Not for other modules.
//
// Everything here is guarded by RES_NAV_DATA.
#pragma once

#include <vector>

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

namespace nav_group {

inline constexpr U16 kNone = 0xFFFF;
inline constexpr U16 kRootLocked = NAV_ITEM_ROOT_LOCKED_BODY;  // 0xCFFF
inline constexpr U16 kLastSlot = NAV_WAYPOINT_SLOTS - 1;      // 2999
inline constexpr U8 kBodyShared = 0x11;
inline constexpr U8 kBodyLocked = 0x91;

// A space's tables, or the unit's (pData null).
struct Tables {
  WAYPOINT* wp;
  U32 nWp;
  ROUTE* rt;
  U32 nRt;
  TRACK_HEADER* tr;
  U32 nTr;
  bool unit;
};
Tables tables_of(NAV_DATA_SPACE* pData);

// The slot an id names as a group slot: 0xCFFF slot 2999, a group id its
// slot (bits 12 and 13 ignored); kNone otherwise.
U16 group_slot_index(U16 id);
// The slot of a group id when it lies in the tables and holds the kind
// (16, 17 or any of 16, 17, 63 for kind 0); null otherwise.
GROUP_SLOT* slot_of_kind(const Tables& t, U16 id, U8 kind);
inline GROUP_HEADER* header_of(const Tables& t, U16 id) {
  GROUP_SLOT* s = slot_of_kind(t, id, NAV_SLOT_GROUP_HEADER);
  return s != nullptr ? &s->header : nullptr;
}
inline GROUP_BODY* body_of(const Tables& t, U16 id) {
  GROUP_SLOT* s = slot_of_kind(t, id, NAV_SLOT_GROUP_BODY);
  return s != nullptr ? &s->body : nullptr;
}
// Writes a header or body: in the unit's tables through T_NAV_bSetGroupSlot
// (flash), in a space in place (0xCFFF as slot 2999).
BOOLEAN write_slot(NAV_DATA_SPACE* pData, U16 id, const GROUP_SLOT& slot);
inline BOOLEAN write_body(NAV_DATA_SPACE* pData, U16 id, const GROUP_BODY& b) {
  GROUP_SLOT s{};
  s.body = b;
  return write_slot(pData, id, s);
}
inline BOOLEAN write_header(NAV_DATA_SPACE* pData, U16 id, const GROUP_HEADER& h) {
  GROUP_SLOT s{};
  s.header = h;
  return write_slot(pData, id, s);
}
// A body of that side with every position empty and next kNone.
GROUP_BODY empty_body(bool notShared);

// ---- Traversal lists (slots; each slot at most once, so they never overflow) ----
// The body list restarts with the start body (kNone: empty).
void bodies_restart(NAV_DATA_SPACE* pData, U16 startBody);
void headers_restart(U16 rootGroup);
bool header_listed(U16 groupId);
// Appends a group's slot; false when it was listed already.
bool header_append(U16 groupId);

// ---- Marks of one walk that must not disturb the traversal lists ----
class SlotSet {
 public:
  SlotSet();
  void clear();
  // false when already in the set.
  bool insert(U16 slot);
  bool contains(U16 slot) const;

 private:
  std::vector<U32> stamp_;
  U32 generation_ = 1;
};

// ---- The depth-first walk ----
// A group being walked: its id, the body being read and the next position.
struct Frame {
  U16 group;
  U16 body;
  U8 pos;
  bool dirty;  // a position of the body was changed
};

enum class Act { Next, Enter, Stop };

// Walks `start` and the groups its items lead to, depth first in chain
// order, with an explicit stack (a damaged tree cannot exhaust a task's
// stack). The policy decides:
//   bool enter(U16 group, U16* firstBody)  - enter the group? its first body
//   GROUP_BODY* body(Frame&)               - the body to read, null ends the group
//   Act item(Frame&, GROUP_BODY&, U8 pos, U16* child)
//   U16 next(Frame&, GROUP_BODY&)          - the body after it, kNone ends
template <class Policy>
void walk(Policy& p, U16 start) {
  std::vector<Frame> st;
  U16 first = kNone;
  if (!p.enter(start, &first)) return;
  st.push_back(Frame{start, first, 0, false});
  while (!st.empty()) {
    Frame& f = st.back();
    if (f.body == kNone) {
      st.pop_back();
      continue;
    }
    GROUP_BODY* b = p.body(f);
    if (b == nullptr) {
      st.pop_back();
      continue;
    }
    if (f.pos >= NAV_GROUP_BODY_ITEMS) {
      f.body = p.next(f, *b);
      f.pos = 0;
      f.dirty = false;
      continue;
    }
    const U8 pos = f.pos++;
    U16 child = kNone;
    const Act a = p.item(f, *b, pos, &child);
    if (a == Act::Stop) return;
    if (a == Act::Enter) {
      U16 childFirst = kNone;
      if (p.enter(child, &childFirst)) st.push_back(Frame{child, childFirst, 0, false});
    }
  }
}

// The unit id of this unit's tracks.
U16 unit_id();
// The root name of the current language, as 12 bytes.
void home_name(char out[NAV_WAYPOINT_NAME_BYTES]);
// 12-byte names compared wide-aware.
bool names_equal_wide12(const char* a, const char* b);
// The manager's note (kept: the text must be a constant).
void note(const char* pText);

// The unit's collection (the group tree's start-up runs it).
void collect_unit(U16 root);

}  // namespace nav_group
