/*
 * Holds the sweep state of the imaging transducer in file-level variables and hands it out as one
 * snapshot. Initialise, side position and full sweep share one set-up, which reads the step factor
 * and picks a start position from the sector count. Operations on the plain fields take
 * RES_PPI_MOTOR; direction, sweeping flag and sector values are atomics so that their setters can
 * run without it. Nothing here advances the position: it changes only in the set-up, when a sweep
 * area is set and at reset.
 */
#include "sonar/h_ppi_motor.h"

#include <atomic>

#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/sonar_services.h"

namespace {

constexpr U32 kDefaultSectors = 3200;
constexpr S32 kSweepAreaStart = -1800;

// Guarded by RES_PPI_MOTOR, except the fields the unlocked setters touch,
// which are atomics.
std::atomic<U32> s_u32MaxPPISectors{kDefaultSectors};
std::atomic<U32> s_u32Edge1{0};
std::atomic<U32> s_u32Edge2{kDefaultSectors};
std::atomic<U32> s_u32TotalRange{kDefaultSectors};
S32 s_s32CurrentPPIPosition = 0;
std::atomic<BOOLEAN> s_bRotatingClockwise{FALSE};
BOOLEAN s_bSweepAreaOn = FALSE;
S32 s_s32SweepAreaStart = kSweepAreaStart;
S32 s_s32SweepAreaRange = 0;
S32 s_s32SweepStep = 0;
U32 s_u32CurrentRotationCount = 0;
U32 s_u32StepFactor = 0;
BOOLEAN s_bInitialized = FALSE;
std::atomic<BOOLEAN> s_bIsSweeping{TRUE};

// The set-up shared by the three set-up operations (caller holds RES_PPI_MOTOR).
void set_up() {
  U32 angle = 0;
  sonar_svc::fetch_u32(FOURCC("SSPA"), &angle);  // read as the unit does; not used further
  U32 factor = 0;
  // A failed fetch keeps the earlier step factor instead of clearing it.
  if (sonar_svc::fetch_u32(FOURCC("SSPS"), &factor)) s_u32StepFactor = factor;
  s_bRotatingClockwise.store(TRUE);
  s_bInitialized = TRUE;
  // The sector count must be set before the set-up to count here: 3200 sectors give 1200, any
  // other number gives 2400.
  s_s32CurrentPPIPosition = s_u32MaxPPISectors.load() == kDefaultSectors ? 1200 : 2400;
}

}  // namespace

void H_PPI_MOTOR_vInitialize() {
  MutexGuard lock(RES_PPI_MOTOR);
  set_up();
}

void H_PPI_MOTOR_vMoveToSidePosition() {
  MutexGuard lock(RES_PPI_MOTOR);
  // Nests on a lock this thread already holds, which works only because the mutex is recursive for
  // its owner.
  MutexGuard again(RES_PPI_MOTOR);
  set_up();
}

void H_PPI_MOTOR_vReturnFullSweep() {
  MutexGuard lock(RES_PPI_MOTOR);
  s_bSweepAreaOn = FALSE;
  s_s32SweepAreaStart = kSweepAreaStart;
  s_s32SweepAreaRange = 0;
  s_s32SweepStep = 0;
  s_u32CurrentRotationCount = 0;
  MutexGuard again(RES_PPI_MOTOR);
  set_up();
}

void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange) {
  MutexGuard lock(RES_PPI_MOTOR);
  s_s32SweepAreaStart = s32StartSweep;
  s_s32SweepAreaRange = s32SweepRange;
  // The position jumps to the start of the area at once, and the direction flag restarts as not
  // clockwise.
  s_s32CurrentPPIPosition = s32StartSweep;
  s_bRotatingClockwise.store(FALSE);
  s_bSweepAreaOn = TRUE;
}

void H_PPI_MOTOR_vSweepAreaStart() {
  MutexGuard lock(RES_PPI_MOTOR);
  s_bRotatingClockwise.store(s_bRotatingClockwise.load() ? FALSE : TRUE);
}

void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise) { s_bRotatingClockwise.store(bClockwise ? TRUE : FALSE); }
BOOLEAN H_PPI_MOTOR_bIsTurningClockwise() { return s_bRotatingClockwise.load(); }
void H_PPI_MOTOR_vStartSweeping(BOOLEAN bStatus) { s_bIsSweeping.store(bStatus ? TRUE : FALSE); }

// The edges span the whole turn: 1600 sectors give edges 0 and 1600 and a range of 1600. The
// position is not rescaled until the next set-up.
void H_PPI_MOTOR_vSetMaxPPISectors(U32 u32Sectors) {
  s_u32MaxPPISectors.store(u32Sectors);
  s_u32Edge1.store(0);
  s_u32Edge2.store(u32Sectors);
  s_u32TotalRange.store(u32Sectors);
}

S32 H_PPI_MOTOR_s32Step(S32, BOOLEAN*) { return 0; }
void H_PPI_MOTOR_vSetPositionAndLimit(S32, S32) {}

PPI_MOTOR_STATE H_PPI_MOTOR_sState() {
  // The lock keeps the plain fields consistent with each other; the atomics can still change while
  // the copy is made.
  MutexGuard lock(RES_PPI_MOTOR);
  return PPI_MOTOR_STATE{s_u32MaxPPISectors.load(),
                         s_u32Edge1.load(),
                         s_u32Edge2.load(),
                         s_u32TotalRange.load(),
                         s_s32CurrentPPIPosition,
                         s_bRotatingClockwise.load(),
                         s_bSweepAreaOn,
                         s_s32SweepAreaStart,
                         s_s32SweepAreaRange,
                         s_s32SweepStep,
                         s_u32CurrentRotationCount,
                         s_u32StepFactor,
                         s_bInitialized,
                         s_bIsSweeping.load()};
}

void H_PPI_MOTOR_vResetForTests() {
  MutexGuard lock(RES_PPI_MOTOR);
  H_PPI_MOTOR_vSetMaxPPISectors(kDefaultSectors);
  s_s32CurrentPPIPosition = 0;
  s_bRotatingClockwise.store(FALSE);
  s_bSweepAreaOn = FALSE;
  s_s32SweepAreaStart = kSweepAreaStart;
  s_s32SweepAreaRange = 0;
  s_s32SweepStep = 0;
  s_u32CurrentRotationCount = 0;
  s_u32StepFactor = 0;
  s_bInitialized = FALSE;
  s_bIsSweeping.store(TRUE);
}
