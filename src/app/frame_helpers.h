#pragma once
// Checksums and helpers of the frames the controller sends on its serial
// channels to meters and radio modems, shared by the script editors, the
// terminal and the radio-network explorer. Frames travel as hex text; byte
// strings are std::string of bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TAdaptersEprom;

// CRC-16/MODBUS: reflected polynomial 0xA001, start 0xFFFF, no final xor.
uint16_t Crc16Modbus(std::string_view Bytes);
uint16_t Crc16ModbusBuf(const void* Buffer, size_t Length);
// CRC-24 of OpenPGP: start 0xB704CE, polynomial 0x1864CFB, most significant bit first.
uint32_t Crc24(std::string_view Bytes);
// CRC-8 Dallas/Maxim (reflected polynomial 0x8C) from Start.
uint8_t Crc8Maxim(std::string_view Bytes, uint8_t Start);
uint8_t Crc8MaximFromZero(const void* Buffer, size_t Length);
// The bytes followed by their CRC-8 (from 0), as hex text.
std::string AppendCrc8Hex(std::string_view Bytes);
// Drops every ESC (27) and takes the byte after it literally; a final ESC is dropped.
std::string UnstuffEsc(std::string_view Bytes);

// Rewrites an address inside a stored frame: Position 0 the addressee, 1 the
// sender; TwoBytes: a 16-bit address (binary frames). Binary controller
// frames (1B01...) get their check byte and stuffing again; ASCII controller
// frames ("/"...) their sum; packet frames (01/81...) their CRC-8. Empty for
// a frame of no known kind or one too short to hold the address.
std::string SetFrameAddress(std::string_view FrameHex, int Address, int Position, bool TwoBytes);

// Kind of a route frame by its leading bytes: 0 other, 1 ASCII controller
// frame, 2 binary controller frame, 3/4/5 packet frames 01/02/04 with a
// fitting (or no) answer.
int ClassifyRouteFrame(std::string_view CommandHex, std::string_view AnswerHex);

// "a.b.c.d" as 4 bytes, last part first; empty unless there are exactly 4
// parts, each a decimal number 0..255 (blanks around it allowed).
std::string ParseIPv4(std::string_view Text);

// The first adapter of the image whose route is Route; -1 when none.
int FindAdapterByRoute(const TAdaptersEprom& Eprom, int Route);
