// Controller registers by their I/O offset from ioaddr, and the bits and
// values the program uses in them.
#pragma once

// ---- SPI flash and management processor ---------------------------------

// Register 0x50 holds this value while the host owns the flash pins; any
// other value hands them to the management side.
#define EEPROM_CMD_HOST_OWNS_FLASH 0xC0

// SPI bit register: the four flash wires, driven one bit at a time.
#define REG_SPI_BITS 0x51
#define SPI_BITS_ALWAYS 0x80     // set in every value written during a transfer
#define SPI_BITS_CS_RELEASE 0x40 // chip select: 0 selects the flash
#define SPI_BITS_SCK 0x20
#define SPI_BITS_MOSI 0x10       // data to the flash
#define SPI_BITS_MISO 0x08       // data from the flash (read back)

// Management register window: address and command as in the OCP window
// (bit 31 write, bits 15..12 byte enables, bits 11..0 register), data.
#define REG_MGMT_WINDOW_ADDR 0xF0
#define REG_MGMT_WINDOW_DATA 0xD4
#define REG_MGMT_WINDOW_DATA_BYTE1 0xD5

// Management control register (reached through the management window).
#define MGMT_REG_CONTROL 0x004
#define MGMT_CONTROL_CPU_RESET 0x00000008       // holds the management CPU in reset while 1
#define MGMT_CONTROL_DASH_ENABLED 0x00000100    // the system firmware has the management function on
#define MGMT_CONTROL_HOST_ENABLED 0x00000200    // the host switched the management function on

// Management-processor registers (reached through the OCP window).
#define OCP_MGMT_NODE_ID_LOW 0x000   // bytes 0..3 of the management MAC address
#define OCP_MGMT_NODE_ID_HIGH 0x004  // bytes 4..5
#define OCP_MGMT_RUN_STATE 0x010
#define OCP_MGMT_FW_RUNNING 0x00008000  // set by the management firmware once it runs
#define OCP_MGMT_SYSTEM_STATE 0x014     // byte 0: the host's system state

// SPI NOR flash opcodes.
#define SPI_CMD_READ 0x03
#define SPI_CMD_PAGE_PROGRAM 0x02
#define SPI_CMD_SECTOR_ERASE 0x20  // 4 KB
#define SPI_CMD_READ_STATUS 0x05
#define SPI_CMD_WRITE_ENABLE 0x06
#define SPI_CMD_WRITE_DISABLE 0x04
#define SPI_CMD_READ_JEDEC_ID 0x9F
#define SPI_CMD_UNPROTECT_SECTOR 0x39
#define SPI_CMD_PROTECT_SECTOR 0x36
#define SPI_STATUS_BUSY 0x01  // write in progress
