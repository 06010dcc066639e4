// Banner, usage, help and flash help of the five editions.
#pragma once

#include "core/adapter.h"

void ShowVersionMsg(PMP_ADAPTER Adapter);
void ShowErrorMsg(PMP_ADAPTER Adapter);
void ShowErrorMsgAll(void);
void ShowErrorMsgF1(void);
void ShowErrorMsgF10(void);
void ShowErrorMsgG1(void);
void ShowErrorMsgP1(void);
void ShowHelpMsg(PMP_ADAPTER Adapter);
void ShowHelpMsgAll(void);
void ShowHelpMsgF1(void);
void ShowHelpMsgF10(void);
void ShowHelpMsgG1(void);
void ShowHelpMsgP1(void);
void ShowFlashHelpMsg(void);
void ClickToNextPage(void);

// The edition's usage lines alone (after "Usage:\n"), for the platform --help page.
void ShowUsageLines(PMP_ADAPTER Adapter);

// The edition's name ("F1BURN") for the edition bits of an executable.
const char* EditionName(ULONG editionBits);
