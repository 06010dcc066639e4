// The SPI flash programming mode.
#pragma once

#include "frame/adapter.h"

SHORT PgFlash(PMP_ADAPTER Adapter);
