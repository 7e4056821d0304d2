#pragma once
// Typed text to the bytes it stands for: the one way the frame cells, the
// terminal and the templates take bytes from the user. Texts are UTF-8 here
// and the device's bytes Windows-1251, one byte a character. A text that is
// no byte string in its form is refused (nullopt), never cut, wrapped or
// given stand-in bytes on the way, so that what goes to the controller is
// what the user sees.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TTypedForm {
  Text,     // every character its Windows-1251 byte
  Escaped,  // the same, and "$" with two hex digits after it one byte (the frames' ASCII cells)
  Hex,      // pairs of hex digits, blanks dropped
};

std::optional<std::string> TypedBytes(std::string_view Text, TTypedForm Form);
// The text that shows Bytes in that form; TypedBytes reads it back to the same bytes.
std::string BytesAsTyped(std::string_view Bytes, TTypedForm Form);

// A field whose text goes to the device as bytes, named as its window labels
// it: «тема письма:», «Имя:» (APN), строка 2.
struct TByteField {
  const std::string* Text;
  std::string Name;
  bool Secret = false;  // a password: its text is never shown
  TTypedForm Form = TTypedForm::Text;
};
// Why Text has no Windows-1251 bytes: "знака «€» нет в кодировке
// Windows-1251" for its first character the page lacks; "" when it has.
std::string PageBytesProblem(std::string_view Text);
// Why TypedBytes refuses Text in Form, naming the character at fault: one
// the page lacks (PageBytesProblem), a "$" without two hex digits after it,
// a character that is no hex digit, hex digits that do not pair up; "" when
// it takes it.
std::string TypedBytesProblem(std::string_view Text, TTypedForm Form);
// The one form of every refusal of a text the device cannot take as bytes:
// "<What> нельзя передать как байты: <Name> «text»: <Problem>".
std::string NotBytesRefusal(std::string_view What, const TByteField& Field, std::string_view Problem);
// The refusal of the first of Fields whose text cannot go to the device as
// one line of bytes in its form: a character a line cannot hold
// (PlainLineProblem), else what TypedBytesProblem names; "" when every one
// can.
std::string FieldsBytesRefusal(std::string_view What, const std::vector<TByteField>& Fields);
