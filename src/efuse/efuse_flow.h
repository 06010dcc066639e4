// The eFuse programming mode.
#pragma once

#include "core/adapter.h"

SHORT PgEfuse(PMP_ADAPTER Adapter);
