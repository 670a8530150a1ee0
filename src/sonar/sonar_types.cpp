#include "sonar/sonar_types.h"

U32 g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
