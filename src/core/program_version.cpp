#include "core/program_version.h"

const char* ProgramVersionText(void) { return ETHBURN_VERSION_TEXT; }
