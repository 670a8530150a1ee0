/*
 * Keeps the process-wide table of named values, each with an owner priority, a timeout and a list
 * of subscribed mailboxes. The typed update calls wrap their value in a DB_DATA_TYPE and meet in
 * write_item, which decides whether the writer may replace the stored value and notifies
 * subscribers while still holding RES_DATABASE. The typed fetches go through H_DATABASE_bFetch,
 * which judges a value's age at the moment of reading. Subscribers learn of a passed timeout when
 * H_DATABASE_vSendAllInvalidData sweeps the table.
 */
#include "runtime/h_database.h"

#include <array>
#include <cstring>
#include <new>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/h_database";

// The table: 512 bucket heads. Guarded by RES_DATABASE. Nodes live for the
// process: an item once named keeps its node, so a walk may keep a node
// pointer between calls. Nodes and subscriptions come from the C heap, not
// from message memory: creating an item under the lock must never wait for
// a message block.
std::array<DATABASE_LIST_NODE*, DB_BUCKETS> s_pDataBase{};

U32 s_u32DroppedNotices = 0;  // guarded by RES_DATABASE

// The template of a new node; find_or_create then sets its Id, value and time. The invalid flag
// starts TRUE so that the first write counts as a change even when it writes the 0 already stored.
const DATABASE_ELEMENT DefaultDatabaseElement = {
    0,                            // Id
    DB_DATA_TYPE{0xFFFFFFFFull},  // dbValue
    DB_ATTRIBUTES{D_UNKNOWN, nullptr, DB_NEVER_EXPIRES},
    0,                                       // TimeStamp
    P_UNOWNED,                               // u32Priority
    0,                                       // mboxOwner
    nullptr,                                 // pMboxList
    DB_CONDITION_FLAGS{FALSE, FALSE, TRUE},  // changed, updated, invalid
    FALSE,                                   // bCreated
};

U64 now_ms() { return svc_clock::mono_ms(); }

// Timeouts are in seconds and stamps in milliseconds: with a timeout of 2 an item expires 2000 ms
// after its last accepted write. The difference is unsigned, so now must not be earlier than the
// stamp.
bool has_expired(const DATABASE_ELEMENT& e, U64 now) {
  if (e.ExtraData.u32TimeOut == DB_NEVER_EXPIRES) return false;
  return now - e.TimeStamp >= static_cast<U64>(e.ExtraData.u32TimeOut) * 1000u;
}

bool has_no_attributes(const DB_ATTRIBUTES& a) {
  return a.DataType == D_UNKNOWN && a.ppcText == nullptr && a.u32TimeOut == DB_NEVER_EXPIRES;
}

// The caller must hold RES_DATABASE. A node may exist only because of a subscription, or remain
// after a deletion, so callers that want its value must also test bCreated.
DATABASE_LIST_NODE* find_node(FOURCHARID id) {
  for (DATABASE_LIST_NODE* n = s_pDataBase[H_DATABASE_u32Bucket(id)]; n != nullptr; n = n->pNext) {
    if (n->Element.Id == id) return n;
  }
  return nullptr;
}

// Finds the item or appends a new one (value 0, time now) at the end of its
// bucket's chain.
DATABASE_LIST_NODE* find_or_create(FOURCHARID id, const DB_ATTRIBUTES* attributes) {
  // Following the links instead of the nodes lets one assignment serve both an empty bucket and
  // the end of a chain. Because new items go to the end, a walk paused in this bucket by
  // H_DATABASE_bFetchNextBeginningWith still meets them.
  DATABASE_LIST_NODE** link = &s_pDataBase[H_DATABASE_u32Bucket(id)];
  while (*link != nullptr) {
    if ((*link)->Element.Id == id) return *link;
    link = &(*link)->pNext;
  }
  auto* node = new DATABASE_LIST_NODE{DefaultDatabaseElement, nullptr};
  node->Element.Id = id;
  node->Element.dbValue = DB_DATA_TYPE{};
  node->Element.TimeStamp = now_ms();
  if (attributes != nullptr) node->Element.ExtraData = *attributes;
  *link = node;
  return node;
}

// A block for a notice: without waiting first; then, unless an earlier
// notice of this operation already waited in vain, up to DB_NOTICE_WAIT_MS.
void* allocate_notice(bool* gave_up) {
  // The callers hold the database lock, so the wait must be bounded. With ten subscribers and no
  // free memory, gave_up makes the whole operation wait DB_NOTICE_WAIT_MS once, not ten times;
  // later notices still try once without waiting and may succeed.
  void* block = H_MEMORY_pvMallocNoWait(sizeof(MESSAGE_NEW_DATA));
  if (block != nullptr || *gave_up) return block;
  const U64 deadline = svc_clock::mono_ns() + static_cast<U64>(DB_NOTICE_WAIT_MS) * 1000000u;
  while (svc_clock::mono_ns() < deadline) {
    svc_clock::sleep_ms(1);
    block = H_MEMORY_pvMallocNoWait(sizeof(MESSAGE_NEW_DATA));
    if (block != nullptr) return block;
  }
  *gave_up = true;
  return nullptr;
}

// The notice carries a copy of the value taken under the lock. When no block can be had, the loss
// is counted and logged, and the write that caused the notice still stands.
void send_notice(const DATABASE_ELEMENT& e, MBOX mbox, bool* gave_up) {
  void* block = allocate_notice(gave_up);
  if (block == nullptr) {
    ++s_u32DroppedNotices;
    log_me("Database: out of message memory, notice of %s to mailbox %d dropped", FOURCHARID_Name(e.Id).text,
           static_cast<int>(mbox));
    return;
  }
  auto* msg = new (block) MESSAGE_NEW_DATA{};
  msg->Header.Cmd = CMD_ID_NEW_DATA;
  msg->FourCharId = e.Id;
  msg->dbValue = e.dbValue;
  // This follows the stored flag, which a timeout sets only once H_DATABASE_vSendAllInvalidData
  // has swept the item.
  msg->bValid = e.Condition.bInvalid ? FALSE : TRUE;
  H_MEMORY_eSendMail(mbox, &msg->Header.msghdr, DATABASE_PRIORITY);
}

// Notifies every subscription whose wanted conditions meet the item's flags.
void notify(const DATABASE_ELEMENT& e, MBOX exceptThisOne) {
  bool gave_up = false;
  for (const MAILBOX_LIST_NODE* s = e.pMboxList; s != nullptr; s = s->pNext) {
    const REGISTERED_MBOX& r = s->RegisteredMbox;
    // Mailbox 0 stands for none, so an exceptThisOne of 0 excludes no subscriber.
    if (r.Mailbox == 0 || r.Mailbox == exceptThisOne) continue;
    // One met condition is enough, and a subscriber gets a single notice however many are met.
    // Rewriting the same valid value sets only the updated flag, so a subscriber to changes alone
    // hears nothing.
    if ((r.Condition.bChanged && e.Condition.bChanged) || (r.Condition.bUpdated && e.Condition.bUpdated) ||
        (r.Condition.bInvalid && e.Condition.bInvalid)) {
      send_notice(e, r.Mailbox, &gave_up);
    }
  }
}

// The write common to every update call. `attributes` is null for a plain
// write. Returns TRUE when the value stored afterwards differs from `value`.
BOOLEAN write_item(FOURCHARID id, DB_DATA_TYPE value, U32 priority, const DB_ATTRIBUTES* attributes,
                   bool notify_subscribers, MBOX exceptThisOne) {
  MutexGuard lock(RES_DATABASE);
  DATABASE_ELEMENT& e = find_or_create(id, attributes)->Element;
  const U64 now = now_ms();
  // A smaller number is the stronger owner. A fresh item held at priority 2 refuses a write at 5
  // but takes one at 2 or 1; once it has expired, any priority may take it over. An item only
  // subscribed to, or deleted, has bCreated FALSE and accepts every writer.
  const bool refused = e.u32Priority < priority && !has_expired(e, now) && e.bCreated;
  if (refused) {
    // A refused writer may still describe an item that has only the default attributes, without
    // touching its value, owner or time.
    if (attributes != nullptr && has_no_attributes(e.ExtraData)) {
      e.ExtraData.DataType = attributes->DataType;
      e.ExtraData.ppcText = attributes->ppcText;
      // A timeout of 0 leaves the item's present timeout in place.
      if (attributes->u32TimeOut != 0) e.ExtraData.u32TimeOut = attributes->u32TimeOut;
    }
  } else {
    e.u32Priority = priority;
    e.TimeStamp = now;
    e.Condition.bUpdated = TRUE;
    // This must come before the invalid flag is cleared: a value that returns unchanged after
    // being invalid still counts as changed. The comparison covers all 64 bits, so 0.0 and -0.0
    // differ as floats.
    e.Condition.bChanged = (e.Condition.bInvalid || e.dbValue.u64Bits != value.u64Bits) ? TRUE : FALSE;
    e.Condition.bInvalid = FALSE;
    e.dbValue = value;
    e.bCreated = TRUE;
    if (attributes != nullptr) {
      e.ExtraData.DataType = attributes->DataType;
      e.ExtraData.ppcText = attributes->ppcText;
      if (attributes->u32TimeOut != 0) e.ExtraData.u32TimeOut = attributes->u32TimeOut;
    }
  }
  if (notify_subscribers) notify(e, exceptThisOne);
  // The two flags describe this one write. Left set, they would make the next call, even a refused
  // one, announce a change that did not happen.
  e.Condition.bChanged = FALSE;
  e.Condition.bUpdated = FALSE;
  // After an accepted write both sides are equal, so TRUE can only follow a refusal. A refused
  // write of the value already stored gives FALSE.
  return e.dbValue.u64Bits != value.u64Bits ? TRUE : FALSE;
}

// Each output may be null. An expired value is still delivered, so the caller has to look at the
// valid flag.
void fill_fetch(const DATABASE_ELEMENT& e, DB_DATA_TYPE* value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  if (value != nullptr) *value = e.dbValue;
  if (extra != nullptr) *extra = e.ExtraData;
  if (valid != nullptr) *valid = has_expired(e, now_ms()) ? FALSE : TRUE;
}

// Marks the item invalid and announces it with the three flags set.
void announce_invalid(DATABASE_ELEMENT& e) {
  e.Condition.bInvalid = TRUE;
  e.Condition.bChanged = TRUE;
  e.Condition.bUpdated = TRUE;
  notify(e, 0);
  e.Condition.bChanged = FALSE;
  e.Condition.bUpdated = FALSE;
}

char first_letter(FOURCHARID id) { return static_cast<char>(id & 0xFF); }

}  // namespace

// Here and in the three helpers below the whole union is zeroed before one member is set. Leftover
// upper bits would make equal values look different to the 64-bit comparison in write_item.
DB_DATA_TYPE DB_U32(U32 value) {
  DB_DATA_TYPE d{};
  d.u32Val = value;
  return d;
}

DB_DATA_TYPE DB_S32(S32 value) {
  DB_DATA_TYPE d{};
  d.s32Val = value;
  return d;
}

DB_DATA_TYPE DB_FLOAT(float value) {
  DB_DATA_TYPE d{};
  d.fVal = value;
  return d;
}

DB_DATA_TYPE DB_POINTER(void* value) {
  DB_DATA_TYPE d{};
  d.vpPointer = value;
  return d;
}

// Folds higher bits of the id into the low nine, giving 0 to 511. The id 0x421 gives 0x421 ^ 0x1 ^
// 0x21 = 0x401, which is masked to bucket 1.
U32 H_DATABASE_u32Bucket(FOURCHARID id) { return (id ^ (id >> 10) ^ (id >> 5)) & 0x1FFu; }

U32 H_DATABASE_u32DroppedNotices() {
  MutexGuard lock(RES_DATABASE);
  return s_u32DroppedNotices;
}

namespace {

// The language of the texts: "SLNG" while it is valid.
bool read_language(U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC("SLNG"), value, &valid, nullptr) && valid;
}

}  // namespace

// Frees every node and subscription, so it must not run while a caller is between two calls of
// H_DATABASE_bFetchNextBeginningWith: the node kept in the control structure would dangle.
void H_DATABASE_vInit() {
  L_UTILS_vSetLanguageReader(read_language);
  MutexGuard lock(RES_DATABASE);
  for (DATABASE_LIST_NODE*& head : s_pDataBase) {
    while (head != nullptr) {
      DATABASE_LIST_NODE* next = head->pNext;
      for (MAILBOX_LIST_NODE* s = head->Element.pMboxList; s != nullptr;) {
        MAILBOX_LIST_NODE* sn = s->pNext;
        delete s;
        s = sn;
      }
      delete head;
      head = next;
    }
  }
  s_u32DroppedNotices = 0;
}

// ---- Writes ----

BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID id, DB_DATA_TYPE value, U32 priority) {
  return write_item(id, value, priority, nullptr, true, 0);
}
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID id, U32 value, U32 priority) {
  return H_DATABASE_bUpdateValue(id, DB_U32(value), priority);
}
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID id, S32 value, U32 priority) {
  return H_DATABASE_bUpdateValue(id, DB_S32(value), priority);
}
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID id, float value, U32 priority) {
  return H_DATABASE_bUpdateValue(id, DB_FLOAT(value), priority);
}
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID id, void* value, U32 priority) {
  return H_DATABASE_bUpdateValue(id, DB_POINTER(value), priority);
}
// Any nonzero value is stored as 1, so two different "true" values do not count as a change.
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID id, BOOLEAN value, U32 priority) {
  return H_DATABASE_bUpdateValue(id, DB_U32(value ? 1u : 0u), priority);
}
// A writer that also subscribes to the item can pass its own mailbox and is then not told of its
// own write.
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID id, U32 value, U32 priority, MBOX exceptThisOne) {
  return write_item(id, DB_U32(value), priority, nullptr, true, exceptThisOne);
}

// The table keeps the texts pointer, not the strings, so the array must stay alive as long as the
// item may be read.
BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID id, DB_DATA_TYPE value, U32 priority, DATA_TYPE type,
                                     const char* const* texts, U32 u32TimeOut) {
  const DB_ATTRIBUTES attributes{type, texts, u32TimeOut};
  return write_item(id, value, priority, &attributes, true, 0);
}
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID id, U32 value, U32 priority, DATA_TYPE type,
                                        const char* const* texts, U32 u32TimeOut) {
  return H_DATABASE_bUpdateEverything(id, DB_U32(value), priority, type, texts, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID id, S32 value, U32 priority, DATA_TYPE type,
                                        const char* const* texts, U32 u32TimeOut) {
  return H_DATABASE_bUpdateEverything(id, DB_S32(value), priority, type, texts, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID id, float value, U32 priority, DATA_TYPE type,
                                          const char* const* texts, U32 u32TimeOut) {
  return H_DATABASE_bUpdateEverything(id, DB_FLOAT(value), priority, type, texts, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID id, void* value, U32 priority, DATA_TYPE type,
                                                const char* const* texts, U32 u32TimeOut) {
  return H_DATABASE_bUpdateEverything(id, DB_POINTER(value), priority, type, texts, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID id, BOOLEAN value, U32 priority, DATA_TYPE type,
                                            const char* const* texts, U32 u32TimeOut) {
  return H_DATABASE_bUpdateEverything(id, DB_U32(value ? 1u : 0u), priority, type, texts, u32TimeOut);
}

// ---- Reads ----

BOOLEAN H_DATABASE_bFetch(FOURCHARID id, DB_DATA_TYPE* value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  MutexGuard lock(RES_DATABASE);
  const DATABASE_LIST_NODE* node = find_node(id);
  // An item that was only subscribed to, or was deleted, counts as not found, and *value is left
  // alone. An expired item is found: the call returns TRUE with *valid FALSE.
  if (node == nullptr || !node->Element.bCreated) {
    if (valid != nullptr) *valid = FALSE;
    return FALSE;
  }
  fill_fetch(node->Element, value, valid, extra);
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchU32(FOURCHARID id, U32* value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  DB_DATA_TYPE d{};
  if (!H_DATABASE_bFetch(id, &d, valid, extra)) return FALSE;
  if (value != nullptr) *value = d.u32Val;
  return TRUE;
}

// Unlike the other fetches this one also fails for an expired item, and mbox must not be null. It
// is written only on success.
BOOLEAN H_DATABASE_bFetchMailbox(FOURCHARID id, MBOX* mbox) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &value, &valid, nullptr) || !valid) return FALSE;
  *mbox = static_cast<MBOX>(value);
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchS32(FOURCHARID id, S32* value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  DB_DATA_TYPE d{};
  if (!H_DATABASE_bFetch(id, &d, valid, extra)) return FALSE;
  if (value != nullptr) *value = d.s32Val;
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID id, float* value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  DB_DATA_TYPE d{};
  if (!H_DATABASE_bFetch(id, &d, valid, extra)) return FALSE;
  if (value != nullptr) *value = d.fVal;
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID id, void** value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  DB_DATA_TYPE d{};
  if (!H_DATABASE_bFetch(id, &d, valid, extra)) return FALSE;
  if (value != nullptr) *value = d.vpPointer;
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID id, BOOLEAN* value, BOOLEAN* valid, DB_ATTRIBUTES* extra) {
  DB_DATA_TYPE d{};
  if (!H_DATABASE_bFetch(id, &d, valid, extra)) return FALSE;
  if (value != nullptr) *value = static_cast<BOOLEAN>(d.u32Val & 0xFFu);
  return TRUE;
}

// Each call returns one item and keeps its place in the control structure, which the caller starts
// with __bNotFirst FALSE. The lock is released between calls, so items written meanwhile may or
// may not appear. Changing cMatch after the first successful start has no effect, and once the end
// is reached further calls keep returning FALSE.
BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* control) {
  if (control == nullptr) return FALSE;
  MutexGuard lock(RES_DATABASE);
  if (!control->__bNotFirst) {
    if (control->cMatch < 'A' || control->cMatch > 'Z') return FALSE;
    control->__cMatch = control->cMatch;
    control->__index = 0;
    control->__pItem = nullptr;  // null: the head of bucket __index comes next
    control->__bNotFirst = TRUE;
  }
  while (control->__index < DB_BUCKETS) {
    // Resumes behind the node visited last, or at the head of a bucket not yet begun.
    DATABASE_LIST_NODE* node = control->__pItem != nullptr ? control->__pItem->pNext : s_pDataBase[control->__index];
    for (; node != nullptr; node = node->pNext) {
      control->__pItem = node;
      const DATABASE_ELEMENT& e = node->Element;
      if (!e.bCreated || first_letter(e.Id) != control->__cMatch) continue;
      control->id = e.Id;
      fill_fetch(e, &control->data, &control->bValid, &control->extras);
      return TRUE;
    }
    ++control->__index;
    // Without this the next pass would continue from the finished chain and skip the new bucket.
    control->__pItem = nullptr;
  }
  return FALSE;
}

// ---- Subscriptions ----

BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID id, MBOX mbox, BOOLEAN bChanged, BOOLEAN bInvalid,
                                                  BOOLEAN bUpdated) {
  // Subscribing may come before the first write: the item is created here but stays unfetchable
  // until written. Registering again replaces the conditions, so a mailbox has at most one entry
  // per item. The present value is not sent.
  MutexGuard lock(RES_DATABASE);
  DATABASE_ELEMENT& e = find_or_create(id, nullptr)->Element;
  // The flags are stored as changed, updated, invalid, while the parameters arrive as changed,
  // invalid, updated.
  const DB_CONDITION_FLAGS wanted{bChanged, bUpdated, bInvalid};
  for (MAILBOX_LIST_NODE* s = e.pMboxList; s != nullptr; s = s->pNext) {
    if (s->RegisteredMbox.Mailbox == mbox) {
      s->RegisteredMbox.Condition = wanted;
      return TRUE;
    }
  }
  e.pMboxList = new MAILBOX_LIST_NODE{REGISTERED_MBOX{wanted, mbox}, e.pMboxList};
  return TRUE;
}

void H_DATABASE_vUnregisterMailbox(FOURCHARID id, MBOX mbox) {
  MutexGuard lock(RES_DATABASE);
  DATABASE_LIST_NODE* node = find_node(id);
  if (node == nullptr || !node->Element.bCreated) return;
  // Holding the address of the link lets the first entry be removed like any other, without a
  // special case.
  MAILBOX_LIST_NODE** link = &node->Element.pMboxList;
  while (*link != nullptr) {
    if ((*link)->RegisteredMbox.Mailbox == mbox) {
      MAILBOX_LIST_NODE* gone = *link;
      *link = gone->pNext;
      delete gone;
    } else {
      link = &(*link)->pNext;
    }
  }
}

// Sends the present value of each written item the mailbox subscribes to, whatever conditions it
// registered. One gave_up serves the whole sweep, so a memory shortage delays it, with the lock
// held, by one waiting period at most.
void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX mbox) {
  MutexGuard lock(RES_DATABASE);
  bool gave_up = false;
  for (DATABASE_LIST_NODE* head : s_pDataBase) {
    for (DATABASE_LIST_NODE* n = head; n != nullptr; n = n->pNext) {
      if (!n->Element.bCreated) continue;
      for (const MAILBOX_LIST_NODE* s = n->Element.pMboxList; s != nullptr; s = s->pNext) {
        if (s->RegisteredMbox.Mailbox == mbox) {
          send_notice(n->Element, mbox, &gave_up);
          break;
        }
      }
    }
  }
}

void H_DATABASE_vSendMailboxAllItemsBeginningWith(char cMatch, MBOX mbox) {
  MutexGuard lock(RES_DATABASE);
  bool gave_up = false;
  for (DATABASE_LIST_NODE* head : s_pDataBase) {
    for (DATABASE_LIST_NODE* n = head; n != nullptr; n = n->pNext) {
      if (!n->Element.bCreated) continue;
      // A cMatch of 0 selects all items; no subscription is needed.
      if (cMatch != 0 && first_letter(n->Element.Id) != cMatch) continue;
      send_notice(n->Element, mbox, &gave_up);
    }
  }
}

// Nothing in the table runs on a timer, so subscribers hear of an expiry only as promptly as this
// is called. Items already marked invalid are skipped, which limits each expiry to one
// announcement.
void H_DATABASE_vSendAllInvalidData() {
  MutexGuard lock(RES_DATABASE);
  const U64 now = now_ms();
  for (DATABASE_LIST_NODE* head : s_pDataBase) {
    for (DATABASE_LIST_NODE* n = head; n != nullptr; n = n->pNext) {
      DATABASE_ELEMENT& e = n->Element;
      if (!e.bCreated || e.Condition.bInvalid || e.ExtraData.u32TimeOut == DB_NEVER_EXPIRES) {
        continue;
      }
      if (has_expired(e, now)) announce_invalid(e);
    }
  }
}

// ---- Others ----

void H_DATABASE_vReadOrSetDefault(FOURCHARID id, DB_DATA_TYPE* value, U32 priority, DB_ATTRIBUTES* extra) {
  if (value == nullptr || extra == nullptr) return;
  // Held across the lookup and the write, so no other task can create the item in between. An
  // existing item hands its value to the caller and takes over the new attributes; otherwise the
  // caller's value becomes the item's.
  MutexGuard lock(RES_DATABASE);
  DATABASE_LIST_NODE* node = find_node(id);
  if (node != nullptr && node->Element.bCreated) {
    DATABASE_ELEMENT& e = node->Element;
    e.ExtraData.DataType = extra->DataType;
    e.ExtraData.ppcText = extra->ppcText;
    if (extra->u32TimeOut != 0) e.ExtraData.u32TimeOut = extra->u32TimeOut;
    *value = e.dbValue;
    return;
  }
  // write_item takes RES_DATABASE again, so the mutex must let its holder lock it a second time.
  // Subscribers are not notified of a default.
  write_item(id, *value, priority, extra, false, 0);
}

void H_DATABASE_vRelinquishOwnership(FOURCHARID id) {
  MutexGuard lock(RES_DATABASE);
  DATABASE_LIST_NODE* node = find_node(id);
  if (node == nullptr || !node->Element.bCreated) {
    ERROR_error(kSourceName, 988, "Requested ID not found");
    U_RESET_vReset(FALSE, FALSE);
    return;
  }
  // The value itself stays stored, and the notice carries it with bValid FALSE.
  node->Element.u32Priority = P_UNOWNED;
  announce_invalid(node->Element);
}

// Only hides the item. The node must stay because a paused walk may hold it, and its subscriptions
// stay too, so they apply again when the item is next written, which any priority may then do.
// Subscribers are not told of the deletion.
void H_DATABASE_vDeleteEntry(FOURCHARID id) {
  MutexGuard lock(RES_DATABASE);
  DATABASE_LIST_NODE* node = find_node(id);
  if (node != nullptr) node->Element.bCreated = FALSE;
}
