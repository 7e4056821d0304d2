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

enum class TTypedForm {
  Text,     // every character its Windows-1251 byte
  Escaped,  // the same, and "$" with two hex digits after it one byte (the frames' ASCII cells)
  Hex,      // pairs of hex digits, blanks dropped
};

std::optional<std::string> TypedBytes(std::string_view Text, TTypedForm Form);
// The text that shows Bytes in that form; TypedBytes reads it back to the same bytes.
std::string BytesAsTyped(std::string_view Bytes, TTypedForm Form);
