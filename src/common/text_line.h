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

// The first character of Text that a line of plain text cannot hold
// (ControlCharLength: a control character, a line or paragraph separator, an
// invisible format or direction character), named as the user can read it:
// "U+0009 (TAB)", "U+2028", "U+202E (RLO)"; empty when there is none.
std::string FirstControlCharacter(std::string_view Text);

// Why Text cannot stand as one line of plain text: a line break, NUL or a
// byte that is no character, or the first other character
// FirstControlCharacter names; empty when it can.
std::string PlainLineProblem(std::string_view Text);

// The first thing PlainLine replaces in Text, named as the user can read
// it: "перевод строки", "байт 0xAD, который не является знаком текста", or the
// character FirstControlCharacter names ("U+00AD (SHY)", "U+0000 (NUL)");
// empty when PlainLine keeps Text as it is.
std::string PlainLineReplaced(std::string_view Text);

// The text as one line of plain text: OneLine, and every other character
// FirstControlCharacter would name becomes a blank as well. For a text that
// is one setting or one name; a text that marks its own line breaks with a
// control character keeps OneLine.
std::string PlainLine(std::string_view Text);
