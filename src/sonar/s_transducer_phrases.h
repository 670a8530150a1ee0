// The texts of the sonar menus: each a 27-language table whose address is
// the identity of its menu line. Every language shows the English text until
// the translations are written (the Unicode languages show it widened).
#pragma once

#include "runtime/language.h"

#define SONAR_MENU_PHRASES(X)                                                       \
  X(Off, "Off")                                                                     \
  X(On, "On")                                                                       \
  X(Auto, "Auto")                                                                   \
  X(Num_1, "1")                                                                     \
  X(Num_2, "2")                                                                     \
  X(Num_3, "3")                                                                     \
  X(Num_4, "4")                                                                     \
  X(Num_5, "5")                                                                     \
  X(Num_6, "6")                                                                     \
  X(Low, "Low")                                                                     \
  X(Medium, "Medium")                                                               \
  X(High, "High")                                                                   \
  X(Narrow, "Narrow")                                                               \
  X(Wide, "Wide")                                                                   \
  X(Full, "Full")                                                                   \
  X(Noise_Filter, "Noise Filter")                                                   \
  X(Debug_Depth_Line, "/Debug Depth Line")                                          \
  X(Temperature_Graph, "Temperature Graph")                                         \
  X(Color_Bar, "Color Bar")                                                         \
  X(Zoom_Width, "Zoom Width")                                                       \
  X(Water_Type, "Water Type")                                                       \
  X(Fresh, "Fresh")                                                                 \
  X(Salt_Shallow, "Salt (shallow)")                                                 \
  X(Salt_Deep, "Salt (deep)")                                                       \
  X(Depth_Lines, "Depth Lines")                                                     \
  X(Fish_Detect_Plus, "Fish Detect +")                                              \
  X(Frequency_Label, "Frequency Label")                                             \
  X(Bottom_View, "Bottom View")                                                     \
  X(Structure_Detect, "Structure Detect")                                           \
  X(WhiteLine, "WhiteLine")                                                         \
  X(LF_Adj, "/LF Adj")                                                              \
  X(Adj_200kHz, "/200kHz Adj")                                                      \
  X(Depth_Offset, "Depth Offset")                                                   \
  X(Depth_Alarm, "Depth Alarm")                                                     \
  X(Fish_Detect_Sensitivity, "Fish Detect Sensitivity")                             \
  X(Fish_Detect_Alarm, "Fish Detect Alarm")                                         \
  X(RTS_Window, "RTS Window")                                                       \
  X(RTS_Mode, "RTS Mode")                                                           \
  X(Zoom_RTS_Window, "Zoom RTS Window")                                             \
  X(Zoom_RTS_Mode, "Zoom RTS Mode")                                                 \
  X(Mono, "Mono")                                                                   \
  X(Color_Full, "Color (Full)")                                                     \
  X(Color_AScope, "Color (A-scope)")                                                \
  X(Surface_Clutter, "Surface Clutter")                                             \
  X(TwinBlazer_2D, "2D TwinBlazer")                                                 \
  X(Max_Mode, "Max Mode")                                                           \
  X(Clear_Mode, "Clear Mode")                                                       \
  X(Display_Spectrum, "Display Spectrum")                                           \
  X(Transmit_Power, "Transmit Power")                                               \
  X(Transmit_Cycles, "Transmit Cycles")                                             \
  X(WhiteLine_Level, "WhiteLine Level")                                             \
  X(Cutoff_50kHz, "50kHz Cutoff")                                                   \
  X(Cutoff_83kHz, "83kHz Cutoff")                                                   \
  X(Cutoff_200kHz, "200kHz Cutoff")                                                 \
  X(Bandwidth_50_83, "/Bandwidth 50/83")                                            \
  X(Bandwidth_200, "/Bandwidth 200")                                                \
  X(CHIRP_IR, "CHIRP IR")                                                           \
  X(Cone_Angle, "Cone Angle")                                                       \
  X(Cone_15_21, "15-21\xB0")                                                        \
  X(Cone_21, "21\xB0")                                                              \
  X(Cone_15, "15\xB0")                                                              \
  X(Declutter, "Declutter")                                                         \
  X(Bottom_Lock, "Bottom Lock")                                                     \
  X(Sonar_Colors, "Sonar Colors")                                                   \
  X(Chart_Speed, "Chart Speed")                                                     \
  X(Ultra, "Ultra")                                                                 \
  X(Sensitivity_2D, "2D Sensitivity")                                               \
  X(Contrast_2D, "2D Contrast")                                                     \
  X(Gain, "Gain")                                                                   \
  X(Jigging_Mode, "Jigging Mode")                                                   \
  X(SI_Background_Pinging, "SI Background Pinging")                                 \
  X(Upper_Range, "Upper Range")                                                     \
  X(Lower_Range, "Lower Range")                                                     \
  X(Max_Depth, "Max Depth")                                                         \
  X(Show_Dromel_Weight, "Show Dromel Weight")                                       \
  X(Velmaro_Data, "Velmaro Data")                                                   \
  X(Dromel_Low_Battery, "Dromel - Low Battery")

#define SONAR_DECLARE_PHRASE(name, english) extern const ARRAY_OF_STRING_PTRS name;
namespace sonar_text {
SONAR_MENU_PHRASES(SONAR_DECLARE_PHRASE)
}  // namespace sonar_text
#undef SONAR_DECLARE_PHRASE
