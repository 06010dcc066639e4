// The context of a run and the controllers it finds: shared by the main
// driver and the board capture.
#include "app/adapter_setup.h"

#include <cstdio>
#include <cstdlib>

#include "app/texts.h"
#include "hw/enumerate.h"
#include "hw/host_driver.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

void ReadIoBaseAndIrq(PMP_ADAPTER Adapter, int i, USHORT* ioBase, UCHAR* irq) {
  *ioBase = static_cast<USHORT>(
      ReadPCIDword(Adapter->BusAry[i], Adapter->DevAry[i], Adapter->FunAry[i], PCI_BAR0, Adapter->DircetScanPci));
  *irq = ReadPCIByte(Adapter->BusAry[i], Adapter->DevAry[i], Adapter->FunAry[i], PCI_INTERRUPT_LINE, Adapter->DircetScanPci);
}

void LoadControllerFields(PMP_ADAPTER Adapter, int i) {
  if (Adapter->WinPg2 == 1) {
    OpenAdapter(i);
    Adapter->bus = GetAdapterBus(i);
    Adapter->dev = GetAdapterDev(i);
    Adapter->fun = GetAdapterFun(i);
    Adapter->ioBase = GetAdapterIoBase(i);
    Adapter->ioaddr = Adapter->ioBase & 0xFFFE;
    Adapter->irq = GetAdapterIrq(i);
    Adapter->TcrValue = GetAdapterTcrValue(i);
    Adapter->RcrValue = GetAdapterRcrValue(i);
    Adapter->DeviceID = GetAdapterDeviceId(i);
    Adapter->RevisionID = static_cast<UCHAR>(GetAdapterRevisionID(i));
    Adapter->TcrValue = GetAdapterTcrValue(i);
    return;
  }
  Adapter->bus = Adapter->BusAry[i];
  Adapter->dev = Adapter->DevAry[i];
  Adapter->fun = Adapter->FunAry[i];
  ReadIoBaseAndIrq(Adapter, i, &Adapter->ioBase, &Adapter->irq);
  Adapter->ioaddr = Adapter->ioBase & 0xFFFE;
  ReadPortUlong(Adapter, REG_TCR, &Adapter->TcrValue);
  ReadPortUlong(Adapter, REG_RCR, &Adapter->RcrValue);
  if (Adapter->DircetScanPci == 1) {
    Adapter->DeviceID = ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, PCI_VENDOR_ID, 1) >> 16;
    Adapter->RevisionID = static_cast<UCHAR>(ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, PCI_CLASS_REVISION, 1));
  } else {
    Adapter->DeviceID = ReadPCIWord(Adapter->bus, Adapter->dev, Adapter->fun, PCI_DEVICE_ID, 0);
    Adapter->RevisionID = ReadPCIByte(Adapter->bus, Adapter->dev, Adapter->fun, PCI_CLASS_REVISION, 0);
  }
}

void ExpandEditionFamilies(PMP_ADAPTER Adapter) {
  const ULONG families = SUPP_NIC_F1 | SUPP_NIC_F10 | SUPP_NIC_G1 | SUPP_NIC_P1;
  if ((Adapter->PgSuppNic & SUPP_NIC_ALL) && !(Adapter->PgSuppNic & families)) Adapter->PgSuppNic |= families;
}

UCHAR FindAdapters(PMP_ADAPTER Adapter) {
  Adapter->CardNum = EnumerateAdapters(Adapter);
  if (Adapter->CardNum == 0 && Adapter->FullScanPciBus == 0) {
    Adapter->FullScanPciBus = 1;
    Adapter->CardNum = EnumerateAdapters(Adapter);
  }
  return Adapter->CardNum;
}

PMP_ADAPTER NewAdapterWithBanner(ULONG editionBits) {
  PMP_ADAPTER Adapter = static_cast<PMP_ADAPTER>(calloc(1, sizeof(MP_ADAPTER)));
  if (!Adapter) {
    PlatPrintf("\n Run Out Of Resources");
    return nullptr;
  }
  Adapter->PgSuppNic |= editionBits;
  ShowVersionMsg(Adapter);
  return Adapter;
}


void SayWhichAdapter(PMP_ADAPTER Adapter) {
  if (Adapter->CardSelected == 1 || Adapter->SelectedNicNum > 0 || Adapter->CardNum < 2) return;
  fflush(stdout);
  fprintf(stderr,
          "%d adapters found; using adapter 1 (PCI %02X:%02X.%X). "
          "Choose another with /# N (1 to %d), or /advance to pick one from a list.\n",
          Adapter->CardNum, Adapter->BusAry[0], Adapter->DevAry[0], Adapter->FunAry[0], Adapter->CardNum);
}
