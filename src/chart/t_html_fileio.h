// The page toolkit's file calls: page files opened by their card file names
// (mapped into the unit's root) and read at the record's offset.
#pragma once

#include "vendorkit/htk_page.h"

int pb_fileopen(unsigned char* filename, ht_file* fp);
int pb_fileclose(ht_file* fp);
unsigned char pb_readbyte(ht_file* fp);
// Two bytes, the first the low one.
unsigned short pb_readword(ht_file* fp);
// Four bytes little-endian, in 32 bits whatever the host's long.
unsigned long pb_readlong(ht_file* fp);
// Up to *size bytes; *size := the count read.
void pb_readblock(unsigned char* buffer, unsigned* size, ht_file* fp);
