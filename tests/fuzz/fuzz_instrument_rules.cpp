// Arbitrary parameter masks through the classes that rebuild their request
// masks (Vitotronic-333, Mark-409, VIST over Modbus, E900), and arbitrary
// answers through the AT-WMBUS value rule: the mask text is always 10 hex
// digits and keeps the bytes no rule touches; a value is empty exactly when
// every one of its bytes the answer holds is written "FF".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"

namespace {

// Which mask bytes (bit k = byte k) a class's rule may change.
struct TMaskRule {
  int Code;
  unsigned Bytes;
};
constexpr TMaskRule kRules[] = {{112, 1u << 4}, {214, 1u << 0}, {253, 1u << 0 | 1u << 1}, {249, 1u << 0}};

void Check(bool condition) {
  if (!condition) std::abort();
}

// Input bytes as answer characters, mostly "F" so that all-FF values occur.
std::string AnswerText(const uint8_t* data, size_t size) {
  static constexpr char kOthers[] = "0123456789ABCDEfG ";
  std::string text;
  for (size_t k = 0; k < size; ++k)
    text.push_back(data[k] < 0xA0 ? 'F' : kOthers[data[k] % (sizeof kOthers - 1)]);
  return text;
}

bool AllFF(const std::string& text, size_t offset, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    const size_t at = 2 * (offset + k);
    if (at + 1 >= text.size() || text[at] != 'F' || text[at + 1] != 'F') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) mask |= static_cast<uint64_t>(data[k]) << (8 * k);

  for (const TMaskRule& rule : kRules) {
    auto a = CreateAdapterOfType(rule.Code, nullptr);
    const std::string text = a->MaskToHex(mask);
    const std::string plain = a->ParamMaskToGroupHex(mask);
    Check(text.size() == 10 && hex::IsHex(text));
    for (unsigned b = 0; b < 5; ++b)
      if ((rule.Bytes >> b & 1) == 0) Check(text.compare(2 * b, 2, plain, 2 * b, 2) == 0);
    a->SetParameterMask(mask);
    a->WriteMask();
    Check(a->Settings().size() == 42 && hex::IsHex(a->Settings()));
  }

  auto meter = CreateAdapterOfType(245, nullptr);
  meter->SetParameterMask(mask);
  const std::string answer = AnswerText(data + 8, size - 8);
  // A whole answer ends in the adapter's status byte 00.
  const std::string whole = answer.substr(0, answer.size() & ~size_t{1}) + "00";
  TResultCode result{0, "OK"};
  const auto block = meter->ParseAnswer(whole, result);
  Check(block != nullptr);
  for (int i = 0; i < meter->ParamCount; ++i) {
    const TAdapterParameter& p = meter->Parameters[static_cast<size_t>(i)];
    Check(block->Values[static_cast<size_t>(i)].Value.IsEmpty() == AllFF(whole, static_cast<size_t>(p.Offset), p.Size));
  }
  const auto packed = meter->ParseSelected(answer);
  size_t position = 0;
  for (int i = 0; i < meter->ParamCount; ++i) {
    const TAdapterParameter& p = meter->Parameters[static_cast<size_t>(i)];
    if (p.Selected == 0) {
      Check(packed->Values[static_cast<size_t>(i)].Value.IsEmpty());
      continue;
    }
    Check(packed->Values[static_cast<size_t>(i)].Value.IsEmpty() == AllFF(answer, position, p.Size));
    position += p.Size;
  }
  return 0;
}
