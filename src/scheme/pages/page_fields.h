#pragma once
// Building blocks of the family page tables: a field from its control's
// description, and getters and setters bound to one adapter class, which read
// nothing from and write nothing to an adapter of another class.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "adapters/adapter_class.h"
#include "adapters/series_adapter.h"
#include "scheme/adapter_pages.h"

namespace page_fields {

using TAdapter = TOkv33042SeriesAdapter;

template <class T>
const T* As(const TAdapter& A) {
  return dynamic_cast<const T*>(&A);
}
template <class T>
T* As(TAdapter& A) {
  return dynamic_cast<T*>(&A);
}

inline TPageField Field(std::string Name, TFieldKind Kind, std::string Caption, int64_t Min = 0, int64_t Max = 0,
                        std::vector<std::string> Items = {}) {
  TPageField f;
  f.Name = std::move(Name);
  f.Kind = Kind;
  f.Caption = std::move(Caption);
  f.Min = Min;
  f.Max = Max;
  f.Items = std::move(Items);
  return f;
}

// A radio group laid out in this many columns.
inline TPageField Columns(TPageField F, int Count) {
  F.Columns = Count;
  return F;
}

// A box or group shown beside the one before it, in one row.
inline TPageField Beside(TPageField F) {
  F.Beside = true;
  return F;
}

// A time of the stored field's steps, offered within Min..Max.
inline TPageField Stepped(TPageField F, const TStoredSteps& Steps) {
  F.Steps = Steps.Within(F.Min, F.Max);
  F.Min = F.Steps.Minimum();
  F.Max = F.Steps.Maximum();
  return F;
}

// A field of the stored field's full unsigned range ("0-0").
inline TPageField FullRange(std::string Name, TFieldKind Kind, std::string Caption, int Bytes) {
  TPageField f = Field(std::move(Name), Kind, std::move(Caption));
  f.FieldBytes = Bytes;
  return f;
}

// Number getter and setter of class T; Set may return void (always taken) or
// bool (false: refused).
template <class T, class G, class S>
TPageField Bind(TPageField F, G Get, S Set) {
  F.Get = [Get](const TAdapter& a) {
    const T* t = As<T>(a);
    return TFieldValue{t ? static_cast<int64_t>(Get(*t)) : 0, {}};
  };
  F.Set = [Set](TAdapter& a, const TFieldValue& v) {
    T* t = As<T>(a);
    if (!t) return true;
    if constexpr (std::is_same_v<decltype(Set(*t, v.Number)), bool>)
      return Set(*t, v.Number);
    else {
      Set(*t, v.Number);
      return true;
    }
  };
  return F;
}

// A text field of class T; Set may return void or bool (false: refused, a beep).
template <class T, class G, class S>
TPageField Text(TPageField F, G Get, S Set) {
  F.Get = [Get](const TAdapter& a) {
    const T* t = As<T>(a);
    return TFieldValue{0, t ? std::string(Get(*t)) : std::string()};
  };
  F.Set = [Set](TAdapter& a, const TFieldValue& v) {
    T* t = As<T>(a);
    if (!t) return true;
    if constexpr (std::is_same_v<decltype(Set(*t, v.Text)), bool>)
      return Set(*t, v.Text);
    else {
      Set(*t, v.Text);
      return true;
    }
  };
  return F;
}

// False when the bytes of a settings field are no number of its encoding
// (bytes FF of a packed decimal field, say): the adapter reads them as 0.
inline bool StoredNumber(const TAdapter& A, unsigned At, int Encoding, unsigned Size) {
  return A.ReadSetting(At, Encoding, Size) != kUndecodableValue;
}

// The adapter's address; bytes of an address in the settings that are no
// number are shown marked.
inline TFieldValue AddressValue(const TAdapter& A) {
  const TSettingsField field = ClassAddressField(A.ClassType());
  return TFieldValue{static_cast<int64_t>(A.GetAddress()), {},
                     field.Size != 0 && !StoredNumber(A, field.At, field.Encoding, field.Size)};
}

// The adapter's own address (GetAddress / SetAddress); the caption follows it.
inline TPageField AddressField(TPageField F) {
  F.Get = AddressValue;
  F.Set = [](TAdapter& a, const TFieldValue& v) {
    a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  F.Repaint = true;
  return F;
}

// A real number typed as text with a point or a comma; empty text writes
// nothing, anything else that is not a number is refused.
std::string DecimalText(double Value, int Decimals);
bool ParseDecimal(const std::string& Text, double& Value);

template <class T, class G, class S>
TPageField Decimal(std::string Name, std::string Caption, int Decimals, G Get, S Set) {
  TPageField f = Field(std::move(Name), TFieldKind::Edit, std::move(Caption));
  f.Get = [Get, Decimals](const TAdapter& a) {
    const T* t = As<T>(a);
    return TFieldValue{0, t ? DecimalText(Get(*t), Decimals) : std::string()};
  };
  f.Set = [Set](TAdapter& a, const TFieldValue& v) {
    T* t = As<T>(a);
    if (!t || v.Text.empty()) return true;
    double value = 0;
    if (!ParseDecimal(v.Text, value)) return false;
    Set(*t, value);
    return true;
  };
  return f;
}

inline bool Named(const std::vector<std::string>& Names, const std::string& Name) {
  for (const std::string& n : Names)
    if (n == Name) return true;
  return false;
}

}  // namespace page_fields
