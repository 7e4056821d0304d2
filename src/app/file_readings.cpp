#include "app/file_readings.h"

#include <algorithm>
#include <string_view>
#include <vector>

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
  answers_[FileName] = {Bytes.size(), std::hash<std::string_view>{}(Bytes), Page};
}

TChooseReading TFileReadings::For(const std::string& FileName, TReadingSampler Sample) {
  return [this, FileName, Sample = std::move(Sample)](const TTwoReadings& Readings) -> std::optional<CodePage> {
    // The UTF-8 reading is the file's bytes themselves.
    const TAnswer seen{Readings.InUtf8.size(), std::hash<std::string_view>{}(Readings.InUtf8), Readings.Page};
    if (const auto it = answers_.find(FileName);
        it != answers_.end() && it->second.Size == seen.Size && it->second.Hash == seen.Hash)
      return it->second.Page;
    // «Нет», UTF-8, the default: valid UTF-8 read as UTF-8 keeps every byte
    // of every text, while a Return out of habit on «Да» would read a UTF-8
    // file garbled, and the one-line rule would then blank the bytes that
    // read as invisible characters («Э» D0 AD as «Р» and a soft hyphen).
    const int answer =
        UserInterface().MessageBox(ReadingQuestion(FileName, Readings.Page, Sample(Readings)), "Кодировка файла",
                                   mb::YesNoCancel | mb::IconQuestion | mb::DefButton2);
    if (answer != mb::IdYes && answer != mb::IdNo) return std::nullopt;
    TAnswer& kept = answers_[FileName] = seen;
    if (answer == mb::IdNo) kept.Page = CodePage::Utf8;
    return kept.Page;
  };
}
