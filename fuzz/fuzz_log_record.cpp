// One line of a station's log, as the line view's reader takes it: parsed
// into a record, which holds no field longer than it keeps, and added to the
// line's tally.
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "lineview/line_tally.h"
#include "lineview/log_record.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  LogRecord record;
  LineTally tally;
  if (!LogRecordParse(line, &record)) {
    TallyAddLine(&tally, line);
    if (tally.counts.boards != 0) abort();  // what is no log line is no board
    return 0;
  }
  for (const std::string* field : {&record.host, &record.pci, &record.model, &record.mode, &record.action,
                                   &record.statusName, &record.beforeMac, &record.mac, &record.sn,
                                   &record.identityState, &record.identityMac, &record.source, &record.rework}) {
    if (field->size() > LOG_FIELD_MAX) abort();
  }
  if (record.host.empty()) abort();
  TallyAdd(&tally, record);
  return 0;
}
