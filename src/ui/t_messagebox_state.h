// The message-box task's state, shared by its two files (t_messagebox.cpp:
// lists, queueing, removal, keys; t_messagebox_draw.cpp: the layers and the
// base-map texts). Everything here is guarded by RES_MESSAGEBOX_CONF.
#pragma once

#include "runtime/language.h"
#include "ui/t_messagebox.h"

namespace t_messagebox {

extern MESSAGEBOX_CONF_NODE* s_pConf;
extern MESSAGEBOX_INFO_NODE* s_pInfo;
extern MESSAGEBOX_LOCAL_CONF_NODE* s_pLocalConf;
extern BOOLEAN s_bKeysRegistered;       // the task holds keys
extern BOOLEAN s_bLocalKeysRegistered;  // the keys held are the pane-box set
extern BOOLEAN s_bBasemapMessageSetup;  // s_cMessage is current
extern char s_cMessage[600];
extern U32 s_u32CurrentBaseMap;
extern U32 s_u32NewBaseMap;
extern U32 s_u32MinorVersion;
extern U32 s_u32LastPercent;

const char* phrase(ARRAY_OF_STRING_PTRS table);
U32 text_bytes(const char* p);
char* copy_text(const char* p);
bool same_text(const char* a, const char* b);
void free_conf(MESSAGEBOX_CONF_NODE* node);
void free_info(MESSAGEBOX_INFO_NODE* node);
void free_local(MESSAGEBOX_LOCAL_CONF_NODE* node);
void take_full_keys();
void take_local_keys();
void release_keys();
void settle_keys();
MESSAGEBOX_CONF_NODE* detach_conf_head();
MESSAGEBOX_LOCAL_CONF_NODE* detach_local_head();
void append_conf(MESSAGEBOX_CONF_NODE* node);

}  // namespace t_messagebox
