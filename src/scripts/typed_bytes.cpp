#include "scripts/typed_bytes.h"

#include "common/code_page.h"
#include "common/hex_text.h"
#include "common/text_line.h"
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

std::string PageBytesProblem(std::string_view Text) {
  const std::string c = FirstCharacterOutside(Text, CodePage::Windows1251);
  if (c.empty()) return {};
  const std::string control = FirstControlCharacter(c);
  return "знака " + (control.empty() ? "«" + PlainLine(c) + "»" : control) + " нет в кодировке Windows-1251";
}

std::string NotBytesRefusal(std::string_view What, const TByteField& Field, std::string_view Problem) {
  return std::string(What) + " нельзя передать как байты: " + Field.Name +
         (Field.Secret ? std::string() : " «" + PlainLine(*Field.Text) + "»") + ": " + std::string(Problem);
}

std::string FieldsBytesRefusal(std::string_view What, const std::vector<TByteField>& Fields) {
  for (const TByteField& f : Fields) {
    // A control character would go into the device's command as it is.
    std::string problem = PlainLineProblem(*f.Text);
    if (problem.empty()) problem = PageBytesProblem(*f.Text);
    if (!problem.empty()) return NotBytesRefusal(What, f, problem);
  }
  return {};
}
