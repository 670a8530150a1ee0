// Line strips in one colour: clip-space clipping of each segment, then a
// Bresenham line between the screen positions.
#include <algorithm>
#include <cstdlib>

#include "graphics/tsclip.h"
#include "graphics/tsdisplay.h"

// Draws a strip of one-colour lines into the back buffer from the vertices that
// tsDisplay_ProcessVertices left behind. A segment wholly in view uses its screen positions
// directly; others are copied into the clip store, cut and projected first. A segment that cannot
// be drawn is skipped and the strip goes on.
void tsDisplay_DrawLineStrip(tsDisplay* m, i32 count, i32* indices) {
  if (indices == nullptr) return;
  // The two buffers can differ in length, and a segment reads both.
  const i32 avail = std::min(m->TVertCount, m->SVertCount);
  for (i32 k = 0; k < count; ++k) {
    const i32 ia = indices[k];
    const i32 ib = indices[k + 1];
    if (ia < 0 || ia >= avail || ib < 0 || ib >= avail) continue;
    const tsTVertex& a = m->TVerts[ia];
    const tsTVertex& b = m->TVerts[ib];
    // A shared bit puts both ends beyond one plane. A segment with only one end past the far plane
    // goes on and is not shortened there.
    if ((a.clip & b.clip) != 0 || ((a.clip | b.clip) & TS_CLIP_W0) != 0) continue;
    if (((a.clip | b.clip) & 0x7F) == 0) {
      tsDisplay_DrawLine(m, &m->SVerts[ia], &m->SVerts[ib], m->CurColor);
      continue;
    }
    m->ClipTVerts[0] = a;
    m->ClipTVerts[1] = b;
    i32 ends[2] = {0, 1};
    if (!tsClip_Segment(m, ends, 2)) continue;
    if (!tsClip_Project(m, ends, 2)) continue;
    tsDisplay_DrawLine(m, &m->ClipVerts[ends[0]], &m->ClipVerts[ends[1]], m->CurColor);
  }
}

void tsDisplay_DrawLine(tsDisplay* m, tsVertex* v0, tsVertex* v1, u32 color) {
  if (m->BackBuffer == nullptr || m->Width < 1 || m->Height < 1) return;
  // Whole pixels (toward minus infinity), kept inside the buffer on every side.
  const auto limit = [](i32 v, i32 hi) { return std::clamp(v >> 16, 0, hi); };
  // The right edge of a 640-wide display is 640.0, which becomes column 639.
  i32 x = limit(v0->x, m->Width - 1);
  i32 y = limit(v0->y, m->Height - 1);
  const i32 x1 = limit(v1->x, m->Width - 1);
  const i32 y1 = limit(v1->y, m->Height - 1);
  const i32 dx = std::abs(x1 - x);
  const i32 dy = std::abs(y1 - y);
  const i32 sx = x1 < x ? -1 : 1;
  const i32 sy = y1 < y ? -1 : 1;
  const u16 c = static_cast<u16>(color & 0xFFFFu);
  u16* buffer = reinterpret_cast<u16*>(m->BackBuffer);
  // Counted in pixels, unlike RenderPitch.
  const i32 pitch = m->Width;
  // The end point itself is not drawn.
  if (dx >= dy) {
    // From (0,0) to (4,1), e starts at -2 and the pixels are (0,0), (1,0), (2,1), (3,1). Two ends
    // on the same pixel draw nothing.
    i32 e = 2 * dy - dx;
    for (i32 i = 0; i < dx; ++i) {
      buffer[y * pitch + x] = c;
      x += sx;
      if (e >= 0) {
        y += sy;
        e -= 2 * dx;
      }
      e += 2 * dy;
    }
  } else {
    i32 e = 2 * dx - dy;
    for (i32 i = 0; i < dy; ++i) {
      buffer[y * pitch + x] = c;
      y += sy;
      if (e >= 0) {
        x += sx;
        e -= 2 * dy;
      }
      e += 2 * dx;
    }
  }
}
