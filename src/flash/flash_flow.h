// The SPI flash programming mode.
#pragma once

#include "core/adapter.h"

SHORT PgFlash(PMP_ADAPTER Adapter);
