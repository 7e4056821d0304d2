#pragma once
// The two roots of every adapter: identity inside a configuration image
// (TCustomAdapter) and the fixed table of at most 42 parameters with the
// generic operations on it (TParametersAdapter). Adapters never do I/O: the
// controller classes hand them the hex text of an answer and get a data block.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "adapters/adapter_class.h"
#include "controller/data_blocks.h"
#include "controller/result_code.h"
#include "controller/value_codec.h"

class TAdaptersEprom;

// Variant type codes a parameter row converts its values to.
namespace var_type {
inline constexpr int Integer = 3;
inline constexpr int Double = 5;
inline constexpr int Date = 7;  // kept as a TDateTime number (days since 30.12.1899)
inline constexpr int LongWord = 19;
inline constexpr int Int64 = 20;
}  // namespace var_type

// The display words of TAdapterParameter::Format (3, a service value, has none).
std::string_view ParameterFormatText(int format);

struct TAdapterParameter {
  std::string Name;
  std::string Code;  // at most two characters
  uint8_t Format = 0;
  uint8_t Encoding = 0;
  int Offset = 0;
  uint8_t Size = 0;
  uint8_t InSettings = 0;
  uint8_t Selected = 0;
  uint8_t Quantity = 0;
  uint8_t UnitShown = 0;
  uint8_t UnitDevice = 0;
  int VarType = 0;
  TVariant Value;     // the last value decoded; empty also stands for Null
  TVariant Reserved;  // never assigned
  double Scale = 0;
  double CounterRange = 0;
  bool operator==(const TAdapterParameter&) const = default;
};

inline constexpr int kMaxAdapterParameters = 42;
using TAdapterParameters = std::array<TAdapterParameter, kMaxAdapterParameters>;

struct TAdapterAttributes {
  std::string Caption = "Неизвестный прибор";
  int TypeCode = 0;  // set by whoever creates the adapter, never by a constructor
  bool operator==(const TAdapterAttributes&) const = default;
};

class TCustomAdapter {
 public:
  explicit TCustomAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TCustomAdapterClass);
  TCustomAdapter(const TCustomAdapter&) = delete;
  TCustomAdapter& operator=(const TCustomAdapter&) = delete;
  virtual ~TCustomAdapter() = default;

  // Copies Channel, Tag and Attributes; Eprom stays.
  virtual void Assign(const TCustomAdapter& source);

  // The class this object was created as (its class reference).
  TAdapterClass ClassType() const { return Class_; }
  bool InheritsFrom(TAdapterClass ancestor) const { return ClassInheritsFrom(Class_, ancestor); }

  // Presets of the object's class; CreateAdapter runs it once after construction.
  virtual void ApplyClassDefaults() {}

  const std::string& Caption() const { return Attributes.Caption; }
  int TypeCode() const { return Attributes.TypeCode; }

  uint8_t Channel = 0;
  int Tag = 0;
  TAdaptersEprom* Eprom = nullptr;  // the owning image object; not owned
  TAdapterAttributes Attributes;

 private:
  TAdapterClass Class_;
};

class TParametersAdapter : public TCustomAdapter {
 public:
  explicit TParametersAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TParametersAdapterClass)
      : TCustomAdapter(eprom, cls) {}

  // Inherited Assign; from another parameters adapter also every row and ParamCount.
  void Assign(const TCustomAdapter& source) override;

  // Fills `row` from the arguments; the tag keeps its first two characters.
  // Value and Reserved are left as they are.
  static void AddParameter(std::string_view name, std::string_view code, uint8_t format, uint8_t encoding,
                           int offset, uint8_t size, uint8_t inSettings, uint8_t selected, uint8_t quantity,
                           uint8_t unitShown, uint8_t unitDevice, int varType, double scale, double counterRange,
                           TAdapterParameter& row);
  // Appends a table row as row ParamCount (nothing when the table is full).
  void AppendParameter(const TParameterRow& row);

  // Lowest row with this offset and size; -1 when none or when size is 0.
  virtual int IndexOfParameter(uint16_t offset, uint16_t size) const;
  // Sum of the rows' sizes (only selected rows when selectedOnly), 16 bits.
  virtual uint16_t DataSize(bool selectedOnly) const;
  // The controller's answer for this adapter as a data block; nullptr (with
  // `result` set) when the answer is not usable.
  virtual std::unique_ptr<TOkvDataBlock> ParseAnswer(std::string_view answer, TResultCode& result) = 0;
  // The selected rows' values packed one after another (archive records).
  virtual std::unique_ptr<TOkvDataBlock> ParseSelected(std::string_view data) = 0;
  // Row `index`'s value read at byte `offset` of `data`, as a floating-point Variant.
  virtual TVariant DecodeValue(std::string_view data, uint8_t index, uint16_t offset);

  // Converts `value` to the row's VarType, keeps it as the row's Value and
  // gives the row's name and value to `item`.
  void StoreParameterValue(uint8_t index, const TVariant& value, TDataValue& item);
  uint16_t CountEnabledParameters() const;
  void ClearSelection();

  int ParamCount = 0;
  TAdapterParameters Parameters{};
};

// The conversion StoreParameterValue applies: empty (Null) stays empty; a value
// that cannot be converted gives the fallbacks of the Integer and LongWord types
// (same bits through the other 32-bit type), else the integer 0.
TVariant ConvertParameterValue(const TVariant& value, int varType);
