#include "tovrine/DuzCoverage.h"

#include "tovrine/DuzException.h"

#include <array>
#include <cstddef>

namespace DuzLib {

namespace {

[[noreturn]] void Refuse() { throw DuzNotImplementedException("Not implemented yet!"); }

[[noreturn]] void RefuseCreation() { throw DuzNotImplementedException("Chart creation not supported by DuzLib"); }

}  // namespace

DuzCoverage::DuzCoverage() { Refuse(); }
DuzCoverage::DuzCoverage(double, double, double, double) { Refuse(); }
double DuzCoverage::MinX() { Refuse(); }
double DuzCoverage::MinY() { Refuse(); }
double DuzCoverage::MaxX() { Refuse(); }
double DuzCoverage::MaxY() { Refuse(); }
DuzMMPointF DuzCoverage::UpperLeft() { Refuse(); }
DuzMMPointF DuzCoverage::LowerRight() { Refuse(); }
bool DuzCoverage::AddLocation(DuzLocation&) { Refuse(); }
bool DuzCoverage::Contains(DuzLocation&) { Refuse(); }
bool DuzCoverage::Intersects(DuzCoverage&) { Refuse(); }

const QUuid DuzCoverageFileHeader::SIGNATURE{QStringLiteral("{c061a842-a90d-4c02-b27c-56311e243238}")};

DuzCoverageFileHeader::DuzCoverageFileHeader(Int32 majorVersion, Int32 minorVersion, Int32 buildVersion,
                                             Int32 revisionVersion)
    : m_signature(SIGNATURE),
      m_fileHeaderSize(kStoredSize),
      m_versionMajor(majorVersion),
      m_versionMinor(minorVersion),
      m_versionBuild(buildVersion),
      m_versionRevision(revisionVersion),
      m_reserved(0) {
  RefuseCreation();
}

bool DuzCoverageFileHeader::isValid() const {
  // The first eight bytes as two 32-bit words, then the last eight one by one.
  const auto head = [](const QUuid& u) {
    return std::array<UInt32, 2>{u.data1, static_cast<UInt32>(u.data2) | (static_cast<UInt32>(u.data3) << 16)};
  };
  const std::array<UInt32, 2> mine = head(m_signature);
  const std::array<UInt32, 2> theirs = head(SIGNATURE);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (mine[i] != theirs[i]) return false;
  }
  for (int i = 0; i < 8; ++i) {
    if (m_signature.data4[i] != SIGNATURE.data4[i]) return false;
  }
  RefuseCreation();
}

}  // namespace DuzLib
