// The settings in force for this run.
#include "core/settings.h"

namespace {

ETHBURN_SETTINGS g_settings = {
    "Yb3%Kd7!Jf2&Nh5#",
    "MJ4TQX8WBZ2LPV6R",
    "k7Pq2Lm9Xw4Rz6Tb",
    "Hq4v!Tmw82&pLxe95z",
    {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x2B, 0xD8, 0x66, 0x1F, 0xA3,
     0x70, 0xC9, 0x4E, 0x12, 0xB5, 0x8D, 0x29, 0xF6, 0x63, 0x0B},
};

}  // namespace

const ETHBURN_SETTINGS* EthburnSettings() { return &g_settings; }
