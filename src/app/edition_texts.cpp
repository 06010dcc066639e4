// The edition texts: for each edition its banner title and model lines, its
// usage lines and its option help pages, each in one place. Every string is
// one console output call.
#include "app/edition_texts.h"

#include "core/adapter.h"

// ---- ETHBURN: every family ------------------------------------------------

namespace {

// Holds the console text of five program editions as constant tables, with no logic of its own.
// Two levels of arrays feed one EDITION_TEXTS record per edition: a usage array, and a list of
// help pages in which a page is itself an array of strings. The arrays sit in unnamed namespaces,
// so other translation units can reach them only through the records. No count is stored, so a
// nullptr ends both the string arrays and the page lists. The program name is spelled out inside
// the strings, so renaming an edition means editing its usage and examples too.
const char* const kAllUsage[] = {
    "   ETHBURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n",
    "           [/# NICNumber] [/nodeid HexNODEID] [/svid HexSVID HexSMID]\n",
    "           [/uuid HexUUID] [/vMAC] [/cfgnchg] [/direct] [/manchg] [/snnchg]\n",
    "           [/ewephy] [/ewgphy] [/barmac] [/mapmac MapFile]\n",
    "           [/maciob] /efuse | /eeprom [/fmac version filename] [/nicmac]\n",
    "           [/93c46 | /93c56 | /93c66] [/wa] [/nchkac]\n",
    "           [/effreep] [/efwsn] [/efcpeep] [/callbios version] [/wroobnid] \n",
    "           [/ewmacdbg HexValue] [/wrcrsid] [/clrpara HexClrParaFlag]\n",
    "           [/cpcfg CfgFileName] [/eepsize HexSize]\n",
    nullptr,
};

// C++ joins adjacent string literals, so a comma dropped between two entries would still compile
// and turn two output calls into one. The blank source lines only group the options and add no
// entry, which leaves this page 14 strings long. The line calling /w the default describes
// behaviour that is set outside these tables, so the two have to change together.
const char* const kAllHelpPage1[] = {
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /v --- View information with each Adapter \n",
    "      /r --- Read EEPROM or EFuse content to standard output.\n",

    "      /w --- Write EEPROM or EFuse according to configuration file.\n",
    "             This is the default action if no other action specified.\n",

    "      /c HexOffset HexValue\n",
    "         --- Write a byte value into the offset of EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: ETHBURN /c 04 6A\n",

    "      /d NICnumber\n",
    "         --- Dump one of Multi_NIC EEPROM content into map file.\n",
    "             Example: ETHBURN /d 1\n",
    nullptr,
};

// The NODEID example has 12 hex digits, the length of a 48-bit MAC address: 02 C0 DE 00 12 34. Its
// leading 02 sets the locally administered bit, so it cannot clash with an address from a vendor's
// assigned range. The UUID example has 32 digits for 16 bytes and is written without the usual
// dashes.
const char* const kAllHelpPage2[] = {
    "      /l --- Load EEPROM content from map file.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /b --- Dump binary data that EEPROM content to bin file.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /nodeid HexNODEID\n",
    "         --- Program NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: ETHBURN /nodeid 02C0DE001234\n",

    "      /svid HexSVID HexSMID\n",
    "         --- Program SVID and SMID into EEPROM or EFuse.\n",
    "             Example: ETHBURN /svid C0DE D002\n",

    "      /uuid HexUUID\n",
    "         --- Program UUID into EEPROM.\n",
    "             This action only support VXG5.\n",
    "             Example: ETHBURN /uuid 00112233445566778899AABBCCDDEEFF\n",

    "      /#  NICnumber\n",
    "         --- Select one of Multi_NIC.\n",
    "             Example: ETHBURN /# 1\n",
    nullptr,
};

// None of the switches on this page takes a value, so a heading and its example differ only by the
// program name. /efuse and /eeprom name the memory to program, and examples on later pages combine
// one of them with a second option.
const char* const kAllHelpPage3[] = {
    "      /vMAC\n",
    "         --- Display SVID, SDID and MACID with each Adapter .\n",
    "             Example: ETHBURN /vMAC \n",

    "      /cfgnchg\n",
    "         --- Don't Change Configuration File.\n",
    "             Example: ETHBURN /cfgnchg \n",

    "      /efuse\n",
    "         --- Programming EFUSE.\n",
    "             Example: ETHBURN /efuse \n",

    "      /eeprom\n",
    "         --- Programming EEPROM.\n",
    "             Example: ETHBURN /eeprom \n",

    "      /direct\n",
    "         --- Using Direct Access Mode To Access PCI Configuration Space.\n",
    "             Example: ETHBURN /direct \n",
    nullptr,
};

// /ewgphy takes three values and /ewephy two, because only the first addresses a page. In the
// example, 0 1 1234 means page 0, register 1, value 0x1234. Users type the digits without the 0x
// prefix that the explanation line shows.
const char* const kAllHelpPage4[] = {
    "      /manchg\n",
    "         --- Don't Change Mac Address.\n",
    "             Example: ETHBURN /manchg \n",

    "      /snnchg\n",
    "         --- Don't Change Serial Number.\n",
    "             Example: ETHBURN /snnchg \n",

    "      /ewgphy HexPageNum HexGPhyReg HexGPhyVal\n",
    "         --- Setting GPhy through Efuse.\n",
    "             Example: Setting GPhy Page 0 Reg 1 Value 0x1234.\n",
    "                      ETHBURN /efuse /ewgphy 0 1 1234\n",

    "      /ewephy HexEPhyReg HexEPhyVal\n",
    "         --- Setting EPhy through Efuse.\n",
    "             Example: Setting EPhy Reg 1 Value 0x1234.\n",
    "                      ETHBURN /efuse /ewephy 1 1234\n",

    "      /barmac\n",
    "         --- Program Manual-Entered NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: ETHBURN /efuse /barmac\n",
    nullptr,
};

// At 22 strings this is the longest page of the edition, so it would be the first to outgrow a
// 25-line console if entries were added. The quotes around the sample NodeId are escaped because
// they are part of the printed text. /maciob handles a single byte, hence the two-digit 12 in its
// example.
const char* const kAllHelpPage5[] = {
    "      /mapmac MapFile\n",
    "         --- Program Map File's NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: ETHBURN /efuse /mapmac F2.map\n",

    "      /maciob HexMacIoReg HexMacIoVal\n",
    "         --- Setting MacIo(BYTE) through Efuse.\n",
    "             Example: Setting MacIo Reg 1 Value 0x12.\n",
    "                      ETHBURN /efuse /maciob 1 12\n",

    "      /fmac Version Filename\n",
    "         --- Program File's NODEID into EEPROM or Efuse.\n",
    "             NodeId Format of version 1 is \"001122334455\".\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: ETHBURN /efuse /fmac 1 NodeId.txt\n",

    "      /nicmac\n",
    "         --- Program NIC's NODEID into EEPROM or Efuse.\n",
    "             Example: ETHBURN /efuse /nicmac\n",

    "      /93c46\n",
    "         --- The Sepcified EEPROM Type is 93c46.\n",
    "             Example: ETHBURN /eeprom /93c46.\n",

    "      /93c56\n",
    "         --- The Sepcified EEPROM Type is 93c56.\n",
    "             Example: ETHBURN /eeprom /93c56.\n",
    nullptr,
};

// The 93c66 entry continues the chip types of the previous page; the 93c46, 93c56 and 93c66 hold
// 128, 256 and 512 bytes. /effreep and /efcpeep both involve the two memories, but the first
// programs the EFuse from the EEPROM while the second only compares them. The difference matters,
// since a blown fuse cannot be restored.
const char* const kAllHelpPage6[] = {
    "      /93c66\n",
    "         --- The Sepcified EEPROM Type is 93c66.\n",
    "             Example: ETHBURN /eeprom /93c66.\n",

    "      /effreep\n",
    "         --- PG EEPROM Content to EFuse.\n",
    "             Example: ETHBURN /efuse /effreep.\n",

    "      /efwsn\n",
    "         --- Not Skip Writing SN to EFuse.\n",
    "             Example: ETHBURN /efuse /efwsn.\n",

    "      /efcpeep\n",
    "         --- Compare Efuse and EEPROM Contetnt.\n",
    "             Example: ETHBURN /efuse /efcpeep.\n",

    "      /callbios version\n",
    "         --- Call Bios.\n",
    "             Example: ETHBURN /efuse /callbios 1.\n",
    nullptr,
};

// This is the only edition that documents both /wrcrsid and /wroobnid; the others list one of them
// or neither. The /clrpara example ties flag 1 to the Ethernet Phy parameters, so that sentence
// has to follow if the meaning of the flag changes.
const char* const kAllHelpPage7[] = {
    "      /ewmacdbg HexValue\n",
    "         --- Setting MACDBG Reg through efuse.\n",
    "             Example: ETHBURN /efuse /ewmacdbg 21.\n",

    "      /wrcrsid\n",
    "         --- Write Card Reader SVID SDID according to configuration file.\n",
    "             Example: ETHBURN /efuse /wrcrsid.\n",

    "      /wroobnid\n",
    "         --- Write Mac Address to OOB via Efuse.\n",
    "             Example: ETHBURN /efuse /wroobnid.\n",

    "      /clrpara HexClrParaFlag\n",
    "         --- Clear Efuse Parameters according to HexClrParaFlag.\n",
    "             Example: Clear Ethernet Phy parameters.\n",
    "             ETHBURN /efuse /clrpara 1.\n",

    "      /cpcfg CfgFileName \n",
    "         --- Compare CfgFile with EEPROM/Efuse Content.\n",
    "             Example: Compare Efuse content with a.cfg.\n",
    "                      ETHBURN /efuse /cpcfg a.cfg\n",
    nullptr,
};

// /wa and /nchkac are offered in this edition alone. The /eepsize value is hexadecimal: 80 is 8 *
// 16 = 128 bytes, which is the capacity of a 93c46. A user who typed 128 would be naming 0x128, or
// 296 bytes.
const char* const kAllHelpPage8[] = {
    "      /eepsize HexSize \n",
    "         --- PG EEPROM according to HexSize.\n",
    "             Example: PG EEPROM 128 bytes.\n",
    "                      ETHBURN /eeprom /eepsize 80 \n",

    "      /wa\n",
    "         --- Doing Autoload On Windows Platform.\n",
    "             Example: ETHBURN /wa\n",

    "      /nchkac\n",
    "         --- Bypass Check Power Status on Windows Platform.\n",
    "             Example: ETHBURN /nchkac\n",
    nullptr,
};

// Array order is page order, and the "Option:" heading exists only on the first page, so that page
// has to lead. A page defined above but left out here still compiles and simply cannot be reached.
// A nullptr placed too early would hide the pages after it.
const char* const* const kAllHelpPages[] = {
    kAllHelpPage1, kAllHelpPage2, kAllHelpPage3, kAllHelpPage4,
    kAllHelpPage5, kAllHelpPage6, kAllHelpPage7, kAllHelpPage8,
    nullptr,
};
}  // namespace

// The values are matched to the EDITION_TEXTS members by position, and three of them in a row are
// string literals, so the order needs care. With tab stops every 8 columns, counted from 0, the
// title text fills columns 8 to 54, the two tabs lead to 56 and 64, and eight spaces put the
// closing star in column 72. One more letter in the name would fill column 55 and push the star to
// 80.
const EDITION_TEXTS EditionTextsAll = {
    SUPP_NIC_ALL,
    "ETHBURN",
    "* \tETHBURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXF1/VXG1/VXP1 Family Ethernet Controller*\n",
    kAllUsage,
    kAllHelpPages,
};

// ---- F1BURN: the F family -------------------------------------------------

namespace {

// Continuation lines are indented by 10 columns so that they start under the first option: three
// spaces, the six letters of the program name and one space. Compared with kAllUsage, this text
// leaves out /uuid, /wroobnid, /wa and /nchkac.
const char* const kF1Usage[] = {
    "   F1BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n",
    "          [/# NICNumber] [/nodeid HexNODEID] [/svid HexSVID HexSMID]\n",
    "          [/vMAC] [/cfgnchg] [/direct] [/manchg] [/snnchg] [/ewephy]\n",
    "          [/ewgphy] [/barmac] [/mapmac MapFile] [/maciob] /efuse | /eeprom\n",
    "          [/fmac version filename] [/nicmac] [/93c46 | /93c56 | /93c66]\n",
    "          [/effreep] [/efwsn] [/efcpeep] [/callbios version] \n",
    "          [/ewmacdbg HexValue] [/wrcrsid] [/clrpara HexClrParaFlag]\n",
    "          [/cpcfg CfgFileName] [/eepsize HexSize]\n",
    nullptr,
};

// In the /c example, 04 is the offset and 6A the value, so the byte at offset 4 becomes 0x6A. Both
// are hexadecimal, so an offset typed as 10 means 16. Apart from the program name the wording
// equals kAllHelpPage1, and a change to one usually belongs in the other.
const char* const kF1HelpPage1[] = {
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /v --- View information with each Adapter \n",
    "      /r --- Read EEPROM or EFuse content to standard output.\n",

    "      /w --- Write EEPROM or EFuse according to configuration file.\n",
    "             This is the default action if no other action specified.\n",

    "      /c HexOffset HexValue\n",
    "         --- Write a byte value into the offset of EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /c 04 6A\n",

    "      /d NICnumber\n",
    "         --- Dump one of Multi_NIC EEPROM content into map file.\n",
    "             Example: F1BURN /d 1\n",
    nullptr,
};

// Where kAllHelpPage2 speaks of a map file in general, the /l entry here names F3.map, so the text
// depends on the name the load action uses. There is no /uuid entry, which makes the page 14
// strings long instead of 18.
const char* const kF1HelpPage2[] = {
    "      /l --- Load EEPROM content from F3.map.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /b --- Dump binary data that EEPROM content to bin file.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /nodeid HexNODEID\n",
    "         --- Program NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /nodeid 02C0DE001234\n",

    "      /svid HexSVID HexSMID\n",
    "         --- Program SVID and SMID into EEPROM or EFuse.\n",
    "             Example: F1BURN /svid C0DE D002\n",

    "      /#  NICnumber\n",
    "         --- Select one of Multi_NIC.\n",
    "             Example: F1BURN /# 1\n",
    nullptr,
};

// The wording follows kAllHelpPage3 with another program name. kF1Usage puts /efuse and /eeprom
// outside the square brackets with a bar between them, the usual notation for a choice of one, and
// these two entries explain that choice.
const char* const kF1HelpPage3[] = {
    "      /vMAC\n",
    "         --- Display SVID, SDID and MACID with each Adapter .\n",
    "             Example: F1BURN /vMAC \n",

    "      /cfgnchg\n",
    "         --- Don't Change Configuration File.\n",
    "             Example: F1BURN /cfgnchg \n",

    "      /efuse\n",
    "         --- Programming EFUSE.\n",
    "             Example: F1BURN /efuse \n",

    "      /eeprom\n",
    "         --- Programming EEPROM.\n",
    "             Example: F1BURN /eeprom \n",

    "      /direct\n",
    "         --- Using Direct Access Mode To Access PCI Configuration Space.\n",
    "             Example: F1BURN /direct \n",
    nullptr,
};

// /manchg and /snnchg are negative switches: giving one holds a change back, and leaving it out is
// the case in which the change may happen. /barmac takes no value because the NODEID is entered by
// hand, whereas /nodeid on kF1HelpPage2 carries it on the command line.
const char* const kF1HelpPage4[] = {
    "      /manchg\n",
    "         --- Don't Change Mac Address.\n",
    "             Example: F1BURN /manchg \n",

    "      /snnchg\n",
    "         --- Don't Change Serial Number.\n",
    "             Example: F1BURN /snnchg \n",

    "      /ewgphy HexPageNum HexGPhyReg HexGPhyVal\n",
    "         --- Setting GPhy through Efuse.\n",
    "             Example: Setting GPhy Page 0 Reg 1 Value 0x1234.\n",
    "                      F1BURN /efuse /ewgphy 0 1 1234\n",

    "      /ewephy HexEPhyReg HexEPhyVal\n",
    "         --- Setting EPhy through Efuse.\n",
    "             Example: Setting EPhy Reg 1 Value 0x1234.\n",
    "                      F1BURN /efuse /ewephy 1 1234\n",

    "      /barmac\n",
    "         --- Program Manual-Entered NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /efuse /barmac\n",
    nullptr,
};

// /mapmac, /fmac and /nicmac differ in where the NODEID comes from: a map file, a text file or the
// NIC itself. /fmac expects the version before the file name, and the version decides the format
// of the file. Version 1 means 12 hex digits in a row with no separators, as in the quoted sample.
const char* const kF1HelpPage5[] = {
    "      /mapmac MapFile\n",
    "         --- Program Map File's NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /efuse /mapmac F2.map\n",

    "      /maciob HexMacIoReg HexMacIoVal\n",
    "         --- Setting MacIo(BYTE) through Efuse.\n",
    "             Example: Setting MacIo Reg 1 Value 0x12.\n",
    "                      F1BURN /efuse /maciob 1 12\n",

    "      /fmac Version Filename\n",
    "         --- Program File's NODEID into EEPROM or Efuse.\n",
    "             NodeId Format of version 1 is \"001122334455\".\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /efuse /fmac 1 NodeId.txt\n",

    "      /nicmac\n",
    "         --- Program NIC's NODEID into EEPROM or Efuse.\n",
    "             Example: F1BURN /efuse /nicmac\n",

    "      /93c46\n",
    "         --- The Sepcified EEPROM Type is 93c46.\n",
    "             Example: F1BURN /eeprom /93c46.\n",

    "      /93c56\n",
    "         --- The Sepcified EEPROM Type is 93c56.\n",
    "             Example: F1BURN /eeprom /93c56.\n",
    nullptr,
};

// /efwsn is worded as a double negative: writing the serial number to the EFuse is normally
// skipped, and the switch turns that skipping off. Rewording it as a plain "skip" would reverse
// its meaning for the user.
const char* const kF1HelpPage6[] = {
    "      /93c66\n",
    "         --- The Sepcified EEPROM Type is 93c66.\n",
    "             Example: F1BURN /eeprom /93c66.\n",

    "      /effreep\n",
    "         --- PG EEPROM Content to EFuse.\n",
    "             Example: F1BURN /efuse /effreep.\n",

    "      /efwsn\n",
    "         --- Not Skip Writing SN to EFuse.\n",
    "             Example: F1BURN /efuse /efwsn.\n",

    "      /efcpeep\n",
    "         --- Compare Efuse and EEPROM Contetnt.\n",
    "             Example: F1BURN /efuse /efcpeep.\n",

    "      /callbios version\n",
    "         --- Call Bios.\n",
    "             Example: F1BURN /efuse /callbios 1.\n",
    nullptr,
};

// With /wroobnid absent and no /wa or /nchkac to show, /eepsize fits on this page instead of
// needing an eighth. The result is 18 strings, still below the 22 of kF1HelpPage5.
const char* const kF1HelpPage7[] = {
    "      /ewmacdbg HexValue\n",
    "         --- Setting MACDBG Reg through efuse.\n",
    "             Example: F1BURN /efuse /ewmacdbg 21.\n",

    "      /wrcrsid\n",
    "         --- Write Card Reader SVID SDID according to configuration file.\n",
    "             Example: F1BURN /efuse /wrcrsid.\n",

    "      /clrpara HexClrParaFlag\n",
    "         --- Clear Efuse Parameters according to HexClrParaFlag.\n",
    "             Example: Clear Ethernet Phy parameters.\n",
    "             F1BURN /efuse /clrpara 1.\n",

    "      /cpcfg CfgFileName \n",
    "         --- Compare CfgFile with EEPROM/Efuse Content.\n",
    "             Example: Compare Efuse content with a.cfg.\n",
    "                      F1BURN /efuse /cpcfg a.cfg\n",

    "      /eepsize HexSize \n",
    "         --- PG EEPROM according to HexSize.\n",
    "             Example: PG EEPROM 128 bytes.\n",
    "                      F1BURN /eeprom /eepsize 80 \n",
    nullptr,
};

// The closing nullptr shares a line with the last page, so a new page has to be inserted in front
// of it. An entry placed behind it would never be seen by a reader that stops at the terminator.
const char* const* const kF1HelpPages[] = {
    kF1HelpPage1, kF1HelpPage2, kF1HelpPage3, kF1HelpPage4,
    kF1HelpPage5, kF1HelpPage6, kF1HelpPage7, nullptr,
};
}  // namespace

// This record is the only place in the tables where SUPP_NIC_F1 meets its strings, so both have to
// describe the same chips. The title is one letter shorter than the ETHBURN one and ends in column
// 53, but the first tab still leads to 56 and the closing star stays in column 72.
const EDITION_TEXTS EditionTextsF1 = {
    SUPP_NIC_F1,
    "F1BURN",
    "* \tF1BURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXF1 Family Ethernet Controller            *\n",
    kF1Usage,
    kF1HelpPages,
};

// ---- F10BURN: model F10 ---------------------------------------------------

namespace {

// The brackets nest /callbios inside /efcpeep, which presents it as an addition to the comparison;
// the other usages that list /callbios show it as an option of its own. Compared with kF1Usage,
// /wrcrsid and /clrpara are gone, which brings the text down to seven strings.
const char* const kF10Usage[] = {
    "   F10BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n",
    "          [/# NICNumber] [/nodeid HexNODEID] [/svid HexSVID HexSMID]\n",
    "          [/vMAC] [/cfgnchg] [/direct] [/manchg] [/snnchg] [/ewephy]\n",
    "          [/ewgphy] [/barmac] [/mapmac MapFile] [/maciob] /efuse | /eeprom\n",
    "          [/fmac version filename] [/nicmac] [/93c46 | /93c56 | /93c66]\n",
    "          [/effreep] [/efwsn] [/efcpeep [/callbios version]] \n",
    "          [/ewmacdbg HexValue] [/cpcfg CfgFileName] [/eepsize HexSize]\n",
    nullptr,
};

// /d and /l on the next page work in opposite directions: /d writes EEPROM content to a map file
// and /l loads it from one. Only /d takes a NIC number, while /l is limited to the first adapter
// found. /? and /h have separate entries with the same text because they are synonyms.
const char* const kF10HelpPage1[] = {
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /v --- View information with each Adapter \n",
    "      /r --- Read EEPROM or EFuse content to standard output.\n",

    "      /w --- Write EEPROM or EFuse according to configuration file.\n",
    "             This is the default action if no other action specified.\n",

    "      /c HexOffset HexValue\n",
    "         --- Write a byte value into the offset of EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F10BURN /c 04 6A\n",

    "      /d NICnumber\n",
    "         --- Dump one of Multi_NIC EEPROM content into map file.\n",
    "             Example: F10BURN /d 1\n",
    nullptr,
};

// The /svid example passes two separate values of four hex digits, or 16 bits, each: C0DE is the
// SVID and D001 the SMID. They are told apart by their order alone, so the heading and the example
// have to keep the same sequence.
const char* const kF10HelpPage2[] = {
    "      /l --- Load EEPROM content from F10.map.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /b --- Dump binary data that EEPROM content to bin file.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /nodeid HexNODEID\n",
    "         --- Program NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F10BURN /nodeid 02C0DE001234\n",

    "      /svid HexSVID HexSMID\n",
    "         --- Program SVID and SMID into EEPROM or EFuse.\n",
    "             Example: F10BURN /svid C0DE D001\n",

    "      /#  NICnumber\n",
    "         --- Select one of Multi_NIC.\n",
    "             Example: F10BURN /# 1\n",
    nullptr,
};

// /direct changes how PCI configuration space is reached, not which memory is programmed. That is
// why it is listed in addition to /efuse and /eeprom and not as an alternative to them.
const char* const kF10HelpPage3[] = {
    "      /vMAC\n",
    "         --- Display SVID, SDID and MACID with each Adapter .\n",
    "             Example: F10BURN /vMAC \n",

    "      /cfgnchg\n",
    "         --- Don't Change Configuration File.\n",
    "             Example: F10BURN /cfgnchg \n",

    "      /efuse\n",
    "         --- Programming EFUSE.\n",
    "             Example: F10BURN /efuse \n",

    "      /eeprom\n",
    "         --- Programming EEPROM.\n",
    "             Example: F10BURN /eeprom \n",

    "      /direct\n",
    "         --- Using Direct Access Mode To Access PCI Configuration Space.\n",
    "             Example: F10BURN /direct \n",
    nullptr,
};

// The two PHY examples are split over two strings, and the second is indented by 22 columns. That
// is the 13 columns of the text indent plus the 9 of "Example: ", so the command starts under the
// explanation. A different indent would still compile but break the column.
const char* const kF10HelpPage4[] = {
    "      /manchg\n",
    "         --- Don't Change Mac Address.\n",
    "             Example: F10BURN /manchg \n",

    "      /snnchg\n",
    "         --- Don't Change Serial Number.\n",
    "             Example: F10BURN /snnchg \n",

    "      /ewgphy HexPageNum HexGPhyReg HexGPhyVal\n",
    "         --- Setting GPhy through Efuse.\n",
    "             Example: Setting GPhy Page 0 Reg 1 Value 0x1234.\n",
    "                      F10BURN /efuse /ewgphy 0 1 1234\n",

    "      /ewephy HexEPhyReg HexEPhyVal\n",
    "         --- Setting EPhy through Efuse.\n",
    "             Example: Setting EPhy Reg 1 Value 0x1234.\n",
    "                      F10BURN /efuse /ewephy 1 1234\n",

    "      /barmac\n",
    "         --- Program Manual-Entered NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F10BURN /efuse /barmac\n",
    nullptr,
};

// The /mapmac example uses F10.map, the same file name that the /l entry on kF10HelpPage2 gives,
// so a rename has to reach both pages. The other entries repeat kF1HelpPage5 with this edition's
// program name.
const char* const kF10HelpPage5[] = {
    "      /mapmac MapFile\n",
    "         --- Program Map File's NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F10BURN /efuse /mapmac F10.map\n",

    "      /maciob HexMacIoReg HexMacIoVal\n",
    "         --- Setting MacIo(BYTE) through Efuse.\n",
    "             Example: Setting MacIo Reg 1 Value 0x12.\n",
    "                      F10BURN /efuse /maciob 1 12\n",

    "      /fmac Version Filename\n",
    "         --- Program File's NODEID into EEPROM or Efuse.\n",
    "             NodeId Format of version 1 is \"001122334455\".\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F10BURN /efuse /fmac 1 NodeId.txt\n",

    "      /nicmac\n",
    "         --- Program NIC's NODEID into EEPROM or Efuse.\n",
    "             Example: F10BURN /efuse /nicmac\n",

    "      /93c46\n",
    "         --- The Sepcified EEPROM Type is 93c46.\n",
    "             Example: F10BURN /eeprom /93c46.\n",

    "      /93c56\n",
    "         --- The Sepcified EEPROM Type is 93c56.\n",
    "             Example: F10BURN /eeprom /93c56.\n",
    nullptr,
};

// /efcpeep and /callbios are neighbours here just as they are in kF10Usage. /efcpeep only
// compares, while /effreep above it writes, so their descriptions must not be exchanged. /callbios
// needs a version after it, and the example passes 1.
const char* const kF10HelpPage6[] = {
    "      /93c66\n",
    "         --- The Sepcified EEPROM Type is 93c66.\n",
    "             Example: F10BURN /eeprom /93c66.\n",

    "      /effreep\n",
    "         --- PG EEPROM Content to EFuse.\n",
    "             Example: F10BURN /efuse /effreep.\n",

    "      /efwsn\n",
    "         --- Not Skip Writing SN to EFuse.\n",
    "             Example: F10BURN /efuse /efwsn.\n",

    "      /efcpeep\n",
    "         --- Compare Efuse and EEPROM Contetnt.\n",
    "             Example: F10BURN /efuse /efcpeep.\n",

    "      /callbios version\n",
    "         --- Call Bios.\n",
    "             Example: F10BURN /efuse /callbios 1.\n",
    nullptr,
};

// This is the shortest page of the edition with 11 strings, because /wrcrsid and /clrpara are left
// out here as they are in kF10Usage. An option added to one of the two places should be added to
// the other, since nothing checks that they agree.
const char* const kF10HelpPage7[] = {
    "      /ewmacdbg HexValue\n",
    "         --- Setting MACDBG Reg through efuse.\n",
    "             Example: F10BURN /efuse /ewmacdbg 21.\n",

    "      /cpcfg CfgFileName \n",
    "         --- Compare CfgFile with EEPROM/Efuse Content.\n",
    "             Example: Compare Efuse content with a.cfg.\n",
    "                      F10BURN /efuse /cpcfg a.cfg\n",

    "      /eepsize HexSize \n",
    "         --- PG EEPROM according to HexSize.\n",
    "             Example: PG EEPROM 128 bytes.\n",
    "                      F10BURN /eeprom /eepsize 80 \n",
    nullptr,
};

// Putting a page array in this list turns it into a plain pointer, and its length is lost in the
// process. The nullptr at the end of a page is therefore the only thing that tells a reader where
// the page stops, and the one here does the same for the list.
const char* const* const kF10HelpPages[] = {
    kF10HelpPage1, kF10HelpPage2, kF10HelpPage3, kF10HelpPage4,
    kF10HelpPage5, kF10HelpPage6, kF10HelpPage7, nullptr,
};
}  // namespace

// This edition covers a single model, so its model line is the only one of the five without the
// word "Family". The program name has seven letters like ETHBURN, so the title text again ends in
// column 54 and its closing star falls in column 72.
const EDITION_TEXTS EditionTextsF10 = {
    SUPP_NIC_F10,
    "F10BURN",
    "* \tF10BURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXF10 Ethernet Controller            *\n",
    kF10Usage,
    kF10HelpPages,
};

// ---- G1BURN: the G family -------------------------------------------------

namespace {

// Compared with kF1Usage, this text gains /uuid and /wroobnid and loses /wrcrsid. /ewephy, /ewgphy
// and /maciob appear here without their values; the number and order of those values are given
// only on kG1HelpPage4 and kG1HelpPage5.
const char* const kG1Usage[] = {
    "   G1BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n",
    "          [/# NICNumber] [/nodeid HexNODEID] [/svid HexSVID HexSMID]\n",
    "          [/uuid HexUUID] [/vMAC] [/cfgnchg] [/direct] [/manchg] [/snnchg]\n",
    "          [/ewephy] [/ewgphy] [/barmac] [/mapmac MapFile]\n",
    "          [/maciob] /efuse | /eeprom [/fmac version filename] [/nicmac]\n",
    "          [/93c46 | /93c56 | /93c66]\n",
    "          [/effreep] [/efwsn] [/efcpeep] [/callbios version] [/wroobnid] \n",
    "          [/ewmacdbg HexValue] [/clrpara HexClrParaFlag] [/cpcfg CfgFileName]\n",
    "          [/eepsize HexSize]\n",
    nullptr,
};

// The second line of the /w entry is a string of its own, indented by 13 columns: six spaces plus
// the seven characters of "/w --- ". That puts it under the start of the description. Options with
// values use the other layout, with the dashes on a line below the heading.
const char* const kG1HelpPage1[] = {
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /v --- View information with each Adapter \n",
    "      /r --- Read EEPROM or EFuse content to standard output.\n",

    "      /w --- Write EEPROM or EFuse according to configuration file.\n",
    "             This is the default action if no other action specified.\n",

    "      /c HexOffset HexValue\n",
    "         --- Write a byte value into the offset of EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: G1BURN /c 04 6A\n",

    "      /d NICnumber\n",
    "         --- Dump one of Multi_NIC EEPROM content into map file.\n",
    "             Example: G1BURN /d 1\n",
    nullptr,
};

// The /uuid entry speaks of the EEPROM only, while /nodeid and /svid mention both memories, and it
// also limits the action to one chip. These limits are part of the message, so text copied from a
// neighbouring entry would promise too much. With /uuid included the page has 18 strings, against
// 14 in the F1 and F10 editions.
const char* const kG1HelpPage2[] = {
    "      /l --- Load EEPROM content from G1.map.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /b --- Dump binary data that EEPROM content to bin file.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /nodeid HexNODEID\n",
    "         --- Program NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: G1BURN /nodeid 02C0DE001234\n",

    "      /svid HexSVID HexSMID\n",
    "         --- Program SVID and SMID into EEPROM or EFuse.\n",
    "             Example: G1BURN /svid C0DE D003\n",

    "      /uuid HexUUID\n",
    "         --- Program UUID into EEPROM.\n",
    "             This action only support VXG5.\n",
    "             Example: G1BURN /uuid 00112233445566778899AABBCCDDEEFF\n",

    "      /#  NICnumber\n",
    "         --- Select one of Multi_NIC.\n",
    "             Example: G1BURN /# 1\n",
    nullptr,
};

// /vMAC is spelled in mixed case here and in kG1Usage, and the two should stay identical, because
// users copy an option exactly as it is printed. It shows identifiers for the adapters, whereas
// /cfgnchg and /direct only modify how other actions run.
const char* const kG1HelpPage3[] = {
    "      /vMAC\n",
    "         --- Display SVID, SDID and MACID with each Adapter .\n",
    "             Example: G1BURN /vMAC \n",

    "      /cfgnchg\n",
    "         --- Don't Change Configuration File.\n",
    "             Example: G1BURN /cfgnchg \n",

    "      /efuse\n",
    "         --- Programming EFUSE.\n",
    "             Example: G1BURN /efuse \n",

    "      /eeprom\n",
    "         --- Programming EEPROM.\n",
    "             Example: G1BURN /eeprom \n",

    "      /direct\n",
    "         --- Using Direct Access Mode To Access PCI Configuration Space.\n",
    "             Example: G1BURN /direct \n",
    nullptr,
};

// Four hex digits such as 1234 fill one PHY register, which is 16 bits wide in the standard MII
// layout. Both PHY examples include /efuse because the settings are stored through the EFuse;
// without it the example would no longer match the description above it.
const char* const kG1HelpPage4[] = {
    "      /manchg\n",
    "         --- Don't Change Mac Address.\n",
    "             Example: G1BURN /manchg \n",

    "      /snnchg\n",
    "         --- Don't Change Serial Number.\n",
    "             Example: G1BURN /snnchg \n",

    "      /ewgphy HexPageNum HexGPhyReg HexGPhyVal\n",
    "         --- Setting GPhy through Efuse.\n",
    "             Example: Setting GPhy Page 0 Reg 1 Value 0x1234.\n",
    "                      G1BURN /efuse /ewgphy 0 1 1234\n",

    "      /ewephy HexEPhyReg HexEPhyVal\n",
    "         --- Setting EPhy through Efuse.\n",
    "             Example: Setting EPhy Reg 1 Value 0x1234.\n",
    "                      G1BURN /efuse /ewephy 1 1234\n",

    "      /barmac\n",
    "         --- Program Manual-Entered NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: G1BURN /efuse /barmac\n",
    nullptr,
};

// /mapmac and /fmac are limited to the first adapter found, which fits the fact that a MAC address
// must be unique on a network: one address written to several cards would make them collide.
// /nicmac takes the address from the NIC itself, and its entry carries no such limit.
const char* const kG1HelpPage5[] = {
    "      /mapmac MapFile\n",
    "         --- Program Map File's NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: G1BURN /efuse /mapmac G1.map\n",

    "      /maciob HexMacIoReg HexMacIoVal\n",
    "         --- Setting MacIo(BYTE) through Efuse.\n",
    "             Example: Setting MacIo Reg 1 Value 0x12.\n",
    "                      G1BURN /efuse /maciob 1 12\n",

    "      /fmac Version Filename\n",
    "         --- Program File's NODEID into EEPROM or Efuse.\n",
    "             NodeId Format of version 1 is \"001122334455\".\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: G1BURN /efuse /fmac 1 NodeId.txt\n",

    "      /nicmac\n",
    "         --- Program NIC's NODEID into EEPROM or Efuse.\n",
    "             Example: G1BURN /efuse /nicmac\n",

    "      /93c46\n",
    "         --- The Sepcified EEPROM Type is 93c46.\n",
    "             Example: G1BURN /eeprom /93c46.\n",

    "      /93c56\n",
    "         --- The Sepcified EEPROM Type is 93c56.\n",
    "             Example: G1BURN /eeprom /93c56.\n",
    nullptr,
};

// The three EEPROM types are alternatives, which kG1Usage shows with bars inside one pair of
// brackets, so a command names at most one of them. The first two types are on kG1HelpPage5, and a
// new type would need an entry here or there as well as a place between those bars.
const char* const kG1HelpPage6[] = {
    "      /93c66\n",
    "         --- The Sepcified EEPROM Type is 93c66.\n",
    "             Example: G1BURN /eeprom /93c66.\n",

    "      /effreep\n",
    "         --- PG EEPROM Content to EFuse.\n",
    "             Example: G1BURN /efuse /effreep.\n",

    "      /efwsn\n",
    "         --- Not Skip Writing SN to EFuse.\n",
    "             Example: G1BURN /efuse /efwsn.\n",

    "      /efcpeep\n",
    "         --- Compare Efuse and EEPROM Contetnt.\n",
    "             Example: G1BURN /efuse /efcpeep.\n",

    "      /callbios version\n",
    "         --- Call Bios.\n",
    "             Example: G1BURN /efuse /callbios 1.\n",
    nullptr,
};

// The /ewmacdbg value is hexadecimal, so the 21 in the example means 0x21, or 33 in decimal.
// /wroobnid takes the place that /wrcrsid has in the F1 edition, which keeps the page at 18
// strings.
const char* const kG1HelpPage7[] = {
    "      /ewmacdbg HexValue\n",
    "         --- Setting MACDBG Reg through efuse.\n",
    "             Example: G1BURN /efuse /ewmacdbg 21.\n",

    "      /wroobnid\n",
    "         --- Write Mac Address to OOB via Efuse.\n",
    "             Example: G1BURN /efuse /wroobnid.\n",

    "      /clrpara HexClrParaFlag\n",
    "         --- Clear Efuse Parameters according to HexClrParaFlag.\n",
    "             Example: Clear Ethernet Phy parameters.\n",
    "             G1BURN /efuse /clrpara 1.\n",

    "      /cpcfg CfgFileName \n",
    "         --- Compare CfgFile with EEPROM/Efuse Content.\n",
    "             Example: Compare Efuse content with a.cfg.\n",
    "                      G1BURN /efuse /cpcfg a.cfg\n",

    "      /eepsize HexSize \n",
    "         --- PG EEPROM according to HexSize.\n",
    "             Example: PG EEPROM 128 bytes.\n",
    "                      G1BURN /eeprom /eepsize 80 \n",
    nullptr,
};

// The compiler does not check that the pages are complete or in sequence: a page listed twice or
// left out causes an unused-variable warning at most. After a change it is worth comparing the
// numbers in the names with their positions.
const char* const* const kG1HelpPages[] = {
    kG1HelpPage1, kG1HelpPage2, kG1HelpPage3, kG1HelpPage4,
    kG1HelpPage5, kG1HelpPage6, kG1HelpPage7, nullptr,
};
}  // namespace

// The record holds pointers into constant arrays with static storage, so they stay valid for the
// whole run and nobody has to free them. In C++ a const object at namespace scope is private to
// its source file unless it was declared extern before, so the included header matters for sharing
// it.
const EDITION_TEXTS EditionTextsG1 = {
    SUPP_NIC_G1,
    "G1BURN",
    "* \tG1BURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXG1 Family Ethernet Controller            *\n",
    kG1Usage,
    kG1HelpPages,
};

// ---- P1BURN: the P family, EEPROM only ------------------------------------

namespace {

// /eeprom stands alone outside the brackets because there is no /efuse to choose instead. The
// options that work through the EFuse, such as /maciob, /ewgphy, /effreep and /clrpara, are
// missing for the same reason, which reduces the usage to five strings.
const char* const kP1Usage[] = {
    "   P1BURN [/h] [/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n",
    "          [/# NICNumber] [/nodeid HexNODEID] [/svid HexSVID HexSMID]\n",
    "          [/vMAC] [/cfgnchg] [/direct] [/manchg] [/barmac] [/mapmac MapFile]\n",
    "          /eeprom [/fmac version filename] [/nicmac] [/93c46 | /93c56 | /93c66]\n",
    "          [/cpcfg CfgFileName] [/eepsize HexSize]\n",
    nullptr,
};

// The /r and /w entries mention the EEPROM only, unlike the first pages of the other editions.
// Text copied over from one of those would bring the EFuse back into an edition that has no option
// for it.
const char* const kP1HelpPage1[] = {
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /v --- View information with each Adapter \n",
    "      /r --- Read EEPROM content to standard output.\n",

    "      /w --- Write EEPROM according to configuration file.\n",
    "             This is the default action if no other action specified.\n",

    "      /c HexOffset HexValue\n",
    "         --- Write a byte value into the offset of EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: P1BURN /c 04 6A\n",

    "      /d NICnumber\n",
    "         --- Dump one of Multi_NIC EEPROM content into map file.\n",
    "             Example: P1BURN /d 1\n",
    nullptr,
};

// /cb is described in no other edition. It needs one string, because it takes no value and its
// heading and description share a line, and it brings the page to 15. The /l entry names P1X.map,
// the same file that the /mapmac example on kP1HelpPage4 uses.
const char* const kP1HelpPage2[] = {
    "      /l --- Load EEPROM content from P1X.map.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /b --- Dump binary data that EEPROM content to bin file.\n",
    "             This action only takes effect on first adapter found.\n",

    "      /nodeid HexNODEID\n",
    "         --- Program NODEID into EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: P1BURN /nodeid 02C0DE001234\n",

    "      /svid HexSVID HexSMID\n",
    "         --- Program SVID and SMID into EEPROM.\n",
    "             Example: P1BURN /svid C0DE D004\n",

    "      /#  NICnumber\n",
    "         --- Select one of Multi_NIC.\n",
    "             Example: P1BURN /# 1\n",

    "      /cb --- Target device is on CardBus.\n",
    nullptr,
};

// Without /efuse there is room for /manchg, which the other editions put on their fourth page. The
// page keeps five options of three strings each, 15 in all, but from here on its numbering no
// longer matches the contents of the same page elsewhere.
const char* const kP1HelpPage3[] = {
    "      /vMAC\n",
    "         --- Display SVID, SDID and MACID with each Adapter .\n",
    "             Example: P1BURN /vMAC \n",

    "      /cfgnchg\n",
    "         --- Don't Change Configuration File.\n",
    "             Example: P1BURN /cfgnchg \n",

    "      /eeprom\n",
    "         --- Programming EEPROM.\n",
    "             Example: P1BURN /eeprom \n",

    "      /direct\n",
    "         --- Using Direct Access Mode To Access PCI Configuration Space.\n",
    "             Example: P1BURN /direct \n",

    "      /manchg\n",
    "         --- Don't Change Mac Address.\n",
    "             Example: P1BURN /manchg \n",
    nullptr,
};

// The /barmac, /mapmac, /fmac and /nicmac examples use /eeprom where the other editions show
// /efuse, so they cannot be copied across by changing the program name alone. This is the longest
// page of the edition with 19 strings.
const char* const kP1HelpPage4[] = {
    "      /barmac\n",
    "         --- Program Manual-Entered NODEID into EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: P1BURN /eeprom /barmac\n",

    "      /mapmac MapFile\n",
    "         --- Program Map File's NODEID into EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: P1BURN /eeprom /mapmac P1X.map\n",

    "      /fmac Version Filename\n",
    "         --- Program File's NODEID into EEPROM.\n",
    "             NodeId Format of version 1 is \"001122334455\".\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: P1BURN /eeprom /fmac 1 NodeId.txt\n",

    "      /nicmac\n",
    "         --- Program NIC's NODEID into EEPROM.\n",
    "             Example: P1BURN /eeprom /nicmac\n",

    "      /93c46\n",
    "         --- The Sepcified EEPROM Type is 93c46.\n",
    "             Example: P1BURN /eeprom /93c46.\n",
    nullptr,
};

// The /eepsize value 80 stands for 128 bytes, the capacity of a 93c46. The two chips at the top of
// the page hold 256 and 512 bytes, which would be written as 100 and 200. The /cpcfg example
// compares with the EEPROM here and not with the EFuse.
const char* const kP1HelpPage5[] = {
    "      /93c56\n",
    "         --- The Sepcified EEPROM Type is 93c56.\n",
    "             Example: P1BURN /eeprom /93c56.\n",

    "      /93c66\n",
    "         --- The Sepcified EEPROM Type is 93c66.\n",
    "             Example: P1BURN /eeprom /93c66.\n",

    "      /cpcfg CfgFileName \n",
    "         --- Compare CfgFile with EEPROM Content.\n",
    "             Example: Compare EEPROM content with a.cfg.\n",
    "                      P1BURN /eeprom /cpcfg a.cfg\n",

    "      /eepsize HexSize \n",
    "         --- PG EEPROM according to HexSize.\n",
    "             Example: PG EEPROM 128 bytes.\n",
    "                      P1BURN /eeprom /eepsize 80 \n",
    nullptr,
};

// Five pages are enough for this edition against seven or eight for the others, so a reader has to
// look for the nullptr and cannot assume a fixed number of pages.
const char* const* const kP1HelpPages[] = {
    kP1HelpPage1, kP1HelpPage2, kP1HelpPage3, kP1HelpPage4,
    kP1HelpPage5, nullptr,
};
}  // namespace

// The title leaves out EFUSE and is only 40 characters long, so it ends in column 47 and the first
// tab starts exactly on the stop at 48. A tab always moves on, so the two lead to 56 and 64 and
// the closing star still lands in column 72. Taking one letter away would make the first tab stop
// at 48 and pull the star back to 64.
const EDITION_TEXTS EditionTextsP1 = {
    SUPP_NIC_P1,
    "P1BURN",
    "* \tP1BURN -  EEPROM Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXP1 Family Ethernet Controller            *\n",
    kP1Usage,
    kP1HelpPages,
};
