// Banner, usage, option help and flash help. The per-edition texts are in
// edition_texts.cpp; this file holds the shared frame around them and the
// flash help, which is the same in every edition.
#include "app/texts.h"

#include "app/edition_texts.h"
#include "core/program_version.h"
#include "platform/platform.h"

namespace {

// Prints the banner, the usage lines and the paged help for the edition a context's PgSuppNic
// selects. FindEdition looks the bits up in kEditions, whose rows tie an edition's texts to its
// usage and help functions, and the Show functions call through the row found. When no bit
// matches, the edition's own text is left out without an error. Texts are null-terminated lists of
// lines, and help is a null-terminated list of such pages, which PrintPages shows with a wait for
// the operator in between.
const char kStarLine[] = "*************************************************************************\n";
// Padded to the 68 columns between "* " and "  *".
const char kNotice[] = "       Copyright (C) ETHBURN developers. All rights reserved.       ";

// PrintLines has no count and stops at the closing nullptr, so new lines must go before it. The
// strings are passed as arguments to "%s", so a percent sign in them would print as it is.
const char* const kFlashHelpPage1[] = {
    "\n",
    "Usage:\n",
    "   ETHBURN /flash [/h | /?] | [/wr] | [/rd SectorNo] | [/er SectorNo] | \n",
    "        [/updatefw] | [/# NICNumber] | [/dump] | [/verify] | [/info] | \n",
    "       [ \n",
    "        [/daship IP] | [/asfip IP] | [/dns IP] | [/gateway IP] | [/subnet IP]|\n",
    "        [/dashmac mac_addr] | [/asf on|off] | [/dhcpv4 on|off]  \n",
    "       ]\n",
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /wr --- Program the flash. \n",
    "      /rd n --- Read the content of Sector n of flash.\n",
    "      /er n --- Erase the content of Sector n of flash.\n",
    "      /updatefw --- Only update the firmware. The setting of configuration\n",
    "                     is remained.\n",
    "      /# NICumber --- Select the traget flash to program.\n",
    "      /dump --- Dump the content of the flash.\n",
    "      /verify --- Verify the firmware of the flash. The configuration setting \n",
    "                  is excluded.\n",
    "      /info --- Show the infomation of the flash.\n",
    nullptr,
};

const char* const kFlashHelpPage2[] = {
    "      /daship IP --- Set the DASH IP. The format of IP has to \n",
    "                   be xxx.xxx.xxx.xxx\n",
    "      /asfip IP --- Set the ASF target IP. The format of IP has to \n",
    "                    be xxx.xxx.xxx.xxx\n",
    "      /dns IP --- Set the DNS IP. The format of IP has to \n",
    "                  be xxx.xxx.xxx.xxx\n",
    "      /gateway IP --- Set the Gateway IP. The format of IP has to \n",
    "                      be xxx.xxx.xxx.xxx\n",
    "      /subnet IP --- Set the Subnet Mask. The format of IP has to \n",
    "                     be xxx.xxx.xxx.xxx\n",
    "      /dashmac mac_addr --- Set the DASH MAC address. The format of mac_addr\n",
    "                            has to be 6 two-digit hexadecimal number \n",
    "                            delimitated with white-space\n",
    "      /asf [on|off] --- Set the ASF feature on or off. \n",
    "      /dhcpv4 [on|off] --- Set the DHCP IPv4 feature on or off. \n",
    nullptr,
};

// The closing nullptr ends the walk in PrintPages and also tells it, one page ahead, that no
// further page follows. A new page needs its place before it.
const char* const* const kFlashHelpPages[] = {kFlashHelpPage1, kFlashHelpPage2, nullptr};

// One edition's row. The two functions take no arguments because each is bound to its own
// edition's texts, so choosing the row is the whole choice.
struct EDITION_ENTRY {
  const EDITION_TEXTS* Texts;
  void (*ShowUsage)(void);
  void (*ShowHelp)(void);
};

// In the order in which the editions are tested against PgSuppNic.
const EDITION_ENTRY kEditions[] = {
    {&EditionTextsAll, ShowErrorMsgAll, ShowHelpMsgAll},
    {&EditionTextsF1, ShowErrorMsgF1, ShowHelpMsgF1},
    {&EditionTextsF10, ShowErrorMsgF10, ShowHelpMsgF10},
    {&EditionTextsG1, ShowErrorMsgG1, ShowHelpMsgG1},
    {&EditionTextsP1, ShowErrorMsgP1, ShowHelpMsgP1},
};

// The edition named by the first bit set in PgSuppNic; nullptr when none is.
const EDITION_ENTRY* FindEdition(PMP_ADAPTER Adapter) {
  // The first match wins, so the table's order decides when several bits are set. The all-family
  // row stands first: a mask with its bit and a family bit, as ExpandEditionFamilies leaves it,
  // still shows the all-family texts.
  for (const EDITION_ENTRY& edition : kEditions) {
    if (Adapter->PgSuppNic & edition.Texts->EditionBit) return &edition;
  }
  return nullptr;
}

// A list holding only the nullptr prints nothing, but the list pointer itself must not be null,
// since it is read before the first test.
void PrintLines(const char* const* lines) {
  for (; *lines; ++lines) PlatPrintf("%s", *lines);
}

void PrintPages(const char* const* const* pages) {
  for (; *pages; ++pages) {
    PrintLines(*pages);
    // Looks one entry ahead, so the wait comes between pages and not after the last: two pages
    // give one wait.
    if (pages[1]) ClickToNextPage();
  }
}

}  // namespace

// Works on the bare bits, so no context is needed, and follows the same table order as
// FindEdition. Without a match the result is an empty string, not nullptr, so it can be printed
// directly. The text is static and must not be freed.
const char* EditionName(ULONG editionBits) {
  for (const EDITION_ENTRY& edition : kEditions) {
    if (editionBits & edition.Texts->EditionBit) return edition.Texts->Name;
  }
  return "";
}

void ShowVersionMsg(PMP_ADAPTER Adapter) {
  const EDITION_ENTRY* edition = FindEdition(Adapter);
  if (!edition) return;
  PlatPrintf("\n");
  PlatPrintf("%s", kStarLine);
  PlatPrintf("%s", edition->Texts->TitleLine);
  PlatPrintf("%s", edition->Texts->ModelLine);
  PlatPrintf("* \tVersion : %s  \t\t\t\t\t        *\n", ProgramVersionText());
  PlatPrintf("* %s  *\n", kNotice);
  PlatPrintf("%s", kStarLine);
}

// The heading appears even when no edition matches; only the usage lines depend on the lookup.
// EthburnMain also uses this when the adapter number is higher than the count of cards found.
void ShowErrorMsg(PMP_ADAPTER Adapter) {
  PlatPrintf("\n");
  PlatPrintf("Argument syntax error!\n");
  PlatPrintf("Usage:\n");
  ShowUsageLines(Adapter);
}

// Kept apart from ShowErrorMsg so that RunProgram can list the usage in its help without the
// syntax error line.
void ShowUsageLines(PMP_ADAPTER Adapter) {
  const EDITION_ENTRY* edition = FindEdition(Adapter);
  if (edition) edition->ShowUsage();
}

// These wrappers give each edition a function that fits the ShowUsage pointer in kEditions. A new
// edition needs one here, one for the help and a row in the table.
void ShowErrorMsgAll(void) { PrintLines(EditionTextsAll.UsageLines); }
void ShowErrorMsgF1(void) { PrintLines(EditionTextsF1.UsageLines); }
void ShowErrorMsgF10(void) { PrintLines(EditionTextsF10.UsageLines); }
void ShowErrorMsgG1(void) { PrintLines(EditionTextsG1.UsageLines); }
void ShowErrorMsgP1(void) { PrintLines(EditionTextsP1.UsageLines); }

void ShowHelpMsg(PMP_ADAPTER Adapter) {
  const EDITION_ENTRY* edition = FindEdition(Adapter);
  if (edition) edition->ShowHelp();
}

// Help goes through PrintPages, unlike the usage lines, so a text of more than one page stops for
// the operator.
void ShowHelpMsgAll(void) { PrintPages(EditionTextsAll.HelpPages); }
void ShowHelpMsgF1(void) { PrintPages(EditionTextsF1.HelpPages); }
void ShowHelpMsgF10(void) { PrintPages(EditionTextsF10.HelpPages); }
void ShowHelpMsgG1(void) { PrintPages(EditionTextsG1.HelpPages); }
void ShowHelpMsgP1(void) { PrintPages(EditionTextsP1.HelpPages); }

void ShowFlashHelpMsg(void) { PrintPages(kFlashHelpPages); }

void ClickToNextPage(void) {
  PlatPrintf("\nPress ENTER to continue...\n");
  // The character read is not looked at; its arrival alone continues. The screen is cleared only
  // afterwards, so the page stays readable until then.
  PlatReadChar();
  PlatClearScreen();
  PlatPrintf("\n\n");
}
