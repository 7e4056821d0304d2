#include "app/file_readings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_document.h"
#include "common/text_line.h"
#include "controller/user_interface.h"

namespace {

std::vector<std::string_view> Lines(std::string_view Text) {
  std::vector<std::string_view> lines;
  for (size_t from = 0; from < Text.size();) {
    size_t end = Text.find('\n', from);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// The characters of Text from character From, at most Count of them, with
// "…" where some are left out.
std::string Characters(std::string_view Text, size_t From, size_t Count) {
  size_t at = 0, k = 0;
  for (; at < Text.size() && k < From; ++k) at += std::max<size_t>(1, Utf8CharLength(Text, at));
  size_t end = at;
  for (k = 0; end < Text.size() && k < Count; ++k) end += std::max<size_t>(1, Utf8CharLength(Text, end));
  return (at > 0 ? "…" : "") + std::string(Text.substr(at, end - at)) + (end < Text.size() ? "…" : "");
}

// A long line is shown from a little before where its readings part.
void ShowWhereTheyPart(TReadingSample& Sample) {
  constexpr size_t kBefore = 20, kShown = 80;
  const std::string_view a = Sample.InPage, b = Sample.InUtf8;
  size_t same = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size(); ++same) {
    const size_t n = std::max<size_t>(1, Utf8CharLength(a, i)), m = std::max<size_t>(1, Utf8CharLength(b, j));
    if (a.substr(i, n) != b.substr(j, m)) break;
    i += n;
    j += m;
  }
  const size_t from = same > kBefore ? same - kBefore : 0;
  Sample.InPage = Characters(a, from, kShown);
  Sample.InUtf8 = Characters(b, from, kShown);
}

// A hash that stays the same from run to run (std::hash need not), so that
// an answer kept in the settings file still knows its bytes: FNV-1a.
size_t StableHash(std::string_view Bytes) {
  uint64_t h = 14695981039346656037ull;
  for (char c : Bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<size_t>(h);
}

constexpr std::string_view kReadingsSection = "FileReadings";

}  // namespace

TReadingSample FirstDifferingLine(const TTwoReadings& Readings) {
  const std::vector<std::string_view> inPage = Lines(Readings.InPage), inUtf8 = Lines(Readings.InUtf8);
  for (size_t i = 0; i < inPage.size() && i < inUtf8.size(); ++i)
    if (inPage[i] != inUtf8[i])
      return {"строка " + std::to_string(i + 1), std::string(inPage[i]), std::string(inUtf8[i])};
  return {"", Readings.InPage, Readings.InUtf8};
}

TReadingSample FirstDifferingEntry(
    const TTwoReadings& Readings,
    const std::function<std::string(std::string_view Section, std::string_view Key)>& Name) {
  // Brackets, "=" and ";" are ASCII: both readings split every line alike.
  const auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  const auto header = [&](std::string_view line) {
    const std::string_view t = trim(line);
    return !t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos ? t.substr(1, t.find(']') - 1)
                                                                                   : std::string_view();
  };
  const std::vector<std::string_view> inPage = Lines(Readings.InPage), inUtf8 = Lines(Readings.InUtf8);
  std::string_view section;
  for (size_t i = 0; i < inPage.size() && i < inUtf8.size(); ++i) {
    const std::string_view a = inPage[i], b = inUtf8[i];
    if (a == b) {
      if (!header(a).empty()) section = trim(header(a));
      continue;
    }
    const size_t ea = a.find('='), eb = b.find('=');
    if (header(a).empty() && !trim(a).starts_with(';') && ea != std::string_view::npos &&
        eb != std::string_view::npos && a.substr(0, ea) == b.substr(0, eb))
      return {Name(section, trim(a.substr(0, ea))), std::string(trim(a.substr(ea + 1))),
              std::string(trim(b.substr(eb + 1)))};
    return {"строка " + std::to_string(i + 1), std::string(a), std::string(b)};
  }
  return FirstDifferingLine(Readings);
}

std::string ReadingQuestion(const std::string& FileName, CodePage Page, const TReadingSample& Sample) {
  TReadingSample shown = Sample;
  ShowWhereTheyPart(shown);
  const std::string page = CodePageName(Page);
  return "Файл " + FileName + " записан без метки UTF-8, и его байты читаются и в кодировке " + page +
         ", и в UTF-8, но по-разному" + (shown.Where.empty() ? std::string(":") : ", например " + shown.Where + ":") +
         "\rв " + page + ": «" + PlainLine(shown.InPage) + "»\rв UTF-8: «" + PlainLine(shown.InUtf8) +
         "»\rПрочитать файл в " + page + "? «Да»: в " + page + ", «Нет»: в UTF-8, «Отмена»: файл не читается.";
}

void TFileReadings::Wrote(const std::string& FileName, std::string_view Bytes, CodePage Page) {
  Keep(FileName, {Bytes.size(), StableHash(Bytes), Page});
}

const TFileReadings::TAnswer* TFileReadings::Kept(const std::string& FileName) {
  if (const auto it = answers_.find(FileName); it != answers_.end()) return &it->second;
  if (KeptIn.empty()) return nullptr;
  IniDocument ini;
  if (!ini.LoadForUpdate(KeptIn)) return nullptr;
  // "UTF-8 <size> <hash>" or "<code page> <size> <hash>", as Keep writes it.
  const std::string value = ini.ReadString(kReadingsSection, FileName);
  const size_t a = value.find(' '), b = value.find(' ', a + 1);
  if (a == std::string::npos || b == std::string::npos) return nullptr;
  TAnswer answer;
  const std::string page = value.substr(0, a);
  if (page == CodePageName(CodePage::Utf8)) answer.Page = CodePage::Utf8;
  else if (page == CodePageName(CodePage::Windows1251)) answer.Page = CodePage::Windows1251;
  else if (page == CodePageName(CodePage::Oem866)) answer.Page = CodePage::Oem866;
  else return nullptr;
  try {
    answer.Size = std::stoull(value.substr(a + 1, b - a - 1));
    answer.Hash = std::stoull(value.substr(b + 1), nullptr, 16);
  } catch (const std::exception&) {
    return nullptr;
  }
  return &(answers_[FileName] = answer);
}

void TFileReadings::Keep(const std::string& FileName, const TAnswer& Answer) {
  answers_[FileName] = Answer;
  // A file name that cannot stand as a key is kept for this run only.
  if (KeptIn.empty() || FileName.find_first_of("=\r\n[];") != std::string::npos || FileName.empty()) return;
  IniDocument ini;
  if (!ini.LoadForUpdate(KeptIn)) return;
  char hash[24];
  std::snprintf(hash, sizeof hash, "%llx", static_cast<unsigned long long>(Answer.Hash));
  ini.WriteString(kReadingsSection, FileName,
                  CodePageName(Answer.Page) + " " + std::to_string(Answer.Size) + " " + hash);
  (void)ini.Save(KeptIn, CodePage::Utf8, 0600);
}

TChooseReading TFileReadings::For(const std::string& FileName, TReadingSampler Sample) {
  return [this, FileName, Sample = std::move(Sample)](const TTwoReadings& Readings) -> std::optional<CodePage> {
    // The UTF-8 reading is the file's bytes themselves.
    const TAnswer seen{Readings.InUtf8.size(), StableHash(Readings.InUtf8), Readings.Page};
    if (const TAnswer* kept = Kept(FileName); kept != nullptr && kept->Size == seen.Size && kept->Hash == seen.Hash)
      return kept->Page;
    // The default button is the reading that loses no byte the other keeps
    // (UTF-8 where they lose alike): a Return out of habit on a reading that
    // yields invisible characters («Э» D0 AD read as «Р» and a soft hyphen)
    // would have the one-line rule blank them for good.
    const int answer = UserInterface().MessageBox(
        ReadingQuestion(FileName, Readings.Page, Sample(Readings)), "Кодировка файла",
        mb::YesNoCancel | mb::IconQuestion | (Readings.Default == CodePage::Utf8 ? mb::DefButton2 : 0u));
    if (answer != mb::IdYes && answer != mb::IdNo) return std::nullopt;
    TAnswer kept = seen;
    if (answer == mb::IdNo) kept.Page = CodePage::Utf8;
    Keep(FileName, kept);
    return kept.Page;
  };
}
