// The microsecond stall, measured on the controller's own timer.
#pragma once

#include "core/adapter.h"

void KeStallExecutionProcessor(PMP_ADAPTER Adapter, USHORT MicroSec);
