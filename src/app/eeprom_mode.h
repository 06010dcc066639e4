// The EEPROM programming mode: PgEeprom combines the EEPROM actions with the
// eFuse bookkeeping of the models whose EEPROM autoload carries eFuse data.
#pragma once

#include "core/adapter.h"

SHORT PgEeprom(PMP_ADAPTER Adapter);
