// The AIS sentence handler: splits a VDM sentence into its fields, checks
// them, reassembles a message that spans several sentences, converts the
// decoded message into a target record with its validity flags, merges a
// fresh record into a stored one, and checks raw sentences ('!' … CR LF).
//
// One manager serves the unit (its assembly buffer survives from one
// sentence to the next); the caller holds RES_AIS_DATA around every use.
#pragma once

#include <cstdint>

#include "nmea/ais/ais_messages.h"
#include "nmea/ais/ais_reader.h"
#include "nmea/ais/ais_types.h"

namespace ais_manager {

// Formatter codes; 0 when no formatter was recognised.
enum enCode_ais : std::uint32_t {
  AIS_CODE_NONE = 0,
  AIS_CODE_ABM = 1,
  AIS_CODE_BBM = 2,
  AIS_CODE_VDM = 3,
  AIS_CODE_VDO = 4,
};

struct aisStringRow {
  enCode_ais code;
  char formatter[4];
};
inline constexpr aisStringRow aisString[4] = {
    {AIS_CODE_ABM, "ABM"}, {AIS_CODE_BBM, "BBM"}, {AIS_CODE_VDM, "VDM"}, {AIS_CODE_VDO, "VDO"}};

// The fields of one VDM sentence.
struct aisDataVDM {
  std::uint32_t TotalSentences;  // 1 to 9
  std::uint32_t SentenceNumber;  // 1 to 9
  std::uint32_t SequenceId;      // 0 to 9; 0 when empty
  AISMessage* Message;           // the decoded message, or null
  std::uint32_t FillBits;        // 0 to 5
  std::uint32_t Status;          // result code
  std::uint32_t Channel;         // 'A', 'B', '1', '2', or 0 when empty
};
// The binary-message sentences: nothing fills them.
struct aisDataABM {
  std::uint32_t Status;
};
struct aisDataBBM {
  std::uint32_t Status;
};

// Fields a sentence is split into, and the room of each.
inline constexpr int AIS_FIELD_COUNT = 8;
inline constexpr int AIS_FIELD_BYTES = 64;
inline constexpr int AIS_PARTIAL_BYTES = 128;

class AISManager {
 public:
  // Decodes one VDM sentence (talker onwards): the field checks, the
  // assembly, the message of a last part or single sentence in data.Message.
  std::uint32_t ais_DecodeSentence(char* sentence, unsigned& total, unsigned& number, aisDataVDM& data);
  // The binary-message sentences are only split into fields.
  std::uint32_t ais_DecodeSentence(char* sentence, unsigned& total, unsigned& number, aisDataABM& data);
  std::uint32_t ais_DecodeSentence(char* sentence, unsigned& total, unsigned& number, aisDataBBM& data);

  // Splits the fields after the formatter: up to 8 of 63 characters,
  // stopping at '*', CR, NUL or past character index 83.
  void ais_MsgBreak(const char* sentence, char fields[][AIS_FIELD_BYTES]);
  // The checksum of a raw sentence ('!' within its first four characters, CR LF at its end).
  std::uint32_t ais_ApprovedSentence(const char* sentence);
  // The raw check and the formatter code.
  std::uint32_t ais_MsgCheck(const char* sentence, enCode_ais& code);
  // The index of the first data field, -1 when there is none.
  int findStringCode(const char* sentence, enCode_ais& code);
  // The start of the encapsulated data field of a raw sentence.
  std::uint32_t ais_GetEncaplsulatedString(char* sentence, char*& payload);

  // A decoded message into a target record (validity flags included).
  std::uint32_t DecodeData(AISMessage* message, aisTargetINFO& info);
  // A fresh record merged into a stored one, by the groups the type carries.
  std::uint32_t UpdateData(int type, int part, aisTargetINFO fresh, aisTargetINFO& stored);

  // ---- conversion of one message ----
  void clearValidityFlag(aisTargetINFO& info);
  std::uint32_t setMMSI_LastMsg(std::uint32_t mmsi, int type, aisTargetINFO& info);
  void setNavStatus_Rot(std::uint32_t status, std::uint32_t rot, aisTargetINFO& info);
  void setSog_PosAccuracy_Cog(std::uint32_t sog, double sogScale, std::uint32_t accuracy, std::uint32_t cog,
                              aisTargetINFO& info);
  void setTrueHeading(std::uint32_t heading, aisTargetINFO& info);
  void setShipPosition(std::int32_t latitude, std::int32_t longitude, aisTargetINFO& info);
  void setUTCSec(std::uint32_t second, aisTargetINFO& info);
  void setAltitude(std::uint32_t altitude, aisTargetINFO& info);
  void setName(const char* name, aisTargetINFO& info);
  void setCallSign(const char* callSign, aisTargetINFO& info);
  void setCallSign_Destination(const char* callSign, const char* destination, aisTargetINFO& info);
  void setType_Dimension(std::uint32_t shipType, std::uint32_t dimension, aisTargetINFO& info);
  void setImo_Eta_Draught(std::uint32_t imo, std::uint32_t eta, std::uint32_t draught, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg123(AISClassAPositionReport* m, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg5(AISClassAExtendedPositionReport* m, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg9(AISAircraftPositionReport* m, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg18(AISClassBPositionReport* m, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg19(AISClassBExtendedPositionReport* m, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg24_A(AISClassBExtendedPositionReport* m, aisTargetINFO& info);
  std::uint32_t DecodeData_Msg24_B(AISClassBExtendedPositionReport* m, aisTargetINFO& info);

  // ---- merge groups ----
  void updateMMSI_LastMsg(const aisTargetINFO& f, aisTargetINFO& s);
  void updateNavStatus_Rot(const aisTargetINFO& f, aisTargetINFO& s);
  void updateSog_PosAccuracy_Cog(const aisTargetINFO& f, aisTargetINFO& s);
  void updateShipPosition(const aisTargetINFO& f, aisTargetINFO& s);
  void updateTrueHeading(const aisTargetINFO& f, aisTargetINFO& s);
  void updateUTCSec(const aisTargetINFO& f, aisTargetINFO& s);
  void updateAltitude(const aisTargetINFO& f, aisTargetINFO& s);
  void updateName(const aisTargetINFO& f, aisTargetINFO& s);
  void updateCallSign(const aisTargetINFO& f, aisTargetINFO& s);
  void updateCallSign_Destination(const aisTargetINFO& f, aisTargetINFO& s);
  void updateType_Dimension(const aisTargetINFO& f, aisTargetINFO& s);
  void updateImo_Eta_Draught(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg123(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg5(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg9(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg18(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg19(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg24_A(const aisTargetINFO& f, aisTargetINFO& s);
  std::uint32_t UpdateData_Msg24_B(const aisTargetINFO& f, aisTargetINFO& s);

  // ---- small helpers ----
  // An optional '-', at least one digit, optionally '.' and digits, then the end.
  static BOOLEAN ut_NMEAValidNum(const char* text);
  // Optional '-' then optional '+', decimal digits; 0 unless they run to the end.
  static int ut_atoi(const char* text);
  // Exactly "A" or "B".
  static BOOLEAN ut_NMEAValidChannel(const char* text);
  static int ut_strcmp(const char* a, const char* b);
  // At most 63 characters and a NUL; the count copied.
  static unsigned ais_CopyPartialSentence(const char* from, char* to);

  // The assembly state.
  char partialSentence[AIS_PARTIAL_BYTES] = {};
  std::uint32_t partialLength = 0;

 private:
  AISReader m_reader;
};

}  // namespace ais_manager
