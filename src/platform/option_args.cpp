#include "platform/option_args.h"

#include <cstring>

void OptionArgsRemove(int* argc, char** argv, int at, int count) {
  for (int i = at; i + count <= *argc; ++i) argv[i] = argv[i + count];
  *argc -= count;
}

bool OptionArgIs(const char* arg, const char* name, bool inlineValue, const char** value) {
  *value = nullptr;
  size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0) return false;
  if (arg[n] == '\0') return true;
  if (arg[n] != '=' || !inlineValue) return false;
  *value = arg + n + 1;
  return true;
}

bool OptionOperandsGiven(int argc, char** argv, int at, int count) {
  if (at + count >= argc) return false;
  for (int k = 1; k <= count; ++k) {
    if (strncmp(argv[at + k], "--", 2) == 0) return false;
  }
  return true;
}
