// A Bluetooth device address as the accessory protocols carry it.
#pragma once

#include "runtime/types.h"

// BD_ADDR5 is the most significant byte. All six bytes zero stand for no
// address.
struct BD_ADDR_t {
  U8 BD_ADDR0;
  U8 BD_ADDR1;
  U8 BD_ADDR2;
  U8 BD_ADDR3;
  U8 BD_ADDR4;
  U8 BD_ADDR5;
};
static_assert(sizeof(BD_ADDR_t) == 6);
