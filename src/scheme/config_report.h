#pragma once
// What the configuration report prints, as texts: the title, the controller's
// parameters, the archive bases, the poll table, the adapters with their link
// settings, family values and stored parameters, the scheme's description and
// the engineer. The window lays these texts out on pages; it adds no text of
// its own.
//
// A scheme's description is a text file beside its ".map" file, of the same
// path with the extension ".txt", written in OEM 866 by the older tools (valid
// UTF-8 is taken as such).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "controller/data_blocks.h"

class TOkv33042LKEprom;
class TOkv33042SeriesAdapter;

struct TReportField {
  std::string Label;
  std::string Value;
  bool Greyed = false;  // printed in grey (a value that does not apply)
  bool operator==(const TReportField&) const = default;
};

struct TReportBase {
  int Number = 0;  // 1-based
  bool Journal = false;
  // "Тип:" .. "Заголовок базы:".
  std::vector<TReportField> Fields;
  // "Количество адаптеров в базе:" (greyed and empty for a journal).
  TReportField AdapterCount;
  // The members' names in mask order; printed in three columns in turn.
  std::vector<std::string> Members;
};

// One line of the poll table: three pairs of number and time; cells beyond the
// last entry are empty.
using TPollLine = std::array<std::string, 6>;

struct TReportAdapter {
  std::string Number;   // 1-based
  std::string Channel;  // "на канале " + the channel's name
  std::string Type;     // the adapter's caption
  std::vector<TReportField> Fields;
  std::vector<TReportField> FamilyFields;  // empty: no family band
  // "Параметры в базе данных": the selected parameters' names (empty: no band).
  std::vector<std::string> Parameters;
};

struct TReportOptions {
  bool PrintBaseConfig = true;
  bool PrintScheme = true;
  bool PrintDBParams = true;
  std::string PersonName;
  TDateTime Now = 0;
};

inline constexpr const char* kReportTitle = "Отчет по конфигурации регистратора";
inline constexpr const char* kPollTableTitle = "Таблица опроса адартеров";
// The organisation of the title band: a line to fill in by hand.
inline constexpr const char* kReportOrganisation = "____________________________";
inline constexpr const char* kNoSchemeFile = "Файл схемы: не указан !";
inline constexpr const char* kNoDescription = "Описание схемы отсутствует";

struct TConfigReport {
  std::string Date;  // dd.mm.yyyy
  std::string Time;  // h:mm:ss
  std::string Crc;   // 8 hex digits
  bool ControllerBand = false;
  std::vector<TReportField> Controller;
  std::vector<TReportBase> Bases;
  std::vector<TPollLine> PollLines;
  bool SchemeBand = false;
  std::vector<TReportAdapter> Adapters;
  std::string SchemeFile = kNoSchemeFile;
  std::vector<std::string> Description;
  std::string Engineer;
};

// The report of Image with the print options.
TConfigReport BuildConfigReport(const TOkv33042LKEprom& Image, const TReportOptions& Options);

// The bands of one part, for callers that print one of them.
std::vector<TReportField> ControllerReportFields(const TOkv33042LKEprom& Image);
// The bases in use, each under its own number (an unused base between
// them leaves nothing out).
std::vector<TReportBase> ReportBases(const TOkv33042LKEprom& Image);
std::vector<TPollLine> PollTableLines(const TOkv33042LKEprom& Image);
TReportAdapter ReportAdapter(const TOkv33042LKEprom& Image, int I, bool WithParameters);
// "год месяц ..." for the date fields [First, First + Count) of a record header.
std::string BaseHeaderWords(int First, int Count);
// A time of day as "h:mm:ss".
std::string TimeOfDayText(TDateTime Value);
// One asterisk per character of Text.
std::string MaskedText(const std::string& Text);

// ---- Scheme descriptions ------------------------------------------------------

// The description file of a scheme file: its extension replaced by ".txt".
std::string DescriptionFileName(const std::string& MapFile);
// The description's lines (UTF-8): OEM 866 unless the file carries the UTF-8
// mark. These files come from DOS tools and the program never writes them,
// so no earlier build left them in UTF-8, and OEM 866 gives every byte a
// character: nothing in them proves UTF-8, and nothing is asked. nullopt when
// the file cannot be read.
std::optional<std::vector<std::string>> ReadSchemeDescription(const std::string& MapFile);
// The report's description: "Файл схемы: " + the file's name, and its lines
// followed by an empty line, or "Описание схемы отсутствует". Without a file
// name the file stays "не указан !".
void LoadSchemeDescription(TConfigReport& Report, const std::string& MapFile);

// The chooser's line of an adapter: its caption and its channel code.
std::string SchemeAdapterLine(const TOkv33042SeriesAdapter& Adapter);
