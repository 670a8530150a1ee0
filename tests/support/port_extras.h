// The extras of a port section (tools/charts/README.md, "Port section
// extras"): tokens of the services in the page languages and, by site, its
// services, other data, external files, service data and tide or current
// station. The one writer of extras on the test side; port_section() writes
// the sites.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/port_section.h"

namespace test_support {

struct PortToken {
  std::uint16_t service;
  std::uint8_t language;  // 1 to 5
  std::string text;       // at most 127 bytes
};

struct PortConstituent {
  double amplitude, speed, phase;  // metres or knots, degrees an hour, degrees
};

// One detail item of a site: its kind and payload.
struct PortItem {
  std::uint8_t kind;
  std::vector<std::uint8_t> payload;
};

namespace port_bytes {

inline void u16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void f64(std::vector<std::uint8_t>& b, double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  u32(b, static_cast<std::uint32_t>(bits));
  u32(b, static_cast<std::uint32_t>(bits >> 32));
}
inline void text(std::vector<std::uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

}  // namespace port_bytes

// Services: pairs of service code and parent (0: a principal service).
inline PortItem services_item(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& services) {
  PortItem item{1, {}};
  for (const auto& [service, parent] : services) {
    port_bytes::u16(item.payload, service);
    port_bytes::u16(item.payload, parent);
  }
  return item;
}
inline PortItem other_data_item(const std::string& name, const std::string& value) {
  PortItem item{2, {static_cast<std::uint8_t>(name.size())}};
  port_bytes::text(item.payload, name);
  port_bytes::text(item.payload, value);
  return item;
}
inline PortItem extern_file_item(std::uint16_t type, const std::string& name) {
  PortItem item{3, {}};
  port_bytes::u16(item.payload, type);
  port_bytes::text(item.payload, name);
  return item;
}
inline PortItem service_data_item(std::uint16_t service, std::uint32_t unique, std::uint32_t value) {
  PortItem item{4, {}};
  port_bytes::u16(item.payload, service);
  port_bytes::u16(item.payload, 0);
  port_bytes::u32(item.payload, unique);
  port_bytes::u32(item.payload, value);
  return item;
}
inline PortItem tide_item(double datum, const std::vector<PortConstituent>& c) {
  PortItem item{5, {}};
  port_bytes::f64(item.payload, datum);
  port_bytes::u16(item.payload, static_cast<std::uint32_t>(c.size()));
  item.payload.resize(16, 0);
  for (const PortConstituent& k : c) {
    port_bytes::f64(item.payload, k.amplitude);
    port_bytes::f64(item.payload, k.speed);
    port_bytes::f64(item.payload, k.phase);
  }
  return item;
}
inline PortItem current_item(double mean, int flood, int ebb, const std::vector<PortConstituent>& c) {
  PortItem item{6, {}};
  port_bytes::f64(item.payload, mean);
  port_bytes::u16(item.payload, static_cast<std::uint16_t>(static_cast<std::int16_t>(flood)));
  port_bytes::u16(item.payload, static_cast<std::uint16_t>(static_cast<std::int16_t>(ebb)));
  port_bytes::u16(item.payload, static_cast<std::uint32_t>(c.size()));
  item.payload.resize(16, 0);
  for (const PortConstituent& k : c) {
    port_bytes::f64(item.payload, k.amplitude);
    port_bytes::f64(item.payload, k.speed);
    port_bytes::f64(item.payload, k.phase);
  }
  return item;
}

// A section with extras: the sites, then the extras' header, one details
// offset a site (0 for a site without items), the sites' item rows (each
// ended by an item of kind 0) and the tokens; the header's extras size set.
inline std::vector<std::uint8_t> port_section_with(const std::vector<PortSite>& sites,
                                                  const std::vector<std::vector<PortItem>>& items,
                                                  const std::vector<PortToken>& tokens,
                                                  std::uint16_t languages = 0x2) {
  std::vector<std::uint8_t> b = port_section(sites, languages);
  std::vector<std::uint8_t> x;
  port_bytes::text(x, "TVKX");
  port_bytes::u16(x, static_cast<std::uint32_t>(sites.size()));
  port_bytes::u16(x, static_cast<std::uint32_t>(tokens.size()));
  port_bytes::u32(x, 0);  // the tokens' offset, below
  const std::size_t table = x.size();
  x.resize(table + 4 * sites.size(), 0);
  for (std::size_t i = 0; i < sites.size() && i < items.size(); ++i) {
    if (items[i].empty()) continue;
    const auto at = static_cast<std::uint32_t>(x.size());
    for (int k = 0; k < 4; ++k) x[table + 4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(at >> (8 * k));
    for (const PortItem& item : items[i]) {
      x.push_back(item.kind);
      x.push_back(0);
      port_bytes::u16(x, static_cast<std::uint32_t>(item.payload.size()));
      x.insert(x.end(), item.payload.begin(), item.payload.end());
    }
    port_bytes::u32(x, 0);  // the end item
  }
  const auto at = static_cast<std::uint32_t>(x.size());
  for (int k = 0; k < 4; ++k) x[8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(at >> (8 * k));
  for (const PortToken& t : tokens) {
    port_bytes::u16(x, t.service);
    x.push_back(t.language);
    x.push_back(static_cast<std::uint8_t>(t.text.size()));
    port_bytes::text(x, t.text);
  }
  const auto size = static_cast<std::uint32_t>(x.size());
  for (int k = 0; k < 4; ++k) b[12 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
  b.insert(b.end(), x.begin(), x.end());
  return b;
}

}  // namespace test_support
