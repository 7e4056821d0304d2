#pragma once
// Images for the archive base tests: adapters of an installed type whose
// selected values take a chosen number of bytes; the BCD digits of their dates.
#include <initializer_list>
#include <random>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"

namespace basestest {

// Two decimal digits of V as a controller's date and time bytes hold them.
inline int Bcd(int v) { return (v / 10) << 4 | (v % 10); }

// Adapter A's selected values take Bytes bytes (one selected row).
inline void SetSelectedBytes(TOkv33042LKEprom& e, int A, int Bytes) {
  TOkv33042SeriesAdapter* adapter = e.GetSeriesAdapter(A);
  for (TAdapterParameter& p : adapter->Parameters) p.Selected = 0;
  if (adapter->ParamCount < 1) adapter->ParamCount = 1;
  adapter->Parameters[0].Size = static_cast<uint8_t>(Bytes);
  adapter->Parameters[0].Selected = 1;
}

// Count adapters, each with Bytes selected bytes.
inline void AddAdapters(TOkv33042LKEprom& e, int Count, int Bytes = 1) {
  for (int i = 0; i < Count; ++i) {
    e.Adapters.push_back(CreateAdapterOfType(1, &e));
    SetSelectedBytes(e, e.TAdaptersEprom::AdapterCount() - 1, Bytes);
  }
  e.AdapterCount = e.TAdaptersEprom::AdapterCount();  // as an image read or built declares it
}

inline void SetMask(TDatabaseDesc& d, std::initializer_list<int> Members) {
  for (int m : Members) d.AdapterMask[static_cast<size_t>(m / 8)] |= static_cast<uint8_t>(1u << (m % 8));
}

// Base B in use: Type in Memory, six date fields, one poll per unit, Records records.
inline TDatabaseDesc& UseBase(TOkv33042LKEprom& e, int B, uint8_t Type, uint8_t Memory, int Records = 10) {
  TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
  d.DatabaseType = Type;
  d.MemoryKind = Memory;
  d.FirstDateField = 0;
  d.DateFieldCount = 6;
  d.PeriodCode = 1;
  d.MaxRecords = Records;
  return d;
}

// A type code whose adapters keep an archive of their own (-1 when none is installed).
inline int ArchiveTypeCode() {
  TOkv33042LKXEprom probe;
  for (int code = 1; code < 256; ++code) {
    auto a = CreateAdapterOfType(code, &probe);
    if (auto* s = dynamic_cast<TOkv33042SeriesAdapter*>(a.get()); s != nullptr && s->IsArchive()) return code;
  }
  return -1;
}

// Ten adapters of random types with two routes, the modem initialisation
// and, with Sender, the sender, built once (which sizes the sender's frames
// and the modem area); no base in use.
inline void TenAdaptersWithAreas(TOkv33042LKX& Device, unsigned Seed, bool Sender = true) {
  std::mt19937 rng(Seed);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 10;
  shape.Routes = 2;
  shape.Sender = Sender;
  shape.BlockTable = false;
  shape.Program = false;
  TOkv33042LKXEprom& e = *Device.Eprom();
  lkx_images::FillRandomLKX(e, rng, shape);
  std::string text;
  Device.BuildImage(text);
  for (TDatabaseDesc& d : e.Bases) d = TDatabaseDesc{};
  for (TDatabaseDesc& d : e.Bases) d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
}

}  // namespace basestest
