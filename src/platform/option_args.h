// The argument-list helpers of the option parsers that take their options
// off the list before the program's own command line is read: the platform
// options, the ledger's and the operator's.
#pragma once

#include <cstddef>

// Removes count arguments from index at on; the list's closing null pointer
// moves along with it.
void OptionArgsRemove(int* argc, char** argv, int at, int count);

// Whether arg is the option name: "--name" alone, or "--name=VALUE" where
// inlineValue allows it; *value is then VALUE, else nullptr.
bool OptionArgIs(const char* arg, const char* name, bool inlineValue, const char** value);

// Whether the count operands after argv[at] are there. An operand never
// starts with "--": that is the next option, and the operand was left out.
bool OptionOperandsGiven(int argc, char** argv, int at, int count);

// The row of an option table (rows with a name) that arg names, with its
// value when inlineValue(row) lets the option take one as "--name=VALUE";
// nullptr when arg names none of them.
template <typename Row, size_t N, typename InlineValue>
const Row* FindOptionRow(const char* arg, const Row (&rows)[N], InlineValue inlineValue, const char** value) {
  for (const Row& row : rows) {
    if (OptionArgIs(arg, row.name, inlineValue(row), value)) return &row;
  }
  return nullptr;
}
