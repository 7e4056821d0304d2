/*
 * Turns a controller image and the print options into the plain texts of a TConfigReport, which a
 * window then only has to lay out. BuildConfigReport is the main path: it stamps the date, time
 * and CRC, then gathers the controller, bases, poll table and adapters through the part functions,
 * which can also be called alone. The image is taken as const throughout, and codes outside the
 * rate, frame and interface tables become empty cells, not errors. The scheme's file name and
 * description come from a separate step, LoadSchemeDescription, which fills the same report from a
 * text file on disk.
 */
#include "scheme/config_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "adapters/ce6823_adapters.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/mercury_adapters.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/psc_adapters.h"
#include "adapters/series_adapter.h"
#include "adapters/set4tm_adapters.h"
#include "app/database_description.h"
#include "common/code_page.h"
#include "common/file_io.h"
#include "controller/date_time.h"
#include "controller/route_description.h"
#include "editions/okv33042.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"
#include "scheme/scheme_tree.h"

namespace {

// Digits is a minimum width: Hex(0x1F, 4) gives "001F", but a value that needs more digits is
// printed whole, not cut.
std::string Hex(uint32_t Value, int Digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", Digits, Value);
  return text;
}

// The code is an index into kRouteRates. The range check keeps a stray code from the image from
// reading outside the table; such a code prints as an empty value beside its label.
std::string Rate(int Code) {
  return Code >= 0 && Code < static_cast<int>(kRouteRates.size()) ? std::to_string(kRouteRates[static_cast<size_t>(Code)])
                                                                   : std::string();
}

std::string FrameName(int Code) {
  return Code >= 0 && Code < static_cast<int>(FrameFormatNames.size())
             ? std::string(FrameFormatNames[static_cast<size_t>(Code)])
             : std::string();
}

// A setting value as the report prints numbers: whole numbers without a fraction.
std::string NumberText(long double Value) {
  // The finite test comes first so that NaN and infinity go to the %Lg branch. The 1e18 limit
  // keeps the cast within the range of long long. So 12.0 prints as "12", while 2.5 falls through
  // and prints as "2.5".
  if (std::isfinite(static_cast<double>(Value)) && Value == std::floor(Value) && std::fabs(Value) < 1e18)
    return std::to_string(static_cast<long long>(Value));
  char text[64];
  std::snprintf(text, sizeof text, "%Lg", Value);
  return text;
}

std::string InterfaceName(int Kind) {
  static const char* const kNames[] = {"RS232TTL", "RS232", "RS485", "RS232TTL-Multical"};
  return Kind >= 0 && Kind < 4 ? kNames[Kind] : "";
}

// The family band of the adapter's type; none for other types.
std::vector<TReportField> FamilyFields(const TOkv33042SeriesAdapter& A) {
  std::vector<TReportField> f;
  // The type code picks the labels, and the dynamic_cast then confirms the class before its own
  // getters are used. An adapter whose class does not match its case gets no family fields. Cases
  // that read through the base class (7 to 9, 18, 21) need no cast.
  switch (A.TypeCode()) {
    case 2:
    case 3:
    case 4:
      if (const auto* psc = dynamic_cast<const TPSC3_4Adapter*>(&A)) {
        f.push_back({"Сетевой номер", std::to_string(psc->GetNetNumber())});
        f.push_back({"Пароль группы", MaskedText(psc->GetPassword())});
      }
      break;
    case 6:
      if (const auto* kvr = dynamic_cast<const TKVR8_2Adapter*>(&A))
        f.push_back({"Серийный номер", std::to_string(kvr->GetSerialNumber())});
      break;
    case 7:
    case 8:
    case 9:
      f.push_back({"Серийный номер", NumberText(A.GetSettingValue(0))});
      f.push_back({"Код конфигурации FF-GG", NumberText(A.GetSettingValue(1))});
      f.push_back({"Код программы", NumberText(A.GetSettingValue(2))});
      break;
    case 10:
    case 11:
    case 12:
      if (const auto* set = dynamic_cast<const TSETBaseAdapter*>(&A)) {
        f.push_back({"Пароль группы", MaskedText(set->GetPassword())});
        const auto* set2 = dynamic_cast<const TSET2BaseAdapter*>(&A);
        // An adapter that is not a TSET2BaseAdapter has no protocol choice to read here and prints
        // "CS", the same as one whose GetProtocol is false.
        f.push_back({"Протокол", set2 != nullptr && set2->GetProtocol() ? "CRC" : "CS"});
      }
      break;
    case 13:
      if (const auto* mercury = dynamic_cast<const TMercury200M*>(&A))
        f.push_back({"Сетевой номер", std::to_string(mercury->GetNetNumber())});
      break;
    case 14:
    case 15:
    case 16:
    case 23:
      if (const auto* ce = dynamic_cast<const TC6823Adapter*>(&A)) {
        f.push_back({"Серийный номер", ce->GetSerialNumber()});
        f.push_back({"Пароль", MaskedText(ce->GetPassword())});
      }
      break;
    case 18:
    case 21:
      f.push_back({"Сетевой номер", std::to_string(A.GetSettingsLongWord(0))});
      break;
    case 20:
      if (const auto* ro = dynamic_cast<const TRO1*>(&A)) f.push_back({"Адрес буфера", Hex(ro->GetBufferAddress(), 4)});
      break;
    default:
      break;
  }
  return f;
}

// Splits a text into lines at CR LF, LF or CR; a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the LF of a CR LF pair so that it ends one line, not two: "a\r\nb" gives "a" and
      // "b". Two LFs in a row still give an empty line between them.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A text that ends in a line end gets no extra empty line: "a\n" is one line, and an empty text
  // gives none.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string BaseHeaderWords(int First, int Count) {
  static const char* const kWords[] = {"год ", "месяц ", "день ", "час ", "минуты ", "секунды"};
  std::string text;
  // Runs over the six words, not over the requested range, so a First or Count taken from a
  // damaged image can't index outside kWords. First 0 and Count 3 give the words for year, month
  // and day.
  for (int k = 0; k < 6; ++k)
    if (k >= First && k < First + Count) text += kWords[k];
  return text;
}

std::string TimeOfDayText(TDateTime Value) {
  // Taking the floor, not truncating, keeps the fraction in 0..1 for negative values too: -0.25
  // becomes 0.75, which is 18:00:00.
  const double day = Value - std::floor(Value);
  // Rounding can reach 86400 in the last half second of a day. The remainder turns that into
  // 0:00:00, where the text would otherwise read 24:00:00.
  const long seconds = std::lround(day * 86400.0) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string MaskedText(const std::string& Text) {
  size_t characters = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
  // Cyrillic letter gives one asterisk, not two.
  for (const char c : Text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return std::string(characters, '*');
}

std::vector<TReportField> ControllerReportFields(const TOkv33042LKEprom& Image) {
  return {
      {"Серийный номер", std::to_string(Image.SerialNumber)},
      {"Сетевой номер", std::to_string(Image.NetAddress)},
      {"Объем ОЗУ (кбайт)", std::to_string(Image.RamSizeKB)},
      {"Объем Flash (кбайт)", std::to_string(Image.FlashSizeKB)},
      {"Объем EPROM (кбайт)", std::to_string(Image.EpromSizeKB)},
      {"Формат байта", FrameName(Image.Channel1Format)},
      {"Протокол связи", Image.Channel1Protocol != 0 ? "BIN" : "ASCII"},
      {"Рабочая скорость (бод)", Rate(Image.Channel1Speed)},
  };
}

std::vector<TReportBase> ReportBases(const TOkv33042LKEprom& Image) {
  std::vector<TReportBase> bases;
  const int adapters = static_cast<int>(Image.Adapters.size());
  for (int i = 0; i < kLKBaseCount; ++i) {
    const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(i)];
    // Unused slots are skipped, but Number comes from the slot index: with only slots 0 and 2 in
    // use, the report shows bases 1 and 3.
    if (d.DatabaseType == kBaseUnused) continue;
    TReportBase b;
    b.Number = i + 1;
    b.Journal = d.DatabaseType == kBaseJournal;
    b.Fields = {
        {"Тип:", BaseTypeName(d.DatabaseType)},
        {"Тип памяти:", MemoryKindName(d.MemoryKind)},
        {"Начальный адрес (Hex):", Hex(static_cast<uint32_t>(d.StartAddress), 6)},
        {"Адрес буфера (Hex):", Hex(static_cast<uint32_t>(d.BufferAddress), 4)},
        {"Базовый период:", PeriodName(d.PeriodUnit)},
        {"Периодичность ведения :", d.PeriodCode == 0 ? "(по таблице)" : std::to_string(d.PeriodCode)},
        {"Количество записей :", std::to_string(d.MaxRecords)},
        {"Размер записи:", std::to_string(d.RecordLength)},
        {"Заголовок базы:", BaseHeaderWords(d.FirstDateField, d.DateFieldCount)},
    };
    // The third value is Greyed. A journal keeps this label with an empty value, since the count
    // is filled in only for the other types below.
    b.AdapterCount = {"Количество адаптеров в базе:", "", b.Journal};
    if (!b.Journal) {
      // In periodic and on-change bases a mask bit stands for an adapter and prints its caption.
      // In the remaining types it prints as an event with the zero-based bit number.
      const bool named = d.DatabaseType == kBasePeriodic || d.DatabaseType == kBaseOnChange;
      // Limited by the mask's own size as well as by the adapter count, so the byte index a / 8
      // stays inside AdapterMask.
      const int bits = std::min(adapters, static_cast<int>(d.AdapterMask.size()) * 8);
      for (int a = 0; a < bits; ++a) {
        // Bits run from the lowest of each byte: a = 10 is tested in byte 1, bit 2.
        if ((d.AdapterMask[static_cast<size_t>(a / 8)] >> (a % 8) & 1) == 0) continue;
        const TCustomAdapter* adapter = Image.GetAdapter(a);
        // A set bit without an adapter object still adds an empty name, so the count below equals
        // the number of set bits examined.
        b.Members.push_back(named ? (adapter ? adapter->Caption() : std::string()) : "Событие " + std::to_string(a));
      }
      b.AdapterCount.Value = std::to_string(b.Members.size());
    }
    bases.push_back(std::move(b));
  }
  return bases;
}

std::vector<TPollLine> PollTableLines(const TOkv33042LKEprom& Image) {
  std::vector<TPollLine> lines;
  // A negative stored count gives no lines, and one above kLKPollTimeCount is cut to it.
  const int count = std::clamp(Image.PollTimeCount, 0, kLKPollTimeCount);
  for (int i = 0; i < count; ++i) {
    // Opens a new line at every third entry. Since this also happens at i = 0, lines.back() below
    // has a line to return.
    if (i % 3 == 0) lines.emplace_back();
    const TDateTime value = Image.PollTimes[static_cast<size_t>(i)];
    TPollLine& line = lines.back();
    // Each entry takes two cells, number then time. Entry i = 4 lands on the second line, in cells
    // 2 and 3, with the number "5". A negative time prints as dashes.
    line[static_cast<size_t>(2 * (i % 3))] = std::to_string(i + 1);
    line[static_cast<size_t>(2 * (i % 3) + 1)] = value < 0 ? "-----" : TimeOfDayText(value);
  }
  return lines;
}

TReportAdapter ReportAdapter(const TOkv33042LKEprom& Image, int I, bool WithParameters) {
  TReportAdapter r;
  r.Number = std::to_string(I + 1);
  const TOkv33042SeriesAdapter* a = Image.GetSeriesAdapter(I);
  // Without a series adapter at this index only the number is filled, so the list keeps one entry
  // per index and the later numbers don't shift.
  if (a == nullptr) return r;
  r.Channel = "на канале " + ChannelNodeName(a->Channel);
  r.Type = a->Caption();
  std::string connected = "непосредственно";
  // This test comes before the gateway test, so a type 17 adapter with a network address and a
  // gateway is reported as going through the modem controller.
  if (a->TypeCode() == 17 && a->NetAddr != 0)
    connected = "через модем-контроллер";
  else if (a->GatewayAddress != 0)
    connected = "через модем";
  const bool archive = a->IsArchive();
  r.Fields = {
      {"Скорость связи", Rate(a->Speed)},
      {"Протокол", FrameName(a->FrameFormat)},
      {"Сетевой адрес", std::to_string(a->GetAddress())},
      {"Адрес модема", std::to_string(a->GatewayAddress)},
      {"Коррекция часов", a->GetClockSync() ? "включена" : "выключена"},
      {"подключен", connected},
      {"Таймаут (мс)", std::to_string(a->Timeout * 50)},
      {"Число попыток", std::to_string(a->Retries)},
      {"Интерфейс", InterfaceName(a->InterfaceKind)},
      {"Глубина архива", archive ? std::to_string(a->GetArchiveDepth()) : std::string(), !archive},
  };
  r.FamilyFields = FamilyFields(*a);
  if (WithParameters)
    for (int p = 0; p < std::min(a->ParamCount, kMaxAdapterParameters); ++p) {
      const TAdapterParameter& row = a->Parameters[static_cast<size_t>(p)];
      if (row.Selected != 0) r.Parameters.push_back(row.Name);
    }
  return r;
}

TConfigReport BuildConfigReport(const TOkv33042LKEprom& Image, const TReportOptions& Options) {
  TConfigReport r;
  // The date and the time both come from Options.Now, so the caller supplies the clock and the
  // same input gives the same report.
  const TDateParts now = DecodeDateTime(Options.Now);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", now.Day, now.Month, now.Year);
  r.Date = text;
  r.Time = TimeOfDayText(Options.Now);
  // The image as it stands now, not the text it was last parsed from.
  const auto* lkx = dynamic_cast<const TOkv33042LKXEprom*>(&Image);
  // For an LKX image the CRC is computed at this moment; other images print the ImageCrc they
  // hold.
  r.Crc = Hex(lkx ? UsedImageCrc(*lkx) : Image.ImageCrc, 8);
  r.ControllerBand = Options.PrintBaseConfig;
  if (r.ControllerBand) r.Controller = ControllerReportFields(Image);
  // The bases and the poll table are filled whatever the print options say; only the controller
  // and scheme bands can be switched off.
  r.Bases = ReportBases(Image);
  r.PollLines = PollTableLines(Image);
  r.SchemeBand = Options.PrintScheme;
  if (r.SchemeBand)
    for (int i = 0; i < static_cast<int>(Image.Adapters.size()); ++i) r.Adapters.push_back(ReportAdapter(Image, i, Options.PrintDBParams));
  r.Engineer = Options.PersonName;
  return r;
}

// ------------------------------------------------------------------ descriptions

std::string DescriptionFileName(const std::string& MapFile) {
  // Only the last extension is replaced: "dir/plant.map" gives "dir/plant.txt". A name without an
  // extension gets ".txt" added.
  return std::filesystem::path(MapFile).replace_extension(".txt").string();
}

std::optional<std::vector<std::string>> ReadSchemeDescription(const std::string& MapFile) {
  if (MapFile.empty()) return std::nullopt;
  const auto bytes = ReadWholeFile(DescriptionFileName(MapFile));
  if (!bytes) return std::nullopt;
  // With no one to ask, an unmarked file reads in its code page.
  const std::optional<std::string> text = WindowsFileText(*bytes, CodePage::Oem866, TChooseReading());
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

void LoadSchemeDescription(TConfigReport& Report, const std::string& MapFile) {
  if (!MapFile.empty()) Report.SchemeFile = "Файл схемы: " + std::filesystem::path(MapFile).filename().string();
  // A file that decodes to an empty text still counts as a description: its list has no lines and
  // only the closing empty line is stored. The "no description" text appears just when reading
  // gives nullopt.
  if (auto lines = ReadSchemeDescription(MapFile)) {
    Report.Description = std::move(*lines);
    Report.Description.emplace_back();
  } else {
    Report.Description = {kNoDescription};
  }
}

// Prints the raw channel code, not the selector's item: code 0 shows as "(0)", although the
// channel selector calls it "1".
std::string SchemeAdapterLine(const TOkv33042SeriesAdapter& Adapter) {
  return Adapter.Caption() + " (" + std::to_string(Adapter.Channel) + ")";
}
