/*
 * Defines the card folder and debug switch, both initially zero.
 */
#include "lakechart/cl_globals.h"

char SCFPath[128] = {};
int Dbug = 0;
