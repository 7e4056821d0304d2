#pragma once
// Texts that are kept as one line (an adapter's comment, a value of a
// key=value text): a line break inside one would start a line of its own.
#include <string>
#include <string_view>

// Each line break (CR LF, a lone CR or a lone LF) becomes one blank.
std::string OneLine(std::string_view Text);
