// Every navigation overlay test leaves the snapshot preview unloaded.
#include "chartoverlay/t_nav_social_frames.h"
#include "support/state_guard.h"

namespace {

const bool preview_registered = test_state::add_check(test_state::Check{
    "a snapshot preview loaded: clear it with T_NAV_vResetSnapshotPreviewForTests()",
    [] { return s_pSnapshotThumbnailPreview == nullptr; }, [] { T_NAV_vResetSnapshotPreviewForTests(); }});

}  // namespace
