// Languages and text resources of a chart.
#include <cstring>

#include "vendorkit/ch2_read.h"

using namespace vendor_kit;

// Turns a chart's language directory into a context from which texts can be fetched by id. The
// load call fills the language codes and offsets, selecting a language picks one of them, building
// the table walks that language's texts to record their addresses, and the fetch copies one text
// out. The calls must come in that order, since each checks what the previous one left in the
// shared context.
ERRORCODE ch2_LoadLanguageDirectory(SINT iChartId, RESOURCECONTEXT2* pRes, MAPDIRECTORY2* /*pDir*/) {
  if (pRes == nullptr) return VENDOR_ERR_ARGUMENT;
  pRes->iChartId = iChartId;
  pRes->iLanguage = -1;
  pRes->iNoOfLanguages = 0;
  pRes->bTableLoaded = FALSE;
  FILE_HEADER h;
  const ERRORCODE code = read_header(iChartId, &h);
  if (code != VENDOR_OK) return code;
  if (!section_ok(h, h.languagesOffset, 4)) return VENDOR_ERR_FORMAT;
  UCHAR b[4 + 8 * CH2_MAX_LANGUAGES];
  read(iChartId, h.languagesOffset, b, 4);
  const SINT languages = u16at(b), texts = u16at(b + 2);
  // The counts are bounded before the entries are read, since b and the context's arrays have
  // fixed sizes.
  if (languages < 1 || languages > CH2_MAX_LANGUAGES || texts < 1 || texts > CH2_MAX_TEXTS ||
      !section_ok(h, h.languagesOffset, 4 + 8 * static_cast<U64>(languages))) {
    return VENDOR_ERR_FORMAT;
  }
  read(iChartId, h.languagesOffset + 4, b + 4, 8 * languages);
  for (SINT i = 0; i < languages; ++i) {
    const UCHAR* e = b + 4 + 8 * i;
    const auto upper = [](UCHAR c) { return c >= 'A' && c <= 'Z'; };
    if (!upper(e[0]) || !upper(e[1]) || u32at(e + 4) >= h.textsSize) return VENDOR_ERR_FORMAT;
    // Refuses a code listed twice, as the lookup by code would reach just the first.
    for (SINT j = 0; j < i; ++j) {
      if (pRes->acCodes[j][0] == static_cast<char>(e[0]) && pRes->acCodes[j][1] == static_cast<char>(e[1])) {
        return VENDOR_ERR_FORMAT;
      }
    }
    pRes->acCodes[i][0] = static_cast<char>(e[0]);
    pRes->acCodes[i][1] = static_cast<char>(e[1]);
    pRes->aulFirst[i] = u32at(e + 4);
  }
  // The count stays 0 until here, so a refused directory offers no language to select.
  pRes->iNoOfLanguages = languages;
  pRes->iNoOfTexts = texts;
  pRes->ulTextsOffset = h.textsOffset;
  pRes->ulTextsSize = h.textsSize;
  return VENDOR_OK;
}

ERRORCODE ch2_SetLanguage(RESOURCECONTEXT2* pRes, const char* pcCode) {
  if (pRes == nullptr || pcCode == nullptr || std::strlen(pcCode) != 2) return VENDOR_ERR_ARGUMENT;
  for (SINT i = 0; i < pRes->iNoOfLanguages; ++i) {
    if (pRes->acCodes[i][0] == pcCode[0] && pRes->acCodes[i][1] == pcCode[1]) {
      // Addresses of another language's texts no longer apply; choosing the same language again
      // keeps the table.
      if (pRes->iLanguage != i) pRes->bTableLoaded = FALSE;
      pRes->iLanguage = i;
      return VENDOR_OK;
    }
  }
  return VENDOR_ERR_NOT_FOUND;
}

ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* pRes) {
  if (pRes == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pRes->iLanguage < 0 || pRes->iLanguage >= pRes->iNoOfLanguages) return VENDOR_ERR_NOT_FOUND;
  pRes->bTableLoaded = FALSE;
  // Texts lie back to back, each a 2-byte length and its bytes: one at 100 with length 5 puts the
  // next at 107.
  U64 at = pRes->aulFirst[pRes->iLanguage];
  for (SINT i = 0; i < pRes->iNoOfTexts; ++i) {
    if (at + 2 > pRes->ulTextsSize) return VENDOR_ERR_FORMAT;
    UCHAR b[2];
    read(pRes->iChartId, pRes->ulTextsOffset + static_cast<UINT32>(at), b, 2);
    const U16 length = u16at(b);
    if (length > 1023 || at + 2 + length > pRes->ulTextsSize) return VENDOR_ERR_FORMAT;
    pRes->aulText[i] = pRes->ulTextsOffset + static_cast<UINT32>(at);
    at += 2 + length;
  }
  pRes->bTableLoaded = TRUE;
  return VENDOR_OK;
}

ERRORCODE ch2_GetResourceText(SINT iId, const RESOURCECONTEXT2* pRes, char* pcBuffer, SINT iLength) {
  if (pRes == nullptr || pcBuffer == nullptr || iLength < 1) return VENDOR_ERR_ARGUMENT;
  if (pRes->bTableLoaded == FALSE || iId < 0 || iId >= pRes->iNoOfTexts) return VENDOR_ERR_NOT_FOUND;
  UCHAR b[2];
  read(pRes->iChartId, pRes->aulText[iId], b, 2);
  const SINT length = u16at(b);
  // Leaves room for the terminator: a 10-byte text in a buffer of 8 is cut to 7.
  const SINT take = length < iLength - 1 ? length : iLength - 1;
  if (take > 0) read(pRes->iChartId, pRes->aulText[iId] + 2, pcBuffer, take);
  pcBuffer[take] = '\0';
  return VENDOR_OK;
}
