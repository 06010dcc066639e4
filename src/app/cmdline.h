// The command-line parser.
#pragma once

#include "core/adapter.h"

SHORT ParseArg(PMP_ADAPTER Adapter, int argc, char** argv);
// nodeId comes without a size, so the function cannot check it.
BOOLEAN Str2NodeId(const char* text, UCHAR* nodeId);
BOOLEAN Str2UUID(const char* text, UCHAR* uuid);
