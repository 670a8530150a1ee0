// The kit's terrain dataset library: the 3-D datasets of a chart card, their
// tiles (a shade map and a height map each, 512 x 512 bytes), the texture
// links that name a tile's top-down photo, and the camera the library keeps
// for its refinements.
//
// Files are ours (their layouts are described in dam_format.h, beside the
// reader): a dataset file ("<NAME>.DDS") holds the origin, the extents and
// the tile table; its texture link file ("<NAME>.D2T", beside it) holds the
// photo links; each tile's maps are a file of their own in the data path
// (the caller points it at the "3D/" folder beside the dataset).
//
// Rectangles are Mercator metres. Tile extents are relative to the dataset's
// origin. x wraps across the date line (40076600 m round), so a rectangle
// whose west lies east of its east spans the date line.
//
// One library per process, used by one thread at a time (the 3-D chart task);
// no lock. Results follow the kit's convention: VENDOR_OK (0x80000000) is
// success; VENDOR_ERR_ARGUMENT for a call the library's state or the
// arguments refuse, VENDOR_ERR_NOT_FOUND for a file that does not open or a
// tile, link or map that does not exist, VENDOR_ERR_FORMAT for a file that
// breaks its format (one log line), VENDOR_ERR_OVERFLOW when the memory
// given to InitDamLib cannot hold it.
#pragma once

#include "vendorkit/gr_graphics.h"

// A rectangle: west, south, east, north.
struct DAM_RECT {
  double dWest;
  double dSouth;
  double dEast;
  double dNorth;
};

// The maps a tile carries.
inline constexpr U32 DAM_TEXTURE_HEIGHT = 1;  // heights: 0-127 water, 129-255 land
inline constexpr U32 DAM_TEXTURE_SHADE = 2;   // hill shade: 0 dark to 255 lit

// Texture link tables: a tile's own photo, and one shared with its
// neighbours; callers ask for the primary link first.
inline constexpr U32 DAM_LINK_SECONDARY = 1;
inline constexpr U32 DAM_LINK_PRIMARY = 2;

// GetTilesInRect: how the rectangle is given.
inline constexpr S32 DAM_RECT_ABSOLUTE = 0;            // Mercator metres
inline constexpr S32 DAM_RECT_RELATIVE_TO_ORIGIN = 1;  // relative to the dataset's origin

// The side of a tile's maps, and their bytes.
inline constexpr U32 DAM_MAP_SIDE = 512;
inline constexpr U32 DAM_MAP_BYTES = DAM_MAP_SIDE * DAM_MAP_SIDE;
// Characters of a path the library keeps (with the terminator).
inline constexpr U32 DAM_MAX_PATH = 256;
// Characters of a link's photo name (with the terminator).
inline constexpr U32 DAM_LINK_NAME = 32;

// A map of a loaded tile: its size and bytes (width x height x 1).
struct DAM_TEXTURE_INFO {
  U32 u32Width;
  U32 u32Height;
  U32 u32Bytes;
};

// A texture link: the photo's name (no folder, no extension) and its side in
// pixels (the photo is u32Size x u32Size, 2 bytes a pixel).
struct DAM_TEXTURE_LINK {
  char cName[DAM_LINK_NAME];
  U32 u32Size;
};

// Starts the library on the caller's memory: pBuffer (u32BufferSize bytes)
// holds the index of the open dataset, at most u32MaxTiles tiles and
// u32MaxLinks texture links; pBlockCache (u32BlockCacheSize bytes) holds the
// maps of loaded tiles. A restart closes what was open. VENDOR_ERR_ARGUMENT
// for null memory or zero limits, VENDOR_ERR_OVERFLOW when the buffer cannot
// hold the index or the cache not one tile.
ERRORCODE InitDamLib(void* pBuffer, U32 u32BufferSize, U32 u32MaxTiles, U32 u32MaxLinks, void* pBlockCache,
                     U32 u32BlockCacheSize);
// Closes everything and forgets the memory and the camera; calls other than
// InitDamLib and ReadDatasetExtents are refused afterwards.
void ShutDownDamLib(void);

// The extents (absolute) of a dataset file, read from its header alone;
// needs no InitDamLib.
ERRORCODE ReadDatasetExtents(const char* psFileName, DAM_RECT* pRect);

// Opens a dataset file (closing the one open before, and its links); the data
// path becomes the file's folder, ending in '/'.
ERRORCODE OpenDataset(const char* psFileName);
void CloseDataset(void);
// Opens a texture link file for the open dataset (closing the one before).
ERRORCODE OpenTextureLinkFile(const char* psFileName);
void CloseTextureLinkFile(void);

// The open dataset's origin, Mercator metres.
ERRORCODE GetDatasetOrigin(double* pdX, double* pdY);
// The folder tile files are read from, ending in '/' ("" before a dataset is
// opened). The string stays valid until the next SetDataPath, OpenDataset or
// ShutDownDamLib.
const char* GetDataPath(void);
// VENDOR_ERR_ARGUMENT for null or a path of DAM_MAX_PATH characters or more.
ERRORCODE SetDataPath(const char* psPath);

// The tiles of the open dataset that touch the rectangle, in table order, at
// most nMaxTiles of them into pu32Tiles: their count (0 when no dataset is
// open or the arguments are refused).
S32 GetTilesInRect(const DAM_RECT* pRect, S32 nMode, U32* pu32Tiles, S32 nMaxTiles);
// The tile's extents relative to the dataset's origin.
ERRORCODE GetTileExtents(U32 u32Tile, DAM_RECT* pExtents);

// Reads a tile's maps into the block cache (a tile already loaded stays);
// VENDOR_ERR_OVERFLOW when every cache slot holds a tile not released.
ERRORCODE LoadTile(U32 u32Tile);
// Gives the tile's cache slot back; a tile not loaded is ignored.
void ReleaseTile(U32 u32Tile);
// The size of a map (DAM_TEXTURE_HEIGHT or DAM_TEXTURE_SHADE) of a loaded
// tile; VENDOR_ERR_NOT_FOUND when the tile does not carry it.
ERRORCODE GetTextureInfo(U32 u32Tile, U32 u32Type, DAM_TEXTURE_INFO* pInfo);
// Copies that map into pDest (u32DestSize bytes, at least the map's bytes;
// rows north first).
ERRORCODE ReadTexture(U32 u32Tile, U32 u32Type, void* pDest, U32 u32DestSize);
// The tile's link of a table (DAM_LINK_PRIMARY or DAM_LINK_SECONDARY);
// VENDOR_ERR_NOT_FOUND when no link file is open or the table has none.
ERRORCODE GetTextureLink(U32 u32Tile, U32 u32Type, DAM_TEXTURE_LINK* pLink);

// The camera of a refinement. The library keeps what it is given for the
// refinement that BeginNewRefinement starts; tile choice is the caller's.
void BeginNewRefinement(void);
void SetVerticalExageration(U32 u32Exaggeration);
void SetScreenError(double dPixels);
void SetFieldOfViewParams(double dHorizontalDegrees, double dVerticalDegrees, S32 nScreenWidth);
void SetCameraPos(double dX, double dY, double dZ);
void SetCameraViewDirection(double dX, double dY, double dZ);

namespace dam_lib {

// What the library was given for its camera, and how it stands.
struct CAMERA {
  U32 u32VerticalExaggeration = 0;
  double dScreenError = 0.0;
  double dFovHorizontal = 0.0;
  double dFovVertical = 0.0;
  S32 nScreenWidth = 0;
  double dPosX = 0.0, dPosY = 0.0, dPosZ = 0.0;
  double dDirX = 0.0, dDirY = 0.0, dDirZ = 0.0;
  U32 u32Refinements = 0;  // BeginNewRefinement calls since InitDamLib
};

CAMERA camera();
// Tiles loaded and not released.
U32 loaded_tiles();

}  // namespace dam_lib
