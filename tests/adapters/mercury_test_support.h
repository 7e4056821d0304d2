#pragma once
// Small helpers of the Mercury family tests: build an adapter of a class as its
// own C++ type, read settings bytes as text, and put values into a hand-built
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/value_codec.h"

// A hex text of zero bytes, and the settings text of an adapter whose 21
// settings bytes are all zero.
inline std::string Zeros(size_t characters) { return std::string(characters, '0'); }
inline const std::string kZeroSettings = Zeros(42);

template <class T = TOkv33042SeriesAdapter>
std::unique_ptr<T> NewAdapter(TAdapterClass cls) {
  std::unique_ptr<TCustomAdapter> made = CreateAdapter(cls, nullptr);
  auto* typed = dynamic_cast<T*>(made.get());
  if (typed == nullptr) return nullptr;
  made.release();
  return std::unique_ptr<T>(typed);
}

// Settings bytes first..first+count-1 as hex text.
inline std::string SettingsBytes(const TOkv33042SeriesAdapter& a, unsigned first, unsigned count) {
  return a.Settings().substr(2 * first, 2 * count);
}

inline uint64_t RowMask(std::initializer_list<int> rows) {
  uint64_t mask = 0;
  for (int r : rows) mask |= uint64_t{1} << r;
  return mask;
}

// Selects exactly `rows`.
inline void SelectRows(TOkv33042SeriesAdapter& a, std::initializer_list<int> rows) {
  a.ClearSelection();
  for (int r : rows) a.Parameters[static_cast<size_t>(r)].Selected = 1;
}

// An answer of `size` zero bytes plus the status byte, with `hexBytes` put at `offset`.
struct TAnswer {
  std::string Text;
  TAnswer(unsigned size, uint8_t status) : Text(2 * size, '0') { Text += hex::Byte(status); }
  TAnswer& Put(unsigned offset, std::string_view hexBytes) {
    Text.replace(2 * offset, hexBytes.size(), hexBytes);
    return *this;
  }
};

// Every row's bytes end inside an answer of this many bytes (the status byte aside).
inline unsigned AnswerSize(const TOkv33042SeriesAdapter& a) {
  unsigned end = 0;
  for (int i = 0; i < a.ParamCount; ++i) {
    const TAdapterParameter& p = a.Parameters[static_cast<size_t>(i)];
    end = std::max(end, static_cast<unsigned>(p.Offset + p.Size));
  }
  return end;
}

// One hand-built answer of a class (status 0, `Bytes` put at their offsets)
// and the values ParseAnswer must give for some of its rows.
struct TAnswerCase {
  TAdapterClass Class;
  unsigned Size;
  std::vector<std::pair<unsigned, const char*>> Bytes;  // offset, hex bytes
  std::vector<std::pair<int, TVariant>> Values;          // row, value
};

// Each case parsed as a whole answer; the same answer with status 1 gives no block.
inline void ExpectAnswerValues(std::span<const TAnswerCase> cases) {
  for (const TAnswerCase& c : cases) {
    SCOPED_TRACE(c.Class->Name);
    auto a = NewAdapter(c.Class);
    ASSERT_TRUE(a);
    TAnswer answer(c.Size, 0);
    for (const auto& [offset, hexBytes] : c.Bytes) answer.Put(offset, hexBytes);
    TResultCode result{0, "OK"};
    auto block = a->ParseAnswer(answer.Text, result);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Values.size(), static_cast<size_t>(a->ParamCount));
    for (const auto& [row, expected] : c.Values) {
      EXPECT_EQ(block->Values[row].Name, a->Parameters[row].Name);
      EXPECT_EQ(block->Values[row].Value, expected) << "row " << row;
    }
    TResultCode bad{0, "OK"};
    EXPECT_FALSE(a->ParseAnswer(TAnswer(c.Size, 1).Text, bad));
    EXPECT_EQ(bad.Code, 105);
  }
}

// The block of a hand-built answer that came with no error.
inline std::unique_ptr<TOkvDataBlock> Parse(TOkv33042SeriesAdapter& a, const TAnswer& answer) {
  TResultCode result{0, "OK"};
  return a.ParseAnswer(answer.Text, result);
}

// Row `row` of a parsed answer as a number.
inline double Number(const TOkvDataBlock& block, size_t row) { return static_cast<double>(block.Values[row].Value.AsNumber()); }

// The shipped default meter passwords before and after a test that sets them.
struct PasswordsReset {
  PasswordsReset() { ResetMeterDefaultPasswords(); }
  ~PasswordsReset() { ResetMeterDefaultPasswords(); }
};

// A new adapter of registry code `code`, after checking what a catalogue row
// says of it: its class and base, that it is described, its caption and row
// count. nullptr (a failure reported) when the code has no creatable class.
inline std::unique_ptr<TOkv33042SeriesAdapter> CatalogueAdapter(int code, std::string_view cls, std::string_view base,
                                                                std::string_view caption, int rows) {
  const TAdapterClass found = FindAdapterClass(code);
  if (found == nullptr || found->Parent == nullptr) {
    ADD_FAILURE() << "no class with a base for code " << code;
    return nullptr;
  }
  EXPECT_EQ(found->Name, cls);
  EXPECT_EQ(found->Parent->Name, base);
  auto a = CreateAdapterOfType(code, nullptr);
  if (!a) {
    ADD_FAILURE() << "code " << code << " is not created";
    return nullptr;
  }
  EXPECT_EQ(a->ClassType(), found);
  EXPECT_TRUE(a->IsDescribed());
  EXPECT_EQ(a->Caption(), caption);
  EXPECT_EQ(a->ParamCount, rows);
  return a;
}
