// The register fix-up applied once the chip model is known.
#pragma once

#include "frame/adapter.h"

void SetupHwAfterIdentifyChipType(PMP_ADAPTER Adapter);
