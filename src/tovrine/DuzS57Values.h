// Named values of the S-57 attribute value lists that the S-52 procedures
// compare attribute values against (IHO S-57 Appendix A, edition 3.1).
// Attribute values are plain integers; these names only spell them. Each
// list is one macro of X(name, value) rows so that a test can walk exactly
// what is declared; each becomes an unnamed enumeration with one variable
// that nothing reads.
#pragma once

namespace DuzLib {

// COLOUR
#define DUZ_S57_COLOUR_VALUES(X) \
  X(ColourValue_White, 1) \
  X(ColourValue_Black, 2) \
  X(ColourValue_Red, 3) \
  X(ColourValue_Green, 4) \
  X(ColourValue_Blue, 5) \
  X(ColourValue_Yellow, 6) \
  X(ColourValue_Grey, 7) \
  X(ColourValue_Brown, 8) \
  X(ColourValue_Amber, 9) \
  X(ColourValue_Violet, 10) \
  X(ColourValue_Orange, 11) \
  X(ColourValue_Magenta, 12) \
  X(ColourValue_Pink, 13)

// BCNSHP
#define DUZ_S57_BCNSHP_VALUES(X) \
  X(BcnshpValue_StakePolePerchPost, 1) \
  X(BcnshpValue_Withy, 2) \
  X(BcnshpValue_BeaconTower, 3) \
  X(BcnshpValue_LatticeBeacon, 4) \
  X(BcnshpValue_PileBeacon, 5) \
  X(BcnshpValue_Cairn, 6) \
  X(BcnshpValue_BuoyantBeacon, 7)

// BUISHP
#define DUZ_S57_BUISHP_VALUES(X) \
  X(BuishpValue_HighRiseBuilding, 5) \
  X(BuishpValue_Pyramid, 6) \
  X(BuishpValue_Cylindrical, 7) \
  X(BuishpValue_Spherical, 8) \
  X(BuishpValue_Cubic, 9)

// BOYSHP
#define DUZ_S57_BOYSHP_VALUES(X) \
  X(BoyshpValue_Conical, 1) \
  X(BoyshpValue_Can, 2) \
  X(BoyshpValue_Spherical, 3) \
  X(BoyshpValue_Pillar, 4) \
  X(BoyshpValue_Spar, 5) \
  X(BoyshpValue_Barrel, 6) \
  X(BoyshpValue_SuperBuoy, 7) \
  X(BoyshpValue_IceBuoy, 8)

// CATAIR
#define DUZ_S57_CATAIR_VALUES(X) \
  X(CatairValues_MilitaryAeroplaneAirport, 1) \
  X(CatairValues_CivilAeroplaneAirport, 2) \
  X(CatairValues_MilitaryHeliport, 3) \
  X(CatairValues_CivilHeliport, 4) \
  X(CatairValues_GliderAirfield, 5) \
  X(CatairValues_SmallPlanesAirfield, 6) \
  X(CatairValues_EmergencyAirfield, 8)

// CATACH
#define DUZ_S57_CATACH_VALUES(X) \
  X(CatachValue_UnrestrictedAnchorage, 1) \
  X(CatachValue_DeepWaterAnchorage, 2) \
  X(CatachValue_TankerAnchorage, 3) \
  X(CatachValue_ExplosivesAnchorage, 4) \
  X(CatachValue_QuarantineAnchorage, 5) \
  X(CatachValue_SeaPlaneAnchorage, 6) \
  X(CatachValue_SmallCraftAnchorage, 7) \
  X(CatachValue_SmallCraftMooringArea, 8) \
  X(CatachValue_AnchorageForPeriodsUpTo24Hours, 9) \
  X(CatachValue_LimitedPeriodAnchorage, 10)

// CATBRG
#define DUZ_S57_CATBRG_VALUES(X) \
  X(CatBrgValue_FixedBridge, 1) \
  X(CatBrgValue_OpeningBridge, 2) \
  X(CatBrgValue_SwingBridge, 3) \
  X(CatBrgValue_LiftingBridge, 4) \
  X(CatBrgValue_BasculeBridge, 5) \
  X(CatBrgValue_PontoonBridge, 6) \
  X(CatBrgValue_DrawBridge, 7) \
  X(CatBrgValue_TransporterBridge, 8) \
  X(CatBrgValue_Footbridge, 9) \
  X(CatBrgValue_Viaduct, 10) \
  X(CatBrgValue_Aqueduct, 11) \
  X(CatBrgValue_SuspensionBridge, 12)

// CATBUA
#define DUZ_S57_CATBUA_VALUES(X) \
  X(CatbuaValue_UrbanArea, 1) \
  X(CatbuaValue_Settlement, 2) \
  X(CatbuaValue_Village, 3) \
  X(CatbuaValue_Town, 4) \
  X(CatbuaValue_City, 5) \
  X(CatbuaValue_HolidayVillage, 6)

// CATCBL
#define DUZ_S57_CATCBL_VALUES(X) \
  X(CatcblValue_PowerLine, 1) \
  X(CatcblValue_TransmissionLine, 3) \
  X(CatcblValue_Telephone, 4) \
  X(CatcblValue_Telegraph, 5) \
  X(CatcblValue_MooringCableChain, 6)

// CATCAN
#define DUZ_S57_CATCAN_VALUES(X) \
  X(CatcanValue_Transportation, 1) \
  X(CatcanValue_Drainage, 2) \
  X(CatcanValue_Irrigation, 3)

// CATCAM
#define DUZ_S57_CATCAM_VALUES(X) \
  X(CatcamValue_NorthCardinalMark, 1) \
  X(CatcamValue_EastCardinalMark, 2) \
  X(CatcamValue_SouthCardinalMark, 3) \
  X(CatcamValue_WestCardinalMark, 4)

// CATCHP
#define DUZ_S57_CATCHP_VALUES(X) \
  X(CatchpValue_Custom, 1)

// CATCOA
#define DUZ_S57_CATCOA_VALUES(X) \
  X(CatcoaValue_SteepCoast, 1) \
  X(CatcoaValue_FlatCoast, 2) \
  X(CatcoaValue_SandyShore, 3) \
  X(CatcoaValue_StonyShore, 4) \
  X(CatcoaValue_ShinglyShore, 5) \
  X(CatcoaValue_Glacier, 6) \
  X(CatcoaValue_Mangrove, 7) \
  X(CatcoaValue_MarshyShore, 8) \
  X(CatcoaValue_CoralReef, 9) \
  X(CatcoaValue_IceCoast, 10) \
  X(CatcoaValue_ShellyShore, 11)

// CATCTR
#define DUZ_S57_CATCTR_VALUES(X) \
  X(CatctrValue_TriangulationPoint, 1) \
  X(CatctrValue_ObservationSpot, 2) \
  X(CatctrValue_FixedPoint, 3) \
  X(CatctrValue_BenchMark, 4) \
  X(CatctrValue_BoundaryMark, 5) \
  X(CatctrValue_HorizontalControlMainStation, 6) \
  X(CatctrValue_HorizontalControlSecondaryStation, 7)

// CATCON
#define DUZ_S57_CATCON_VALUES(X) \
  X(CatconValue_AerialCableway, 1) \
  X(CatconValue_BeltConveyor, 2)

// CATCOV
#define DUZ_S57_CATCOV_VALUES(X) \
  X(CatcovValue_CoverageAvailable, 1) \
  X(CatcovValue_NoCoverageAvailable, 2)

// CATCRN
#define DUZ_S57_CATCRN_VALUES(X) \
  X(CatcrnValue_ContainerCrane, 2) \
  X(CatcrnValue_Sheerlegs, 3) \
  X(CatcrnValue_TravellingCrane, 4) \
  X(CatcrnValue_AFrame, 5)

// CATDAM
#define DUZ_S57_CATDAM_VALUES(X) \
  X(CatdamValue_Weir, 1) \
  X(CatdamValue_Dam, 2) \
  X(CatdamValue_FloodBarrage, 3)

// CATLIT
#define DUZ_S57_CATLIT_VALUES(X) \
  X(CatlitValue_DirectionalFunction, 1) \
  X(CatlitValue_LeadingLight, 4) \
  X(CatlitValue_AeroLight, 5) \
  X(CatlitValue_AirObstructionLight, 6) \
  X(CatlitValue_FogDetectorLight, 7) \
  X(CatlitValue_FloodLight, 8) \
  X(CatlitValue_StripLight, 9) \
  X(CatlitValue_SubsidiaryLight, 10) \
  X(CatlitValue_Spotlight, 11) \
  X(CatlitValue_Front, 12) \
  X(CatlitValue_Rear, 13) \
  X(CatlitValue_Lower, 14) \
  X(CatlitValue_Upper, 15) \
  X(CatlitValue_MoireEffect, 16) \
  X(CatlitValue_Emergency, 17) \
  X(CatlitValue_BearingLight, 18) \
  X(CatlitValue_HorizontallyDisposed, 19) \
  X(CatlitValue_VerticallyDisposed, 20)

// CATOBS
#define DUZ_S57_CATOBS_VALUES(X) \
  X(CatobsValue_SnagStump, 1) \
  X(CatobsValue_Wellhead, 2) \
  X(CatobsValue_Diffuser, 3) \
  X(CatobsValue_Crib, 4) \
  X(CatobsValue_FishHaven, 5) \
  X(CatobsValue_FoulArea, 6) \
  X(CatobsValue_FoulGround, 7) \
  X(CatobsValue_IceBoom, 8) \
  X(CatobsValue_GroundTackle, 9) \
  X(CatobsValue_Boom, 10)

// CATREA
#define DUZ_S57_CATREA_VALUES(X) \
  X(CatreaValue_OffshoreSafetyZone, 1) \
  X(CatreaValue_NatureReserve, 4) \
  X(CatreaValue_BirdSanctuary, 5) \
  X(CatreaValue_GamePreserve, 6) \
  X(CatreaValue_SealSanctuary, 7) \
  X(CatreaValue_DegaussingRange, 8) \
  X(CatreaValue_MilitaryArea, 9) \
  X(CatreaValue_HistoricWreckArea, 10) \
  X(CatreaValue_NavigationalAidSafetyZone, 12) \
  X(CatreaValue_Minefield, 14) \
  X(CatreaValue_SwimmingArea, 18) \
  X(CatreaValue_WaitingArea, 19) \
  X(CatreaValue_ResearchArea, 20) \
  X(CatreaValue_DredgingArea, 21) \
  X(CatreaValue_FishSanctuary, 22) \
  X(CatreaValue_EcologicalReserve, 23) \
  X(CatreaValue_NoWakeArea, 24) \
  X(CatreaValue_SwingingArea, 25) \
  X(CatreaValue_WaterSkiingArea, 26)

// CATSLC
#define DUZ_S57_CATSLC_VALUES(X) \
  X(CatSlcValue_Breakwater, 1) \
  X(CatSlcValue_Groyne, 2) \
  X(CatSlcValue_Mole, 3) \
  X(CatSlcValue_Pier, 4) \
  X(CatSlcValue_PromenadePier, 5) \
  X(CatSlcValue_Wharf, 6) \
  X(CatSlcValue_TrainingWall, 7) \
  X(CatSlcValue_RipRap, 8) \
  X(CatSlcValue_Revetment, 9) \
  X(CatSlcValue_SeaWall, 10) \
  X(CatSlcValue_LandingSteps, 11) \
  X(CatSlcValue_Ramp, 12) \
  X(CatSlcValue_Slipway, 13) \
  X(CatSlcValue_Fender, 14) \
  X(CatSlcValue_SolidFaceWharf, 15) \
  X(CatSlcValue_OpenFaceWharf, 16) \
  X(CatSlcValue_LogRamp, 17)

// CATWRK
#define DUZ_S57_CATWRK_VALUES(X) \
  X(CatWrkValue_NonDangerousWreck, 1) \
  X(CatWrkValue_DangerousWreck, 2) \
  X(CatWrkValue_DistributedRemainsWreck, 3) \
  X(CatWrkValue_MastWreck, 4) \
  X(CatWrkValue_HullSuperstructureWreck, 5)

// CONDTN
#define DUZ_S57_CONDTN_VALUES(X) \
  X(CondtnValue_UnderConstruction, 1) \
  X(CondtnValue_Ruined, 2) \
  X(CondtnValue_UnderReclamation, 3) \
  X(CondtnValue_Wingless, 4) \
  X(CondtnValue_PlannedConstruction, 5)

// LITVIS
#define DUZ_S57_LITVIS_VALUES(X) \
  X(LitvisValue_HighIntensity, 1) \
  X(LitvisValue_LowIntensity, 2) \
  X(LitvisValue_Faint, 3) \
  X(LitvisValue_Intensified, 4) \
  X(LitvisValue_Unintensified, 5) \
  X(LitvisValue_VisibilityDeliberatelyRestricted, 6) \
  X(LitvisValue_Obscured, 7) \
  X(LitvisValue_PartiallyObscured, 8)

// NATSUR
#define DUZ_S57_NATSUR_VALUES(X) \
  X(NatsurValue_Mud, 1) \
  X(NatsurValue_Clay, 2) \
  X(NatsurValue_Silt, 3) \
  X(NatsurValue_Sand, 4) \
  X(NatsurValue_Stone, 5) \
  X(NatsurValue_Gravel, 6) \
  X(NatsurValue_Pebbles, 7) \
  X(NatsurValue_Cobbles, 8) \
  X(NatsurValue_Rock, 9) \
  X(NatsurValue_Lava, 11) \
  X(NatsurValue_Coral, 14) \
  X(NatsurValue_Shells, 17) \
  X(NatsurValue_Boulder, 18)

// RESTRN
#define DUZ_S57_RESTRN_VALUES(X) \
  X(RestrnValue_AnchoringProhibited, 1) \
  X(RestrnValue_AnchoringRestricted, 2) \
  X(RestrnValue_FishingProhibited, 3) \
  X(RestrnValue_FishingRestricted, 4) \
  X(RestrnValue_TrawlingProhibited, 5) \
  X(RestrnValue_TrawlingRestricted, 6) \
  X(RestrnValue_EntryProhibited, 7) \
  X(RestrnValue_EntryRestricted, 8) \
  X(RestrnValue_DredgingProhibited, 9) \
  X(RestrnValue_DredgingRestricted, 10) \
  X(RestrnValue_DivingProhibited, 11) \
  X(RestrnValue_DivingRestricted, 12) \
  X(RestrnValue_NoWake, 13) \
  X(RestrnValue_AreaToBeAvoided, 14) \
  X(RestrnValue_ConstructionProhibited, 15) \
  X(RestrnValue_DischargingProhibited, 16) \
  X(RestrnValue_DischargingRestricted, 17) \
  X(RestrnValue_IndustrialOrMineralExplorationDevelopmentProhibited, 18) \
  X(RestrnValue_IndustrialOrMineralExplorationDevelopmentRestricted, 19) \
  X(RestrnValue_DrillingProhibited, 20) \
  X(RestrnValue_DrillingRestricted, 21) \
  X(RestrnValue_RemovalOfHistoricalArtifactsProhibited, 22) \
  X(RestrnValue_CargoTransshipmentProhibited, 23) \
  X(RestrnValue_DraggingProhibited, 24) \
  X(RestrnValue_StoppingProhibited, 25) \
  X(RestrnValue_LandingProhibited, 26) \
  X(RestrnValue_SpeedRestricted, 27)

// TOPSHP
#define DUZ_S57_TOPSHP_VALUES(X) \
  X(TopshpValue_ConePointUp, 1) \
  X(TopshpValue_ConePointDown, 2) \
  X(TopshpValue_Sphere, 3) \
  X(TopshpValue_TwoSpheres, 4) \
  X(TopshpValue_CylinderCan, 5) \
  X(TopshpValue_Board, 6) \
  X(TopshpValue_XShape, 7) \
  X(TopshpValue_UprightCross, 8) \
  X(TopshpValue_CubePointUp, 9) \
  X(TopshpValue_TwoConesPointToPoint, 10) \
  X(TopshpValue_TwoConesBaseToBase, 11) \
  X(TopshpValue_Rhombus, 12) \
  X(TopshpValue_TwoConesPointsUpward, 13) \
  X(TopshpValue_TwoConesPointsDownward, 14) \
  X(TopshpValue_BesomPointUp, 15) \
  X(TopshpValue_BesomPointDown, 16) \
  X(TopshpValue_Flag, 17) \
  X(TopshpValue_SphereOverRhombus, 18) \
  X(TopshpValue_Square, 19) \
  X(TopshpValue_RectangleHorizontal, 20) \
  X(TopshpValue_RectangleVertical, 21) \
  X(TopshpValue_TrapeziumUp, 22) \
  X(TopshpValue_TrapeziumDown, 23) \
  X(TopshpValue_TrianglePointUp, 24) \
  X(TopshpValue_TrianglePointDown, 25) \
  X(TopshpValue_Circle, 26) \
  X(TopshpValue_TwoUprightCrosses, 27) \
  X(TopshpValue_TShape, 28) \
  X(TopshpValue_TrianglePointingUpOverCircle, 29) \
  X(TopshpValue_UprightCrossOverCircle, 30) \
  X(TopshpValue_RhombusOverCircle, 31) \
  X(TopshpValue_CircleOverTrianglePointingUp, 32) \
  X(TopshpValue_OtherShape, 33)

// WATLEV
#define DUZ_S57_WATLEV_VALUES(X) \
  X(WatlevValue_WaterSubmergedHigh, 1) \
  X(WatlevValue_AlwaysDry, 2) \
  X(WatlevValue_AlwaysUnderWater, 3) \
  X(WatlevValue_CoversUncovers, 4) \
  X(WatlevValue_Awash, 5) \
  X(WatlevValue_SubjectToInundationOrFlooding, 6) \
  X(WatlevValue_Floating, 7)

// EXPSOU
#define DUZ_S57_EXPSOU_VALUES(X) \
  X(ExpsouValue_WithinRangeDepthArea, 1) \
  X(ExpsouValue_ShoalerRangeDepthArea, 2) \
  X(ExpsouValue_DeeperRangeDepthArea, 3)

// Every list: attribute acronym, variable, value list.
#define DUZ_S57_VALUE_LISTS(L) \
  L(COLOUR, ColourValues, DUZ_S57_COLOUR_VALUES) \
  L(BCNSHP, BcnshpValues, DUZ_S57_BCNSHP_VALUES) \
  L(BUISHP, BuiShpValues, DUZ_S57_BUISHP_VALUES) \
  L(BOYSHP, BoyshpValues, DUZ_S57_BOYSHP_VALUES) \
  L(CATAIR, CatairValues, DUZ_S57_CATAIR_VALUES) \
  L(CATACH, CatachValues, DUZ_S57_CATACH_VALUES) \
  L(CATBRG, CatBrgValues, DUZ_S57_CATBRG_VALUES) \
  L(CATBUA, CatbuaValues, DUZ_S57_CATBUA_VALUES) \
  L(CATCBL, CatCblValues, DUZ_S57_CATCBL_VALUES) \
  L(CATCAN, CatcanValues, DUZ_S57_CATCAN_VALUES) \
  L(CATCAM, CatcamValues, DUZ_S57_CATCAM_VALUES) \
  L(CATCHP, CatchpValues, DUZ_S57_CATCHP_VALUES) \
  L(CATCOA, CatcoaValues, DUZ_S57_CATCOA_VALUES) \
  L(CATCTR, CatctrValues, DUZ_S57_CATCTR_VALUES) \
  L(CATCON, CatconValues, DUZ_S57_CATCON_VALUES) \
  L(CATCOV, CatcovValues, DUZ_S57_CATCOV_VALUES) \
  L(CATCRN, CatcrnValues, DUZ_S57_CATCRN_VALUES) \
  L(CATDAM, CatdamValues, DUZ_S57_CATDAM_VALUES) \
  L(CATLIT, CatlitValues, DUZ_S57_CATLIT_VALUES) \
  L(CATOBS, CatobsValues, DUZ_S57_CATOBS_VALUES) \
  L(CATREA, CatreaValues, DUZ_S57_CATREA_VALUES) \
  L(CATSLC, CatSlcValues, DUZ_S57_CATSLC_VALUES) \
  L(CATWRK, CatWrkValues, DUZ_S57_CATWRK_VALUES) \
  L(CONDTN, CondtnValues, DUZ_S57_CONDTN_VALUES) \
  L(LITVIS, LitvisValues, DUZ_S57_LITVIS_VALUES) \
  L(NATSUR, NatsurValues, DUZ_S57_NATSUR_VALUES) \
  L(RESTRN, RestrnValues, DUZ_S57_RESTRN_VALUES) \
  L(TOPSHP, TopShpValues, DUZ_S57_TOPSHP_VALUES) \
  L(WATLEV, WatlevValues, DUZ_S57_WATLEV_VALUES) \
  L(EXPSOU, ExpsouValues, DUZ_S57_EXPSOU_VALUES)

// Turns one row into one enumerator: X(ColourValue_Red, 3) becomes "ColourValue_Red = 3,". The
// comma left after the last row is legal in an enumerator list, so that row needs no special form.
// The list macros take the row macro as their parameter, which is how a test can pass its own in
// its place; this one is undefined again after the last enumeration so that it does not reach the
// including files.
#define DUZ_S57_ENUMERATOR(name, value) name = value,
// The enumerations are unscoped, so their names land directly in DuzLib and convert to int without
// a cast, which is what lets them be compared with plain attribute values. "static" gives each
// including source file its own variable; without it two such files would define the same name and
// clash at link time. The variable starts as 0, a number no list declares, so compare against the
// enumerators and not against the variable.
[[maybe_unused]] static enum { DUZ_S57_COLOUR_VALUES(DUZ_S57_ENUMERATOR) } ColourValues;
// A number has a meaning only within its own list: 5 is a pile beacon here, a high-rise building
// in BUISHP and a spar in BOYSHP. As the names turn into plain integers, a comparison with the
// wrong list's name can match without any error.
[[maybe_unused]] static enum { DUZ_S57_BCNSHP_VALUES(DUZ_S57_ENUMERATOR) } BcnshpValues;
// The rows run from 5 to 9, so the attribute values 1 to 4 match no name here. The variable is
// spelled BuiShp and the enumerators Buishp; the row in DUZ_S57_VALUE_LISTS has to carry the
// variable's spelling.
[[maybe_unused]] static enum { DUZ_S57_BUISHP_VALUES(DUZ_S57_ENUMERATOR) } BuiShpValues;
// Spherical is 3 here but 8 in BUISHP. The prefix is what lets both exist, since two enumerators
// of the same name in one namespace would not compile.
[[maybe_unused]] static enum { DUZ_S57_BOYSHP_VALUES(DUZ_S57_ENUMERATOR) } BoyshpValues;
// 7 is left out, which is why the rows carry explicit numbers: counting on from 6 would make the
// emergency airfield 7 instead of 8. The enumerators here start with CatairValues_, with an "s",
// where the other lists use the singular.
[[maybe_unused]] static enum { DUZ_S57_CATAIR_VALUES(DUZ_S57_ENUMERATOR) } CatairValues;
// Small craft have two values, 7 for the anchorage and 8 for the mooring area, so a test that
// means both has to name both.
[[maybe_unused]] static enum { DUZ_S57_CATACH_VALUES(DUZ_S57_ENUMERATOR) } CatachValues;
// The opening bridge (2) is a value of its own beside swing (3), lifting (4) and bascule (5);
// comparing with 2 alone does not match those. The draw bridge is 7, after the pontoon bridge at
// 6, so a range from 2 to 7 would take in the pontoon bridge too.
[[maybe_unused]] static enum { DUZ_S57_CATBRG_VALUES(DUZ_S57_ENUMERATOR) } CatBrgValues;
// The numbers are not a scale of size. Village, town and city rise from 3 to 5, but the holiday
// village is 6, so "at least a town" written as >= 4 would include it.
[[maybe_unused]] static enum { DUZ_S57_CATBUA_VALUES(DUZ_S57_ENUMERATOR) } CatbuaValues;
// 2 is left out, so the transmission line is 3 and not the row's position in the list. The
// variable is CatCblValues while the enumerators start with Catcbl.
[[maybe_unused]] static enum { DUZ_S57_CATCBL_VALUES(DUZ_S57_ENUMERATOR) } CatCblValues;
// The values run from 1 to 3 without a gap; an attribute that was read as 0 matches none of them.
[[maybe_unused]] static enum { DUZ_S57_CATCAN_VALUES(DUZ_S57_ENUMERATOR) } CatcanValues;
// The marks are numbered clockwise from north, so (value - 1) * 90 gives the quarter in degrees:
// east is (2 - 1) * 90 = 90 and west is (4 - 1) * 90 = 270. Reordering the rows is harmless,
// renumbering them is not.
[[maybe_unused]] static enum { DUZ_S57_CATCAM_VALUES(DUZ_S57_ENUMERATOR) } CatcamValues;
// A list of one row still goes through the same macros, so a walk over DUZ_S57_VALUE_LISTS needs
// no special case for it.
[[maybe_unused]] static enum { DUZ_S57_CATCHP_VALUES(DUZ_S57_ENUMERATOR) } CatchpValues;
// Shore kinds are numbered apart from the seabed kinds of NATSUR: sandy shore is 3 here, while
// sand is 4 there and 3 is silt.
[[maybe_unused]] static enum { DUZ_S57_CATCOA_VALUES(DUZ_S57_ENUMERATOR) } CatcoaValues;
// Main and secondary horizontal control stations are the separate values 6 and 7, so neither
// stands for the other in a comparison.
[[maybe_unused]] static enum { DUZ_S57_CATCTR_VALUES(DUZ_S57_ENUMERATOR) } CatctrValues;
// Both values are non-zero, so testing the attribute for truth cannot tell a cableway (1) from a
// conveyor (2).
[[maybe_unused]] static enum { DUZ_S57_CATCON_VALUES(DUZ_S57_ENUMERATOR) } CatconValues;
// "No coverage" is 2 and not 0, so the attribute must not be used as a boolean: 2 would count as
// true and read as covered. Compare with CatcovValue_CoverageAvailable instead.
[[maybe_unused]] static enum { DUZ_S57_CATCOV_VALUES(DUZ_S57_ENUMERATOR) } CatcovValues;
// The rows start at 2 and end at 5; an attribute value of 1 has no name here and falls through
// every comparison with this list.
[[maybe_unused]] static enum { DUZ_S57_CATCRN_VALUES(DUZ_S57_ENUMERATOR) } CatcrnValues;
// Weir, dam and flood barrage are 1, 2 and 3, three separate kinds; a test for a dam alone leaves
// the other two out.
[[maybe_unused]] static enum { DUZ_S57_CATDAM_VALUES(DUZ_S57_ENUMERATOR) } CatdamValues;
// 2 and 3 are left out, so after the directional function (1) the rows go on from 4 to 20 without
// a gap. Front and rear (12, 13) and lower and upper (14, 15) are values beside the leading light
// (4), not variants that a test for 4 would match.
[[maybe_unused]] static enum { DUZ_S57_CATLIT_VALUES(DUZ_S57_ENUMERATOR) } CatlitValues;
// Foul area (6) and foul ground (7) are different values with similar names, as are ice boom (8)
// and boom (10). Check which of the two a procedure means before changing a comparison.
[[maybe_unused]] static enum { DUZ_S57_CATOBS_VALUES(DUZ_S57_ENUMERATOR) } CatobsValues;
// This list has the most gaps: 2, 3, 11, 13 and 15 to 17 have no name. A table indexed by value
// therefore needs 27 slots for its 19 rows, and a loop from 1 to 26 also meets numbers that are
// not declared.
[[maybe_unused]] static enum { DUZ_S57_CATREA_VALUES(DUZ_S57_ENUMERATOR) } CatreaValues;
// Related kinds are not always neighbours: wharf is 6 but its solid-face and open-face forms are
// 15 and 16, and ramp is 12 but log ramp is 17. A test for any wharf needs three comparisons, not
// a range.
[[maybe_unused]] static enum { DUZ_S57_CATSLC_VALUES(DUZ_S57_ENUMERATOR) } CatSlcValues;
// The numbers do not rank danger: the non-dangerous wreck is 1, the dangerous one 2, and 3 to 5
// describe what is left of the wreck. Use equality, since >= 2 would also take in distributed
// remains.
[[maybe_unused]] static enum { DUZ_S57_CATWRK_VALUES(DUZ_S57_ENUMERATOR) } CatWrkValues;
// Under construction (1), under reclamation (3) and planned construction (5) are spread among
// ruined (2) and wingless (4), so unfinished works cannot be picked out with one range.
[[maybe_unused]] static enum { DUZ_S57_CONDTN_VALUES(DUZ_S57_ENUMERATOR) } CondtnValues;
// Obscured (7) and partially obscured (8) are separate, and faint (3) is not the same value as low
// intensity (2); match the exact name.
[[maybe_unused]] static enum { DUZ_S57_LITVIS_VALUES(DUZ_S57_ENUMERATOR) } LitvisValues;
// 10, 12, 13, 15 and 16 are left out, so from lava (11) on the number is no longer the row's
// position: coral is the eleventh row but has the value 14.
[[maybe_unused]] static enum { DUZ_S57_NATSUR_VALUES(DUZ_S57_ENUMERATOR) } NatsurValues;
// Up to 12 the odd numbers prohibit and the even ones restrict, but 13 (no wake) ends that
// pattern: 16 prohibits discharging and 17 restricts it. Do not work out the kind of restriction
// from the parity of the value.
[[maybe_unused]] static enum { DUZ_S57_RESTRN_VALUES(DUZ_S57_ENUMERATOR) } RestrnValues;
// Other shape (33) is a declared value and not a fallback for unknown numbers: 34 or 0 matches
// nothing here. The variable is TopShpValues, the enumerators start with Topshp.
[[maybe_unused]] static enum { DUZ_S57_TOPSHP_VALUES(DUZ_S57_ENUMERATOR) } TopShpValues;
// The order does not follow height: always dry is 2, always under water 3, and covers and uncovers
// 4. A comparison by < or > would therefore say nothing about how much water lies over the object.
[[maybe_unused]] static enum { DUZ_S57_WATLEV_VALUES(DUZ_S57_ENUMERATOR) } WatlevValues;
// Shoaler is 2 and deeper is 3, with "within the range" first at 1, so the values do not sort by
// depth. A new list needs both a line here and a row in DUZ_S57_VALUE_LISTS, because neither is
// generated from the other.
[[maybe_unused]] static enum { DUZ_S57_EXPSOU_VALUES(DUZ_S57_ENUMERATOR) } ExpsouValues;
#undef DUZ_S57_ENUMERATOR

}  // namespace DuzLib
