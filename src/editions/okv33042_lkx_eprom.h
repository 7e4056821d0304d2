#pragma once
// The configuration image of the 3304.2LKX controller: 65536 bytes of its
// EPROM, up to 1023 adapters, archive bases with a 1024-bit adapter mask and
// 10-bit route numbers. The object is the LK one with wider tables; the
// controller class turns the text into it and back (okv33042_lkx_image.cpp).
//
// Layout against the LK image (numbers least significant byte first):
//   0..255     header as in LK, except word 10: high part of the adapter
//              count (count = byte 14 + 256 * word 10); no gateway word
//   256+144i   base descriptor slot i, i = 0..7 (no slot checksum):
//              bytes 0..13 as the LK descriptor, 14..15 MaxAdapters,
//              16..143 adapter mask (bit a of byte a / 8 = adapter a)
//   1408..1421 analysis program: kind (1 Flash, 2 EPROM; anything else: none),
//              address (3), size / 5 (2), registers (count, size, address),
//              counters (count, address), flags
//   1422       bit 0 technological level low     1423  batch pause
//   1424..1450 sender header (1440..1441 watchdog, 1442 0 = daily restart)
//   1451..1454 route area address and length     1455  checksum of 256..1454
//   1456..1462 password, scrambled (never written by the configuration write)
//   1463..1468 early transitions                 1469..1470 HeaderBcdValue (BCD)
//   1471       channel 3                         1472  modem flags (bit 0 always 1)
//   1473..1476 modem period, unit, off time / 50, on delay / 50
//   1477..1479 inline modem init: delimiter, delay / 50, length; text from 1480
//   1478..1482 extended init instead: area address, area length, pause
//   1531..1532 block table address
//   1533..1535 modem reset delay, on pulse, off pulse (50 ms)
//   1536+32i   adapter record i, then one checksum byte over the list
// Adapter record as in LK, except that a record reached through a route (its
// channel 4 or 5) holds a 10-bit route number: bits 0..4 in byte 2 bits 3..7,
// bits 5..7 in byte 5 bits 5..7, bit 8 as channel 5, bit 9 in byte 5 bit 4.
#include <array>

#include "editions/okv33042_lk_eprom.h"

inline constexpr int kLKXImageSize = 65536;
inline constexpr int kLKXMaxAdapters = 1023;
inline constexpr int kLKXEventCodes = 256;
inline constexpr int kLKXAdapterListAddress = 1536;
inline constexpr int kLKXBaseMaskBytes = 128;
inline constexpr int kLKXDescriptorSize = 144;

// The LKX image's field table; entry 21 holds 1536 here and is moved per image.
extern const std::array<TBaseFieldDesc, kLKFieldCount> LKXFieldTable;

class TOkv33042LKXEprom : public TOkv33042LKEprom {
 public:
  TOkv33042LKXEprom();

  int GetImageSize() const override { return kLKXImageSize; }
  int GetMaxAdapterCount() const override { return kLKXMaxAdapters; }
  // The LKX descriptor keeps the highest event + 1 in a word: every code.
  int EventCodeCount() const override { return kLKXEventCodes; }
  std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TOkv33042LKXEprom>(); }
  // The inherited assignment; from another LKX image also BaseLock.
  void Assign(const TCustomEprom& source) override;

  // The base-lock setting; negative: off. Firmware before 16X cannot lock a
  // base, so the checked write refuses an image that has it on.
  int32_t BaseLock = -1;

  // Entry 21 of the field table at the checksum after Count records.
  void SetLKXListChecksumOffset(int Count) {
    FieldTable[kLKListChecksumField].Offset = kLKXAdapterListAddress + 32 * Count;
  }
};
