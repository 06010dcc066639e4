// Banner, usage and help texts (placeholder).
#include "frame/texts.h"

#include "platform/platform.h"

// One function here prints the argument-error line and a bare usage heading; the others have empty
// bodies, so calling them prints nothing and ClickToNextPage returns at once without waiting.
void ShowVersionMsg(PMP_ADAPTER) {}
void ShowErrorMsg(PMP_ADAPTER) { PlatPrintf("\nArgument syntax error!\nUsage:\n"); }
void ShowErrorMsgAll(void) {}
void ShowErrorMsgF1(void) {}
void ShowErrorMsgF10(void) {}
void ShowErrorMsgG1(void) {}
void ShowErrorMsgP1(void) {}
void ShowHelpMsg(PMP_ADAPTER) {}
void ShowHelpMsgAll(void) {}
void ShowHelpMsgF1(void) {}
void ShowHelpMsgF10(void) {}
void ShowHelpMsgG1(void) {}
void ShowHelpMsgP1(void) {}
void ShowFlashHelpMsg(void) {}
void ClickToNextPage(void) {}
void ShowUsageLines(PMP_ADAPTER) {}
