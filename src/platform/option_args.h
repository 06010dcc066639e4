// The argument-list helpers of the option parsers that take their options
// off the list before the program's own command line is read: the platform
// options, the ledger's and the operator's.
#pragma once

// Removes count arguments from index at on; the list's closing null pointer
// moves along with it.
void OptionArgsRemove(int* argc, char** argv, int at, int count);

// Whether arg is the option name: "--name" alone, or "--name=VALUE" where
// inlineValue allows it; *value is then VALUE, else nullptr.
bool OptionArgIs(const char* arg, const char* name, bool inlineValue, const char** value);

// Whether the count operands after argv[at] are there. An operand never
// starts with "--": that is the next option, and the operand was left out.
bool OptionOperandsGiven(int argc, char** argv, int at, int count);
