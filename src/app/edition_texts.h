// The texts that differ between the editions: banner title and model lines,
// usage lines and option help pages.
#pragma once

#include "core/types.h"

struct EDITION_TEXTS {
  ULONG EditionBit;                      // the PgSuppNic bit that selects this edition
  const char* Name;                      // "F1BURN"
  const char* TitleLine;                 // banner line 3
  const char* ModelLine;                 // banner line 4
  const char* const* UsageLines;         // nullptr-terminated
  const char* const* const* HelpPages;   // nullptr-terminated list of nullptr-terminated pages
};

extern const EDITION_TEXTS EditionTextsAll;
extern const EDITION_TEXTS EditionTextsF1;
extern const EDITION_TEXTS EditionTextsF10;
extern const EDITION_TEXTS EditionTextsG1;
extern const EDITION_TEXTS EditionTextsP1;
