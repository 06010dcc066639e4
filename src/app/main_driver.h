// The main driver: context, banner, parse, discovery, selection, dispatch.
#pragma once

#include "core/adapter.h"

// The whole run of one edition, platform options included; returns the exit code.
int RunProgram(int argc, char** argv, ULONG editionBits);
// The program's own main, after the platform options were taken off.
SHORT EthburnMain(int argc, char** argv, ULONG editionBits);

void IncG11LEDDrivingCap(PMP_ADAPTER Adapter);
void DecG11LEDDrivingCap(PMP_ADAPTER Adapter);
void CallBiosViaInt15(ULONG version);
