// The eFuse programming mode.
#pragma once

#include "frame/adapter.h"

SHORT PgEfuse(PMP_ADAPTER Adapter);
