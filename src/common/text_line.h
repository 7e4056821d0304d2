#pragma once
// Texts that are kept as one line (an adapter's comment, a value of a
// key=value text another program reads): a line break inside one would
// start a line of its own, and a byte that is no character would make the
// whole text unreadable to a strict reader.
#include <string>
#include <string_view>

// The text as one line of valid UTF-8: each line break (CR LF, a lone CR or
// a lone LF) becomes one blank, and so does NUL, where many readers end a
// text; a byte that is no part of a well-formed UTF-8 character becomes
// U+FFFD. Other characters stay (a settings text marks its own line breaks
// with one). A text that is already so comes back unchanged.
std::string OneLine(std::string_view Text);
