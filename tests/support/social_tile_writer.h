// A writer of shared-tile files for the tests, enciphering with OpenSSL's
// AES-256-CBC (not the unit's cipher) under the unit's key and initial value,
// and the zoom-15 tile numbering from the usual map-tile formulas.
//
// File: version (i32), header word (i32), payload enciphered without padding.
// Payload: 4 marker bytes, 12 unused, N (u32), scale (f32), N records of u
// (northward fraction), v (eastward fraction), depth code (i16); zeros to
// whole 16-byte blocks.
#pragma once

#include <openssl/evp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct SocialTileRecord {
  std::uint16_t u, v;
  std::int16_t code;
};

struct SocialTileDesc {
  std::int32_t version = 20;
  std::int32_t header = 0;
  float scale = 0.5F;
  std::vector<SocialTileRecord> records;
  long count = -1;  // N written; -1: the number of records
};

inline std::vector<unsigned char> social_tile_encipher(const std::vector<unsigned char>& plain) {
  static const unsigned char kKey[] = "Torvex shared-tile depth key v20";
  static const unsigned char kIV[] = "Torvex tile IV20";
  std::vector<unsigned char> out(plain.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKey, kIV);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + m));
  return out;
}

inline void social_put_le(std::vector<unsigned char>* out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline std::vector<unsigned char> social_tile_bytes(const SocialTileDesc& desc) {
  std::vector<unsigned char> payload(16, 0);
  payload[0] = 1;
  payload[1] = 2;
  payload[2] = 3;
  payload[3] = 4;
  social_put_le(&payload, static_cast<std::uint32_t>(desc.count < 0 ? static_cast<long>(desc.records.size())
                                                                    : desc.count),
                4);
  std::uint32_t scaleBits = 0;
  std::memcpy(&scaleBits, &desc.scale, 4);
  social_put_le(&payload, scaleBits, 4);
  for (const SocialTileRecord& r : desc.records) {
    social_put_le(&payload, r.u, 2);
    social_put_le(&payload, r.v, 2);
    social_put_le(&payload, static_cast<std::uint16_t>(r.code), 2);
  }
  payload.resize((payload.size() + 15) / 16 * 16, 0);
  std::vector<unsigned char> file;
  social_put_le(&file, static_cast<std::uint32_t>(desc.version), 4);
  social_put_le(&file, static_cast<std::uint32_t>(desc.header), 4);
  const std::vector<unsigned char> cipher = social_tile_encipher(payload);
  file.insert(file.end(), cipher.begin(), cipher.end());
  return file;
}

// Zoom-15 tile of a position: column from the longitude, row from the
// Mercator latitude, both counted from the north-west.
inline std::pair<int, int> social_tile_of(double lat, double lon) {
  const double n = 32768.0;
  const double r = lat * M_PI / 180.0;
  const int x = static_cast<int>(std::floor((lon + 180.0) / 360.0 * n));
  const int y = static_cast<int>(std::floor((1.0 - std::asinh(std::tan(r)) / M_PI) / 2.0 * n));
  return {x, y};
}

// North latitude and west longitude of a tile's north-west corner.
inline std::pair<double, double> social_tile_corner(double x, double y) {
  const double n = 32768.0;
  const double lat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * y / n))) * 180.0 / M_PI;
  return {lat, x / n * 360.0 - 180.0};
}

// The record nearest to a position inside tile (x, y).
inline SocialTileRecord social_record_at(int x, int y, double lat, double lon, float depth, float scale) {
  const auto [north, west] = social_tile_corner(x, y);
  const auto [south, east] = social_tile_corner(x + 1, y + 1);
  const auto frac = [](double f) {
    return static_cast<std::uint16_t>(std::lround(std::fmin(std::fmax(f, 0.0), 1.0) * 65535.0));
  };
  return {frac((lat - south) / (north - south)), frac((lon - west) / (east - west)),
          static_cast<std::int16_t>(std::lround(depth / scale))};
}

// Writes the points (lat, lon, depth) as tile files "XXXXYYYY.mws" into the
// host folder, one file per tile, scale 0.5; returns the number of files.
struct SocialPoint {
  double lat, lon;
  float depth;
};
inline int social_write_points(const std::string& folder, const std::vector<SocialPoint>& points) {
  std::map<std::pair<int, int>, SocialTileDesc> tiles;
  for (const SocialPoint& p : points) {
    const auto xy = social_tile_of(p.lat, p.lon);
    tiles[xy].records.push_back(social_record_at(xy.first, xy.second, p.lat, p.lon, p.depth, 0.5F));
  }
  for (const auto& [xy, desc] : tiles) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04X%04X.mws", static_cast<unsigned>(xy.first),
                  static_cast<unsigned>(xy.second));
    const std::vector<unsigned char> bytes = social_tile_bytes(desc);
    std::ofstream(folder + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
  }
  return static_cast<int>(tiles.size());
}

}  // namespace test_support
