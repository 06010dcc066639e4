// Taking the SPI flash over from the management side and handing it back.
// It sits above the SPI commands and the management CPU's registers, since
// the hand-back restarts the management CPU.
#pragma once

#include "core/adapter.h"

// Takes the flash over; records in BIOSENABLEDASH whether the host had to
// switch the management function on.
void FlashConfigEnable(PMP_ADAPTER Adapter);
// Hands the flash back; restarts the management CPU when BIOSENABLEDASH says
// the host switched the management function on.
void FlashConfigDisable(PMP_ADAPTER Adapter);
