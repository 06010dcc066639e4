// The program's version: the project's, the same in every executable, the
// banner, the log and the package.
#pragma once

const char* ProgramVersionText(void);
