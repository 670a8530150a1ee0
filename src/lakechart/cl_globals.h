// The lake-chart library's card-wide globals that several of its modules read:
// the card folder that every card file name starts with, and the debug switch
// that turns the timing statistics on. The card set-up fills them.
#pragma once

// The card folder: the slot path followed by "ScMaster/" (empty until a card is set up).
extern char SCFPath[128];
// Non-zero while the timing statistics are wanted; 0 in normal use.
extern int Dbug;
