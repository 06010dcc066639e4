// The simulated controller's register map. The board models the hardware
// on its own and shares nothing with the program; the names are the
// program's (src/hw/regs.h), so that one search finds both sides.
#pragma once

#include <cstdint>

namespace sim {

// ---- Controller I/O registers (offsets from the I/O base) ----
constexpr uint8_t REG_IDR0 = 0x00;  // ID registers 0x00-0x05
constexpr uint8_t REG_1C = 0x1C;  // reads 0 on the G9
constexpr uint8_t REG_TCR = 0x40;
constexpr uint8_t REG_RCR = 0x44;
constexpr uint8_t RCR_EEPROM_LARGE = 0x40;  // 93C56/93C66: 8 address bits
constexpr uint8_t REG_TIMER = 0x48;
constexpr uint8_t REG_TIMER_CLOCK = 0x53;
constexpr uint8_t REG_TIMER_ENABLE = 0x58;

constexpr uint8_t REG_EEPROM_CMD = 0x50;
constexpr uint8_t EECMD_MODE_MASK = 0xC0;  // bits 6-7
constexpr uint8_t EECMD_MODE_AUTOLOAD = 0x40;
constexpr uint8_t EECMD_MODE_PROGRAM = 0x80;
constexpr uint8_t EECMD_MODE_CONFIG_WRITE = 0xC0;
constexpr uint8_t EECMD_DO = 0x01;
constexpr uint8_t EECMD_DI = 0x02;
constexpr uint8_t EECMD_SK = 0x04;
constexpr uint8_t EECMD_CS = 0x08;

constexpr uint8_t REG_CONFIG0 = 0x51;
constexpr uint8_t REG_CONFIG1 = 0x52;
constexpr uint8_t REG_CONFIG5 = 0x56;

constexpr uint8_t REG_TWI_CMD = 0xD2;
constexpr uint8_t TWI_SOFT_RESET = 0x01;
constexpr uint8_t TWI_FITTED = 0x04;
constexpr uint8_t TWI_PROGRAM_MODE = 0x08;
constexpr uint8_t TWI_SDA_IN = 0x10;
constexpr uint8_t TWI_SDA_DRIVE = 0x20;
constexpr uint8_t TWI_SDA_LEVEL = 0x40;
constexpr uint8_t TWI_SCL = 0x80;

constexpr uint8_t REG_EFUSE_ACCESS = 0xDC;
constexpr uint32_t EFUSE_ACCESS_FLAG = 0x80000000;  // generations 1-2: busy/done; generation 3: read busy
constexpr uint32_t EFUSE_ACCESS_BURN_V3 = 0x40000000;  // generation 3: burn busy
constexpr uint8_t EFUSE_SWITCH_WRITE_ENABLE = 0xC0;
constexpr uint8_t EFUSE_SWITCH_MASK = 0x04;

constexpr uint8_t REG_STRAP = 0xF1;

// ---- Indirect windows ----
constexpr uint32_t WINDOW_FLAG = 0x80000000;
constexpr uint8_t REG_GPHY_ACCESS = 0x60;
constexpr uint8_t REG_EPHY_ACCESS = 0x80;
constexpr uint8_t REG_EXT_GMAC_DATA = 0x70;
constexpr uint8_t REG_EXT_GMAC_CMD = 0x74;
constexpr uint8_t REG_OCP_DATA = 0xB0;
constexpr uint8_t REG_OCP_CMD = 0xB4;
constexpr uint8_t GPHY_PAGE_SELECT = 0x1F;
constexpr uint16_t EXT_GMAC_STRAP = 0xE6;

// ---- SPI flash and management processor ----
// 0x50 holds this value while the host owns the flash pins.
constexpr uint8_t EEPROM_CMD_HOST_OWNS_FLASH = 0xC0;
constexpr uint8_t REG_SPI_BITS = 0x51;  // the four flash wires
constexpr uint8_t SPI_BITS_CS_RELEASE = 0x40;
constexpr uint8_t SPI_BITS_SCK = 0x20;
constexpr uint8_t SPI_BITS_MOSI = 0x10;
constexpr uint8_t SPI_BITS_MISO = 0x08;
constexpr uint8_t REG_MGMT_WINDOW_ADDR = 0xF0;  // management register window
constexpr uint8_t REG_MGMT_WINDOW_DATA = 0xD4;
constexpr uint32_t MGMT_REG_CONTROL = 0x004;

// ---- Two-wire EEPROM ----
constexpr uint8_t TWI_DEVICE_SELECT = 0xA0;

// ---- PCI configuration mechanism #1 ----
constexpr uint16_t PCI_CONFIG_ADDRESS_PORT = 0xCF8;
constexpr uint16_t PCI_CONFIG_DATA_PORT = 0xCFC;

}  // namespace sim
