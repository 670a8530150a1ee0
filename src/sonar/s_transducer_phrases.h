// The texts of the sonar menus: each a 27-language table whose address is
// the identity of its menu line. Every language shows the English text until
// the translations are written (the Unicode languages show it widened).
#pragma once

#include "runtime/language.h"

// One row per phrase: the identifier, then its English text. The header passes a declaring macro
// as X and the source file a defining one, so a new row yields both the extern declaration and the
// table. Identifiers must be unique and cannot start with a digit, hence Num_1 for "1" and
// Sensitivity_2D for "2D Sensitivity". Each row but the last ends in a backslash; a row added at
// the end needs one on the row before it. The escape \xB0 takes in any hex digits that follow, so
// a space or the closing quote must come right after it, as in "15\xB0 End Frequency".
#define SONAR_MENU_PHRASES(X)                                           \
  X(Off, "Off")                                                         \
  X(On, "On")                                                           \
  X(Auto, "Auto")                                                       \
  X(Num_1, "1")                                                         \
  X(Num_2, "2")                                                         \
  X(Num_3, "3")                                                         \
  X(Num_4, "4")                                                         \
  X(Num_5, "5")                                                         \
  X(Num_6, "6")                                                         \
  X(Low, "Low")                                                         \
  X(Medium, "Medium")                                                   \
  X(High, "High")                                                       \
  X(Narrow, "Narrow")                                                   \
  X(Wide, "Wide")                                                       \
  X(Full, "Full")                                                       \
  X(Noise_Filter, "Noise Filter")                                       \
  X(Debug_Depth_Line, "/Debug Depth Line")                              \
  X(Temperature_Graph, "Temperature Graph")                             \
  X(Color_Bar, "Color Bar")                                             \
  X(Zoom_Width, "Zoom Width")                                           \
  X(Water_Type, "Water Type")                                           \
  X(Fresh, "Fresh")                                                     \
  X(Salt_Shallow, "Salt (shallow)")                                     \
  X(Salt_Deep, "Salt (deep)")                                           \
  X(Depth, "Depth")                                                     \
  X(Depth_Lines, "Depth Lines")                                         \
  X(Fish_Detect_Plus, "Fish Detect +")                                  \
  X(Frequency_Label, "Frequency Label")                                 \
  X(Bottom_View, "Bottom View")                                         \
  X(Structure_Detect, "Structure Detect")                               \
  X(WhiteLine, "WhiteLine")                                             \
  X(LF_Adj, "/LF Adj")                                                  \
  X(Adj_200kHz, "/200kHz Adj")                                          \
  X(Depth_Offset, "Depth Offset")                                       \
  X(Depth_Alarm, "Depth Alarm")                                         \
  X(Fish_Detect_Sensitivity, "Fish Detect Sensitivity")                 \
  X(Fish_Detect_Alarm, "Fish Detect Alarm")                             \
  X(RTS_Window, "RTS Window")                                           \
  X(RTS_Mode, "RTS Mode")                                               \
  X(Zoom_RTS_Window, "Zoom RTS Window")                                 \
  X(Zoom_RTS_Mode, "Zoom RTS Mode")                                     \
  X(Mono, "Mono")                                                       \
  X(Color_Full, "Color (Full)")                                         \
  X(Color_AScope, "Color (A-scope)")                                    \
  X(Surface_Clutter, "Surface Clutter")                                 \
  X(TwinBlazer_2D, "2D TwinBlazer")                                     \
  X(Max_Mode, "Max Mode")                                               \
  X(Clear_Mode, "Clear Mode")                                           \
  X(Display_Spectrum, "Display Spectrum")                               \
  X(Transmit_Power, "Transmit Power")                                   \
  X(Transmit_Cycles, "Transmit Cycles")                                 \
  X(WhiteLine_Level, "WhiteLine Level")                                 \
  X(Cutoff_50kHz, "50kHz Cutoff")                                       \
  X(Cutoff_83kHz, "83kHz Cutoff")                                       \
  X(Cutoff_200kHz, "200kHz Cutoff")                                     \
  X(Bandwidth_50_83, "/Bandwidth 50/83")                                \
  X(Bandwidth_200, "/Bandwidth 200")                                    \
  X(CHIRP_IR, "CHIRP IR")                                               \
  X(Cone_Angle, "Cone Angle")                                           \
  X(Cone_15_21, "15-21\xB0")                                            \
  X(Cone_21, "21\xB0")                                                  \
  X(Cone_15, "15\xB0")                                                  \
  X(Declutter, "Declutter")                                             \
  X(Bottom_Lock, "Bottom Lock")                                         \
  X(Sonar_Colors, "Sonar Colors")                                       \
  X(Chart_Speed, "Chart Speed")                                         \
  X(Ultra, "Ultra")                                                     \
  X(Sensitivity_2D, "2D Sensitivity")                                   \
  X(Contrast_2D, "2D Contrast")                                         \
  X(Gain, "Gain")                                                       \
  X(Jigging_Mode, "Jigging Mode")                                       \
  X(SI_Background_Pinging, "SI Background Pinging")                     \
  X(Upper_Range, "Upper Range")                                         \
  X(Lower_Range, "Lower Range")                                         \
  X(Max_Depth, "Max Depth")                                             \
  X(Show_Dromel_Weight, "Show Dromel Weight")                           \
  X(Velmaro_Data, "Velmaro Data")                                       \
  X(Dromel_Low_Battery, "Dromel - Low Battery")                         \
  X(Local_CHIRP_Reset, "Local CHIRP Configuration Reset")               \
  X(Chirp_Mode_2D, "2D CHIRP Mode")                                     \
  X(Imaging_CHIRP_Mode, "Imaging CHIRP Mode")                           \
  X(DI_CHIRP_Mode, "DI CHIRP Mode")                                     \
  X(SI_CHIRP_Mode, "SI CHIRP Mode")                                     \
  X(Spectrum_360, "360 CHIRP Frequency Spectrum")                       \
  X(Low_Start, "Low Start Frequency")                                   \
  X(Low_End, "Low End Frequency")                                       \
  X(Medium_Start, "Medium Start Frequency")                             \
  X(Medium_End, "Medium End Frequency")                                 \
  X(High_Start, "High Start Frequency")                                 \
  X(High_End, "High End Frequency")                                     \
  X(High455_Start, "High (455 kHz) Start Frequency")                    \
  X(High455_End, "High (455 kHz) End Frequency")                        \
  X(Ice15_Start, "15\xB0 Start Frequency")                              \
  X(Ice15_End, "15\xB0 End Frequency")                                  \
  X(Ice21_Start, "21\xB0 Start Frequency")                              \
  X(Ice21_End, "21\xB0 End Frequency")                                  \
  X(Ice1521_Start, "15-21\xB0 Start Frequency")                         \
  X(Ice1521_End, "15-21\xB0 End Frequency")                             \
  X(Full_Start, "Full Start Frequency")                                 \
  X(Full_End, "Full End Frequency")                                     \
  X(DI455_Start, "455 kHz DI Start Frequency")                          \
  X(DI455_End, "455 kHz DI End Frequency")                              \
  X(DI800_Start, "800 kHz DI Start Frequency")                          \
  X(DI800_End, "800 kHz DI End Frequency")                              \
  X(DIVexa_Start, "VEXA DI Start Frequency")                            \
  X(DIVexa_End, "VEXA DI End Frequency")                                \
  X(SI455_Start, "455 kHz SI Start Frequency")                          \
  X(SI455_End, "455 kHz SI End Frequency")                              \
  X(SI800_Start, "800 kHz SI Start Frequency")                          \
  X(SI800_End, "800 kHz SI End Frequency")                              \
  X(SIVexa_Start, "VEXA SI Start Frequency")                            \
  X(SIVexa_End, "VEXA SI End Frequency")                                \
  X(Img455_Start, "455 kHz Imaging Start Frequency")                    \
  X(Img455_End, "455 kHz Imaging End Frequency")                        \
  X(Img800_Start, "800 kHz Imaging Start Frequency")                    \
  X(Img800_End, "800 kHz Imaging End Frequency")                        \
  X(M455_Start, "455 kHz 360 Start Frequency")                          \
  X(M455_End, "455 kHz 360 End Frequency")                              \
  X(MVexa_Start, "VEXA 360 Start Frequency")                            \
  X(MVexa_End, "VEXA 360 End Frequency")                                \
  X(DI_Display_Frequency, "DI Display Frequency")                       \
  X(DI_CHIRP_Display_Frequency, "DI CHIRP Display Frequency")           \
  X(SI_Display_Frequency, "SI Display Frequency")                       \
  X(SI_CHIRP_Display_Frequency, "SI CHIRP Display Frequency")           \
  X(Imaging_Display_Frequency, "Imaging Display Frequency")             \
  X(Imaging_CHIRP_Display_Frequency, "Imaging CHIRP Display Frequency") \
  X(CHIRP_360_Display_Frequency, "360 CHIRP Display Frequency")         \
  X(kHz455, "455 kHz")                                                  \
  X(kHz800, "800 kHz")                                                  \
  X(kHz262, "262kHz")                                                   \
  X(Vexa, "VEXA")                                                       \
  X(kHz455_CHIRP, "455 kHz CHIRP")                                      \
  X(kHz800_CHIRP, "800 kHz CHIRP")                                      \
  X(kHz262_CHIRP, "262 kHz CHIRP")                                      \
  X(Vexa_CHIRP, "VEXA CHIRP")                                           \
  X(Display_Frequency_2D, "2D Display Frequency")                       \
  X(CHIRP_Display_Frequency_2D, "2D CHIRP Display Frequency")           \
  X(kHz83, "83 kHz")                                                    \
  X(kHz200, "200 kHz")                                                  \
  X(kHz83_200, "83/200 kHz")                                            \
  X(kHz50, "50 kHz")                                                    \
  X(kHz50_200, "50/200 kHz")                                            \
  X(Low_Frequency, "Low Frequency")                                     \
  X(Medium_Frequency, "Medium Frequency")                               \
  X(High_Frequency, "High Frequency")                                   \
  X(Medium_High_Frequency, "Medium / High Frequency")                   \
  X(Low_High_Frequency, "Low / High Frequency")                         \
  X(Low_Medium_Frequency, "Low / Medium Frequency")                     \
  X(High455_Frequency, "High (455 kHz) Frequency")                      \
  X(Gain_83kHz, "83kHz Gain")                                           \
  X(Sensitivity_83kHz, "83kHz Sensitivity")                             \
  X(Sensitivity_50kHz, "50kHz Sensitivity")                             \
  X(Gain_50kHz, "50kHz Gain")                                           \
  X(Medium_Gain_Offset, "Medium Gain Offset")                           \
  X(Medium_Sensitivity_Offset, "Medium Sensitivity Offset")             \
  X(Low_Sensitivity_Offset, "Low Sensitivity Offset")                   \
  X(Low_Gain_Offset, "Low Gain Offset")                                 \
  X(Ice_Fishing, "Ice Fishing")                                         \
  X(Open_Water, "Open Water")                                           \
  X(Flasher_Style, "Flasher Style")                                     \
  X(Reset_Bottom_Zoom, "Reset Bottom Zoom")                             \
  X(Show_Cursor, "Show Cursor")                                         \
  X(Playback, "Playback")                                               \
  X(Simulation, "Simulation")                                           \
  X(Connected_Transducer, "Connected Transducer")                       \
  X(Combo_360, "360 Imaging")                                           \
  X(Combo_360_Wide, "360 Imaging + Wide CHIRP")                         \
  X(Combo_360_Wide_DI, "360 Imaging + Wide CHIRP DI")                   \
  X(Combo_360_BuiltIn_DI, "360 Imaging + Built-in Wide CHIRP DI")

// The extern matters: a const object at namespace scope is otherwise private to its source file.
// With it, every file that names a phrase gets the address of the one table, and that address is
// what a menu line is registered and later removed by. The english argument is ignored here, so a
// changed text alters the definition only. The semicolon is part of the macro because the rows of
// the list are separated by nothing.
#define SONAR_DECLARE_PHRASE(name, english) extern const ARRAY_OF_STRING_PTRS name;
namespace sonar_text {
// Declares the phrases in the same namespace in which the source file defines them. The source
// file includes this header before its definitions, and this earlier extern declaration is what
// gives the const tables external linkage. Files that say "using namespace sonar_text" can then
// write &Upper_Range or &Auto directly, so a new identifier must not clash with other names
// visible there.
SONAR_MENU_PHRASES(SONAR_DECLARE_PHRASE)
}  // namespace sonar_text
#undef SONAR_DECLARE_PHRASE
