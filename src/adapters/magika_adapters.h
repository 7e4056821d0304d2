#pragma once
// Magika heat calculator classes (magika_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   TMagikaD2    0..7  identifier of the calculator, one Windows-1251 byte per
//                      character, padded with zero bytes to eight
//   TMagika232   0     number of the heating system, unsigned
//                1..5  numbers of pipes 1..5, unsigned, one byte each
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TMagikaD2 : public TOkv33042SeriesAdapter {
 public:
  explicit TMagikaD2(TAdaptersEprom* eprom, TAdapterClass cls = &TMagikaD2Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  // Always eight characters: the padding zero bytes come back as "\0".
  std::string GetIdentifier() const;
  // Stores the first eight characters of `text` (trailing "\0" are padding),
  // zeros after them. False, and nothing stored, when one of them has no
  // Windows-1251 byte or is a "\0" before another character.
  bool SetIdentifier(std::string_view text);
};

class TMagika232 : public TOkv33042SeriesAdapter {
 public:
  explicit TMagika232(TAdaptersEprom* eprom, TAdapterClass cls = &TMagika232Class)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetSystemNumber() const;
  void SetSystemNumber(int value);
  // Pipes 0..4 (shown as "Труба 1".."Труба 5"); another index reads 0 and stores nothing.
  int GetPipeNumber(int index) const;
  void SetPipeNumber(int index, int value);
};
