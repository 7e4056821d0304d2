/*
 * Carries the copying of adapters, the table of parameter rows and the conversion of values to a
 * row's variant type. Rows enter through AppendParameter, and ParamCount then bounds the searches,
 * sums and selection loops. DecodeValue gives a value as a floating-point number;
 * StoreParameterValue converts it through ConvertParameterValue and leaves the result both in the
 * row and in the caller's data item. ParamCount and Parameters are public, so the loops clamp the
 * count themselves instead of relying on it.
 */
#include "adapters/custom_adapter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "adapters/series_adapter.h"

std::string_view ParameterFormatText(int format) {
  switch (format) {
    case 0: return "текущее";
    case 1: return "интегральное";
    case 2: return "приращение";
    case 4: return "среднее";
    default: return "";
  }
}

// A null class reference is replaced by the root class, so ClassType and InheritsFrom have a class
// to work with from the start.
TCustomAdapter::TCustomAdapter(TAdaptersEprom* eprom, TAdapterClass cls)
    : Eprom(eprom), Class_(cls != nullptr ? cls : &TCustomAdapterClass) {}

void TCustomAdapter::Assign(const TCustomAdapter& source) {
  // Class_ and Eprom are left out of the copy: the target keeps the class it was created as and
  // the image it belongs to.
  if (&source == this) return;
  Channel = source.Channel;
  Tag = source.Tag;
  Attributes = source.Attributes;
}

void TParametersAdapter::Assign(const TCustomAdapter& source) {
  TCustomAdapter::Assign(source);
  if (&source == this) return;
  // A source without a parameter table gives only the inherited fields, and this adapter's rows
  // stay as they were. Otherwise the whole array is copied, including the last values and the rows
  // past ParamCount.
  if (const auto* other = dynamic_cast<const TParametersAdapter*>(&source)) {
    Parameters = other->Parameters;
    ParamCount = other->ParamCount;
  }
}

void TParametersAdapter::AddParameter(std::string_view name, std::string_view code, uint8_t format,
                                      uint8_t encoding, int offset, uint8_t size, uint8_t inSettings,
                                      uint8_t selected, uint8_t quantity, uint8_t unitShown, uint8_t unitDevice,
                                      int varType, double scale, double counterRange, TAdapterParameter& row) {
  row.Name = std::string(name);
  // A tag is two characters; a longer one such as "A+1" keeps "A+". Tags are ASCII,
  // but a multi-byte character is never split.
  std::string tag;
  size_t chars = 0;
  // Each step takes one UTF-8 character, its length read from the lead byte. Two Cyrillic letters
  // (lead bytes D0 or D1) therefore give a four-byte tag. If the text ends inside a character,
  // substr stops at the end and i passes the size, which ends the loop.
  for (size_t i = 0; i < code.size() && chars < 2;) {
    size_t len = 1;
    const auto lead = static_cast<unsigned char>(code[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    tag.append(code.substr(i, len));
    i += len;
    ++chars;
  }
  row.Code = tag;
  row.Format = format;
  row.Encoding = encoding;
  row.Offset = offset;
  row.Size = size;
  row.InSettings = inSettings;
  row.Selected = selected;
  row.Quantity = quantity;
  row.UnitShown = unitShown;
  row.UnitDevice = unitDevice;
  row.VarType = varType;
  row.Scale = scale;
  row.CounterRange = counterRange;
}

void TParametersAdapter::AppendParameter(const TParameterRow& r) {
  // The count is about to serve as an index, so both ends are checked; a 43rd row is dropped
  // without notice to the caller.
  if (ParamCount < 0 || ParamCount >= kMaxAdapterParameters) return;
  // A fresh row, because AddParameter does not touch Value and Reserved; filling the table slot
  // directly would keep an old value there.
  TAdapterParameter row;
  AddParameter(r.Name, r.Code, r.Format, r.Encoding, r.Offset, r.Size, r.InSettings, r.Selected, r.Quantity,
               r.UnitShown, r.UnitDevice, r.VarType, r.Scale, r.CounterRange, row);
  Parameters[static_cast<size_t>(ParamCount)] = std::move(row);
  ++ParamCount;
}

namespace {
int UsedRows(int paramCount) {
  return paramCount < 0 ? 0 : (paramCount > kMaxAdapterParameters ? kMaxAdapterParameters : paramCount);
}
}  // namespace

int TParametersAdapter::IndexOfParameter(uint16_t offset, uint16_t size) const {
  if (size == 0) return -1;
  for (int i = 0; i < UsedRows(ParamCount); ++i) {
    const auto& row = Parameters[static_cast<size_t>(i)];
    // Both comparisons are made as int, so a row with a negative offset or one above 65535 can
    // never match.
    if (row.Size == size && row.Offset == offset) return i;
  }
  return -1;
}

uint16_t TParametersAdapter::DataSize(bool selectedOnly) const {
  uint16_t sum = 0;
  for (int i = 0; i < UsedRows(ParamCount); ++i) {
    const auto& row = Parameters[static_cast<size_t>(i)];
    // Sizes are single bytes, so even a full table sums to at most 42 x 255 = 10710 and the 16-bit
    // sum does not wrap.
    if (!selectedOnly || row.Selected != 0) sum = static_cast<uint16_t>(sum + row.Size);
  }
  return sum;
}

TVariant TParametersAdapter::DecodeValue(std::string_view data, uint8_t index, uint16_t offset) {
  // The limit is the capacity of the array, not ParamCount: index 41 is accepted in a four-row
  // table, index 42 gives kUndecodableValue.
  if (index >= kMaxAdapterParameters) return TVariant(static_cast<double>(kUndecodableValue));
  const auto& row = Parameters[index];
  return TVariant(static_cast<double>(ReadHexValue(data, offset, row.Encoding, row.Size)));
}

void TParametersAdapter::StoreParameterValue(uint8_t index, const TVariant& value, TDataValue& item) {
  if (index >= kMaxAdapterParameters) {
    // Only the value is emptied here; the item's name stays as the caller left it.
    item.Value = TVariant();
    return;
  }
  auto& row = Parameters[index];
  // The item receives the converted value, not the raw one, so it and the row agree in type.
  row.Value = ConvertParameterValue(value, row.VarType);
  item.Name = row.Name;
  item.Value = row.Value;
}

uint16_t TParametersAdapter::CountEnabledParameters() const {
  uint16_t n = 0;
  for (int i = 0; i < UsedRows(ParamCount); ++i)
    if (Parameters[static_cast<size_t>(i)].Selected != 0) ++n;
  return n;
}

void TParametersAdapter::ClearSelection() {
  for (int i = 0; i < UsedRows(ParamCount); ++i) Parameters[static_cast<size_t>(i)].Selected = 0;
}

namespace {

// The value as a floating-point number, as a variant conversion would see it;
// nullopt for text that is not a number.
std::optional<long double> NumberOf(const TVariant& value) {
  return std::visit(
      [](const auto& x) -> std::optional<long double> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0.0L;
        } else if constexpr (std::is_same_v<T, bool>) {
          // True counts as -1, all bits set, so converting it to LongWord ends in 4294967295
          // through the fallback in ConvertParameterValue.
          return x ? -1.0L : 0.0L;
        } else if constexpr (std::is_same_v<T, std::string>) {
          size_t b = x.find_first_not_of(" \t");
          size_t e = x.find_last_not_of(" \t");
          if (b == std::string::npos) return std::nullopt;
          std::string t = x.substr(b, e - b + 1);
          for (char& c : t)
            if (c == ',') c = '.';
          errno = 0;
          char* end = nullptr;
          const long double v = std::strtold(t.c_str(), &end);
          // The whole trimmed text must be a number: "12,5" has become 12.5 and passes, "12 5"
          // stops at the blank and is refused. An exponent such as "1e3" is accepted.
          if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
          // Hexadecimal, infinity and NaN spellings are no numbers to a variant.
          for (char c : t)
            if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return std::nullopt;
          return v;
        } else {
          return static_cast<long double>(x);
        }
      },
      value.v);
}

bool IsIntegral(const TVariant& value) {
  return std::holds_alternative<int32_t>(value.v) || std::holds_alternative<uint32_t>(value.v) ||
         std::holds_alternative<int64_t>(value.v) || std::holds_alternative<bool>(value.v);
}

// Integer conversion of a variant: exact for integers, rounded half to even otherwise.
std::optional<long double> RoundedOf(const TVariant& value) {
  auto n = NumberOf(value);
  if (!n) return std::nullopt;
  if (IsIntegral(value)) return n;
  if (!std::isfinite(*n)) return std::nullopt;
  return std::nearbyintl(*n);
}

template <class T>
std::optional<T> IntegerOf(const TVariant& value) {
  // 64-bit integers are compared as integers, because a long double no wider than double would
  // lose digits above 2^53.
  if (std::holds_alternative<int64_t>(value.v)) {
    const int64_t v = std::get<int64_t>(value.v);
    if constexpr (std::is_same_v<T, int64_t>) return v;
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(v);
  }
  auto r = RoundedOf(value);
  if (!r) return std::nullopt;
  // The range is checked before the cast, since converting an out-of-range floating-point number
  // to an integer is undefined in C++.
  if (*r < static_cast<long double>(std::numeric_limits<T>::min()) ||
      *r > static_cast<long double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(*r);
}

std::optional<TVariant> Convert(const TVariant& value, int varType) {
  switch (varType) {
    case var_type::Integer:
      if (auto v = IntegerOf<int32_t>(value)) return TVariant(*v);
      return std::nullopt;
    case var_type::LongWord:
      if (auto v = IntegerOf<uint32_t>(value)) return TVariant(*v);
      return std::nullopt;
    case var_type::Int64:
      if (auto v = IntegerOf<int64_t>(value)) return TVariant(*v);
      return std::nullopt;
    // Double, Date and any type code not listed above end here and become a double.
    default: {
      auto n = NumberOf(value);
      if (!n) return std::nullopt;
      const double d = static_cast<double>(*n);
      if (!std::isfinite(d)) return std::nullopt;
      return TVariant(d);
    }
  }
}

}  // namespace

TVariant ConvertParameterValue(const TVariant& value, int varType) {
  if (value.IsEmpty()) return TVariant();
  if (auto v = Convert(value, varType)) return *v;
  if (varType == var_type::Integer) {
    // For example 4000000000 does not fit Integer but fits 32 unsigned bits, so it is kept as
    // -294967296. In the other direction -1 becomes 4294967295 for LongWord.
    if (auto u = IntegerOf<uint32_t>(value)) return TVariant(static_cast<int32_t>(*u));
  } else if (varType == var_type::LongWord) {
    if (auto s = IntegerOf<int32_t>(value)) return TVariant(static_cast<uint32_t>(*s));
  }
  // The last resort is an Integer zero even for a Double row: the text "abc" gives int32 0, not
  // 0.0.
  return TVariant(int32_t{0});
}
