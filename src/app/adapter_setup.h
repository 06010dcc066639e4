// The context of a run and the controllers it finds: shared by the main
// driver and the board capture.
#pragma once

#include "core/adapter.h"

// A context filled with zeros and the edition bit, after the banner;
// nullptr (after "Run Out Of Resources") when it cannot be allocated.
PMP_ADAPTER NewAdapterWithBanner(ULONG editionBits);
// The all-family edition takes every family unless options chose some.
void ExpandEditionFamilies(PMP_ADAPTER Adapter);
// The enumeration, and once more with the full bus scan when the fast scan
// found nothing. Returns (and sets) CardNum.
UCHAR FindAdapters(PMP_ADAPTER Adapter);
// With several adapters and none chosen (no /# or /d number), the first is
// used: one line on standard error says so and how to choose another. The
// console's own output stays as it is.
void SayWhichAdapter(PMP_ADAPTER Adapter);
// Location, I/O base, IRQ, transmit and receive configuration, device ID
// and revision of adapter i of the enumeration, into the context.
void LoadControllerFields(PMP_ADAPTER Adapter, int i);
// The I/O base and IRQ of adapter i of the enumeration.
void ReadIoBaseAndIrq(PMP_ADAPTER Adapter, int i, USHORT* ioBase, UCHAR* irq);
