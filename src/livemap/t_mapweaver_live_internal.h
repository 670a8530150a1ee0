// What the live-mapping task's files share: its log line, the storage check,
// the prompts and the hand-over of work to the task's thread.
#pragma once

#include "chartoverlay/chartoverlay_hooks.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/types.h"

#define MWL_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace mwl_task {

// The command of the work handed to the task: the first value past the
// shared command list, this task's own (only its mailbox gets it).
inline constexpr CMD_ID CMD_ID_MAPWEAVER_LIVE_REQUEST = static_cast<CMD_ID>(CMD_ID_COUNT);

// The work another thread hands to the task through its mailbox.
enum REQUEST : U32 {
  REQUEST_ICE_MARK = 1,
  REQUEST_SIMULATION_POSITION = 2,
  REQUEST_SIMULATION_MODE = 3,
  REQUEST_CLOSE_LOG = 4,
  REQUEST_DELETE_DATA = 5,
  REQUEST_PROMPT = 6,
  REQUEST_PAUSE = 7,
  REQUEST_DELETE_FULL = 8,
  REQUEST_DELETE_CANCEL = 9,
  REQUEST_SAVE_NEW_LOCATION = 10,
};

// TRUE in the task's own thread.
bool called_in_task();
// Posts the request (no payload) to the task's mailbox.
void hand_over(REQUEST eRequest);
// Posts a prompt to the task's mailbox.
void hand_over_prompt(MWL_MESSAGES eMessage);

// The storage check of the recording switch: TRUE when the save location can
// take more data; else the prompt is shown and recording is switched off.
bool storage_ok();

// ---- In the task's thread (t_mapweaver_live_prompts.cpp) ----
void add_message(MWL_MESSAGES eMessage);
void clear_prompt();
void pause_recording();
void delete_full();
void delete_cancel();
void save_new_location();

}  // namespace mwl_task
