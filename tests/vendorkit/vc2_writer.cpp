/*
 * Builds a chart file as one growing byte vector, low byte first. `write` reserves the file header
 * and the map directory, appends each map's features and layer table, then the texts and the
 * language table, and goes back to fill the reserved places once the offsets are known. Positions
 * are kept as indexes because the vector may move as it grows. `feature_bytes` and `object_bytes`
 * each build one record that starts with its own size. `put16` and `put32` overwrite bytes in
 * place, for the header here and for tests that damage a finished file.
 */
#include "vc2_writer.h"

#include <cmath>
#include <cstring>

namespace vc2 {

namespace {

struct Out {
  std::vector<std::uint8_t> b;
  void u8(std::uint8_t v) { b.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  // Copies the float's bit pattern, so the bytes match its in-memory form and no numeric
  // conversion takes place.
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
};

// A feature is a 24-byte header (size, vector count, object word, bounding box) and then its
// vectors. Each vector needs at least one point, as the first is stored in full and the rest as
// steps. One vector of four points with short steps takes 24 + 12 + 3 × 4 = 48 bytes.
std::vector<std::uint8_t> feature_bytes(const Feature& f) {
  Out body;
  std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (const Vector& v : f.vectors) {
    body.u8(v.flags);
    body.u8(0);
    body.u16(static_cast<std::uint16_t>(v.points.size()));
    body.s32(v.points[0].first);
    body.s32(v.points[0].second);
    for (std::size_t i = 0; i < v.points.size(); ++i) {
      const auto [x, y] = v.points[i];
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
      if (i == 0) continue;
      const std::int64_t dx = std::int64_t{x} - v.points[i - 1].first, dy = std::int64_t{y} - v.points[i - 1].second;
      // A dx of -32768 takes the long form although it fits 16 bits: as 0x8000 it would read as
      // the marker below. A step of 40000 in x takes 10 bytes, the marker and two 32-bit values,
      // where a short step takes 4.
      if (dx > -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767) {
        body.u16(static_cast<std::uint16_t>(dx));
        body.u16(static_cast<std::uint16_t>(dy));
      } else {
        body.u16(0x8000);
        body.s32(static_cast<std::int32_t>(dx));
        body.s32(static_cast<std::int32_t>(dy));
      }
    }
  }
  Out f2;
  f2.u32(static_cast<std::uint32_t>(24 + body.b.size()));
  f2.u16(static_cast<std::uint16_t>(f.vectors.size()));
  f2.u16(f.object);
  f2.s32(minX);
  f2.s32(minY);
  f2.s32(maxX);
  f2.s32(maxY);
  f2.b.insert(f2.b.end(), body.b.begin(), body.b.end());
  return f2.b;
}

}  // namespace

Attribute enum_attribute(std::uint16_t code, std::uint8_t value) { return Attribute{code, 1, {value}}; }
Attribute list_attribute(std::uint16_t code, std::vector<std::uint8_t> values) {
  return Attribute{code, 2, std::move(values)};
}
Attribute unsigned_attribute(std::uint16_t code, std::uint32_t value) {
  Out o;
  o.u32(value);
  return Attribute{code, 3, o.b};
}
Attribute float_attribute(std::uint16_t code, float value) {
  Out o;
  o.f32(value);
  return Attribute{code, 4, o.b};
}
// The text has no terminator; its length is the record's length byte.
Attribute string_attribute(std::uint16_t code, const std::string& value) {
  return Attribute{code, 7, std::vector<std::uint8_t>(value.begin(), value.end())};
}
Attribute resource_attribute(std::uint16_t code, std::uint16_t text) {
  Out o;
  o.u16(text);
  return Attribute{code, 8, o.b};
}

std::vector<std::uint8_t> object_bytes(const Object& ob) {
  Out o;
  // The fixed part is 16 bytes, a point 8, an attribute 4 plus its value. This sum must follow any
  // change to the fields written below.
  std::size_t size = 16 + 8 * ob.points.size();
  for (const Attribute& a : ob.attributes) size += 4 + a.value.size();
  o.u32(static_cast<std::uint32_t>(size));
  o.u8(ob.type);
  o.u8(ob.geometry);
  o.u16(ob.layer);
  o.u32(ob.uid);
  o.u16(static_cast<std::uint16_t>(ob.points.size()));
  o.u16(static_cast<std::uint16_t>(ob.attributes.size()));
  for (const auto& [x, y] : ob.points) {
    o.s32(x);
    o.s32(y);
  }
  for (const Attribute& a : ob.attributes) {
    o.u16(a.code);
    o.u8(a.type);
    // One byte holds the length, so a value may have at most 255 bytes.
    o.u8(static_cast<std::uint8_t>(a.value.size()));
    o.b.insert(o.b.end(), a.value.begin(), a.value.end());
  }
  return o.b;
}

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes over four existing bytes; `at + 4` must not pass the end of the vector.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

Map map_at(std::int32_t left, std::int32_t bottom, std::int32_t resX, std::int32_t resY, int bestStep, int maxOvz) {
  Map m;
  // Step 16 with maxOvz 2 gives 2^2 = 4 metres a pixel, so 4096 pixels span 16384 metres.
  const double pixel = std::ldexp(1.0, bestStep - 12 - maxOvz);
  m.left = left;
  m.bottom = bottom;
  std::int64_t right = left + static_cast<std::int64_t>(resX * pixel);
  // A map across the 180th meridian gets its right edge on the far side: left 20030000 and 16384
  // metres give 20046384, stored as -20030216, less than left.
  if (right > 20038300) right -= 40076600;
  m.right = static_cast<std::int32_t>(right);
  m.top = bottom + static_cast<std::int32_t>(resY * pixel);
  m.resX = resX;
  m.resY = resY;
  m.maxOvz = static_cast<std::int16_t>(maxOvz);
  m.minField = static_cast<float>(std::ldexp(1.0, bestStep - 15 - maxOvz) / 0.00026993904776301513);
  return m;
}

std::vector<std::uint8_t> write(const Chart& chart) {
  Out o;
  o.b.resize(32);
  // Map directory.
  const std::uint32_t mapsOffset = static_cast<std::uint32_t>(o.b.size());
  o.u16(static_cast<std::uint16_t>(chart.maps.size()));
  o.u16(0);
  const std::size_t records = o.b.size();
  o.b.resize(records + 40 * chart.maps.size());
  for (std::size_t mi = 0; mi < chart.maps.size(); ++mi) {
    // A copy, so that the layer added for the objects does not show in the caller's chart.
    Map m = chart.maps[mi];
    if (!m.objects.empty()) {
      // The object table: a layer 1023 whose "features" are the records.
      m.layers.push_back(Layer{1023, 0, 0, {}});
    }
    // Features of each layer, then the layer table.
    std::vector<std::uint32_t> offsets, sizes;
    for (const Layer& l : m.layers) {
      offsets.push_back(static_cast<std::uint32_t>(o.b.size()));
      if (l.code == 1023) {
        for (const Object& ob : m.objects) {
          const auto bytes = object_bytes(ob);
          o.b.insert(o.b.end(), bytes.begin(), bytes.end());
        }
      }
      for (const Feature& f : l.features) {
        const auto fb = feature_bytes(f);
        o.b.insert(o.b.end(), fb.begin(), fb.end());
      }
      sizes.push_back(static_cast<std::uint32_t>(o.b.size()) - offsets.back());
    }
    const std::uint32_t layersOffset = static_cast<std::uint32_t>(o.b.size());
    for (std::size_t li = 0; li < m.layers.size(); ++li) {
      const Layer& l = m.layers[li];
      o.u16(l.code);
      o.u16(l.colour);
      o.u16(l.name);
      o.u16(0);
      const std::size_t count = l.code == 1023 ? m.objects.size() : l.features.size();
      o.u32(static_cast<std::uint32_t>(count));
      // An empty layer has offset 0, not the place where its features would have been.
      o.u32(count == 0 ? 0 : offsets[li]);
      o.u32(sizes[li]);
    }
    Out r;
    r.s32(m.left);
    r.s32(m.bottom);
    r.s32(m.right);
    r.s32(m.top);
    r.s32(m.resX);
    r.s32(m.resY);
    r.f32(m.minField);
    r.u16(static_cast<std::uint16_t>(m.maxOvz));
    r.u16(static_cast<std::uint16_t>(m.layers.size()));
    r.u32(layersOffset);
    r.u16(m.name);
    r.u16(0);
    // The record must come to exactly 40 bytes, the slot reserved for it in the directory.
    std::memcpy(o.b.data() + records + 40 * mi, r.b.data(), 40);
  }
  // Texts, then the language table.
  const std::uint32_t textsOffset = static_cast<std::uint32_t>(o.b.size());
  std::vector<std::uint32_t> firsts;
  for (const auto& [code, texts] : chart.languages) {
    // Offsets of a language's first text count from the start of the texts, not of the file.
    firsts.push_back(static_cast<std::uint32_t>(o.b.size()) - textsOffset);
    for (const std::string& t : texts) {
      o.u16(static_cast<std::uint16_t>(t.size()));
      o.b.insert(o.b.end(), t.begin(), t.end());
    }
  }
  const std::uint32_t textsSize = static_cast<std::uint32_t>(o.b.size()) - textsOffset;
  const std::uint32_t languagesOffset = static_cast<std::uint32_t>(o.b.size());
  o.u16(static_cast<std::uint16_t>(chart.languages.size()));
  o.u16(static_cast<std::uint16_t>(chart.languages.empty() ? 0 : chart.languages[0].second.size()));
  for (std::size_t i = 0; i < chart.languages.size(); ++i) {
    o.u8(static_cast<std::uint8_t>(chart.languages[i].first[0]));
    o.u8(static_cast<std::uint8_t>(chart.languages[i].first[1]));
    o.u16(0);
    o.u32(firsts[i]);
  }
  // The header comes last, when nothing more is appended and the vector's size is the file's size.
  std::memcpy(o.b.data(), "TVKC", 4);
  put16(o.b, 4, 1);
  put16(o.b, 6, 32);
  put32(o.b, 8, static_cast<std::uint32_t>(o.b.size()));
  put32(o.b, 12, mapsOffset);
  put32(o.b, 16, languagesOffset);
  put32(o.b, 20, textsOffset);
  put32(o.b, 24, textsSize);
  return o.b;
}

}  // namespace vc2
