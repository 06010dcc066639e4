// The program's register map: every controller register, bit, window
// command and serial-EEPROM command that the program uses, named once.
// Controller registers are byte offsets from ioaddr (the I/O base). The
// simulated board keeps its own map (sim/regs.h) under the same names, so
// that one search finds the driver's and the model's side of a register.
#pragma once

#include "core/types.h"

// ---- Controller I/O registers (offsets from ioaddr) ----

// ID registers 0x00-0x05: the current MAC address; writable only while
// REG_EEPROM_CMD holds EECMD_MODE_CONFIG_WRITE.
constexpr ULONG REG_IDR0 = 0x00;
constexpr ULONG REG_IDR4 = 0x04;
constexpr ULONG NODE_ID_BYTES = 6;

// Reads 0 on a G9 whose timer rests until enabled (the enumeration's
// liveness test lets such a controller pass).
constexpr ULONG REG_1C = 0x1C;

constexpr ULONG REG_TCR = 0x40;  // transmit configuration: hardware version in bits 16-31
constexpr ULONG REG_RCR = 0x44;  // receive configuration
constexpr ULONG RCR_EEPROM_LARGE = 0x40;  // a 93C56 or 93C66 is fitted
// The hardware version bits of REG_TCR, right-aligned: (tcr >> 16) & mask.
constexpr ULONG TCR_HW_VERSION_MASK = 0x7C80;

constexpr ULONG REG_TIMER = 0x48;  // free-running timer counter
constexpr ULONG REG_TIMER_CLOCK = 0x53;  // conventional PCI: bits 0-2 multiplier code (multiplier = code + 1)
constexpr UCHAR TIMER_CLOCK_CODE_MASK = 0x07;
constexpr ULONG REG_TIMER_ENABLE = 0x58;  // PCI Express: the timer counts while non-zero

// EEPROM command register. Bits 6-7 are the mode; in programming mode the
// low bits are the Microwire pins.
constexpr ULONG REG_EEPROM_CMD = 0x50;
constexpr UCHAR EECMD_MODE_MASK = 0xC0;
constexpr UCHAR EECMD_MODE_NORMAL = 0x00;
constexpr UCHAR EECMD_MODE_AUTOLOAD = 0x40;  // start a reload; bit 6 reads 1 while it runs
constexpr UCHAR EECMD_MODE_PROGRAM = 0x80;  // software owns the EEPROM pins
constexpr UCHAR EECMD_MODE_CONFIG_WRITE = 0xC0;  // ID and configuration registers unlocked
constexpr UCHAR EECMD_AUTOLOAD_BUSY = 0x40;
// The reload command of the PCI Express models: the autoload mode with bit 5.
constexpr UCHAR EECMD_AUTOLOAD_PCIE = 0x60;
constexpr UCHAR EECMD_DO = 0x01;  // data out of the EEPROM (read only)
constexpr UCHAR EECMD_DI = 0x02;  // data into the EEPROM
constexpr UCHAR EECMD_SK = 0x04;  // serial clock
constexpr UCHAR EECMD_CS = 0x08;  // chip select
constexpr UCHAR EECMD_KEPT = 0x30;  // preserved across every operation

// Configuration registers Config0-Config5 at 0x51-0x56 (written only while
// unlocked). 16 bits wide: eFuse record addresses are compared with them.
constexpr USHORT REG_CONFIG0 = 0x51;
constexpr USHORT REG_CONFIG1 = 0x52;
constexpr USHORT REG_CONFIG5 = 0x56;
constexpr UCHAR CONFIG1_VPD_ENABLE = 0x02;
constexpr UCHAR CONFIG1_CONTROLLER_BITS = 0x0C;  // both set on every supported controller
constexpr UCHAR CONFIG1_PCIE_FAMILY_BITS = 0x0F;  // the low nibble the PCI Express families show

// Registers that only eFuse autoload records write.
constexpr USHORT REG_PG_VERSION = 0x5C;  // the programming tool's version record
constexpr USHORT REG_MACDBG = 0x6D;  // the MACDBG record of /ewmacdbg

// Written 0 after every OCP command; 0x000FFF00 before a reload on the P4 and P5.
constexpr ULONG REG_OCP_KICK = 0x7C;
constexpr ULONG OCP_KICK_P4_AUTOLOAD = 0x000FFF00;

// LED drive strength of the G6 and G7 models.
constexpr ULONG REG_LED_DRIVE = 0xD1;
constexpr UCHAR LED_DRIVE_BOOST = 0x82;

// Two-wire EEPROM command register.
constexpr ULONG REG_TWI_CMD = 0xD2;
constexpr UCHAR TWI_SOFT_RESET = 0x01;  // written 1, reads 1 until the reset is done
constexpr UCHAR TWI_FITTED = 0x04;  // reads 1 when a two-wire part is fitted
constexpr UCHAR TWI_PROGRAM_MODE = 0x08;  // software owns the two-wire pins
constexpr UCHAR TWI_SDA_IN = 0x10;
constexpr UCHAR TWI_SDA_DRIVE = 0x20;
constexpr UCHAR TWI_SDA_LEVEL = 0x40;
constexpr UCHAR TWI_SCL = 0x80;

// eFuse access register (0xDC on every model with an eFuse; the model
// table names it per model) and its flags.
constexpr ULONG REG_EFUSE_ACCESS = 0xDC;
constexpr ULONG EFUSE_ACCESS_FLAG = 0x80000000;  // generations 1-2: busy/done; generation 3: read busy
constexpr ULONG EFUSE_ACCESS_BURN_V3 = 0x40000000;  // generation 3: burn busy
constexpr ULONG EFUSE_ACCESS_VOLT_UP = 1u << 27;  // generations 1-2: raised programming voltage
constexpr ULONG EFUSE_ACCESS_VOLT_DOWN = 1u << 28;  // cleared with EFUSE_ACCESS_VOLT_UP

// eFuse switch registers (one per model, in the model table) and their bits.
constexpr ULONG REG_EFUSE_SWITCH_D3 = 0xD3;
constexpr ULONG REG_EFUSE_SWITCH_F3 = 0xF3;
constexpr ULONG REG_EFUSE_SWITCH_F4 = 0xF4;
constexpr UCHAR EFUSE_SWITCH_WRITE_ENABLE = 0xC0;
constexpr UCHAR EFUSE_SWITCH_MASK = 0x04;

// Strap register: bit 0 set on a G8 strapped as an F9.
constexpr ULONG REG_STRAP = 0xF1;
constexpr UCHAR STRAP_F9 = 0x01;

// ---- Indirect windows ----

// Every window command register has its flag in bit 31: written 1 with a
// write command (cleared when done), 0 with a read command (set when done).
constexpr ULONG WINDOW_FLAG = 0x80000000;

// GPHY and EPHY access registers: register number in bits 16-23, data in 0-15.
constexpr ULONG REG_GPHY_ACCESS = 0x60;
constexpr ULONG REG_EPHY_ACCESS = 0x80;
constexpr unsigned PHY_ACCESS_REG_SHIFT = 16;

// OCP window (the management processor's register space) and extended
// GMAC window (read only): address in bits 0-11, byte enables in 12-15.
constexpr ULONG REG_OCP_DATA = 0xB0;
constexpr ULONG REG_OCP_CMD = 0xB4;
constexpr ULONG REG_EXT_GMAC_DATA = 0x70;
constexpr ULONG REG_EXT_GMAC_CMD = 0x74;
constexpr unsigned WINDOW_LANES_SHIFT = 12;
constexpr ULONG WINDOW_ALL_LANES = 0xF000;
constexpr ULONG WINDOW_LOW_WORD_LANES = 0x3000;
constexpr ULONG WINDOW_ADDRESS_MASK = 0xFFFC;  // the aligned double word of a word or byte access

// Registers behind the windows.
constexpr UCHAR GPHY_PAGE_SELECT = 0x1F;
constexpr UCHAR GPHY_BMCR = 0x00;
constexpr UCHAR GPHY_BMSR = 0x01;
constexpr UCHAR EPHY_G1_FIXUP_REG = 0x07;  // the G1-G3 fix-up after identification
constexpr USHORT EPHY_G1_FIXUP_VALUE = 0x4800;
constexpr USHORT EXT_GMAC_STRAP = 0xE6;  // bit 0 clear on a G9 strapped as a G8
constexpr USHORT EXT_GMAC_STRAP_G9 = 0x01;
// The G9 fix-up written to the OCP data register after identification.
constexpr ULONG OCP_DATA_G9_FIXUP = 0xEE480010;

// ---- SPI flash and management processor ----

// Register 0x50 holds this value while the host owns the flash pins; any
// other value hands them to the management side.
constexpr UCHAR EEPROM_CMD_HOST_OWNS_FLASH = EECMD_MODE_CONFIG_WRITE;

// SPI bit register: the four flash wires, driven one bit at a time.
constexpr int REG_SPI_BITS = 0x51;
constexpr int SPI_BITS_ALWAYS = 0x80;  // set in every value written during a transfer
constexpr int SPI_BITS_CS_RELEASE = 0x40;  // chip select: 0 selects the flash
constexpr int SPI_BITS_SCK = 0x20;
constexpr int SPI_BITS_MOSI = 0x10;  // data to the flash
constexpr int SPI_BITS_MISO = 0x08;  // data from the flash (read back)

// Management register window: address and command as in the OCP window
// (bit 31 write, bits 15..12 byte enables, bits 11..0 register), data.
constexpr int REG_MGMT_WINDOW_ADDR = 0xF0;
constexpr int REG_MGMT_WINDOW_DATA = 0xD4;
constexpr int REG_MGMT_WINDOW_DATA_BYTE1 = 0xD5;

// Management control register (reached through the management window).
constexpr int MGMT_REG_CONTROL = 0x004;
constexpr int MGMT_CONTROL_CPU_RESET = 0x00000008;  // holds the management CPU in reset while 1
constexpr int MGMT_CONTROL_DASH_ENABLED = 0x00000100;  // the system firmware has the management function on
constexpr int MGMT_CONTROL_HOST_ENABLED = 0x00000200;  // the host switched the management function on

// Management-processor registers (reached through the OCP window).
constexpr int OCP_MGMT_NODE_ID_LOW = 0x000;  // bytes 0..3 of the management MAC address
constexpr int OCP_MGMT_NODE_ID_HIGH = 0x004;  // bytes 4..5
constexpr int OCP_MGMT_RUN_STATE = 0x010;
constexpr int OCP_MGMT_FW_RUNNING = 0x00008000;  // set by the management firmware once it runs
constexpr int OCP_MGMT_SYSTEM_STATE = 0x014;  // byte 0: the host's system state

// SPI NOR flash opcodes.
constexpr int SPI_CMD_READ = 0x03;
constexpr int SPI_CMD_PAGE_PROGRAM = 0x02;
constexpr int SPI_CMD_SECTOR_ERASE = 0x20;  // 4 KB
constexpr int SPI_CMD_BLOCK_ERASE = 0xD8;  // 64 KB
constexpr int SPI_CMD_READ_STATUS = 0x05;
constexpr int SPI_CMD_WRITE_ENABLE = 0x06;
constexpr int SPI_CMD_WRITE_DISABLE = 0x04;
constexpr int SPI_CMD_READ_JEDEC_ID = 0x9F;
constexpr int SPI_CMD_UNPROTECT_SECTOR = 0x39;
constexpr int SPI_CMD_PROTECT_SECTOR = 0x36;
constexpr int SPI_STATUS_BUSY = 0x01;  // write in progress

// ---- Microwire (93C46/56/66) command words, start bit included ----

constexpr USHORT MW_READ = 0x6;  // 1 10, then address, then 16 data bits in
constexpr USHORT MW_WRITE = 0x5;  // 1 01, then address, then 16 data bits out
constexpr USHORT MW_ERASE = 0x7;  // 1 11, then address
constexpr USHORT MW_OPCODE_BITS = 3;
constexpr USHORT MW_EWEN = 0x13;  // 1 00 11, then don't-care bits
constexpr USHORT MW_EWDS = 0x10;  // 1 00 00, then don't-care bits
constexpr USHORT MW_EXT_OPCODE_BITS = 5;

// ---- Two-wire EEPROM ----

constexpr UCHAR TWI_DEVICE_SELECT = 0xA0;  // | block << 1 | read

// ---- PCI configuration space ----

constexpr USHORT PCI_CONFIG_ADDRESS_PORT = 0xCF8;  // mechanism #1
constexpr USHORT PCI_CONFIG_DATA_PORT = 0xCFC;
constexpr UCHAR PCI_VENDOR_ID = 0x00;
constexpr UCHAR PCI_DEVICE_ID = 0x02;
constexpr UCHAR PCI_COMMAND = 0x04;
constexpr UCHAR PCI_CLASS_REVISION = 0x08;  // revision in bits 0-7, class code in 8-31
constexpr UCHAR PCI_SUBCLASS = 0x0A;
constexpr UCHAR PCI_BASE_CLASS = 0x0B;
constexpr UCHAR PCI_HEADER_TYPE = 0x0E;
constexpr UCHAR PCI_BAR0 = 0x10;  // the I/O base
constexpr UCHAR PCI_BAR2 = 0x18;
constexpr UCHAR PCI_BAR3 = 0x1C;
constexpr UCHAR PCI_SECONDARY_BUS = 0x19;  // bridges
constexpr UCHAR PCI_SUBORDINATE_BUS = 0x1A;
constexpr UCHAR PCI_INTERRUPT_LINE = 0x3C;
constexpr UCHAR PCI_HEADER_MULTI_FUNCTION = 0x80;
constexpr UCHAR PCI_CLASS_BRIDGE = 0x06;
constexpr UCHAR PCI_SUBCLASS_PCI_BRIDGE = 0x04;
constexpr ULONG PCI_CLASS_ETHERNET = 0x020000;
constexpr UCHAR PCI_COMMAND_IO_MEM_MASTER = 0x07;
