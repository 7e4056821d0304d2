#pragma once
// Texts are UTF-8 in the program; files and devices that the older tools
// exchange use Windows-1251, and some fields use the OEM code page 866.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class CodePage { Utf8, Windows1251, Oem866 };

// Converts text in the given code page to UTF-8. Bytes with no character
// in the page become U+FFFD.
std::string ToUtf8(std::string_view text, CodePage from);
// Converts UTF-8 to the given code page. Characters the page lacks become '?'.
std::string FromUtf8(std::string_view utf8, CodePage to);
// The same text in the given code page exactly; nullopt when the page lacks
// one of its characters (or the text is no UTF-8).
std::optional<std::string> FromUtf8Exact(std::string_view utf8, CodePage to);
// Device texts exactly, one byte a character, for bytes the user types or
// sees: every byte has its character (0x98, which Windows-1251 leaves
// undefined, reads as U+0098, as Windows reads it, and the control bytes as
// themselves), and a character with no byte gives nullopt, never a stand-in.
std::string Windows1251ToText(std::string_view bytes);
std::optional<std::string> TextToWindows1251(std::string_view utf8);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// The length of the well-formed UTF-8 character that starts at byte At;
// 0 when none does (a stray continuation byte, a cut or overlong sequence).
size_t Utf8CharLength(std::string_view bytes, size_t At);
// The length of the character at byte At when it is one a line of plain text
// cannot hold: a control character (C0, DEL, C1 with NEL), the line or
// paragraph separator (U+2028, U+2029), or an invisible format or direction
// character (U+00AD, U+061C, U+180E, U+200B..U+200F, U+202A..U+202E,
// U+2060..U+2064, U+2066..U+2069, U+FEFF), which would hide itself or turn
// the text around it; 0 for any other.
size_t ControlCharLength(std::string_view bytes, size_t At);
// Well-formed UTF-8 without control characters, line separators and
// invisible format characters (ControlCharLength): a text that can stand on
// one line of a file or a terminal as it is, and reads as it is stored.
bool IsPlainText(std::string_view bytes);
// The number of characters of well-formed UTF-8.
size_t Utf8Length(std::string_view utf8);
// The mark a file written in UTF-8 outside its code page starts with (a
// byte-order mark).
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The name of a code page as the user reads it: "Windows-1251", "OEM 866", "UTF-8".
std::string CodePageName(CodePage Page);
// How a file of a Windows format was read, and so how it is written back:
// in Page, after the UTF-8 mark when it had one. A writer of such a file
// takes the reading it was read with, so that no text goes back in another
// code page than the bytes beside it.
struct TFileCodePage {
  CodePage Page = CodePage::Windows1251;
  bool Marked = false;
  bool operator==(const TFileCodePage&) const = default;
};
// A file the program makes anew: in the format's code page, without the mark.
inline TFileCodePage NewFileIn(CodePage Page) { return {Page, false}; }
// The bytes of Text as the file goes back: in its page (after the mark when
// it had one); nullopt when the page lacks a character of Text.
std::optional<std::string> FileBytes(std::string_view Text, const TFileCodePage& As);
// The two texts of a file without the mark whose bytes read both in its code
// page and as UTF-8, differently, and the reading the question offers first:
// the one that loses no byte the other keeps (ReadingLoss).
struct TTwoReadings {
  CodePage Page;
  std::string InPage;
  std::string InUtf8;
  CodePage Default = CodePage::Utf8;
};
// Which reading to take of such a file: Readings.Page, CodePage::Utf8, or
// nullopt when the file is not to be read at all.
using TChooseReading = std::function<std::optional<CodePage>(const TTwoReadings& Readings)>;
// The bytes of a file a reading turns into characters no text may hold
// (ControlCharLength), which every text then blanks: what that reading would
// lose. ASCII reads alike both ways and counts in neither.
size_t ReadingLoss(std::string_view Text, CodePage ReadIn);
// The text of a file of a Windows format, decided once for the whole file:
// - after the UTF-8 mark, UTF-8 (the mark dropped);
// - bytes that are no UTF-8, or plain ASCII: the file's code page;
// - a reading that yields a character no text holds while the other does
//   not is disproved: UTF-8 holding a byte the page does not define (0x98
//   in Windows-1251) reads as UTF-8, and bytes whose UTF-8 reading yields C1
//   control characters (C2 80..C2 9F, «В» before a dash or a quote in
//   Windows-1251) read in the page;
// - otherwise both readings stand and differ: Windows-1251 text can be valid
//   UTF-8 by chance («Д№5» reads «Ĺ5»), and UTF-8 text is valid Windows-1251
//   («Счётчик» reads «РЎС‡С‘С‚С‡РёРє»). Choose is asked, offered first the
//   reading that loses fewer bytes (UTF-8 where they lose alike); without
//   one (a caller with no one to ask) the file's code page. nullopt: Choose
//   said the file is not to be read.
// Every byte of the page's reading has its character, so the text goes back
// to the same bytes. ReadIn, when given, gets the reading taken.
std::optional<std::string> WindowsFileText(std::string_view bytes, CodePage filePage, const TChooseReading& Choose,
                                           TFileCodePage* ReadIn = nullptr);
// The first character of a UTF-8 text that the page has no byte for (as
// UTF-8; a byte that is no UTF-8 character alone); empty when the page holds
// the whole text.
std::string FirstCharacterOutside(std::string_view utf8, CodePage page);
// OEM 866 bytes to Windows-1251 bytes, as the older tools convert device texts.
std::string OemToAnsi(std::string_view oem);
