// The fixed-point 3-D renderer: a display record, its matrix stacks, the
// vertex pipeline (tsdisplay.cpp), clip-space clipping (tsdisplay_clip.cpp),
// textured quads and the scan table (tsdisplay_quad.cpp), line strips
// (tsdisplay_line.cpp)
// and the terrain textures and image helpers (tsdisplay_texture.cpp).
//
// Interface shaped like a fixed-function 3-D library: vertex and
// texture-coordinate arrays, a model-view and a projection stack, a
// viewport, draw calls by vertex index. No floating point in the vertex
// path: 16.16 values in 64-bit intermediates. Pixels are RGB565, row 0 at
// the top of the buffer, written without blending or depth buffer.
//
// Units: points and matrices are 16.16 numbers; vertex arrays hold x, y, z
// of which the pipeline takes 32 times (the arrays' units are 1/32 of the
// points'). The arrays' second component is the depth axis, the third the
// height; the point functions take their arguments in their own orders.
//
// No lock: one display belongs to one thread at a time.
#pragma once

#include "graphics/tsmatrix.h"
#include "runtime/types.h"

// Scan-table rows: the tallest display.
inline constexpr i32 TS_MAX_HEIGHT = 480;
// The widest display: its right edge, Width x 65536, must fit an i32.
inline constexpr i32 TS_MAX_WIDTH = 32767;
inline constexpr int TS_STACK_DEPTH = 16;
inline constexpr int TS_CLIP_VERTS = 72;
inline constexpr int TS_TEXTURE_SLOTS = 128;

// Texture: 512 x 512 RGB565 texels in 32 x 32 tiles of 16 x 16.
inline constexpr i32 TS_TEXTURE_SIZE = 512;
inline constexpr i32 TS_TEXTURE_TEXELS = TS_TEXTURE_SIZE * TS_TEXTURE_SIZE;
constexpr i32 tsTexelIndex(i32 row, i32 column) {
  return (row >> 4) * 8192 + (column >> 4) * 256 + (row & 15) * 16 + (column & 15);
}
static_assert(tsTexelIndex(17, 33) == 8721);

enum : i32 {
  TS_OK = 0,
  TS_ERR = static_cast<i32>(0x80000000u),
  TS_ERR_MVStackOverflow = static_cast<i32>(0x80000001u),
  TS_ERR_ProjStackOverflow = static_cast<i32>(0x80000002u),
  TS_ERR_MVStackUnderflow = static_cast<i32>(0x80000003u),
  TS_ERR_ProjStackUnderflow = static_cast<i32>(0x80000004u),
  TS_ERR_NoAvailableTextures = static_cast<i32>(0x80000005u),
};

enum : i32 { TS_MODELVIEW = 0, TS_PROJECTION = 1, TS_TEXTURE = 2 };
enum : i32 { TS_BYTE = 0, TS_UNSIGNED_BYTE = 1, TS_SHORT = 2, TS_UNSIGNED_SHORT = 3, TS_FLOAT = 4, TS_FIXED = 5 };

// Clip-code bits.
enum : i32 {
  TS_CLIP_BOTTOM = 1,  // y < -w
  TS_CLIP_TOP = 2,     // y > w
  TS_CLIP_LEFT = 4,    // x < -w
  TS_CLIP_RIGHT = 8,   // x > w
  TS_CLIP_NEAR = 16,   // z < 0
  TS_CLIP_FAR = 32,    // z > w
  TS_CLIP_W0 = 64,     // w = 0
};

// A transformed vertex: clip-space coordinates (16.16), texture coordinates,
// clip code.
struct tsTVertex {
  i32 x, y, z, w;
  i32 u, v;
  i32 color;  // not used
  i32 clip;
};
static_assert(sizeof(tsTVertex) == 32);

// A screen vertex: position (16.16), clip w, 1/w (16.16), texture coordinates.
struct tsVertex {
  i32 x, y;
  i32 w;
  i32 iw;
  i32 u, v;
  i32 color;  // not used
};
static_assert(sizeof(tsVertex) == 28);

// One row of the scan table.
struct tsScanInfo {
  i32 points;  // edges that crossed the row
  i32 x1;      // left end, 16.16
  i64 z1;      // 1/w at the row, 1/w x 2^40
  i32 u1, v1;  // u/w and v/w at the left end
  i32 x2;      // right end
  i32 u2, v2;
};

struct tsTileCache {
  i32 tile;
  i32 active;
  TICKS tix;
};

struct tsDisplay {
  i32 Width, Height;
  i32 DispSize;     // Width x Height
  i32 RenderPitch;  // Width x 2: bytes of a row
  u32 ClientState, GeneralState;
  i32 Error;       // the last error; cleared only by initialisation
  i32 RenderMode;  // 1: ground plane, 16-bit clear; other: heights, 32-bit clear
  u32 CurColor;    // line colour, low 16 bits
  u32 ClearColor;  // not used
  i32* VertexArray;
  i32 VertexSize, VertexStride, VertexType;
  i32* ColorArray;
  i32 ColorSize, ColorStride, ColorType;
  i32* TexCoordArray;
  i32 TexCoordSize, TexCoordStride, TexCoordType;
  tsTVertex* TVerts;
  i32 TVertCount;
  tsVertex* SVerts;
  i32 SVertCount;
  tsTVertex ClipTVerts[TS_CLIP_VERTS];
  tsVertex ClipVerts[TS_CLIP_VERTS];
  i32 ClipIndices[TS_CLIP_VERTS];
  i32 MatrixMode;
  i32 MVStackPtr, ProjStackPtr;
  BOOLEAN UpdateOpenGlMatrix;  // the caller's: not used by the renderer
  tsMatrix OpenGlMatrix;
  i32 vertOffsetX, vertOffsetY;
  tsMatrix Combine;  // model-view top x projection top
  tsMatrix ModelView[TS_STACK_DEPTH];
  tsMatrix Projection[TS_STACK_DEPTH];
  i32 CameraX, CameraY, CameraZ;  // not used
  u32* BackBuffer;
  u32* FrontBuffer;
  u32* RenderSurface;              // always the back buffer
  i32 ViewScaleX, ViewScaleY;      // half the size, whole pixels
  i32 ViewTransX, ViewTransY;      // the centre, 16.16
  u16* Texture[TS_TEXTURE_SLOTS];  // not used by drawing
  u16* CurTexturePtr;              // the texture of the next quads
  i32 WireFrame, NoClipping;       // not used
  tsScanInfo Scans[TS_MAX_HEIGHT];
  i32 MinScan, MaxScan;
  // The renderer's own bookkeeping.
  BOOLEAN TVertsOwned;  // TVerts, SVerts are message memory of the display's
  BOOLEAN SVertsOwned;
  i32 ClipRingCount;  // vertices of the last clipped ring (ClipIndices)
};

// The display the caller works with, set by the caller.
extern tsDisplay* g_CurDisplay;

// ---- Set-up and state ----
// Clears the whole record, then sets the size, render mode 1, the viewport
// and the buffers. A height above 480, a width above TS_MAX_WIDTH or a size
// whose viewport scale is 0 (below 2) is refused: the record stays cleared
// (size 0) with Error TS_ERR.
void tsDisplay_Init(tsDisplay* m, i32 width, i32 height, void* front, void* back, void* param);
// Size and viewport; buffers unchanged. Refused as Init refuses: the size as
// it was, Error TS_ERR.
void tsDisplay_Resize(tsDisplay* m, i32 width, i32 height);
// Clears the scan table, exchanges front and back buffers.
void tsDisplay_SwapBuffers(tsDisplay* m);
// Render mode 1: every pixel the colour's low 16 bits. Other modes: the word
// color OR alpha << 16 over the buffer (each pixel pair), within its
// DispSize pixels.
void tsDisplay_ClearColorx(tsDisplay* m, i32 color, i32 alpha);
void tsDisplay_SetColor(tsDisplay* m, u32 color);
void tsDisplay_Enable(tsDisplay* m, u32 state);
void tsDisplay_Disable(tsDisplay* m, u32 state);
// Record an array and its description. The pipeline reads three i32 per
// vertex and two i32 per texture coordinate whatever the description says.
void tsDisplay_VertexPointer(tsDisplay* m, i32 size, i32 type, i32 stride, void* ptr);
void tsDisplay_ColorPointer(tsDisplay* m, i32 size, i32 type, i32 stride, void* ptr);
void tsDisplay_TexCoordPointer(tsDisplay* m, i32 size, i32 type, i32 stride, void* ptr);
// Caller-owned vertex buffers of count entries each; never released by the
// display. Buffers the display had allocated itself are given back.
void tsDisplay_SetVertexBuffers(tsDisplay* m, tsTVertex* trans, tsVertex* screen, i32 count);
// Gives back the vertex buffers the display allocated itself and forgets any.
void tsDisplay_ReleaseVertexBuffers(tsDisplay* m);
void tsDisplay_Reserve(tsDisplay* m, tsTileCache* tcptr);
void tsDisplay_UnReserve(tsDisplay* m, tsTileCache* tcptr);

// ---- Matrices: the top of the stack MatrixMode selects ----
void tsDisplay_MatrixMode(tsDisplay* m, i32 mode);
void tsDisplay_LoadIdentity(tsDisplay* m);
void tsDisplay_LoadMatrixx(tsDisplay* m, tsMatrix* matrix);
// top = T x top, T the identity with row 3 (x, y, z, 1).
void tsDisplay_Translatex(tsDisplay* m, i32 x, i32 y, i32 z);
// top = P x top (tsMatrix_SetFOV); refused values change nothing (Error TS_ERR).
void tsDisplay_Perspective(tsDisplay* m, float fov, float aspect, float znear, float zfar);
void tsDisplay_Rotatex(tsDisplay* m, i32 amount, i32 x, i32 y, i32 z);  // does nothing
// 15 usable levels: a push at index 14 sets the overflow error.
void tsDisplay_PushMatrix(tsDisplay* m);
void tsDisplay_PopMatrix(tsDisplay* m);
// Combine = model-view top x projection top.
void tsDisplay_CombineMatrices(tsDisplay* m);

// ---- Vertices and points ----
// Transforms array vertices startVertex .. endVertex - 1 into TVerts and
// SVerts from index 0; TRUE when their clip codes have no bit in common. A
// reversed range is empty (TRUE, nothing transformed); a range whose buffers
// message memory cannot serve is refused (FALSE, Error TS_ERR).
i32 tsDisplay_ProcessVertices(tsDisplay* m, i32 startVertex, i32 endVertex);
// TRUE when w != 0 and the clip code of the point (x, -z, y) has no bit of clipCheck.
i32 tsDisplay_ClipCheck(tsDisplay* m, i32 x, i32 y, i32 z, u32 clipCheck);
// Rounded screen position of the point (x, -z, y); FALSE when w = 0.
i32 tsDisplay_ProjectPoint(tsDisplay* m, i32 x, i32 y, i32 z, i32* sx, i32* sy);
// The depth z at which the point (x, height y) projects to screen row screenY.
void tsDisplay_CalcZ(tsDisplay* display, i32 screenY, i32 x, i32 y, i32* z);
// The x at which the point (height y, depth z) projects to screen column screenX.
void tsDisplay_CalcX(tsDisplay* display, i32 screenX, i32* x, i32 y, i32 z);

// ---- Rasterisation ----
// count / 4 quads, each four indexes in ring order into TVerts / SVerts,
// textured with CurTexturePtr (nothing without one).
void tsDisplay_DrawTextureQuad(tsDisplay* m, i32 count, i32* indices);
// count segments between consecutive indexes (count + 1 entries) in CurColor.
void tsDisplay_DrawLineStrip(tsDisplay* m, i32 count, i32* indices);
// Enters one polygon edge into the scan table; always 1.
i32 tsDisplay_CalcScans(tsDisplay* m, tsVertex* vtx0, tsVertex* vtx1);
// Fills the rows of the scan table with texels of CurTexturePtr; always 0.
i32 tsDisplay_DrawScans(tsDisplay* m);
// A line between two screen positions (16.16), end point excluded.
void tsDisplay_DrawLine(tsDisplay* m, tsVertex* v0, tsVertex* v1, u32 color);

// ---- Terrain textures and image helpers ----
// Texture from 512 x 512 shade and height maps (map row 511 is texture row
// 0) through a 65536-entry colour map indexed shade + 256 x height.
void tsDisplay_FuseShadeHeight(u16* dst, u8* shadeMap, u8* heightMap, u16* colorMap);
// As above, but heights above 128 take the photo pixel darkened by
// min(shade + 16, 255) >> 3 / 32 per channel; enlarge nonzero: a 256 x 256
// photo, each pixel covering 2 x 2 texels. Photo row 0 is texture row 0.
// Without a photo (null) the texture is shade and height alone.
void tsDisplay_FusePhotoShadeHeight(u16* dst, u16* photoMap, u8* shadeMap, u8* heightMap, u16* colorMap, i32 enlarge);
void tsDisplay_Shade(u16* land, u8* shade);
void tsDisplay_DownScale24(u16* dst, i32 width, i32 height, void* pixels);
void tsDisplay_FlipDownScale24(u16* final, i32 width, i32 height, void* pixels);
void tsDisplay_UpScale24(u8* dst, i32 width, i32 height, void* pixels);
void tsDisplay_DownScale(u16* dst, i32 width, i32 height, void* pixels);
void tsDisplay_CreateMipMap(u16* dst, i32 width, i32 height, void* pixels, i32 levels);
