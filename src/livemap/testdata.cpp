/*
 * Plays the simulation track back from a writable copy of the constant table, moved along by one
 * shared cursor; until vInitTestData has run, the copy reads as zeros.
 */
#include "livemap/testdata.h"

#include <cstring>

namespace {

double m_SData[TESTDATA_ROWS][3];
int m_nCount = TESTDATA_ROWS - 1;
int m_nNextToRead = 0;

}  // namespace

void vInitTestData() {
  std::memcpy(m_SData, kTestDataRows, sizeof m_SData);
  m_nCount = TESTDATA_ROWS - 1;
  m_nNextToRead = 0;
}

double GetLat() { return m_SData[m_nNextToRead][0]; }
double GetLong() { return m_SData[m_nNextToRead][1]; }

double GetDpt() {
  const double depth = m_SData[m_nNextToRead][2];
  ++m_nNextToRead;
  if (m_nNextToRead > m_nCount) m_nNextToRead = 0;
  return depth;
}

int GetTestDataCount() { return m_nCount; }
