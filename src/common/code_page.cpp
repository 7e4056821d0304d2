/*
 * Converts text between UTF-8 and the code pages 1251 and 866, classifies characters, and decides
 * in which encoding a file's bytes are to be read. Lossy conversions go through iconv with a
 * replacement, while the exact ones give nothing rather than a changed text. Windows-1251 has its
 * own lookup table, so that each byte survives the way to text and back. WindowsFileText reports
 * the encoding it settled on in a TFileCodePage, the same form FileBytes takes to turn text into
 * bytes again.
 */
#include "common/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

const char* IconvName(CodePage page) {
  switch (page) {
    case CodePage::Windows1251: return "CP1251";
    case CodePage::Oem866: return "CP866";
    case CodePage::Utf8: break;
  }
  return "UTF-8";
}

// Converts with iconv, replacing what cannot be converted by `replacement`
// and going on, so that a single odd byte never loses the rest of the text;
// *Lost, when given, tells whether anything was replaced.
std::string Convert(std::string_view in, const char* from, const char* to, std::string_view replacement,
                    bool* Lost = nullptr) {
  iconv_t cd = iconv_open(to, from);
  // When iconv does not know the pair, the input comes back unchanged and counts as lost.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (Lost != nullptr) *Lost = true;
    return std::string(in);
  }
  std::string out;
  out.reserve(in.size() * 2);
  std::vector<char> buf(256);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Whatever was converted before a stop is appended first, so a replacement lands in its right
    // place.
    out.append(buf.data(), buf.size() - dstLeft);
    if (rc == static_cast<size_t>(-1)) {
      // A full buffer is no error: iconv has advanced src, and the next round goes on from there
      // with an empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit and put the replacement.
      out.append(replacement);
      if (Lost != nullptr) *Lost = true;
      size_t skip = 1;
      // In UTF-8 input the lead byte tells how much to skip, so one character gives one
      // replacement: the three bytes of the euro sign become a single "?" in CP866. A stray
      // continuation byte is skipped alone, and a sequence cut off at the end never skips past the
      // input.
      if (std::string_view(from) == "UTF-8") {
        const auto lead = static_cast<unsigned char>(*src);
        if (lead >= 0xF0) skip = 4; else if (lead >= 0xE0) skip = 3; else if (lead >= 0xC0) skip = 2;
        if (skip > srcLeft) skip = srcLeft;
      }
      src += skip;
      srcLeft -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

// The UTF-8 form of each Windows-1251 byte, and the bytes back by character.
struct TWindows1251Table {
  std::array<std::string, 256> text;
  std::vector<std::pair<std::string, char>> bytes;  // sorted by text
  TWindows1251Table() {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      // Byte 0x98 has no character in Windows-1251. It is given U+0098, as the empty replacement
      // would otherwise make it vanish and it could not be turned back.
      text[static_cast<size_t>(b)] = b == 0x98 ? std::string("\xC2\x98") : Convert({&c, 1}, "CP1251", "UTF-8", "");
      bytes.emplace_back(text[static_cast<size_t>(b)], c);
    }
    // TextToWindows1251 searches this list with lower_bound, which needs it sorted by text.
    std::sort(bytes.begin(), bytes.end());
  }
};

const TWindows1251Table& Windows1251() {
  // Built on first use and shared from then on; C++ guarantees that a local static is initialised
  // once even with several threads.
  static const TWindows1251Table table;
  return table;
}

}  // namespace

std::string Windows1251ToText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (char c : bytes) out += Windows1251().text[static_cast<uint8_t>(c)];
  return out;
}

std::optional<std::string> TextToWindows1251(std::string_view utf8) {
  // The loop below takes each character's length from its lead byte alone, which holds only for
  // valid UTF-8.
  if (!IsValidUtf8(utf8)) return std::nullopt;
  const auto& table = Windows1251().bytes;
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view character = utf8.substr(i, n);
    const auto it = std::lower_bound(table.begin(), table.end(), character,
                                     [](const auto& entry, std::string_view key) { return entry.first < key; });
    // One character outside the page refuses the whole text. For example D0 AF is found and gives
    // the byte DF, while a Chinese character gives nullopt.
    if (it == table.end() || it->first != character) return std::nullopt;
    out.push_back(it->second);
    i += n;
  }
  return out;
}

// Returns the whole length of the well-formed character at At, or 0 when it is malformed, cut off
// or past the end.
size_t Utf8CharLength(std::string_view bytes, size_t At) {
  if (At >= bytes.size()) return 0;
  const auto c = static_cast<unsigned char>(bytes[At]);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  // Here n counts the continuation bytes only. C0 and C1 are no leads because they could only
  // start overlong forms, and leads above F4 would exceed U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
  else return 0;
  if (At + n >= bytes.size()) return 0;
  for (size_t k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(bytes[At + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Rejects overlong forms, surrogates and values beyond Unicode. E0 80 AF decodes to 0x2F, which
  // fits in one byte, so it is refused.
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n + 1;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8CharLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Returns the byte length of a control or invisible character starting at At, or 0 for anything
// else. Tabs and line breaks count as controls too.
size_t ControlCharLength(std::string_view bytes, size_t At) {
  if (At >= bytes.size()) return 0;
  // Bytes past the end read as 0, which matches no continuation value below, so a cut-off sequence
  // is never taken for a control.
  const auto byte = [&](size_t k) { return At + k < bytes.size() ? static_cast<unsigned char>(bytes[At + k]) : 0; };
  const unsigned char c = byte(0);
  if (c < 0x20 || c == 0x7F) return 1;
  // U+0080..U+009F
  if (c == 0xC2 && byte(1) >= 0x80 && byte(1) < 0xA0) return 2;
  if (c == 0xE2 && byte(1) == 0x80) {
    const unsigned char d = byte(2);
    // U+2028, U+2029: line and paragraph separators; U+200B..U+200F: zero
    // width space, joiners and direction marks; U+202A..U+202E: direction
    // embeddings and overrides.
    if (d == 0xA8 || d == 0xA9 || (d >= 0x8B && d <= 0x8F) || (d >= 0xAA && d <= 0xAE)) return 3;
  }
  // U+2060..U+2064: word joiner and invisible operators; U+2066..U+2069:
  // direction isolates.
  if (c == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA0 && byte(2) <= 0xA9 && byte(2) != 0xA5) return 3;
  // U+00AD soft hyphen, U+061C Arabic letter mark, U+180E Mongolian vowel
  // separator: invisible where they stand, so two names that differ by one
  // would look alike.
  if (c == 0xC2 && byte(1) == 0xAD) return 2;
  if (c == 0xD8 && byte(1) == 0x9C) return 2;
  if (c == 0xE1 && byte(1) == 0xA0 && byte(2) == 0x8E) return 3;
  // U+FEFF: zero width no-break space (a byte order mark inside a text).
  if (c == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return 3;
  return 0;
}

bool IsPlainText(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) return false;
  // Stepping by bytes is enough: continuation bytes lie in 80..BF, and ControlCharLength starts no
  // match there.
  for (size_t i = 0; i < bytes.size(); ++i)
    if (ControlCharLength(bytes, i) != 0) return false;
  return true;
}

// Counts the bytes that are not continuation bytes, which for valid UTF-8 is the number of code
// points.
size_t Utf8Length(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string ToUtf8(std::string_view text, CodePage from) {
  if (from == CodePage::Utf8) return std::string(text);
  // The replacement is U+FFFD in UTF-8.
  return Convert(text, IconvName(from), "UTF-8", "\xEF\xBF\xBD");
}

std::string FromUtf8(std::string_view utf8, CodePage to) {
  if (to == CodePage::Utf8) return std::string(utf8);
  return Convert(utf8, "UTF-8", IconvName(to), "?");
}

std::optional<std::string> FromUtf8Exact(std::string_view utf8, CodePage to) {
  if (to == CodePage::Utf8) return std::string(utf8);
  // The table is used instead of iconv so that U+0098 goes back to byte 0x98 as Windows1251ToText
  // produced it.
  if (to == CodePage::Windows1251) return TextToWindows1251(utf8);
  bool lost = false;
  std::string bytes = Convert(utf8, "UTF-8", IconvName(to), "?", &lost);
  if (lost) return std::nullopt;
  return bytes;
}

std::string CodePageName(CodePage Page) {
  switch (Page) {
    case CodePage::Windows1251: return "Windows-1251";
    case CodePage::Oem866: return "OEM 866";
    case CodePage::Utf8: break;
  }
  return "UTF-8";
}

std::optional<std::string> FileBytes(std::string_view Text, const TFileCodePage& As) {
  if (As.Page == CodePage::Utf8) {
    return As.Marked ? std::string(kUtf8Mark) + std::string(Text) : std::string(Text);
  }
  std::optional<std::string> paged = FromUtf8Exact(Text, As.Page);
  if (paged && As.Marked) return std::nullopt;  // a page has no mark of its own
  return paged;
}

// Counts the file bytes that a reading turns into non-ASCII control or invisible characters;
// WindowsFileText compares the two counts. ASCII controls are left out because they are the same
// in both readings. A soft hyphen counts 2 when read as UTF-8 and 1 when read in a code page.
size_t ReadingLoss(std::string_view Text, CodePage ReadIn) {
  size_t lost = 0;
  for (size_t i = 0; i < Text.size();) {
    // A malformed byte gives length 0, and the minimum of 1 keeps the loop moving.
    const size_t n = std::max<size_t>(1, Utf8CharLength(Text, i));
    if (static_cast<unsigned char>(Text[i]) >= 0x80 && ControlCharLength(Text, i) != 0)
      lost += ReadIn == CodePage::Utf8 ? n : 1;  // a code page's character is one byte
    i += n;
  }
  return lost;
}

namespace {

// A C1 control character (U+0080..U+009F) in a text: no text holds one, so a
// reading that yields it is not how the file was written.
bool HoldsC1(std::string_view Text) {
  for (size_t i = 0; i + 1 < Text.size(); ++i)
    if (static_cast<unsigned char>(Text[i]) == 0xC2 && static_cast<unsigned char>(Text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(Text[i + 1]) < 0xA0)
      return true;
  return false;
}

}  // namespace

std::optional<std::string> WindowsFileText(std::string_view bytes, CodePage filePage, const TChooseReading& Choose,
                                           TFileCodePage* ReadIn) {
  // Describes unmarked UTF-8 until the reading below settles on something else.
  TFileCodePage taken{CodePage::Utf8, false};
  const auto read = [&]() -> std::optional<std::string> {
    // The mark outweighs filePage and is removed from the text; what follows it is not validated.
    if (bytes.starts_with(kUtf8Mark)) {
      taken.Marked = true;
      return std::string(bytes.substr(kUtf8Mark.size()));
    }
    if (filePage == CodePage::Utf8) return std::string(bytes);
    const auto inPage = [&] {
      return filePage == CodePage::Windows1251 ? Windows1251ToText(bytes) : ToUtf8(bytes, filePage);
    };
    const auto takePage = [&](std::string text) {
      taken.Page = filePage;
      return text;
    };
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ASCII bytes read the same either way and are recorded as the file's page. Bytes that are not
    // valid UTF-8 leave only the page.
    if (ascii || !IsValidUtf8(bytes)) return takePage(inPage());
    TTwoReadings readings{filePage, inPage(), std::string(bytes)};
    // Windows-1251 leaves 0x98 without a character (OEM 866 defines every
    // byte): the page's reading then holds U+0098, a C1 control.
    const bool notInPage = HoldsC1(readings.InPage), notUtf8 = HoldsC1(readings.InUtf8);
    // A reading with a C1 control loses to one without. The bytes D0 98 are a Cyrillic letter in
    // UTF-8 but hold the undefined 0x98 in Windows-1251, so UTF-8 wins. If both or neither hold
    // one, the choice goes on below.
    if (notInPage && !notUtf8) return std::move(readings.InUtf8);
    if (notUtf8 && !notInPage) return takePage(std::move(readings.InPage));
    // Only a suggestion for Choose, with UTF-8 on a tie. Without a Choose callback the file's page
    // is taken, not this default.
    readings.Default = ReadingLoss(readings.InPage, filePage) < ReadingLoss(readings.InUtf8, CodePage::Utf8)
                           ? filePage
                           : CodePage::Utf8;
    const std::optional<CodePage> chosen = Choose ? Choose(readings) : std::optional<CodePage>(filePage);
    // No choice means no text, and ReadIn then keeps its old value.
    if (!chosen) return std::nullopt;
    if (*chosen == CodePage::Utf8) return std::move(readings.InUtf8);
    return takePage(std::move(readings.InPage));
  };
  std::optional<std::string> text = read();
  if (text && ReadIn != nullptr) *ReadIn = taken;
  return text;
}

// Returns the first character the page cannot hold, or the single byte where the UTF-8 breaks;
// empty means that everything fits.
std::string FirstCharacterOutside(std::string_view utf8, CodePage page) {
  if (page == CodePage::Utf8) return {};
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = Utf8CharLength(utf8, i);
    if (n == 0) return std::string(utf8.substr(i, 1));
    if (static_cast<unsigned char>(utf8[i]) >= 0x80 && !FromUtf8Exact(utf8.substr(i, n), page))
      return std::string(utf8.substr(i, n));
    i += n;
  }
  return {};
}

// Converts directly between the two pages; characters missing from 1251, such as box-drawing
// lines, become "?" and the caller is not told.
std::string OemToAnsi(std::string_view oem) {
  return Convert(oem, "CP866", "CP1251", "?");
}
