#include "scripts/typed_bytes.h"

#include "common/code_page.h"
#include "common/hex_text.h"
#include "controller/value_codec.h"

std::optional<std::string> TypedBytes(std::string_view Text, TTypedForm Form) {
  if (Form == TTypedForm::Hex) return hex::TypedToBytes(Text);
  std::optional<std::string> bytes = TextToWindows1251(Text);
  if (!bytes || Form == TTypedForm::Text) return bytes;
  const std::optional<std::string> escaped = DisplayTextToHex(*bytes);
  if (!escaped) return std::nullopt;
  return hex::ToBytes(*escaped);
}

std::string BytesAsTyped(std::string_view Bytes, TTypedForm Form) {
  switch (Form) {
    case TTypedForm::Hex:
      return hex::FromBytes(Bytes);
    case TTypedForm::Escaped:
      return Windows1251ToText(HexToDisplayText(hex::FromBytes(Bytes)));
    case TTypedForm::Text:
      break;
  }
  return Windows1251ToText(Bytes);
}
