// The built-in store-demo scripts: only English has one; the other
// languages play the fixed sequence unless a card brings a script.
#include <cstring>

#include "runtime/language.h"
#include "ui/t_keyboard_pos.h"

namespace {

// The English script: the splash, then full-screen photos of about 8 s
// between the views with their balloons, and the splash again. The photos are PHOTO1.PNG to
// PHOTO4.PNG of the flash folder "/usr/torvex/posphoto/480_800/", drawn at
// build time (a card holding a file of the same name shows that one instead).
constexpr char kEnglish[] = R"SCRIPT(// The built-in store demonstration (English).
// One command a line; the demo timer runs one line at each expiry.
CHAPTER MAIN
EXITMESSAGEBOX
SET SSRW 0
SET SDBO 2
SPLASH
WAIT 4
PHOTO PHOTO1.PNG
WAIT 8
PHOTO OFF
VIEW 2D VIEW
BALLOON 420 250 330 3 "Sonar you can read"
CHIRP sonar shows fish arcs,
structure and the bottom in
sharp detail.
ENDBALLOON
WAIT 8
NOBALLOON
PHOTO PHOTO2.PNG
WAIT 8
PHOTO OFF
VIEW 2D ZOOM VIEW
BALLOON 420 250 330 3 "Zoom in on the fish"
[BU]The zoom view doubles the
[BU]detail near the bottom.
Press + and - to change it.
ENDBALLOON
WAIT 8
NOBALLOON
PHOTO PHOTO3.PNG
WAIT 8
PHOTO OFF
VIEW SNAPSHOT AND RECORDING VIEW
BALLOON 330 250 380 3 "Keep what you see"
Hold MARK to save the screen.
Record sonar to the card and
play it back later.
ENDBALLOON
WAIT 8
NOBALLOON
PHOTO PHOTO4.PNG
WAIT 8
PHOTO OFF
SPLASH
WAIT 4
VIEW 2D VIEW
WAIT 6
ENDCHAPTER
)SCRIPT";

}  // namespace

const char* T_POS_pcInternalScript(U32 u32Language, U32* pu32Size) {
  if (u32Language != LANGUAGE_ENGLISH) {
    if (pu32Size != nullptr) *pu32Size = 0;
    return nullptr;
  }
  if (pu32Size != nullptr) *pu32Size = static_cast<U32>(sizeof kEnglish - 1);
  return kEnglish;
}
