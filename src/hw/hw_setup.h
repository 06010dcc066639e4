// The register fix-up applied once the chip model is known.
#pragma once

#include "core/adapter.h"

void SetupHwAfterIdentifyChipType(PMP_ADAPTER Adapter);
