// Chip identification: model, family, capabilities, layout and file names.
#pragma once

#include "frame/adapter.h"

SHORT CheckMacVersion(PMP_ADAPTER Adapter);
