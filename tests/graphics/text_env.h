// Set-up of the text tests: the service tables, the database with the model
// item, the current language, and a freshly initialised text engine. Also an
// independent FreeType rendering of a face (plain FT_Load_Char, no caches)
// that the engine's output is compared with.
#pragma once

#include <gtest/gtest.h>

#include <freetype/freetype.h>

#include <atomic>
#include <string>
#include <vector>

#include "graphics/g_faces.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/u_wstring.h"
#include "support/language_env.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"

namespace text_test {

using language_env::set_language;

// An international model (loads the Unicode face) and a domestic one.
inline constexpr U32 kInternationalModel = 622;
inline constexpr U32 kDomesticModel = 481;

// Services, database, model and language, then the engine from scratch.
inline BOOLEAN start_engine(U32 model, U32 language) {
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), model, P_NORMAL);
  set_language(language);
  G_TRUETYPE_vResetForTests();
  return G_TRUETYPE_bInit();
}

// A text in the Unicode languages' form: big-endian units and a zero unit.
inline std::string wide(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// One of the unit's faces opened on its own FreeType library.
class ReferenceFace {
 public:
  ReferenceFace(int nFace, int pixels) {
    long size = 0;
    const U8* data = G_FACES_pu8Data(nFace, &size);
    ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Memory_Face(lib_, data, size, 0, &face_) == 0 &&
          FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0 && FT_Set_Pixel_Sizes(face_, pixels, pixels) == 0;
  }
  ~ReferenceFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (lib_ != nullptr) FT_Done_FreeType(lib_);
  }
  ReferenceFace(const ReferenceFace&) = delete;
  ReferenceFace& operator=(const ReferenceFace&) = delete;

  bool ok() const { return ok_; }
  FT_Face face() const { return face_; }

  struct Glyph {
    FT_UInt index = 0;
    int width = 0, rows = 0, top = 0, left = 0;
    std::vector<U8> coverage;  // rows x width, top row first
  };
  // The rendered glyph of a character (8-bit coverage).
  Glyph render(FT_ULong code) const {
    Glyph g;
    g.index = FT_Get_Char_Index(face_, code);
    if (FT_Load_Glyph(face_, g.index, FT_LOAD_RENDER) != 0) return g;
    const FT_Bitmap& b = face_->glyph->bitmap;
    g.width = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    g.top = face_->glyph->bitmap_top;
    g.left = face_->glyph->bitmap_left;
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.width; ++c) g.coverage.push_back(b.buffer[r * b.pitch + c]);
    return g;
  }
  // Kerning in whole pixels (rounded down), as the engine applies it.
  int kerning(FT_UInt left, FT_UInt right) const {
    FT_Vector d{};
    if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNFITTED, &d) != 0) return 0;
    return static_cast<int>(d.x >> 6);
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

}  // namespace text_test
