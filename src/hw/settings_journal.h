// The settings sector's journal. A rewrite of the settings sector erases it
// before it programs it again, so a power cut in between would leave the
// board without its credentials, node ID and addresses. The old sector is
// therefore kept first, in a journal file of the working folder, and the
// journal goes once the new sector is in place; the next flash command on
// that board finds a journal that stayed and restores the sector from it
// before it does anything else.
//
// The journal is named by the controller's MAC address (its ID registers,
// which the autoload fills again at power-up), not by anything in the
// sector being rewritten: after a cut that sector no longer says whose it
// was. The file holds the credentials, so it is readable by its owner only.
#pragma once

#include <string>

#include "core/adapter.h"

// The journal file's name for this board ("" when the board reports no
// usable MAC address: all zeros, all ones or a group address, which several
// boards could share).
std::string SettingsJournalName(PMP_ADAPTER Adapter);

// Rewrites the settings sector with sector (4096 bytes), the old one kept
// in the journal until the new one reads back. FALSE after a message when
// the journal cannot be kept (nothing is written then) or the write does not
// read back (the journal then stays for the next run to restore). The
// caller owns the flash.
BOOLEAN FlashRewriteSettingsSector(PMP_ADAPTER Adapter, const UCHAR* sector);

// Restores the settings sector from a journal this board left behind. TRUE
// when there is none, or the sector is whole again (restored, or found to
// hold the old or the new content). FALSE after a message when the journal
// cannot be read, does not fit what the flash holds, or the restore fails;
// the journal then stays. The caller owns the flash.
BOOLEAN FlashRecoverSettingsSector(PMP_ADAPTER Adapter);
