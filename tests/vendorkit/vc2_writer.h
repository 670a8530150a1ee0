// A writer of ".VC2" chart files for the kit's tests, from the format's
// description in tools/charts/README.md (it shares no code with the kit).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vc2 {

struct Vector {
  std::uint8_t flags = 2;  // bit 0 hidden, bit 1 starts a part
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
};

struct Feature {
  std::vector<Vector> vectors;
  // The header's object word: kind (low byte) and colour (high byte) of a
  // navigation aid; 0 for every other feature.
  std::uint16_t object = 0;
};

struct Layer {
  std::uint16_t code = 0;
  std::uint16_t colour = 0;
  std::uint16_t name = 0;
  std::vector<Feature> features;
};

// An attribute of a chart object: its code, type and value bytes as the
// object table holds them (the helpers below make each type).
struct Attribute {
  std::uint16_t code = 0;
  std::uint8_t type = 0;
  std::vector<std::uint8_t> value;
};
Attribute enum_attribute(std::uint16_t code, std::uint8_t value);
Attribute list_attribute(std::uint16_t code, std::vector<std::uint8_t> values);
Attribute unsigned_attribute(std::uint16_t code, std::uint32_t value);
Attribute float_attribute(std::uint16_t code, float value);
Attribute string_attribute(std::uint16_t code, const std::string& value);
Attribute resource_attribute(std::uint16_t code, std::uint16_t text);

// A chart object of the map's object table: Mercator metres.
struct Object {
  std::uint8_t type = 0;
  std::uint8_t geometry = 1;  // 1 point, 2 line, 3 area
  std::uint16_t layer = 0;
  std::uint32_t uid = 1;
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  std::vector<Attribute> attributes;
};
// The bytes of one object record.
std::vector<std::uint8_t> object_bytes(const Object& o);

struct Map {
  std::int32_t left = 0, bottom = 0, right = 0, top = 0;
  std::int32_t resX = 1, resY = 1;
  float minField = 1.0f;
  std::int16_t maxOvz = 2;
  std::uint16_t name = 0;
  std::vector<Layer> layers;
  // Written as the object table, a layer 1023 after the others, when not empty.
  std::vector<Object> objects;
};

struct Chart {
  std::vector<Map> maps;
  // Language code and its texts (every language the same count).
  std::vector<std::pair<std::string, std::vector<std::string>>> languages{{"EN", {"chart"}}};
};

std::vector<std::uint8_t> write(const Chart& chart);

// A map of native pixels of 2^(L - 12 - maxOvz) metres from (left, bottom),
// resX x resY pixels, whose fMinField gives best step L.
Map map_at(std::int32_t left, std::int32_t bottom, std::int32_t resX, std::int32_t resY, int bestStep, int maxOvz = 2);

// Little-endian patches for tests of malformed files.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v);
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v);

}  // namespace vc2
