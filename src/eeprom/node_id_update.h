// The node ID handed to the controller, and the move to the next identity
// after a verified write of serial production.
#pragma once

#include "core/adapter.h"

void Update_MAC_NODEID(PMP_ADAPTER Adapter);
// After a verified write: the controller takes the node ID, the file is
// advanced (committed here unless the flow did it already) and the image in
// memory moves on with it.
void Update_P1CFG(PMP_ADAPTER Adapter);
SHORT inc_node(char* line, const UCHAR* data);
ULONG flength(const char* name);
