/*
 * Defines the category with info as its default threshold, which leaves debug messages disabled.
 */
#include "tovrine/DuzLogging.h"

namespace DuzLib {

Q_LOGGING_CATEGORY(lcDuzRender, "torvex.tovrine.render", QtInfoMsg)

}  // namespace DuzLib
