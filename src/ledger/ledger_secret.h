// Keeping the ledger's password out of everything the program shows.
#pragma once

#include <string>

// Whether a connection string or URI names a password.
bool LedgerConninfoHasPassword(const char* conninfo);
// text with every occurrence of secret replaced by "****".
std::string LedgerScrub(const std::string& text, const std::string& secret);
