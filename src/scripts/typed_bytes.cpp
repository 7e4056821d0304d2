/*
 * Converts what a user types into bytes and back in three forms (hex, plain text and text with "$"
 * escapes), and words the reason when the typing does not fit. TypedBytes only reports failure as
 * nullopt; TypedBytesProblem scans the text again by form to find the first fault, so the two must
 * be changed together. FieldsBytesRefusal runs that scan over a list of fields and wraps the first
 * problem through NotBytesRefusal.
 */
#include "scripts/typed_bytes.h"

#include <algorithm>
#include <cctype>

#include "common/code_page.h"
#include "common/hex_text.h"
#include "common/text_line.h"
#include "controller/value_codec.h"

std::optional<std::string> TypedBytes(std::string_view Text, TTypedForm Form) {
  if (Form == TTypedForm::Hex) return hex::TypedToBytes(Text);
  std::optional<std::string> bytes = TextToWindows1251(Text);
  if (!bytes || Form == TTypedForm::Text) return bytes;
  // Escapes are resolved on the Windows-1251 bytes, so the code page conversion has to come first.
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
  // A control character is shown by its description, since quoting it would show nothing readable.
  const std::string control = FirstControlCharacter(c);
  return "знака " + (control.empty() ? "«" + PlainLine(c) + "»" : control) + " нет в кодировке Windows-1251";
}

std::string TypedBytesProblem(std::string_view Text, TTypedForm Form) {
  // A character as the user can read it, a control character by its code.
  const auto shown = [](std::string_view c) {
    const std::string control = FirstControlCharacter(c);
    return control.empty() ? "«" + PlainLine(c) + "»" : control;
  };
  const auto character = [&](size_t At) {
    // At least one byte is taken even if the length comes back as 0, so the message has something
    // to quote.
    return std::string(Text.substr(At, std::max<size_t>(1, Utf8CharLength(Text, At))));
  };
  constexpr std::string_view kPairs = " (нужны пары шестнадцатеричных цифр, пробелы допускаются)";
  if (Form == TTypedForm::Hex) {
    size_t digits = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
      if (Text[i] == ' ' || Text[i] == '\t') continue;
      if (!std::isxdigit(static_cast<unsigned char>(Text[i])))
        return "знак " + shown(character(i)) + " не шестнадцатеричная цифра" + std::string(kPairs);
      ++digits;
    }
    // Digits are counted across blanks: "1 23 4" has four and passes, "12 3" has three and is
    // refused.
    return digits % 2 != 0 ? "нечётное число шестнадцатеричных цифр" + std::string(kPairs) : std::string();
  }
  if (std::string problem = PageBytesProblem(Text); !problem.empty()) return problem;
  if (Form == TTypedForm::Escaped)
    for (size_t i = 0; i < Text.size(); ++i) {
      if (Text[i] != '$') continue;
      const std::string_view after = Text.substr(i + 1, 2);
      if (after.size() == 2 && std::isxdigit(static_cast<unsigned char>(after[0])) &&
          std::isxdigit(static_cast<unsigned char>(after[1]))) {
        i += 2;
        continue;
      }
      size_t end = i + 1;
      // Steps over up to two whole UTF-8 characters, so the quote never cuts one in half: "$4Я"
      // quotes "4Я", three bytes. A "$" at the very end leaves next empty.
      for (int k = 0; k < 2 && end < Text.size(); ++k) end += std::max<size_t>(1, Utf8CharLength(Text, end));
      const std::string_view next = Text.substr(i + 1, end - (i + 1));
      return "после знака «$» нужны две шестнадцатеричные цифры, а " +
             (next.empty() ? std::string("текст на нём кончается") : "стоит «" + PlainLine(next) + "»");
    }
  return {};
}

std::string NotBytesRefusal(std::string_view What, const TByteField& Field, std::string_view Problem) {
  // A Secret field is given by name only, without its text.
  return std::string(What) + " нельзя передать как байты: " + Field.Name +
         (Field.Secret ? std::string() : " «" + PlainLine(*Field.Text) + "»") + ": " + std::string(Problem);
}

std::string FieldsBytesRefusal(std::string_view What, const std::vector<TByteField>& Fields) {
  // Stops at the first bad field in list order; "" means none was found.
  for (const TByteField& f : Fields) {
    // A control character would go into the device's command as it is.
    std::string problem = PlainLineProblem(*f.Text);
    if (problem.empty()) problem = TypedBytesProblem(*f.Text, f.Form);
    if (!problem.empty()) return NotBytesRefusal(What, f, problem);
  }
  return {};
}
