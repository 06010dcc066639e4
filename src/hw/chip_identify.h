// Chip identification: model, family, capabilities, layout and file names.
#pragma once

#include "core/adapter.h"

SHORT CheckMacVersion(PMP_ADAPTER Adapter);
