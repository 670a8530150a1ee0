// Where a frame is painted. Qt's raster engine hands the parts of a large
// fill to its global thread pool and waits for them, unless the painting
// thread is one of that pool's own: on a loaded or a small machine the parts
// wait for a core and the painter waits for them, longer than the whole fill
// takes on one core. So a frame's drawing runs on a thread of that pool, its
// fills in line, while the caller waits. The pixels are the same: a part is
// the same fill over fewer rows.
#pragma once

#include <functional>

namespace DuzLib {

// Runs `paint` on a thread of Qt's global pool and waits for it; in line
// when called from one of its threads. An exception of `paint` is thrown
// again to the caller.
void PaintOnPoolThread(const std::function<void()>& paint);

}  // namespace DuzLib
