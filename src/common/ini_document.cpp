/*
 * Holds an INI file as sections of lines and edits it while leaving untouched lines as they were
 * read. Parse stores the raw text of headers and entries beside the parsed names and values;
 * Serialize prefers the raw text, and a write that changes a value drops it. The typed readers go
 * through Value and the typed writers through WriteString, so the rules for matching names sit in
 * one place. Save checks the whole document and converts it to the file's code page before
 * anything is written.
 */
#include "common/ini_document.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "common/text_line.h"

namespace {

// Returns a view into s, so the text behind it must outlive the result. A carriage return is
// dropped at the end only.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Compares byte by byte with tolower, so in the C locale only ASCII letters match across case:
// "Main" equals "MAIN", while Cyrillic letters must agree exactly. The casts are needed because
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void IniDocument::Parse(std::string_view text) {
  // Old contents go first, but LineEnd is set by the first line feed alone and keeps its former
  // value when the text has none.
  sections_.clear();
  // A file with bare LF line ends keeps them when written back.
  if (const size_t lf = text.find('\n'); lf != std::string_view::npos)
    LineEnd = lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
  // The mark would otherwise stick to the first line and hide a header there, since the line would
  // not begin with '['.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Steps over the line feed. A final line feed thus adds no empty line, and a last line without
    // one moves pos past the size, which ends the loop.
    pos = end + 1;

    const std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
      Section s;
      // The name ends at the first ']': "[Main] ; note" is named "Main", and the rest survives
      // only in rawHeader.
      s.name = std::string(Trim(t.substr(1, t.find(']') - 1)));
      s.hasHeader = true;
      s.rawHeader = std::string(raw);
      sections_.push_back(std::move(s));
      continue;
    }
    // Lines before the first header get a section without one. FindSection skips it, so its
    // entries are written back but cannot be looked up.
    if (sections_.empty()) sections_.push_back(Section{});
    Line line;
    // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const size_t eq = raw.find('=');
    if (!t.empty() && t.front() != ';' && eq != std::string_view::npos) {
      line.isEntry = true;
      line.key = std::string(Trim(raw.substr(0, eq)));
      line.value = std::string(Trim(raw.substr(eq + 1)));
      line.raw = std::string(raw);
    } else {
      // Comments, blank lines and lines without '=' are kept whole in value, with isEntry left
      // unset.
      line.value = std::string(raw);
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Section& s : sections_) {
    // A section or entry added in memory has no raw text and is built from its parts. Each line
    // gets LineEnd, so a file whose last line had no line feed gains one.
    if (s.hasHeader) out += s.rawHeader.value_or("[" + s.name + "]") + LineEnd;
    for (const Line& l : s.lines) {
      if (l.isEntry) out += l.raw.value_or(l.key + "=" + l.value) + LineEnd;
      else out += l.value + LineEnd;
    }
  }
  return out;
}

FileResult IniDocument::Load(const std::string& path) {
  std::string error;
  auto data = ReadWholeFile(path, &error);
  if (!data) return {false, error};
  Parse(*data);
  return {};
}

FileResult IniDocument::LoadForUpdate(const std::string& path) {
  struct stat st {};
  // A file that does not exist yet counts as success and leaves the document as it is. Other stat
  // failures fall through to Load, which reports the reason.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
  return Load(path);
}

FileResult IniDocument::Save(const std::string& path, CodePage page, unsigned mode, ExistingMode existing) const {
  if (page != CodePage::Utf8)
    return {false, path + ": файл в кодировке " + CodePageName(page) + " записывается только так, как он прочитан"};
  return Save(path, TFileCodePage{CodePage::Utf8, false}, mode, existing);
}

FileResult IniDocument::Save(const std::string& path, const TFileCodePage& As, unsigned mode,
                             ExistingMode existing) const {
  // A break inside a name or value would read back as further lines: the value "1\n[X]" would open
  // a section X. The check therefore runs over the whole document before the file is touched.
  const auto broken = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  // The refusal names what holds the break, so that the user knows which
  // setting to mend.
  const auto refuse = [&](const std::string& what) {
    return FileResult{false, path + ": перевод строки внутри " + what + " разбил бы файл"};
  };
  for (const Section& s : sections_) {
    const auto section = [&] { return "раздела [" + OneLine(s.name) + "]"; };
    if (broken(s.name)) return refuse("имени " + section());
    for (const Line& l : s.lines) {
      if (!l.isEntry && broken(l.value)) return refuse("строки " + section());
      if (broken(l.key) || broken(l.value))
        return refuse((broken(l.key) ? "имени ключа " : "значения ключа ") + OneLine(l.key) + " " + section());
    }
  }
  // A text the page lacks is never put as "?", nor in another code page
  // beside the file's own bytes.
  const std::optional<std::string> bytes = FileBytes(Serialize(), As);
  if (!bytes) {
    // Looked up only to name the character in the message. The list can be empty although the
    // conversion failed, because text after a header's ']' is in rawHeader, which TextsOutside
    // does not examine; the message then shows "?".
    const std::vector<TOutsideText> outside = TextsOutside(As.Page);
    return {false, path + ": в кодировке " + CodePageName(As.Page) + ", в которой записан файл, нет знака «" +
                       (outside.empty() ? std::string("?") : PlainLine(outside.front().Character)) + "»"};
  }
  return WriteFileAtomic(path, *bytes, mode, existing);
}

std::vector<IniDocument::TOutsideText> IniDocument::TextsOutside(CodePage page) const {
  std::vector<TOutsideText> outside;
  const auto check = [&](const std::string& section, const std::string& key, const std::string& text) {
    if (std::string c = FirstCharacterOutside(text, page); !c.empty())
      outside.push_back({section, key, text, std::move(c)});
  };
  for (const Section& s : sections_) {
    check(s.name, {}, s.name);
    // An entry can be reported twice, once for its key and once for its value. Comment lines are
    // checked as well and reported with an empty key.
    for (const Line& l : s.lines) {
      if (l.isEntry) check(s.name, l.key, l.key);
      check(s.name, l.key, l.value);
    }
  }
  return outside;
}

std::string RefusedValueText(const TRefusedValue& Refused) {
  return "[" + PlainLine(Refused.Section) + "] " + PlainLine(Refused.Key) + " «" + PlainLine(Refused.Value) +
         "»: " + Refused.Problem;
}

std::string IniDocument::ReadPlainString(std::string_view section, std::string_view key, std::string_view def,
                                         std::vector<TRefusedValue>* Refused) const {
  const std::optional<std::string> v = Value(section, key);
  // A missing key gives the default without a record; only a value that is present and not plain
  // goes to Refused.
  if (!v) return std::string(def);
  if (std::string problem = PlainLineProblem(*v); !problem.empty()) {
    if (Refused) Refused->push_back({std::string(section), std::string(key), *v, std::move(problem)});
    return std::string(def);
  }
  return *v;
}

long long IniDocument::ReadIntegerIn(std::string_view section, std::string_view key, long long def, long long min,
                                     long long max, std::vector<TRefusedValue>* Refused) const {
  // Passed as the default to learn that ReadInteger found no number. A missing key, an empty value
  // and text that is no number all end in def, with nothing added to Refused.
  constexpr long long kAbsent = std::numeric_limits<long long>::min();
  const long long v = ReadInteger(section, key, kAbsent);
  if (v == kAbsent) return def;
  if (v < min || v > max) {
    // Cut into the field, it would be another value than the one the file holds.
    if (Refused)
      Refused->push_back({std::string(section), std::string(key), *Value(section, key),
                          "допускается от " + std::to_string(min) + " до " + std::to_string(max)});
    return def;
  }
  return v;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  // The first section of a name wins, so entries in a later section of the same name are not found
  // by lookup.
  for (const Section& s : sections_)
    if (s.hasHeader && SameName(s.name, name)) return &s;
  return nullptr;
}

IniDocument::Section* IniDocument::FindSection(std::string_view name) {
  // Dropping const is sound here, because this overload is called only on a document that is not
  // const itself.
  return const_cast<Section*>(static_cast<const IniDocument*>(this)->FindSection(name));
}

IniDocument::Section& IniDocument::SectionFor(std::string_view name) {
  if (Section* s = FindSection(name)) return *s;
  // Keep a blank line between sections, as profile files have them.
  if (!sections_.empty()) {
    auto& lines = sections_.back().lines;
    // Line{} is no entry and has an empty value, which Serialize writes as a blank line. None is
    // added when the last section already ends in one.
    if (lines.empty() || lines.back().isEntry || !lines.back().value.empty()) lines.push_back(Line{});
  }
  Section s;
  s.name = std::string(name);
  s.hasHeader = true;
  sections_.push_back(std::move(s));
  return sections_.back();
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  // The first matching key wins. An entry with nothing after '=' gives an empty string, which
  // callers can tell from nullopt.
  for (const Line& l : s->lines)
    if (l.isEntry && SameName(l.key, key)) return l.value;
  return std::nullopt;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = Value(section, key);
  return v ? *v : std::string(def);
}

long long IniDocument::ReadInteger(std::string_view section, std::string_view key, long long def) const {
  auto v = Value(section, key);
  if (!v || v->empty()) return def;
  std::string t = *v;
  int base = 10;
  size_t start = 0;
  bool neg = false;
  if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; start = 1; }
  // The sign is taken off before the prefix, so "-$1F" skips to "1F", reads 31 and returns -31.
  // Without a prefix the base is fixed at 10, so "010" is ten and not octal.
  if (t.compare(start, 1, "$") == 0) { base = 16; start += 1; }
  else if (t.compare(start, 2, "0x") == 0 || t.compare(start, 2, "0X") == 0) { base = 16; start += 2; }
  // A lone sign or prefix leaves no digits to read.
  if (start >= t.size()) return def;
  char* end = nullptr;
  const long long n = std::strtoll(t.c_str() + start, &end, base);
  // strtoll would itself accept a second sign or a leading space: "--5" would come out as 5.
  // Characters left after the digits, as in "12px", also give the default.
  if (*end != '\0' || t[start] == '-' || t[start] == '+' || t[start] == ' ') return def;
  return neg ? -n : n;
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any number other than zero is true; a word such as "true" is no number and gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniDocument::ReadFloat(std::string_view section, std::string_view key, double def) const {
  auto v = Value(section, key);
  if (!v || v->empty()) return def;
  std::string t = *v;
  // Takes a decimal comma: "12,5" reads as 12.5. A number with both marks, "1,234.5", becomes
  // "1.234.5", stops at the second point and gives the default.
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  return *end == '\0' ? d : def;
}

void IniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& s = SectionFor(section);
  for (Line& l : s.lines)
    if (l.isEntry && SameName(l.key, key)) {
      // The raw line is dropped only on a real change. With "Width = 70" in the file, writing 70
      // keeps the spacing, while writing 71 gives "Width=71".
      if (l.value != value) l.raw.reset();
      l.value = std::string(value);
      return;
    }
  Line line;
  line.isEntry = true;
  line.key = std::string(key);
  line.value = std::string(value);
  // New keys go after the last entry, before trailing blank lines.
  auto it = s.lines.end();
  while (it != s.lines.begin() && !(it - 1)->isEntry && (it - 1)->value.empty()) --it;
  s.lines.insert(it, std::move(line));
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, long long value) {
  // The comparison in WriteString is between texts, so writing 31 over "$1F" replaces it with "31"
  // although the number is the same.
  WriteString(section, key, std::to_string(value));
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool IniDocument::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniDocument::ValueExists(std::string_view section, std::string_view key) const {
  return Value(section, key).has_value();
}

void IniDocument::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (it->hasHeader && SameName(it->name, section)) {
      // Takes the section's comments and blank lines with it. The iterator is not valid after
      // erase, hence the return; a later section of the same name stays and is the one found next.
      sections_.erase(it);
      return;
    }
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
    if (it->isEntry && SameName(it->key, key)) {
      // Removes the first match only, so a repeated key further down becomes the one Value
      // returns.
      s->lines.erase(it);
      return;
    }
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> out;
  for (const Section& s : sections_)
    if (s.hasHeader) out.push_back(s.name);
  return out;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.isEntry) out.push_back(l.key);
  return out;
}

std::vector<std::pair<std::string, std::string>> IniDocument::SectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.isEntry) out.emplace_back(l.key, l.value);
  return out;
}
