#pragma once
// An ini document with the semantics of Windows profile files: section and key
// names compare case-insensitively, the order of sections and keys is kept,
// values are raw text (no quoting, no escaping; '=' and ';' inside a value
// survive), and whatever the program does not know (other sections, keys,
// comment lines) is written back unchanged. Lines may be of any length.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/code_page.h"
#include "common/file_io.h"

// A value of a settings file that the field it is restored into does not
// take: where it is, what it holds and why it was refused.
struct TRefusedValue {
  std::string Section, Key, Value, Problem;
  bool operator==(const TRefusedValue&) const = default;
};
// «[Section] Key «value»: problem», the value as one line of plain text.
std::string RefusedValueText(const TRefusedValue& Refused);

class IniDocument {
 public:
  IniDocument() = default;

  // Replaces the content with the parsed text (UTF-8).
  void Parse(std::string_view text);
  // The document as text, lines ended by LineEnd.
  std::string Serialize() const;

  // Reads a file in UTF-8 (the program's own settings). A file of a Windows
  // format is read through WindowsFileText and Parse. On failure the
  // document is left as it was.
  FileResult Load(const std::string& path);
  // Reads a file that is to be written back with a few keys changed: no file
  // at all is an empty document; a file that is there but cannot be read is
  // a failure, since writing it back would lose every section it holds.
  FileResult LoadForUpdate(const std::string& path);
  // Writes a file of a Windows format back as it was read (As: its code
  // page, and the UTF-8 mark when it had one), through a temporary file. A
  // document with a character the page lacks (TextsOutside) is not written:
  // the caller names the texts first and, where the user agrees, writes it
  // whole in UTF-8 after the mark ({CodePage::Utf8, true}). A document with a
  // line break inside a section name, a key or a value is not written either
  // (it would split into made-up lines). Lines the program did not change go
  // back as they were read, byte for byte.
  FileResult Save(const std::string& path, const TFileCodePage& As, unsigned mode = 0644,
                  ExistingMode existing = ExistingMode::Keep) const;
  // The program's own settings files, in UTF-8: `page` must be
  // CodePage::Utf8; a file of a Windows format goes through the reading it
  // was read with (above), and is refused here.
  FileResult Save(const std::string& path, CodePage page = CodePage::Utf8, unsigned mode = 0644,
                  ExistingMode existing = ExistingMode::Keep) const;

  // A text of the document that a code page cannot hold: the section, the
  // key (empty for a line that is no entry), the text and its first
  // character the page lacks.
  struct TOutsideText {
    std::string Section, Key, Text, Character;
  };
  // Every text of the document `page` cannot hold, in file order; none when
  // Save would write the document in `page`.
  std::vector<TOutsideText> TextsOutside(CodePage page) const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives `def`.
  long long ReadInteger(std::string_view section, std::string_view key, long long def) const;
  // A number, non-zero meaning true; anything else gives `def`.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  // Values restored into a field meet the one rule of the field: a text is
  // one line of plain text (PlainLineProblem), a number lies within
  // min..max. A value that does not is refused: `def` comes back and
  // Refused, when given, gets what and why. A value that is no number gives
  // `def` without a word, as ReadInteger.
  std::string ReadPlainString(std::string_view section, std::string_view key, std::string_view def,
                              std::vector<TRefusedValue>* Refused) const;
  long long ReadIntegerIn(std::string_view section, std::string_view key, long long def, long long min,
                          long long max, std::vector<TRefusedValue>* Refused) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;
  // Key/value pairs of a section in file order.
  std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;
  void Clear() { sections_.clear(); }

  std::string LineEnd = "\r\n";

 private:
  struct Line {
    bool isEntry = false;
    std::string key;    // entry: key as written (trimmed)
    std::string value;  // entry: raw value (trimmed); otherwise the whole raw line
    std::optional<std::string> raw;  // entry as read, until the program writes it
  };
  struct Section {
    std::string name;  // empty for lines before the first section header
    bool hasHeader = false;
    std::optional<std::string> rawHeader;  // the header line as read
    std::vector<Line> lines;
  };
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  Section& SectionFor(std::string_view name);

  std::vector<Section> sections_;
};

// Case-insensitive comparison of ASCII names, as profile files compare them.
bool SameName(std::string_view a, std::string_view b);
