// Entry point of one edition; ETHBURN_EDITION_BITS is set per executable.
#include "app/main_driver.h"

#ifndef ETHBURN_EDITION_BITS
#define ETHBURN_EDITION_BITS 0x1
#endif

int main(int argc, char** argv) { return RunProgram(argc, argv, ETHBURN_EDITION_BITS); }
