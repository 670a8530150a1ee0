// The engine's logging category for per-tile and per-frame diagnostics
// ("torvex.tovrine.render"): off unless QT_LOGGING_RULES turns its debug
// messages on, so that drawing a frame writes nothing to the unit's log.
#pragma once

#include <QLoggingCategory>

namespace DuzLib {

Q_DECLARE_LOGGING_CATEGORY(lcDuzRender)

}  // namespace DuzLib
