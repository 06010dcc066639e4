// Finding the supported controllers on the PCI buses.
#pragma once

#include "core/adapter.h"

BOOLEAN SetBusNumMask(PMP_ADAPTER Adapter);
UCHAR EnumerateAdapters(PMP_ADAPTER Adapter);
