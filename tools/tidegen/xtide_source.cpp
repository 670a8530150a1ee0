// The xtide source is built only with libtcd and libnova (TIDEGEN_WITH_XTIDE).
#include "tide_source.h"

namespace tidegen {

#ifndef TIDEGEN_WITH_XTIDE
std::unique_ptr<Source> XtideSource(const std::string&, const std::string&) { return nullptr; }
#endif

}  // namespace tidegen
