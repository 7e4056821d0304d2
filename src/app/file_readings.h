#pragma once
// Files of a Windows format whose bytes read both in their code page and as
// UTF-8, differently (WindowsFileText): the user is asked which reading to
// take, shown one of the file's texts both ways, and the answer holds for
// that file as long as its bytes stay the same, so that opening a project and
// saving it over itself, or choosing a scheme and printing its report, asks
// once.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/code_page.h"

// One text of a file in both readings, and where it stands, as the user
// finds it: "строка 3", "адаптер 1, комментарий".
struct TReadingSample {
  std::string Where;
  std::string InPage;
  std::string InUtf8;
};
using TReadingSampler = std::function<TReadingSample(const TTwoReadings& Readings)>;

// The first line the two readings give differently, as "строка N".
TReadingSample FirstDifferingLine(const TTwoReadings& Readings);
// For an ini text: the first entry whose value reads differently, named by
// Name from its section and key; a line whose key differs, as a line.
TReadingSample FirstDifferingEntry(
    const TTwoReadings& Readings,
    const std::function<std::string(std::string_view Section, std::string_view Key)>& Name);

// The question: the file, where the text stands, the text in the file's code
// page and in UTF-8. «Да» takes the code page, «Нет» UTF-8 (the default
// button of the question: the reading that loses no byte), «Отмена» reads
// nothing.
std::string ReadingQuestion(const std::string& FileName, CodePage Page, const TReadingSample& Sample);

class TFileReadings {
 public:
  // How FileName reads where its bytes leave both readings standing: as
  // already answered for the same bytes, else asked through the user
  // interface with the text Sample finds.
  TChooseReading For(const std::string& FileName, TReadingSampler Sample = FirstDifferingLine);
  // The program wrote Bytes to FileName in Page: opened again as they are,
  // they read so without a question.
  void Wrote(const std::string& FileName, std::string_view Bytes, CodePage Page);
  // The program's own settings file: answers and files written are kept in
  // its section [FileReadings] as well, so that a file read at every start
  // (the suite's settings) is asked about once, not at every start. Empty:
  // for this run only.
  std::string KeptIn;

 private:
  struct TAnswer {
    size_t Size = 0;
    size_t Hash = 0;
    CodePage Page = CodePage::Utf8;
  };
  // The answer kept for FileName, from this run or from KeptIn.
  const TAnswer* Kept(const std::string& FileName);
  void Keep(const std::string& FileName, const TAnswer& Answer);
  std::map<std::string, TAnswer> answers_;
};
