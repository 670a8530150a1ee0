/*
 * Turns AIS sentences into messages, messages into target records, and records into updates of
 * stored ones. The raw checks work from the '!', while ais_DecodeSentence expects text that starts
 * at the talker. A decoded message goes to DecodeData, which sets a value and a validity flag per
 * group; UpdateData then carries the groups of that message type into the stored record. The state
 * kept between calls is partialSentence with partialLength, which ais_DecodeSentence fills, so the
 * parts of one message must be passed in order and without parts of another in between.
 */
#include "nmea/ais/ais_manager.h"

#include <cstring>
#include <initializer_list>

namespace ais_manager {

namespace {

// 63 characters, which leaves one byte of each field for the NUL.
constexpr int kFieldChars = AIS_FIELD_BYTES - 1;
// Raw sentences: the characters after '!' that are looked at, and the index
// before which every comma must stand.
constexpr int kChecksumSpan = 83;
constexpr int kLastIndex = 84;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a character that passed is_hex; whatever is neither a digit nor 'A' to 'F' is taken as
// lower case, so 'c' gives 12.
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return static_cast<unsigned>(c - 'a' + 10);
}

// The '!' among the first four characters, -1 without one.
int find_bang(const char* s) {
  // Stopping at the NUL keeps strings shorter than four characters from being read past their end.
  for (int i = 0; i < 4 && s[i] != '\0'; ++i) {
    if (s[i] == '!') return i;
  }
  return -1;
}

// The formatter at `at` (three letters ending early at NUL, CR or ',').
enCode_ais lookup(const char* s, int at) {
  // Zero-filled with a fourth byte that is not written again, so the name is terminated for strcmp
  // even when the loop ends early. A cut name such as "VD" matches no row.
  char name[4] = {};
  for (int i = 0; i < 3; ++i) {
    const char c = s[at + i];
    if (c == '\0' || c == '\r' || c == ',') break;
    name[i] = c;
  }
  for (const aisStringRow& row : aisString) {
    if (std::strcmp(name, row.formatter) == 0) return row.code;
  }
  return AIS_CODE_NONE;
}

// Copies a text field: cleared, then up to `limit` characters ending at
// NUL, CR or LF.
void copy_text(UCHAR* to, int bytes, const char* from, int limit) {
  std::memset(to, 0, static_cast<size_t>(bytes));
  for (int i = 0; i < limit && from[i] != '\0' && from[i] != '\r' && from[i] != '\n'; ++i) {
    to[i] = static_cast<UCHAR>(from[i]);
  }
}

// '@' is the AIS filler character, so a text made up of it, like an empty one, counts as not
// given. The setters use this for the flag of a text field.
bool has_non_at(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != '@') return true;
  }
  return false;
}

// One merge group: the fresh flag TRUE overwrites value and flag; FALSE
// clears the stored flag and keeps the value.
template <class Copy>
void merge(const aisTargetINFO& f, aisTargetINFO& s, enValFlagIndex flag, Copy copy) {
  if (f.validityFlag[flag] != FALSE) {
    copy();
    s.validityFlag[flag] = TRUE;
  } else {
    s.validityFlag[flag] = FALSE;
  }
}

// Runs on the stored record after its merges. As merge copies each flag's state from the fresh
// record, the answer tells whether the fresh record had at least one of the listed groups; the
// list must therefore match the groups just merged.
std::uint32_t any_flag(const aisTargetINFO& s, std::initializer_list<enValFlagIndex> flags) {
  for (enValFlagIndex f : flags) {
    if (s.validityFlag[f] != FALSE) return AIS_OK;
  }
  return AIS_ERR_NOTHING_MERGED;
}

}  // namespace

// ---- helpers ----

BOOLEAN AISManager::ut_NMEAValidNum(const char* text) {
  if (text == nullptr) return FALSE;
  const char* p = text;
  if (*p == '-') ++p;
  if (*p < '0' || *p > '9') return FALSE;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') {
    ++p;
    if (*p < '0' || *p > '9') return FALSE;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return *p == '\0' ? TRUE : FALSE;
}

// A return of 0 can mean a real zero, null, empty text or trailing characters ("12x"), so callers
// that must tell these apart also ask ut_NMEAValidNum.
int AISManager::ut_atoi(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  if (*p == '+') ++p;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < 1000000000L) value = value * 10 + (*p - '0');
  }
  if (*p != '\0') return 0;
  return static_cast<int>(negative ? -value : value);
}

BOOLEAN AISManager::ut_NMEAValidChannel(const char* text) {
  return (text != nullptr && (std::strcmp(text, "A") == 0 || std::strcmp(text, "B") == 0)) ? TRUE : FALSE;
}

int AISManager::ut_strcmp(const char* a, const char* b) { return std::strcmp(a, b); }

// The target needs 64 bytes from `to` on. The NUL is not counted, so adding the result to an
// offset points at that NUL and the next part overwrites it.
unsigned AISManager::ais_CopyPartialSentence(const char* from, char* to) {
  unsigned n = 0;
  for (; n < static_cast<unsigned>(kFieldChars) && from[n] != '\0'; ++n) to[n] = from[n];
  to[n] = '\0';
  return n;
}

// ---- splitting and checking ----

void AISManager::ais_MsgBreak(const char* sentence, char fields[][AIS_FIELD_BYTES]) {
  // Fields the sentence does not reach must read as empty, since the decoder looks at them without
  // knowing how many were found.
  for (int f = 0; f < AIS_FIELD_COUNT; ++f) fields[f][0] = '\0';
  // The fields start after the talker, the formatter and their comma.
  for (int i = 0; i < 6; ++i) {
    // A text shorter than six characters has no data fields; returning here also keeps the loop
    // below from starting past the NUL.
    if (sentence[i] == '\0') return;
  }
  int f = 0, n = 0;
  // In "AIVDM,1,1,,A,..." the first six characters are "AIVDM,", so index 6 begins field 0. The
  // fields are then total, number, sequence, channel, payload and fill bits, numbered 0 to 5.
  for (int i = 6; i <= 83 && f < AIS_FIELD_COUNT; ++i) {
    const char c = sentence[i];
    if (c == '\0' || c == '*' || c == '\r') break;
    if (c == ',') {
      // Needed for an empty field, where no character has written a terminator yet.
      fields[f][n] = '\0';
      ++f;
      n = 0;
    } else if (n < kFieldChars) {
      fields[f][n++] = c;
      // Terminated after each character, so the field is complete wherever the loop stops.
      fields[f][n] = '\0';
    } else {
      // A 64th character is dropped; what follows starts the next field.
      ++f;
      n = 0;
    }
  }
}

// Checks the first four fields, collecting a bit in mask for each bad one, and touches the payload
// and the assembly buffer when none failed. A field that fails leaves its member of data as the
// caller had it. An accepted part that is not the last returns AIS_OK with a null Message; the
// caller sees from number and total that more must follow.
std::uint32_t AISManager::ais_DecodeSentence(char* sentence, unsigned& total, unsigned& number, aisDataVDM& data) {
  data.Status = AIS_OK;
  data.Message = nullptr;
  if (sentence == nullptr) return AIS_ERR_NULL;
  char fields[AIS_FIELD_COUNT][AIS_FIELD_BYTES];
  ais_MsgBreak(sentence, fields);
  unsigned mask = 0;

  int value = ut_atoi(fields[0]);
  // Both tests are needed: "2.5" is a valid number but converts to 0, which the range then
  // refuses.
  if (ut_NMEAValidNum(fields[0]) != FALSE && value >= 1 && value <= 9) {
    data.TotalSentences = static_cast<std::uint32_t>(value);
  } else {
    mask |= 1;
  }
  value = ut_atoi(fields[1]);
  if (ut_NMEAValidNum(fields[1]) != FALSE && value >= 1 && value <= 9) {
    data.SentenceNumber = static_cast<std::uint32_t>(value);
  } else {
    mask |= 2;
  }
  value = ut_atoi(fields[2]);
  // An empty sequence field is normal for a single-sentence message, so it becomes 0 and not an
  // error.
  if (fields[2][0] == '\0') {
    data.SequenceId = 0;
  } else if (ut_NMEAValidNum(fields[2]) != FALSE && value >= 0 && value <= 9) {
    data.SequenceId = static_cast<std::uint32_t>(value);
  } else {
    mask |= 4;
  }
  // The channel is kept as a character code. Letters are stored directly and the numbers 1 and 2
  // become '1' and '2', so 'A' and '1' stay distinct; 0 stands for an empty field.
  if (ut_NMEAValidChannel(fields[3]) != FALSE) {
    data.Channel = static_cast<std::uint32_t>(fields[3][0]);
  } else if (fields[3][0] == '\0') {
    data.Channel = 0;
  } else if (ut_NMEAValidNum(fields[3]) != FALSE && (ut_atoi(fields[3]) == 1 || ut_atoi(fields[3]) == 2)) {
    data.Channel = static_cast<std::uint32_t>('0' + ut_atoi(fields[3]));
  } else {
    mask |= 8;
  }

  if (mask == 0) {
    // Written after the four fields have passed; with a bad one the caller's total and number keep
    // their old values.
    total = data.TotalSentences;
    number = data.SentenceNumber;
    if (data.TotalSentences == 1) {
      data.Message = m_reader.ReadAISBlob(fields[4], 0);
    } else {
      // Part 1 starts a new assembly and drops whatever an unfinished message left behind.
      if (data.SentenceNumber == 1) {
        std::memset(partialSentence, 0, AIS_PARTIAL_BYTES - 1);
        // Must be reset together with the buffer, as it is the offset at which the next part is
        // written.
        partialLength = 0;
      } else if (partialLength > static_cast<std::uint32_t>(kFieldChars)) {
        mask |= 16;
      }
      if ((mask & 16) == 0) {
        // Writes over the NUL of the previous part, so the buffer holds one continuous string.
        partialLength += ais_CopyPartialSentence(fields[4], partialSentence + partialLength);
        // The last part is recognised by its number alone, and the joined payload is then decoded
        // as one.
        if (data.SentenceNumber == data.TotalSentences) {
          data.Message = m_reader.ReadAISBlob(partialSentence, 0);
          if (data.Message == nullptr) mask |= 16;
        }
      }
    }
  }

  value = ut_atoi(fields[5]);
  // A six-bit payload character can carry at most 5 padding bits, hence the range.
  const bool fill_ok = ut_NMEAValidNum(fields[5]) != FALSE && value >= 0 && value <= 5;
  if (fill_ok) data.FillBits = static_cast<std::uint32_t>(value);
  // The fill bits are judged after the payload was handled, so AIS_ERR_FIELD caused by them can
  // come with data.Message, total and number already set.
  if (!fill_ok || mask != 0) data.Status = AIS_ERR_FIELD;
  return data.Status;
}

// total and number are not written, and the split fields are dropped on return; AIS_OK here says
// no more than that the sentence was not null.
std::uint32_t AISManager::ais_DecodeSentence(char* sentence, unsigned&, unsigned&, aisDataABM& data) {
  if (sentence == nullptr) return AIS_ERR_NULL;
  char fields[AIS_FIELD_COUNT][AIS_FIELD_BYTES];
  ais_MsgBreak(sentence, fields);
  data.Status = AIS_OK;
  return data.Status;
}

// Behaves as the ABM overload: the caller's total and number stay unchanged and Status is the one
// member set.
std::uint32_t AISManager::ais_DecodeSentence(char* sentence, unsigned&, unsigned&, aisDataBBM& data) {
  if (sentence == nullptr) return AIS_ERR_NULL;
  char fields[AIS_FIELD_COUNT][AIS_FIELD_BYTES];
  ais_MsgBreak(sentence, fields);
  data.Status = AIS_OK;
  return data.Status;
}

// XORs the characters between '!' and '*' and compares the result with the two hex digits. For
// "!A*41" with CR LF the sum is 0x41 and the digits give (4 << 4) | 1 = 0x41, so it is accepted. A
// sentence without '*' is reported as AIS_WARN_NO_CHECKSUM, which callers must tell apart from an
// error.
std::uint32_t AISManager::ais_ApprovedSentence(const char* sentence) {
  if (sentence == nullptr) return AIS_ERR_NULL;
  const int bang = find_bang(sentence);
  if (bang < 0) return AIS_ERR_MALFORMED;
  unsigned sum = 0;
  int i = bang + 1;
  int count = 0;
  // Runs at most 83 characters, one more than the longest form accepted below, so an overlong
  // sentence falls through to AIS_ERR_MALFORMED.
  for (; count < kChecksumSpan; ++count, ++i) {
    const char c = sentence[i];
    if (c == '\0' || c == '*' || c == '\r') break;
    sum ^= static_cast<unsigned char>(c);
  }
  // 79 characters plus '!', '*', two digits, CR and LF make 85. The form without a checksum
  // reaches the same 85 with 82 characters, '!', CR and LF.
  if (sentence[i] == '*' && count <= 79) {
    const char hi = sentence[i + 1];
    // Each later character is read after the one before it proved not to be the NUL, so a sentence
    // cut off after '*' is not read past its end.
    const char lo = hi != '\0' ? sentence[i + 2] : '\0';
    // The framing is judged before the digits: a missing CR LF is malformed, while wrong or
    // non-hex digits are a checksum error.
    if (hi == '\0' || lo == '\0' || sentence[i + 3] != '\r' || sentence[i + 4] != '\n') return AIS_ERR_MALFORMED;
    if (!is_hex(hi) || !is_hex(lo)) return AIS_ERR_CHECKSUM;
    return ((hex_value(hi) << 4) | hex_value(lo)) == (sum & 0xFFu) ? AIS_OK : AIS_ERR_CHECKSUM;
  }
  if (sentence[i] == '\r' && count <= 82 && sentence[i + 1] == '\n') return AIS_WARN_NO_CHECKSUM;
  return AIS_ERR_MALFORMED;
}

std::uint32_t AISManager::ais_MsgCheck(const char* sentence, enCode_ais& code) {
  // Set first so that every failing return leaves AIS_CODE_NONE with the caller.
  code = AIS_CODE_NONE;
  if (sentence == nullptr) return AIS_ERR_NULL;
  const std::uint32_t approved = ais_ApprovedSentence(sentence);
  // A missing checksum is tolerated and ends as AIS_OK; a caller that has to know about it must
  // use ais_ApprovedSentence.
  if (approved != AIS_OK && approved != AIS_WARN_NO_CHECKSUM) return approved;
  // The shortest text that gets here is '!', CR, LF, whose NUL stands at index 3, so the lookup
  // starts inside the string.
  const enCode_ais found = lookup(sentence, 3);
  if (found == AIS_CODE_NONE) return AIS_ERR_MALFORMED;
  code = found;
  return AIS_OK;
}

// For "!AIVDM,1,..." the formatter is read at index 3, the first comma stands at 6 and the result
// is 7. The code is handed out together with a valid index; each -1 leaves it at AIS_CODE_NONE.
int AISManager::findStringCode(const char* sentence, enCode_ais& code) {
  code = AIS_CODE_NONE;
  if (sentence == nullptr) return -1;
  const int bang = find_bang(sentence);
  if (bang < 0) return -1;
  // The two talker characters must exist, otherwise the lookup would begin beyond the NUL.
  for (int i = bang + 1; i <= bang + 2; ++i) {
    if (sentence[i] == '\0') return -1;
  }
  const enCode_ais found = lookup(sentence, bang + 3);
  if (found == AIS_CODE_NONE) return -1;
  for (int i = bang + 1; i < kLastIndex && sentence[i] != '\0'; ++i) {
    if (sentence[i] == ',') {
      code = found;
      return i + 1;
    }
  }
  return -1;
}

// payload points into the caller's sentence and is not cut at the next comma, so it is valid as
// long as that buffer is and runs on through the fields behind it. On an error payload is left as
// it was.
std::uint32_t AISManager::ais_GetEncaplsulatedString(char* sentence, char*& payload) {
  if (sentence == nullptr) return AIS_ERR_NULL;
  enCode_ais code = AIS_CODE_NONE;
  int at = findStringCode(sentence, code);
  if (at < 0) return AIS_ERR_MALFORMED;
  // The fields before the payload differ: VDM and VDO have total, number, sequence and channel;
  // BBM adds a message id, and ABM a destination MMSI as well.
  const int skip = code == AIS_CODE_ABM ? 6 : code == AIS_CODE_BBM ? 5 : 4;
  // Each round steps over one field and its comma; an empty field takes no steps. For
  // "!AIVDM,1,1,,A,..." the index goes 7, 9, 11, 12, 14, where the payload starts.
  for (int f = 0; f < skip; ++f) {
    while (at < kLastIndex && sentence[at] != '\0' && sentence[at] != ',') ++at;
    if (at >= kLastIndex || sentence[at] != ',') return AIS_ERR_MALFORMED;
    ++at;
  }
  payload = sentence + at;
  return AIS_OK;
}

// ---- conversion ----

void AISManager::clearValidityFlag(aisTargetINFO& info) {
  for (BOOL& flag : info.validityFlag) flag = FALSE;
}

// The type switch supplies the result of the DecodeData_ methods. An unlisted type still leaves
// MMSI set and flagged, with LastMsg untouched.
std::uint32_t AISManager::setMMSI_LastMsg(std::uint32_t mmsi, int type, aisTargetINFO& info) {
  info.MMSI = mmsi;
  info.validityFlag[MMSI_FLAG_INDEX] = TRUE;
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 9:
    case 18:
    case 19:
    case 24:
      info.LastMsg = static_cast<UCHAR>(type);
      info.validityFlag[LASTMSG_FLAG_INDEX] = TRUE;
      return AIS_OK;
    default: return AIS_ERR_MALFORMED;
  }
}

void AISManager::setNavStatus_Rot(std::uint32_t status, std::uint32_t rot, aisTargetINFO& info) {
  if (status < 16) {
    info.NavStatus = static_cast<enNavStatus>(status);
    info.validityFlag[NAVSTATUS_FLAG_INDEX] = TRUE;
  } else {
    info.NavStatus = NAV_STATUS_NOT_DEFINED;
    info.validityFlag[NAVSTATUS_FLAG_INDEX] = FALSE;
  }
  // A linear scale up to 708 degrees per minute; 128 to 255 (turning left,
  // or not available) leave the value as it was.
  if (rot == 127) {
    info.Rot.Right = TRUE;
    info.Rot.Value = 5.0;
  } else if (rot <= 126) {
    info.Rot.Right = TRUE;
    info.Rot.Value = static_cast<double>(rot) * 708.0 / 127.0;
  }
  info.validityFlag[ROT_FLAG_INDEX] = TRUE;
}

// Sets flags to TRUE but does not clear them, so it relies on clearValidityFlag having run.
// sogScale is the worth in knots of one raw unit: 0.1 turns 123 into 12.3, while aircraft reports
// pass 1.0.
void AISManager::setSog_PosAccuracy_Cog(std::uint32_t sog, double sogScale, std::uint32_t accuracy,
                                        std::uint32_t cog, aisTargetINFO& info) {
  // 1023 is the AIS code for speed not available.
  if (sog != 1023) {
    info.Sog = static_cast<double>(sog) * sogScale;
    info.validityFlag[SOG_FLAG_INDEX] = TRUE;
  }
  info.PosAccuracy = static_cast<enPosAccuracy>(accuracy & 1u);
  info.validityFlag[POSACC_FLAG_INDEX] = TRUE;
  // 3600 is the code for course not available; real courses are tenths of a degree, so 3599
  // becomes 359.9.
  if (cog != 3600) {
    info.Cog = static_cast<double>(cog) * 0.1;
    info.validityFlag[COG_FLAG_INDEX] = TRUE;
  }
}

void AISManager::setTrueHeading(std::uint32_t heading, aisTargetINFO& info) {
  // AIS sends 511 when the heading is not available; anything outside 0 to 359 leaves value and
  // flag alone.
  if (heading < 360) {
    info.TrueHeading = heading;
    info.validityFlag[TRUEHEAD_FLAG_INDEX] = TRUE;
  }
}

void AISManager::setShipPosition(std::int32_t latitude, std::int32_t longitude, aisTargetINFO& info) {
  // Positions are in 1/10000 minute, 600000 to a degree, so these are 91 and 181 degrees, the AIS
  // codes for not available. One of them is enough to invalidate the pair, and the old coordinates
  // stay.
  if (latitude == 54600000 || longitude == 108600000) {
    info.validityFlag[SHIPPOS_FLAG_INDEX] = FALSE;
    return;
  }
  DmDecoder lat, lon;
  lat.Init(latitude);
  lon.Init(longitude);
  const double dLat = lat.Degrees + lat.Minutes / 60.0;
  const double dLon = lon.Degrees + lon.Minutes / 60.0;
  // The sign is applied after degrees and minutes are joined, so the minutes move the value away
  // from zero on both sides: 10 degrees 30 minutes south becomes -10.5.
  info.Latitude = lat.Positive ? dLat : -dLat;
  info.Longitude = lon.Positive ? dLon : -dLon;
  const bool in_range = info.Latitude >= -90.0 && info.Latitude <= 90.0 && info.Longitude >= -180.0 &&
                        info.Longitude <= 180.0;
  // An out-of-range position has already been written to the record at this point; the flag alone
  // marks it as unusable.
  info.validityFlag[SHIPPOS_FLAG_INDEX] = in_range ? TRUE : FALSE;
}

void AISManager::setUTCSec(std::uint32_t second, aisTargetINFO& info) {
  // AIS uses 60 to 63 for the state of the position device, not for seconds.
  if (second < 60) {
    info.TimeStamp_UTCsec = static_cast<UCHAR>(second);
    info.validityFlag[UTCSEC_FLAG_INDEX] = TRUE;
  }
}

void AISManager::setAltitude(std::uint32_t altitude, aisTargetINFO& info) {
  // 4095 is the AIS code for altitude not available.
  if (altitude < 4095) {
    info.Altitude = altitude;
    info.validityFlag[ALTITUDE_FLAG_INDEX] = TRUE;
  }
}

void AISManager::setName(const char* name, aisTargetINFO& info) {
  copy_text(info.Name, AIS_NAME_BYTES, name, AIS_NAME_BYTES - 1);
  // The text is copied in either case; a name of nothing but '@' ends up in the record with its
  // flag FALSE.
  info.validityFlag[NAME_FLAG_INDEX] = has_non_at(name) ? TRUE : FALSE;
}

void AISManager::setCallSign(const char* callSign, aisTargetINFO& info) {
  copy_text(info.CallSign, AIS_CALLSIGN_BYTES, callSign, AIS_CALLSIGN_BYTES - 1);
  info.validityFlag[CALLSIGN_FLAG_INDEX] = has_non_at(callSign) ? TRUE : FALSE;
}

// Type 5 carries both texts; type 24 part B has no destination and calls setCallSign directly.
void AISManager::setCallSign_Destination(const char* callSign, const char* destination, aisTargetINFO& info) {
  setCallSign(callSign, info);
  copy_text(info.Destination, AIS_DESTINATION_BYTES, destination, AIS_DESTINATION_BYTES - 1);
  info.validityFlag[DEST_FLAG_INDEX] = has_non_at(destination) ? TRUE : FALSE;
}

void AISManager::setType_Dimension(std::uint32_t shipType, std::uint32_t dimension, aisTargetINFO& info) {
  info.ShipType = static_cast<UCHAR>(shipType);
  // The raw type is stored even outside 1 to 99, where the flag says it is not usable.
  info.validityFlag[SHIPTYPE_FLAG_INDEX] = (shipType >= 1 && shipType <= 99) ? TRUE : FALSE;
  PosDimDecoder dim;
  dim.Init(dimension);
  info.ShipDimension = {dim.Bow, dim.Stern, dim.Port, dim.Starboard};
  // One non-zero distance is needed along the ship and one across it. Bow 0, stern 50, port 0,
  // starboard 10 is valid; bow 100 with port and starboard both 0 is not.
  const bool valid = (dim.Bow != 0 || dim.Stern != 0) && (dim.Port != 0 || dim.Starboard != 0);
  info.validityFlag[SHIPDIM_FLAG_INDEX] = valid ? TRUE : FALSE;
}

void AISManager::setImo_Eta_Draught(std::uint32_t imo, std::uint32_t eta, std::uint32_t draught,
                                    aisTargetINFO& info) {
  info.IMO = imo;
  info.validityFlag[IMO_FLAG_INDEX] = (imo >= 1 && imo <= 999999999u) ? TRUE : FALSE;
  // 0 means draught not available; otherwise the unit is a tenth of a metre, so 85 becomes 8.5.
  if (draught != 0) {
    info.Draught = static_cast<double>(draught) * 0.1;
    info.validityFlag[DRAUGHT_FLAG_INDEX] = TRUE;
  }
  ETADecoder e;
  e.Init(eta);
  const bool date_ok = e.Month >= 1 && e.Month <= 12 && e.Day >= 1 && e.Day <= 31;
  const bool time_ok = e.Hour <= 23 && e.Minute <= 59;
  // One usable half is enough, and the other is then stored as it was sent. The AIS defaults,
  // month 0, day 0, hour 24 and minute 60, fail both tests and clear the ETA.
  if (date_ok || time_ok) {
    // Packed as day, month and a zero year: 25 December gives 251200. The time below has zero
    // seconds in the same way, 14:30 giving 143000.
    info.Eta.Date = static_cast<UT_DATE>(e.Day * 10000 + e.Month * 100);
    info.Eta.Time = static_cast<UT_TIME>(e.Hour * 10000 + e.Minute * 100);
    info.validityFlag[ETA_FLAG_INDEX] = TRUE;
  } else {
    info.Eta.Date = 0;
    info.Eta.Time = 0;
    info.validityFlag[ETA_FLAG_INDEX] = FALSE;
  }
}

std::uint32_t AISManager::DecodeData_Msg123(AISClassAPositionReport* m, aisTargetINFO& info) {
  // Must come before the setters, as several of them leave a flag alone when the value is not
  // available; a flag from an earlier message would otherwise survive.
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  setNavStatus_Rot(m->NavigationStatus, m->RateOfTurn, info);
  setSog_PosAccuracy_Cog(m->SpeedOverGround, 0.1, m->PositionAccuracy, m->CourseOverGround, info);
  setShipPosition(m->Latitude, m->Longitude, info);
  setTrueHeading(m->TrueHeading, info);
  setUTCSec(m->TimeStamp, info);
  return result;
}

// Voyage and ship data without a position, so the flags for position, speed, course and heading
// are FALSE in the result.
std::uint32_t AISManager::DecodeData_Msg5(AISClassAExtendedPositionReport* m, aisTargetINFO& info) {
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  setName(m->Name, info);
  setType_Dimension(m->ShipType, m->DimensionReference, info);
  setCallSign_Destination(m->CallSign, m->Destination, info);
  setImo_Eta_Draught(m->ImoNumber, m->Eta, m->MaxDraught, info);
  return result;
}

std::uint32_t AISManager::DecodeData_Msg9(AISAircraftPositionReport* m, aisTargetINFO& info) {
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  // Aircraft speed comes in whole knots, hence the scale of 1.0 in place of 0.1.
  setSog_PosAccuracy_Cog(m->SpeedOverGround, 1.0, m->PositionAccuracy, m->CourseOverGround, info);
  setShipPosition(m->Latitude, m->Longitude, info);
  setUTCSec(m->TimeStamp, info);
  setAltitude(m->Altitude, info);
  return result;
}

std::uint32_t AISManager::DecodeData_Msg18(AISClassBPositionReport* m, aisTargetINFO& info) {
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  setSog_PosAccuracy_Cog(m->SpeedOverGround, 0.1, m->PositionAccuracy, m->CourseOverGround, info);
  setShipPosition(m->Latitude, m->Longitude, info);
  setTrueHeading(m->TrueHeading, info);
  setUTCSec(m->TimeStamp, info);
  return result;
}

// The type 18 groups plus name, ship type and dimensions; UpdateData_Msg19 is built the same way
// and has to carry the same groups.
std::uint32_t AISManager::DecodeData_Msg19(AISClassBExtendedPositionReport* m, aisTargetINFO& info) {
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  setSog_PosAccuracy_Cog(m->SpeedOverGround, 0.1, m->PositionAccuracy, m->CourseOverGround, info);
  setShipPosition(m->Latitude, m->Longitude, info);
  setTrueHeading(m->TrueHeading, info);
  setUTCSec(m->TimeStamp, info);
  setName(m->Name, info);
  setType_Dimension(m->ShipType, m->DimensionReference, info);
  return result;
}

std::uint32_t AISManager::DecodeData_Msg24_A(AISClassBExtendedPositionReport* m, aisTargetINFO& info) {
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  setName(m->Name, info);
  return result;
}

std::uint32_t AISManager::DecodeData_Msg24_B(AISClassBExtendedPositionReport* m, aisTargetINFO& info) {
  clearValidityFlag(info);
  const std::uint32_t result = setMMSI_LastMsg(m->MMSI, m->MessageType, info);
  setCallSign(m->CallSign, info);
  setType_Dimension(m->ShipType, m->DimensionReference, info);
  return result;
}

// Chooses the concrete class by MessageType alone, so that member must agree with the object's
// real type or the casts are invalid. A null message or an unlisted type returns before info is
// touched, leaving its old flags in place.
std::uint32_t AISManager::DecodeData(AISMessage* message, aisTargetINFO& info) {
  if (message == nullptr) return AIS_ERR_NULL;
  switch (message->MessageType) {
    case 1:
    case 2:
    case 3: return DecodeData_Msg123(static_cast<AISClassAPositionReport*>(message), info);
    case 5: return DecodeData_Msg5(static_cast<AISClassAExtendedPositionReport*>(message), info);
    case 9: return DecodeData_Msg9(static_cast<AISAircraftPositionReport*>(message), info);
    case 18: return DecodeData_Msg18(static_cast<AISClassBPositionReport*>(message), info);
    case 19: return DecodeData_Msg19(static_cast<AISClassBExtendedPositionReport*>(message), info);
    case 24: {
      auto* m = static_cast<AISClassBExtendedPositionReport*>(message);
      // Types 19 and 24 share one class; any part number other than 0 is treated as part B.
      return m->PartNumber == 0 ? DecodeData_Msg24_A(m, info) : DecodeData_Msg24_B(m, info);
    }
    default: return AIS_ERR_MALFORMED;
  }
}

// ---- merging ----

void AISManager::updateMMSI_LastMsg(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, MMSI_FLAG_INDEX, [&] { s.MMSI = f.MMSI; });
  merge(f, s, LASTMSG_FLAG_INDEX, [&] { s.LastMsg = f.LastMsg; });
}
void AISManager::updateNavStatus_Rot(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, NAVSTATUS_FLAG_INDEX, [&] { s.NavStatus = f.NavStatus; });
  merge(f, s, ROT_FLAG_INDEX, [&] { s.Rot = f.Rot; });
}
void AISManager::updateSog_PosAccuracy_Cog(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, SOG_FLAG_INDEX, [&] { s.Sog = f.Sog; });
  merge(f, s, POSACC_FLAG_INDEX, [&] { s.PosAccuracy = f.PosAccuracy; });
  merge(f, s, COG_FLAG_INDEX, [&] { s.Cog = f.Cog; });
}
void AISManager::updateShipPosition(const aisTargetINFO& f, aisTargetINFO& s) {
  // Both coordinates hang on one flag, so the stored position does not mix a new latitude with an
  // old longitude.
  merge(f, s, SHIPPOS_FLAG_INDEX, [&] {
    s.Latitude = f.Latitude;
    s.Longitude = f.Longitude;
  });
}
void AISManager::updateTrueHeading(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, TRUEHEAD_FLAG_INDEX, [&] { s.TrueHeading = f.TrueHeading; });
}
void AISManager::updateUTCSec(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, UTCSEC_FLAG_INDEX, [&] { s.TimeStamp_UTCsec = f.TimeStamp_UTCsec; });
}
void AISManager::updateAltitude(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, ALTITUDE_FLAG_INDEX, [&] { s.Altitude = f.Altitude; });
}
void AISManager::updateName(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, NAME_FLAG_INDEX, [&] {
    // The cast bridges the UCHAR storage and the char parameter. The source needs a NUL, which
    // setName has ensured through copy_text.
    copy_text(s.Name, AIS_NAME_BYTES, reinterpret_cast<const char*>(f.Name), AIS_NAME_BYTES - 1);
  });
}
void AISManager::updateCallSign(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, CALLSIGN_FLAG_INDEX, [&] {
    copy_text(s.CallSign, AIS_CALLSIGN_BYTES, reinterpret_cast<const char*>(f.CallSign), AIS_CALLSIGN_BYTES - 1);
  });
}
void AISManager::updateCallSign_Destination(const aisTargetINFO& f, aisTargetINFO& s) {
  updateCallSign(f, s);
  merge(f, s, DEST_FLAG_INDEX, [&] {
    copy_text(s.Destination, AIS_DESTINATION_BYTES, reinterpret_cast<const char*>(f.Destination),
              AIS_DESTINATION_BYTES - 1);
  });
}
void AISManager::updateType_Dimension(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, SHIPTYPE_FLAG_INDEX, [&] { s.ShipType = f.ShipType; });
  merge(f, s, SHIPDIM_FLAG_INDEX, [&] { s.ShipDimension = f.ShipDimension; });
}
void AISManager::updateImo_Eta_Draught(const aisTargetINFO& f, aisTargetINFO& s) {
  merge(f, s, IMO_FLAG_INDEX, [&] { s.IMO = f.IMO; });
  merge(f, s, ETA_FLAG_INDEX, [&] { s.Eta = f.Eta; });
  merge(f, s, DRAUGHT_FLAG_INDEX, [&] { s.Draught = f.Draught; });
}

// Groups not named here, such as name or destination, keep both value and flag, so position
// reports and type 5 data add up in one stored record. A group that is named but FALSE in the
// fresh record loses its flag.
std::uint32_t AISManager::UpdateData_Msg123(const aisTargetINFO& f, aisTargetINFO& s) {
  updateMMSI_LastMsg(f, s);
  updateNavStatus_Rot(f, s);
  updateSog_PosAccuracy_Cog(f, s);
  updateShipPosition(f, s);
  updateTrueHeading(f, s);
  updateUTCSec(f, s);
  return any_flag(s, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, ROT_FLAG_INDEX, SOG_FLAG_INDEX,
                      POSACC_FLAG_INDEX, COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX});
}
std::uint32_t AISManager::UpdateData_Msg5(const aisTargetINFO& f, aisTargetINFO& s) {
  updateMMSI_LastMsg(f, s);
  updateName(f, s);
  updateType_Dimension(f, s);
  updateCallSign_Destination(f, s);
  updateImo_Eta_Draught(f, s);
  // Must list the flags of exactly the groups merged above; a new group has to be added in both
  // places.
  return any_flag(s, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAME_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX,
                      CALLSIGN_FLAG_INDEX, DEST_FLAG_INDEX, IMO_FLAG_INDEX, ETA_FLAG_INDEX, DRAUGHT_FLAG_INDEX});
}
std::uint32_t AISManager::UpdateData_Msg9(const aisTargetINFO& f, aisTargetINFO& s) {
  updateMMSI_LastMsg(f, s);
  updateSog_PosAccuracy_Cog(f, s);
  updateShipPosition(f, s);
  updateUTCSec(f, s);
  updateAltitude(f, s);
  return any_flag(s, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX, COG_FLAG_INDEX,
                      SHIPPOS_FLAG_INDEX, UTCSEC_FLAG_INDEX, ALTITUDE_FLAG_INDEX});
}
std::uint32_t AISManager::UpdateData_Msg18(const aisTargetINFO& f, aisTargetINFO& s) {
  updateMMSI_LastMsg(f, s);
  updateSog_PosAccuracy_Cog(f, s);
  updateShipPosition(f, s);
  updateTrueHeading(f, s);
  updateUTCSec(f, s);
  return any_flag(s, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX, COG_FLAG_INDEX,
                      SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX});
}
std::uint32_t AISManager::UpdateData_Msg19(const aisTargetINFO& f, aisTargetINFO& s) {
  // The result is kept until the remaining groups are merged; returning at once on AIS_OK would
  // lose name, type and dimensions.
  const std::uint32_t position = UpdateData_Msg18(f, s);
  updateName(f, s);
  updateType_Dimension(f, s);
  if (position == AIS_OK) return AIS_OK;
  return any_flag(s, {NAME_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX});
}
std::uint32_t AISManager::UpdateData_Msg24_A(const aisTargetINFO& f, aisTargetINFO& s) {
  updateMMSI_LastMsg(f, s);
  updateName(f, s);
  return any_flag(s, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAME_FLAG_INDEX});
}
// Leaves the name alone, as part A does with call sign, type and dimensions, so the two parts
// complete each other in either order.
std::uint32_t AISManager::UpdateData_Msg24_B(const aisTargetINFO& f, aisTargetINFO& s) {
  updateMMSI_LastMsg(f, s);
  updateCallSign(f, s);
  updateType_Dimension(f, s);
  return any_flag(s, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, CALLSIGN_FLAG_INDEX, SHIPTYPE_FLAG_INDEX,
                      SHIPDIM_FLAG_INDEX});
}

// type and part must be those of the message that fresh was decoded from, since they choose which
// flags are overwritten. part matters for type 24 and is ignored otherwise. An unlisted type
// leaves stored unchanged.
std::uint32_t AISManager::UpdateData(int type, int part, aisTargetINFO fresh, aisTargetINFO& stored) {
  switch (type) {
    case 1:
    case 2:
    case 3: return UpdateData_Msg123(fresh, stored);
    case 5: return UpdateData_Msg5(fresh, stored);
    case 9: return UpdateData_Msg9(fresh, stored);
    case 18: return UpdateData_Msg18(fresh, stored);
    case 19: return UpdateData_Msg19(fresh, stored);
    case 24: return part == 0 ? UpdateData_Msg24_A(fresh, stored) : UpdateData_Msg24_B(fresh, stored);
    default: return AIS_ERR_NOTHING_MERGED;
  }
}

}  // namespace ais_manager
