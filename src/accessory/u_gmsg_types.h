// The generic message layer's type descriptor: how a record of one type is
// serialised, read back, measured and freed. The steering-link cipher
// (u_ihcrypt.h) is a type of this shape that wraps another.
#pragma once

#include "runtime/types.h"

struct G_DATA_TYPE;

// Writes the record at *ppvSerialized (or a new block when that is null),
// *pnRemaining bytes of room; the bytes written, or a negative error.
using G_SERIALIZE_FN = int (*)(const void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                               const G_DATA_TYPE* pDataType);
// Reads a record from *pnRemaining bytes at pvSerialized into *ppvStruct.
using G_DESERIALIZE_FN = int (*)(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType);
// The serialised length of the record, or a negative error.
using G_LENGTH_FN = int (*)(const void* pvStruct, const G_DATA_TYPE* pDataType);
using G_DEALLOCATE_FN = int (*)(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
using G_ALIGNMENT_FN = int (*)(int eAlignType, const G_DATA_TYPE* pDataType);
using G_VERSION_CONVERT_FN = int (*)(void* pvOld, void* pvNew);
using G_XML_FN = int (*)(void* pvStruct, void* pvXml, const G_DATA_TYPE* pDataType);

struct G_DATA_TYPE {
  const char* pTypeId;
  int eDataFormat;
  int eDataUnit;
  int nVersion;
  const G_DATA_TYPE* pPreviousVersionType;
  G_VERSION_CONVERT_FN pfVersionConvert;
  int nSizeofType;
  int nAlignment;
  G_ALIGNMENT_FN pfAlignment;
  G_SERIALIZE_FN pfSerialize;
  G_DESERIALIZE_FN pfDeserialize;
  G_LENGTH_FN pfLength;
  G_DEALLOCATE_FN pfDeallocate;
  G_XML_FN pfXmlWrite;
  G_XML_FN pfXmlRead;
  const char* const* pcXmlNames;
  // The types this one is made of; for a wrapper, element 0 is the type it carries.
  const G_DATA_TYPE* const* DataTypes;
};
