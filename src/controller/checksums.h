#pragma once
// Check functions of frames, records and configuration images.
#include <cstdint>
#include <string_view>

// Starts from 0xFF and XORs every byte in: the binary framing's check byte.
uint8_t XorChecksum(std::string_view data);
// Byte sum modulo 256 of `count` bytes written as hex pairs at the start of `text`;
// a pair that is not hexadecimal counts as 0.
uint8_t SumHexBytes(std::string_view text, unsigned count);
// 255 minus the byte sum, modulo 256: the last byte of stored image blocks.
uint8_t BlockChecksum(std::string_view bytes);
// The same over hex text (`count` bytes).
uint8_t BlockChecksumHex(std::string_view text, unsigned count);
// CRC-32 (IEEE 802.3), incremental: Crc32Update(0, whole) is the buffer's CRC.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
// Dallas/Maxim CRC-8 (reflected polynomial 0x8C), continuing from `crc`.
uint8_t Crc8Update(std::string_view data, uint8_t crc);
