// The client calls of the view and keyboard tasks: nothing is posted before
// the task has published its mailbox; afterwards the messages carry the
// arguments, layer calls at priority 3, key claims at priority 1.
#include <gtest/gtest.h>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "ui_env.h"

namespace {

// Does nothing, since no layer is drawn in these tests; only its address matters, which the layer
// message must carry unchanged.
void draw(BITMAP*, WINDOW_SPECIFICATION*) {}

using RegistrationCalls = ui_test::UiTest;

// Without a published mailbox the calls return FALSE and leave the queue empty, so a caller can
// tell that its request was not taken. The two queries answer with their values for no view and no
// pane.
TEST_F(RegistrationCalls, NothingIsPostedBeforeTheMailboxIsPublished) {
  EXPECT_EQ(FALSE,
            U_VIEW_bRegisterLayer(draw, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr));
  EXPECT_EQ(FALSE, U_VIEW_bUnRegisterLayerSplit(SONAR_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_TRUE(ui_test::drain_commands(M_VIEW).empty());
  EXPECT_EQ(NO_VIEW_PRIORITY, U_VIEW_eCurrentView());
  EXPECT_EQ(NO_SPLIT_WINDOW, U_VIEW_eCurrentSplit());
  // Published but no longer valid counts as not published.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, 1);
  // The entry was stored with a lifetime of 1 instead of DB_NEVER_EXPIRES; moving the clock on by
  // two seconds outlasts it, and the call fails as if the mailbox had never been published.
  svc_clock::advance_ms(2000);
  EXPECT_EQ(FALSE, U_VIEW_bUnRegisterLayer(SONAR_VIEW_PRIORITY));
  EXPECT_TRUE(ui_test::drain_commands(M_VIEW).empty());
}

TEST_F(RegistrationCalls, LayerMessagesCarryTheirArguments) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // The message carries the address of this array and not its text, as the pointer check below
  // shows. Being static, the array outlives the call.
  static const ARRAY_OF_STRING_PTRS sim = {"Simulating"};
  ASSERT_EQ(TRUE,
            U_VIEW_bRegisterLayerSplitHorizontal(draw, SONAR_VIEW_PRIORITY, USED_BY_NONE, 77, FOURCC("SV21"), TRUE,
                                                 nullptr, &sim, nullptr, SPLIT_RIGHT_WINDOW, FOURCC("SHSP")));
  ASSERT_EQ(TRUE, U_VIEW_bUnRegisterLayerSplit(SONAR_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  // Both layer messages have priority 3, so they come out in the order they were posted, the
  // registration first.
  MSGHEADER* first = ui_test::take(M_VIEW);
  ASSERT_NE(nullptr, first);
  const auto* reg = reinterpret_cast<MSG_REGISTER_LAYER*>(first);
  EXPECT_EQ(CMD_ID_REGISTER_LAYER, reg->header.Cmd);
  EXPECT_EQ(3, reg->header.msghdr.MsgPriority);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, reg->layer);
  EXPECT_EQ(USED_BY_NONE, reg->where_used);
  EXPECT_EQ(&draw, reg->pDrawFunction);
  EXPECT_EQ(FOURCC("SV21"), reg->fcidDisplayFlag);
  EXPECT_EQ(TRUE, reg->bDisplay);
  EXPECT_EQ(77u, reg->user);
  EXPECT_EQ(&sim, reg->pSimString);
  EXPECT_EQ(SPLIT_RIGHT_WINDOW, reg->eLocation);
  EXPECT_EQ(FOURCC("SHSP"), reg->fcidSplitControl);
  EXPECT_EQ(TRUE, reg->bHorizontalSplit);
  // A message taken from the mailbox belongs to the test, which frees it only after its last field
  // has been read.
  H_MEMORY_vDumpMail(first);
  MSGHEADER* second = ui_test::take(M_VIEW);
  ASSERT_NE(nullptr, second);
  const auto* unreg = reinterpret_cast<MSG_UNREGISTER_LAYER*>(second);
  EXPECT_EQ(CMD_ID_UNREGISTER_LAYER, unreg->header.Cmd);
  EXPECT_EQ(SPLIT_RIGHT_WINDOW, unreg->eLocation);
  H_MEMORY_vDumpMail(second);
}

TEST_F(RegistrationCalls, KeyClaimsOvertakeGiveBacks) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // The give-back is posted first but read second. It has priority 3 and the claim below has 1,
  // and the lower number leaves the mailbox first. Code that gives keys back and claims them again
  // must expect the keyboard task to see the claim before the give-back.
  ASSERT_EQ(TRUE, U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_BIT_MENU));
  ASSERT_EQ(TRUE, U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_BIT_MENU | KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_8,
                                           REGISTER_DIALOG_BOX));
  MSGHEADER* first = ui_test::take(M_KEYB);
  ASSERT_NE(nullptr, first);
  const auto* claim = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(first);
  EXPECT_EQ(CMD_ID_REGISTER_FOR_KEYS, claim->header.Cmd);
  EXPECT_EQ(1, claim->header.msghdr.MsgPriority);
  EXPECT_EQ(KEY_BIT_MENU | KEY_BIT_CURSOR, claim->keys);
  EXPECT_EQ(M_VIEW, claim->mailbox);
  EXPECT_EQ(KEY_CHANGE, claim->state);
  EXPECT_EQ(REGISTER_DIALOG_BOX, claim->usage);
  EXPECT_EQ(CURSOR_8, claim->cursor_mode);
  EXPECT_EQ(TRUE, claim->repeat);
  EXPECT_EQ(TRUE, claim->accelerate);
  H_MEMORY_vDumpMail(first);
  MSGHEADER* second = ui_test::take(M_KEYB);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(CMD_ID_UNREGISTER_FOR_KEYS, reinterpret_cast<GENERIC_MESSAGE*>(second)->Cmd);
  EXPECT_EQ(3, second->MsgPriority);
  H_MEMORY_vDumpMail(second);
}

}  // namespace
