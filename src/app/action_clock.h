// The time one action of an adapter takes: the simulated board's virtual
// time where there is one (what the parts themselves would take), and the
// time on the wall.
#pragma once

// At the start of an action.
void ActionClockStart(void);
// The virtual time since the start; false on a real machine.
bool ActionClockVirtualUs(unsigned long long* us);
long long ActionClockWallUs(void);
// The action's time for the operator: virtual where known, else the wall's.
double ActionClockSeconds(void);
