// The node-ID input files of the command line: /mapmac reads a text dump,
// /fmac a file of twelve hexadecimal digits.
#pragma once

#include "core/adapter.h"

// The node ID of /mapmac: bytes 0x0E-0x13 of a text dump of 128 bytes.
SHORT ReadNodeIdFromMapFile(PMP_ADAPTER Adapter, const char* name);
// The node ID of /fmac: version 1 holds twelve hexadecimal digits.
SHORT ReadNodeIdFromFile(PMP_ADAPTER Adapter, ULONG version, const char* name);
