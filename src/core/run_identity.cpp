// The identities a flow notes for the traceability log.
#include <cstring>

#include "core/adapter.h"

void NoteRunIdentity(RUN_IDENTITY* identity, const UCHAR* nodeId, const UCHAR* sn) {
  if (nodeId) {
    memcpy(identity->NodeId, nodeId, sizeof identity->NodeId);
    identity->HasNodeId = 1;
  }
  if (sn) {
    memcpy(identity->Sn, sn, sizeof identity->Sn);
    identity->HasSn = 1;
  }
}
