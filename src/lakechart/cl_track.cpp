/*
 * Moves a track sideways by a set distance and tidies the result. OffsetTrackPoints shifts each
 * segment, joins them at the bends, and passes the new line first to RemoveKnots, which cuts out
 * loops, and then to SmoothTrackLine, which averages neighbouring points. Those two and
 * ReSampleToOriginalSpacing take the address of a heap array: on success they free it and put a
 * new one in its place, and on an early return they leave it alone. Angles are radians measured
 * from the x axis.
 */
#include "lakechart/cl_track.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lakechart/cl_float.h"
#include "lakechart/cl_heap.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.570796326794896;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kTolerance = 1e-7;

// A heap array of `count` elements, null when the heap refuses it or the
// size does not fit a request.
template <typename T>
T* heap_array(std::int64_t count) {
  if (count <= 0) return nullptr;
  const std::int64_t bytes = count * static_cast<std::int64_t>(sizeof(T));
  if (bytes > INT_MAX) return nullptr;
  return static_cast<T*>(lm_malloc(static_cast<int>(bytes)));
}

// A heading brought into [0, 2π).
double normalised(double a) {
  // fmod keeps the sign, so a full turn is added: -7 becomes -0.717 and then 5.566.
  if (a < 0.0) return std::fmod(a, kTwoPi) + kTwoPi;
  if (a > 0.0) return std::fmod(a, kTwoPi);
  return a;
}

// Zero counts as positive, so a straight continuation is treated like a positive turn.
int sign_of(double v) { return v < 0.0 ? -1 : 1; }

DPOINT moved(const DPOINT& p, double dist, double angle) {
  return DPOINT{p.x + dist * std::cos(angle), p.y + dist * std::sin(angle)};
}

void release(DPOINT** array) {
  if (*array != nullptr) cl_free(*array);
  *array = nullptr;
}

// Replaces the record's output by a copy of its input.
void copy_input(IHELMOCONTOUR* r) {
  // The old output goes first, so when the heap refuses the copy the record is left with no output
  // and a count of 0.
  release(&r->pOutPoints);
  r->iOutCount = 0;
  DPOINT* out = heap_array<DPOINT>(r->iInCount);
  if (out == nullptr) return;
  std::memcpy(out, r->pInPoints, static_cast<std::size_t>(r->iInCount) * sizeof(DPOINT));
  r->pOutPoints = out;
  r->iOutCount = r->iInCount;
}

}  // namespace

void OffsetTrackPoints(IHELMOCONTOUR* r) {
  if (r == nullptr) return;
  const int n = r->iInCount;
  const double d = r->dblOffset;
  if (n <= 0 || r->pInPoints == nullptr) {
    r->nTrackPoints = 0;
    return;
  }
  // A single point has no heading to move along: it is handed on as it is.
  if (d == 0.0 || n == 1) {
    copy_input(r);
    return;
  }
  const DPOINT* in = r->pInPoints;
  // Room for the first and last points and up to three for each point between: at most 3n - 4.
  const int cap = 3 * n;
  DPOINT* out = heap_array<DPOINT>(cap);
  if (out == nullptr) {
    release(&r->pOutPoints);
    r->iOutCount = 0;
    return;
  }
  double h = getazmd(&in[0], &in[1]);
  int k = 0;
  // The offset acts at a right angle to the heading: with a heading along +x and an offset of 5,
  // (10, 0) moves to (10, -5).
  const DPOINT first = moved(in[0], d, h - kHalfPi);
  AddNewTrackPoint(first.x, first.y, out, &k);
  for (int i = 1; i <= n - 2 && k < cap - 3; ++i) {
    const double h2 = getazmd(&in[i], &in[i + 1]);
    const double w = DeltaAZ(h, h2);
    // The bisector of the bend. For h = 0 and w = π/2 it is 3π/4, so a positive offset taken
    // negatively along it points toward -π/4, the outer side of the corner.
    const double b = normalised(h + (w + kPi) / 2.0);
    if (sign_of(w) == sign_of(d)) {
      // Outside of the bend: the end of the moved segment, the corner on
      // the bisector and the start of the next moved segment.
      const DPOINT a = moved(in[i], d, h - kHalfPi);
      const DPOINT c = moved(in[i], -d, b);
      const DPOINT e = moved(in[i], d, h2 - kHalfPi);
      AddNewTrackPoint(a.x, a.y, out, &k);
      AddNewTrackPoint(c.x, c.y, out, &k);
      AddNewTrackPoint(e.x, e.y, out, &k);
    } else {
      double f = d / std::sin((kPi - std::fabs(w)) / 2.0);
      // Keeps the inner corner within the offset of the input point; near a full reversal the sine
      // approaches 0 and the quotient would grow without limit.
      if (std::fabs(f) > std::fabs(d)) f = d;
      const DPOINT c = moved(in[i], -f, b);
      AddNewTrackPoint(c.x, c.y, out, &k);
    }
    h = h2;
  }
  const DPOINT last = moved(in[n - 1], d, h - kHalfPi);
  AddNewTrackPoint(last.x, last.y, out, &k);
  release(&r->pOutPoints);
  r->pOutPoints = out;
  r->iOutCount = k;
  // Loops are cut before smoothing, so that their points do not enter the averages. Both calls may
  // replace the array, hence its address is passed.
  r->iOutCount = RemoveKnots(r->iOutCount, &r->pOutPoints, d, r->iKnotRange);
  r->iOutCount = SmoothTrackLine(r->iOutCount, &r->pOutPoints, r->iSmoothLevel);
}

// Follows the line segment by segment; where a nearby segment crosses the current one, the output
// turns at the crossing and goes on along that other segment. The sign of next gives the
// direction: j heads forward to in[j], -j heads back to in[j - 1].
int RemoveKnots(int count, DPOINT** points, double offset, int range) {
  const int m = count - 1;
  if (m <= 2 || range <= 2 || points == nullptr || *points == nullptr) return count;
  DPOINT* out = heap_array<DPOINT>(2 * static_cast<std::int64_t>(count) + 1);
  double* hd = heap_array<double>(m);
  if (out == nullptr || hd == nullptr) {
    if (out != nullptr) cl_free(out);
    if (hd != nullptr) cl_free(hd);
    return count;
  }
  const DPOINT* in = *points;
  for (int j = 0; j < m; ++j) hd[j] = getazmd(&in[j], &in[j + 1]);
  out[0] = in[0];
  out[1] = in[1];
  int k = 1;
  DPOINT e = in[1];
  double q = hd[0];
  int f = 1;
  int next = 2;
  int c = 1;
  // A crossing must lie nearer than the segment's end, so the search starts with the full length
  // as the distance to beat.
  double best = distpd(&out[0], &e);
  for (;;) {
    // The nearest crossing of the current segment with an input segment
    // around its end, those next to the end excepted.
    const int s = f < 0 ? -f : f;
    const int j0 = s - range > 1 ? s - range : 1;
    const int j1 = s + range < m ? s + range : m;
    for (int j = j0; j < j1; ++j) {
      if (j >= s - 1 && j <= s + 1) continue;
      DPOINT x;
      if (IntersectLines(&out[k - 1], &e, &q, &in[j - 1], &in[j], &hd[j - 1], &x) == 0) continue;
      const double dist = distpd(&x, &out[k - 1]);
      // The lower limit skips the segment's own start, which may be the crossing just turned at.
      if (dist > 1e-6 && dist < best) {
        out[k] = x;
        best = dist;
        next = sign_of(DeltaAZ(q, hd[j - 1])) != sign_of(offset) ? j : -j;
      }
    }
    // c stays one above k at this point, so on leaving the loop it is the number of points in out.
    ++c;
    const int a = next < 0 ? -next : next;
    // Back at the first point, past the last one, or out of room: the point
    // this pass would append lies beyond the result.
    if (next == 0 || a > m || c >= 2 * count) break;
    if (next < 0) {
      e = in[-next - 1];
      q = normalised(hd[-next - 1] + kPi);
    } else {
      e = in[next];
      q = hd[next - 1];
    }
    out[k + 1] = e;
    ++k;
    best = distpd(&out[k - 1], &e);
    f = next;
    // One addition serves both directions: 5 goes on to 6, and -5 to -4, one segment nearer the
    // start.
    next = next + 1;
  }
  cl_free(hd);
  cl_free(*points);
  *points = out;
  return c;
}

// Solves in coordinates relative to s1 and then checks that the point lies on both segments. *out
// is written only on a hit.
int IntersectLines(const DPOINT* s1, const DPOINT* e1, const double* h1, const DPOINT* s2, const DPOINT* e2,
                   const double* h2, DPOINT* out) {
  const double a1 = *h1;
  const double a2 = *h2;
  const double diff = std::fabs(a1 - a2);
  if (diff < kTolerance || std::fabs(diff - kPi) < kTolerance) return 0;
  const double dx = s2->x - s1->x;
  const double dy = s2->y - s1->y;
  const bool vertical1 = std::fabs(std::cos(a1)) < kTolerance;
  const bool vertical2 = std::fabs(std::cos(a2)) < kTolerance;
  double x = 0.0;
  double y = 0.0;
  if (!vertical1 && !vertical2) {
    const double t1 = std::tan(a1);
    const double t2 = std::tan(a2);
    if (std::fabs(t1 - t2) < kTolerance) return 0;
    // From y = t1·x and y - dy = t2·(x - dx). With slopes 1 and -1, dx 0 and dy 2, x is 2 / 2 = 1
    // and y is 1.
    x = (dy - t2 * dx) / (t1 - t2);
    y = x * t1;
  } else if (vertical1 && !vertical2) {
    x = 0.0;
    y = dy - dx * std::tan(a2);
  } else if (vertical2 && !vertical1) {
    x = dx;
    y = std::tan(a1) * dx;
  } else if (std::fabs(dx) <= kTolerance) {
    return 0;
  }
  // Two vertical lines apart from each other leave the point at start 1.
  const DPOINT p{s1->x + x, s1->y + y};
  const double len1 = distpd(s1, e1);
  const double len2 = distpd(s2, e2);
  // A point of the line lies between the ends exactly when neither end is further from it than the
  // segment is long; the ends themselves count.
  if (distpd(&p, s1) > len1 || distpd(&p, e1) > len1) return 0;
  if (distpd(&p, s2) > len2 || distpd(&p, e2) > len2) return 0;
  *out = p;
  return 1;
}

// Averages are read from the old array and written to a new one, so no smoothed point enters
// another's mean. Both end points stay fixed.
int SmoothTrackLine(int count, DPOINT** points, int level) {
  if (level == 0 || count < 3 || points == nullptr || *points == nullptr) return count;
  DPOINT* out = heap_array<DPOINT>(count);
  if (out == nullptr) return count;
  const DPOINT* in = *points;
  auto mean3 = [in](int i) {
    return DPOINT{(in[i - 1].x + in[i].x + in[i + 1].x) * 0.3333333333333333,
                  (in[i - 1].y + in[i].y + in[i + 1].y) * 0.3333333333333333};
  };
  out[0] = in[0];
  out[count - 1] = in[count - 1];
  if (level < 2) {
    for (int i = 1; i < count - 1; ++i) out[i] = mean3(i);
  } else {
    // Points next to the ends lack two neighbours on one side and get the mean of three. With
    // three points both lines write the same one.
    out[1] = mean3(1);
    out[count - 2] = mean3(count - 2);
    for (int i = 2; i < count - 2; ++i) {
      out[i] = DPOINT{(in[i - 2].x + in[i - 1].x + in[i].x + in[i + 1].x + in[i + 2].x) * 0.2,
                      (in[i - 2].y + in[i - 1].y + in[i].y + in[i + 1].y + in[i + 2].y) * 0.2};
    }
  }
  cl_free(*points);
  *points = out;
  return count;
}

// Places points at even straight-line distances from each other along the track. It overwrites
// points of the input on the way, which is freed at the end; the result can hold fewer than n
// points.
int ReSampleToOriginalSpacing(int count, DPOINT** points, int n) {
  if (count <= 0 || n < 1 || points == nullptr || *points == nullptr) return 0;
  DPOINT* in = *points;
  double length = 0.0;
  for (int i = 1; i < count; ++i) length += distpd(&in[i - 1], &in[i]);
  const double spacing = length / n;
  DPOINT* out = heap_array<DPOINT>(n);
  if (out == nullptr) return 0;
  out[0] = in[0];
  int i = 1;
  int j = 1;
  // Distance from the last output point to in[i - 1], always below the spacing when a point is
  // placed.
  double b = 0.0;
  while (j < n && i < count) {
    const double e = distpd(&out[j - 1], &in[i]);
    if (e < spacing) {
      b = e;
      ++i;
      continue;
    }
    // The point at one spacing from the last output point, on the segment
    // in[i−1] → in[i]; the walk goes on from it.
    const DPOINT p = in[i - 1];
    // With spacing 10, b 6 and e 14 the new point lies halfway along the segment. The test on e
    // avoids dividing by zero when all points coincide.
    const double part = e > b ? (spacing - b) / (e - b) : 0.0;
    DPOINT np;
    dnewpt(&np, &p, getazmd(&p, &in[i]), distpd(&p, &in[i]) * part);
    in[i - 1] = np;
    out[j++] = np;
    b = 0.0;
  }
  // If input is left over, the last output point is moved to the track's true end.
  if (i < count) out[j - 1] = in[count - 1];
  cl_free(in);
  *points = out;
  return j;
}

// Drops a point within 0.2 of the previous one in both x and y: after (10, 5), (10.1, 5.1) is
// dropped and (10.3, 5) kept. The caller must provide room for one more point.
void AddNewTrackPoint(double x, double y, DPOINT* points, int* count) {
  const int k = *count;
  if (k > 0 && std::fabs(x - points[k - 1].x) <= 0.2 && std::fabs(y - points[k - 1].y) <= 0.2) return;
  points[k] = DPOINT{x, y};
  *count = k + 1;
}

void CL_POINTtoDPOINT(DPOINT* out, int x, int y) {
  out->x = x;
  out->y = y;
}

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The first test is negated so that a
// NaN enters it and yields 0.
int rounded(double v) {
  // Out of range values are held to the integer range.
  if (!(v > static_cast<double>(INT_MIN) - 0.5)) return v != v ? 0 : INT_MIN;
  if (!(v < static_cast<double>(INT_MAX) + 0.5)) return INT_MAX;
  return v >= 0.0 ? static_cast<int>(v + 0.5) : static_cast<int>(v - 0.5);
}

}  // namespace

void DPOINTtoCL_POINT(CL_POINT* out, const DPOINT* in) {
  out->x = rounded(in->x);
  out->y = rounded(in->y);
}
