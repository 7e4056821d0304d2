/*
 * Brings meters and settings from three sources into an LKX image: a PLC task text, an LK image
 * file and a semicolon-separated meter list. Both text imports first parse into a plain list, then
 * append adapters to the given image one by one, and keep those already added when room runs out.
 * The LK import prepares a copy and assigns it to the image at the end. After a PLC task import
 * the caller still has to run PlacePlcBases and ReaddressImportedRoutes, while the other two place
 * their areas themselves. Addresses behind the adapter list depend on its length, so they are set
 * after the last adapter is in.
 */
#include "scheme/config_import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>

#include "adapters/adapter_registry.h"
#include "adapters/at_wmbus_adapters.h"
#include "adapters/series_adapter.h"
#include "app/base_service.h"
#include "app/fragment_import.h"
#include "common/code_page.h"
#include "common/column_widths.h"
#include "common/file_io.h"
#include "controller/routes.h"
#include "controller/value_codec.h"
#include "editions/adapter_timeouts.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/adapter_ops.h"
#include "scheme/okv_config.h"
#include "scripts/route_templates.h"

namespace {

constexpr int kMercury200Type = 13;
constexpr int kMercury230Type = 25;
constexpr int kMercury20xMonthType = 123;
constexpr int kWmbusType = 245;
constexpr int kPlcChannel = 6;      // "Доп."
constexpr int kPlcTimeoutMs = 300;  // of the route's concentrator exchange
constexpr int kPlcLinkTimeout = 480;  // 50 ms units: 24 s for a meter behind a concentrator
constexpr int kPlcExtensionKind = 0;
constexpr int kMaxBcdMeter = 99999999;
// The number of records a new periodic base gets; PlacePlcBases also uses it to work out where the
// archive base starts.
constexpr int kArchiveRecords = 45;
constexpr int kArchiveBufferStart = 0x1500;

// Lines as the older tools split a text: at CR, LF or CR LF; no line after a
// final line break.
std::vector<std::string_view> TextLines(std::string_view Text) {
  // The lines are views into Text, which must outlive them.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t p = 0; p < Text.size(); ++p) {
    if (Text[p] != '\r' && Text[p] != '\n') continue;
    // Empty lines are kept, so index + 1 is the line number in the file: "a", CR LF, CR LF, "b"
    // gives "a", "" and "b".
    lines.push_back(Text.substr(start, p - start));
    if (Text[p] == '\r' && p + 1 < Text.size() && Text[p + 1] == '\n') ++p;
    start = p + 1;
  }
  if (start < Text.size()) lines.push_back(Text.substr(start));
  return lines;
}

// Tabs and control characters count as blanks too. The unsigned cast keeps Cyrillic bytes,
// negative where char is signed, from being cut off with them.
std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return Text;
}

// A whole number of that base within 0..Max; -1 when the text is not one.
int64_t NumberOf(std::string_view Text, int Base, int64_t Max) {
  Text = Trimmed(Text);
  // A hexadecimal number may carry a leading $: "$1F" reads as 31.
  if (Base == 16 && Text.size() > 1 && Text.front() == '$') Text.remove_prefix(1);
  uint64_t v = 0;
  // Parsing into an unsigned type refuses a minus sign, and the end pointer must reach the end of
  // the text, so "12a" is no decimal number.
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v, Base);
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size() || v > static_cast<uint64_t>(Max))
    return -1;
  return static_cast<int64_t>(v);
}

// The value of a name=value pair of the line's fields; names compare without case.
std::optional<std::string> FieldValue(const std::vector<std::string>& Fields, std::string_view Name) {
  for (const std::string& f : Fields) {
    const size_t eq = f.find('=');
    // The "=" must stand right after a name of the same length, so "ADDR1=5" does not answer for
    // ADDR. The first matching field wins.
    if (eq != Name.size()) continue;
    if (std::equal(Name.begin(), Name.end(), f.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        })) {
      // A value may stand in double quotes (PROTOCOL="M-230"): the quotes are no part of it.
      std::string value = f.substr(eq + 1);
      const size_t first = value.find_first_not_of(' ');
      const size_t last = value.find_last_not_of(' ');
      // The test last > first keeps a lone quote as part of the value. Blanks inside the quotes
      // stay, those outside go with the quotes.
      if (first != std::string::npos && last > first && value[first] == '"' && value[last] == '"')
        value = value.substr(first + 1, last - first - 1);
      return value;
    }
  }
  return std::nullopt;
}

bool Contains(std::string_view Line, std::string_view Word) { return Line.find(Word) != std::string_view::npos; }

// A copy in upper case, for key words and names read without case.
std::string Upper(std::string_view Text) {
  std::string upper(Text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The line's fields, a name joined to its value across blanks around "="
// ("PROTOCOL= M-230", "ADDR = 5").
std::vector<std::string> PairFields(std::string_view Line) {
  std::vector<std::string> pairs;
  bool open = false;  // the last pair ends in "=" and waits for its value
  for (std::string& f : SplitDelimitedText(Line)) {
    if (f.empty()) continue;
    // The fields "ADDR", "=", "5" join step by step into "ADDR=5". A field with its own "=" starts
    // a new pair even after an open one, so "ADDR=", "NUM=3" leaves ADDR empty and does not
    // swallow NUM.
    if (!pairs.empty() && (f.front() == '=' || (open && f.find('=') == std::string::npos))) {
      pairs.back() += f;
    } else {
      pairs.push_back(std::move(f));
    }
    // Empty fields were passed over above, so the last pair has at least one character to look at.
    open = pairs.back().back() == '=';
  }
  return pairs;
}

// Word stands in Line as a word of its own, not inside a longer one.
bool HasWord(std::string_view Line, std::string_view Word) {
  const auto inWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  // The search goes on after a hit inside a longer word: in "DIALOG LOG" the first LOG is rejected
  // and the second accepted.
  for (size_t at = Line.find(Word); at != std::string_view::npos; at = Line.find(Word, at + 1)) {
    const size_t end = at + Word.size();
    if ((at == 0 || !inWord(Line[at - 1])) && (end == Line.size() || !inWord(Line[end]))) return true;
  }
  return false;
}

std::string LineList(const std::vector<int>& Lines) {
  std::string text;
  for (int line : Lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
  return text;
}

void SetMaskBit(std::vector<uint8_t>& Mask, int N) {
  const size_t byte = static_cast<size_t>(N / 8);
  // The mask grows with zero bytes when needed. Adapter 10 is bit 2 of byte 1, which adds the
  // value 4.
  if (byte >= Mask.size()) Mask.resize(byte + 1, 0);
  Mask[byte] = static_cast<uint8_t>(Mask[byte] | 1u << (N % 8));
}

// A base number out of range is moved to the nearest base, so the imports can index with an option
// value directly.
TDatabaseDesc& Base(TOkv33042LKEprom& Image, int B) { return Image.Bases[static_cast<size_t>(std::clamp(B, 0, kLKBaseCount - 1))]; }

// A new base in Flash with six date fields and one poll per period unit.
void PlaceNewBase(TDatabaseDesc& Desc, uint8_t Type, int RecordLength, int Records, uint8_t Unit) {
  // The start and buffer addresses and the adapter mask are not touched here.
  Desc.DatabaseType = Type;
  Desc.MemoryKind = 1;
  Desc.DateFieldCount = 6;
  Desc.RecordLength = RecordLength;
  Desc.MaxRecords = Records;
  Desc.PeriodCode = 1;
  Desc.PeriodUnit = Unit;
}

void SelectParameters(TOkv33042SeriesAdapter& Adapter, std::initializer_list<int> Rows) {
  // Marks are only added: a row the new adapter already has selected stays selected, and row
  // numbers outside the table are ignored.
  for (int r : Rows)
    if (r >= 0 && r < kMaxAdapterParameters) Adapter.Parameters[static_cast<size_t>(r)].Selected = 1;
}

void SetPlcLink(TOkv33042SeriesAdapter& Adapter, int K, int Speed, int Route) {
  Adapter.Channel = kPlcChannel;
  Adapter.SetAddress(static_cast<uint32_t>(K));
  Adapter.Speed = static_cast<uint8_t>(Speed);
  Adapter.Timeout = kPlcLinkTimeout;
  Adapter.Route = Route;
}

// Appends Adapter to the list as a member of base B; its number.
int AppendToBase(TOkv33042LKEprom& Image, std::unique_ptr<TOkv33042SeriesAdapter> Adapter, int B) {
  // The number is taken before the push, because it is the index the adapter will get.
  const int n = static_cast<int>(Image.Adapters.size());
  Image.Adapters.push_back(std::move(Adapter));
  Image.AdapterCount = static_cast<int>(Image.Adapters.size());
  TDatabaseDesc& desc = Base(Image, B);
  SetMaskBit(desc.AdapterMask, n);
  // This is the highest member's number plus one, not a count of members: a base whose only member
  // is adapter 7 gets 8.
  desc.MaxAdapters = n + 1;
  return n;
}

int RouteCount(const TOkv33042LKEprom& Image) { return Image.Routes ? Image.Routes->Count() : 0; }
int ListCount(const TOkv33042LKEprom& Image) { return static_cast<int>(Image.Adapters.size()); }

// A new adapter takes no comment an earlier list left at its number.
void ClearNewComment(TOkv33042LKEprom& Image, int N) {
  // The comment list may be shorter than the adapter list; then there is no old comment to clear.
  if (Image.AdapterComments && N < static_cast<int>(Image.AdapterComments->size()))
    (*Image.AdapterComments)[static_cast<size_t>(N)].clear();
}

}  // namespace

// ------------------------------------------------------------ task files

TPlcTaskRead ReadPlcTask(std::string_view Text) {
  // None lasts until a concentrator line with an address is read. Valid takes meters for the
  // concentrator in force; Invalid hides them until the next concentrator line that gives an
  // address.
  enum class State { None, Valid, Invalid };
  State state = State::None;
  int concentrator = 0;
  int count = 0;
  TPlcTaskRead read;
  std::vector<TPlcTaskMeter>& meters = read.Meters;
  // Meter lines hidden, and the concentrator line whose address hides them
  // (Line 0: no concentrator has been read yet).
  TPlcLineNote hidden;
  std::vector<int> hiddenLines;
  // Puts the hidden meters of one stretch into a single note and starts a new stretch. A
  // concentrator with a bad address is reported even if no meter follows it; under a good one
  // there is nothing to report.
  const auto closeHidden = [&] {
    const bool one = hiddenLines.size() == 1;
    const std::string meters = one ? "счётчик строки " + LineList(hiddenLines) + " не импортирован"
                                   : "счётчики строк " + LineList(hiddenLines) + " не импортированы";
    if (hidden.Line > 0)
      read.Skipped.push_back({hidden.Line, hidden.Text + (hiddenLines.empty() ? "" : "; " + meters) + "."});
    else if (!hiddenLines.empty())
      read.Skipped.push_back(
          {hiddenLines.front(), "До первого концентратора (PLC_II_CONCENTRATOR) " + meters + "."});
    hidden = {};
    hiddenLines.clear();
  };
  const std::vector<std::string_view> lines = TextLines(Text);
  for (size_t n = 0; n < lines.size(); ++n) {
    // The upper-case copy serves only to find key words. Values are taken from the line as
    // written, so the messages quote the file's own spelling.
    const std::string line = Upper(lines[n]);
    const int number = static_cast<int>(n) + 1;
    // Past the end line meters are no longer parsed; their line numbers are gathered for the
    // importer's note.
    if (read.EndLine > 0) {
      if (Contains(line, "MAILBOX")) read.LinesLeftOut.push_back(number);
      continue;
    }
    if (Contains(line, "PLC_II_CONCENTRATOR")) {
      const auto addr = FieldValue(PairFields(lines[n]), "ADDR");
      if (!addr || addr->empty()) continue;  // the concentrator in force stays
      // The stretch before is closed first, because hidden is overwritten below when this address
      // is bad.
      closeHidden();
      // The concentrator address is hexadecimal, so ADDR=10 means 16, while the meter's ADDR and
      // NUM below are decimal.
      const int64_t c = NumberOf(*addr, 16, 0xFFFF);
      state = c < 0 ? State::Invalid : State::Valid;
      if (c >= 0) concentrator = static_cast<int>(c);
      if (c < 0)
        hidden = {number, "Строка " + std::to_string(number) + ": адрес концентратора «" + *addr +
                              "» не шестнадцатеричное число от 0 до FFFF"};
      continue;
    }
    // This branch also passes over the end words, so INTERFACE or LOG ends the list only while a
    // valid concentrator is in force.
    if (state != State::Valid) {
      if (Contains(line, "MAILBOX")) hiddenLines.push_back(number);
      continue;
    }
    if (Contains(line, "MAILBOX")) {
      const std::vector<std::string> fields = PairFields(lines[n]);
      const std::string addr = FieldValue(fields, "ADDR").value_or("");
      const int64_t m = NumberOf(addr, 10, kMaxBcdMeter);
      if (m < 0) {
        read.Skipped.push_back(
            {number, "Строка " + std::to_string(number) + ": " +
                         (Trimmed(addr).empty() ? std::string("не задан адрес счётчика (ADDR)")
                                                : "адрес счётчика «" + addr + "» не десятичное число до 8 цифр") +
                         ", счётчик не импортирован."});
        continue;
      }
      // Counts the accepted meters of the whole text, across concentrators, including those with a
      // NUM of their own. A meter without a usable NUM gets this count: if the first has NUM=40
      // and the second none, their numbers are 40 and 2.
      ++count;
      const int64_t num = NumberOf(FieldValue(fields, "NUM").value_or(""), 10, INT32_MAX);
      meters.push_back({concentrator, static_cast<int>(m), num < 0 ? count : static_cast<int>(num),
                        FieldValue(fields, "PROTOCOL").value_or(""), number});
      continue;
    }
    // INTERFACE is tried first and the first hit sets EndLine, so a line with both words is
    // reported under INTERFACE.
    for (const char* word : {"INTERFACE", "LOG"})
      if (read.EndLine == 0 && HasWord(line, word)) {
        read.EndLine = number;
        read.EndWord = word;
      }
  }
  // The last stretch has no concentrator line after it to close it.
  closeHidden();
  std::stable_sort(read.Skipped.begin(), read.Skipped.end(),
                   [](const TPlcLineNote& a, const TPlcLineNote& b) { return a.Line < b.Line; });
  return read;
}

std::vector<TPlcTaskMeter> ReadPlcTaskText(std::string_view Text) { return ReadPlcTask(Text).Meters; }

int PlcMeterType(std::string_view Kind) {
  // Blanks are dropped and case is ignored, so "m - 230" is taken as M-230. Any other name gives
  // 0, which callers treat as not importable.
  std::string name;
  for (char c : Upper(Kind))
    if (!std::isspace(static_cast<unsigned char>(c))) name.push_back(c);
  if (name == "M-200") return kMercury200Type;
  if (name == "M-230") return kMercury230Type;
  return 0;
}

// Answers for one adapter and at most one route. The archive that AddPlcMeter may add is checked
// there separately.
bool ImportHasRoom(const TOkv33042LKXEprom& Image, bool NeedsRoute) {
  if (ListCount(Image) >= Image.GetMaxAdapterCount()) return false;
  return !NeedsRoute || RouteCount(Image) < kLKXMaxRoutes;
}

bool AddPlcMeter(TOkv33042LKXEprom& Image, int C, int M, int K, std::string_view Kind, const TPlcImportOptions& Options) {
  const int type = PlcMeterType(Kind);
  // The kind is settled before anything is changed, so an unknown one leaves the image as it was.
  if (type == 0) return false;
  const bool m200 = type == kMercury200Type;

  if (!Image.Routes) Image.Routes = std::make_unique<TOkvRoutes>(0, true);
  TOkvRoutes& routes = *Image.Routes;
  // Each meter gets a route of its own, and its index goes into the adapter. The reference taken
  // below stays good because no other route is added in this call.
  const int r = routes.AddRoute();
  TOkvRoute& variant = routes.Routes[static_cast<size_t>(r)].Variants.front();
  variant.Channel = kPlcChannel;
  variant.Extended = true;
  variant.ExtKind = kPlcExtensionKind;
  variant.ExtConcentrator = C;
  variant.ExtMeter = M;
  variant.ExtHost = m200 ? 1 : 2;
  variant.ExtTimeout = kPlcTimeoutMs;
  AddPlcIIRouteFrames(variant, C, M, routes.Frames, Options.Speed);

  auto meter = CreateAdapterOfType(type, &Image);
  if (m200)
    SelectParameters(*meter, {5, 6, 9});
  else
    SelectParameters(*meter, {5, 6, 7, 8, 9, 10});
  SetPlcLink(*meter, K, Options.Speed, r);
  TDatabaseDesc& periodic = Base(Image, Options.PeriodicBase);
  // Only an unused base is set up; one already in use keeps its type and settings, and the meter
  // joins it.
  if (periodic.DatabaseType == kBaseUnused) PlaceNewBase(periodic, kBasePeriodic, 8, kArchiveRecords, 3);
  ClearNewComment(Image, AppendToBase(Image, std::move(meter), Options.PeriodicBase));
  // A running sum: a new base starts at 8, so one M-200 and one M-230 make 8 + 12 + 24 = 44.
  // PlacePlcBases replaces it with the calculated length if the base is periodic.
  periodic.RecordLength += m200 ? 12 : 24;

  // Room is tested again because the meter has just taken a place. Without room the archive is
  // left out, the meter stays and the result is still true.
  if (m200 && Options.CreateArchive && ListCount(Image) < Image.GetMaxAdapterCount()) {
    auto archive = CreateAdapterOfType(kMercury20xMonthType, &Image);
    archive->SetArchiveDepth(12);
    SelectParameters(*archive, {0, 1, 4});
    // The archive uses the meter's network number and route, so it needs no second route.
    SetPlcLink(*archive, K, Options.Speed, r);
    TDatabaseDesc& desc = Base(Image, Options.ArchiveBase);
    if (desc.DatabaseType == kBaseUnused) PlaceNewBase(desc, kBaseArchive, desc.RecordLength, 1, 3);
    // The base's adapter count follows its highest member, as in base P.
    ClearNewComment(Image, AppendToBase(Image, std::move(archive), Options.ArchiveBase));
  }
  return true;
}

TImportStatus ImportPlcTaskText(TOkv33042LKXEprom& Image, std::string_view Text, const TPlcImportOptions& Options,
                                std::vector<std::string>* Notes) {
  const auto note = [Notes](std::string Text) {
    if (Notes) Notes->push_back(std::move(Text));
  };
  const TPlcTaskRead read = ReadPlcTask(Text);
  // The network number goes into the meter's address (and its archive's):
  // one the field cannot keep would come out as another meter's number.
  std::map<int, int64_t> lastAddress;
  // The limit is asked of a freshly made adapter and kept per type, so a long list does not create
  // one for each meter.
  const auto lastOf = [&](int Type) {
    auto found = lastAddress.find(Type);
    if (found == lastAddress.end())
      found = lastAddress.emplace(Type, LastCloneAddress(Image, *CreateAdapterOfType(Type, &Image))).first;
    return found->second;
  };
  // The lines that give no meter, in file order.
  std::vector<TPlcLineNote> skipped = read.Skipped;
  TImportStatus status = TImportStatus::Done;
  for (const TPlcTaskMeter& m : read.Meters) {
    const std::string line = "Строка " + std::to_string(m.Line) + ": ";
    const int type = PlcMeterType(m.Kind);
    if (type == 0) {
      skipped.push_back({m.Line, line + "протокол «" + m.Kind + "» не импортируется (только M-200 и M-230), счётчик не импортирован."});
      continue;
    }
    const bool archive = type == kMercury200Type && Options.CreateArchive;
    // The number must fit both adapters when an archive is wanted, so the smaller limit decides:
    // with limits of 65535 and 255, number 300 would be refused.
    const int64_t last = std::min(lastOf(type), archive ? lastOf(kMercury20xMonthType) : lastOf(type));
    if (m.NetNumber > last) {
      skipped.push_back({m.Line, line + "сетевой номер " + std::to_string(m.NetNumber) +
                                     " не помещается в адрес счётчика «" + std::string(AdapterTypeCaption(type)) +
                                     "» (от 0 до " + std::to_string(last) + "), счётчик не импортирован."});
      continue;
    }
    // Room is tested after the kind and the number, so lines that give no meter cannot turn the
    // status into Full.
    if (!ImportHasRoom(Image, true)) {
      status = TImportStatus::Full;
      // The lines after it are not read: the list is full.
      std::erase_if(skipped, [&m](const TPlcLineNote& s) { return s.Line > m.Line; });
      break;
    }
    AddPlcMeter(Image, m.Concentrator, m.Meter, m.NetNumber, m.Kind, Options);
  }
  // Notes from the parsing and from this loop were gathered separately; sorting by line puts them
  // in file order.
  std::stable_sort(skipped.begin(), skipped.end(),
                   [](const TPlcLineNote& a, const TPlcLineNote& b) { return a.Line < b.Line; });
  for (const TPlcLineNote& s : skipped) note(s.Text);
  // Left out when the list is full, since the import then stopped before the end line.
  if (status == TImportStatus::Done && !read.LinesLeftOut.empty())
    note("Строка " + std::to_string(read.EndLine) + " («" + read.EndWord + "») завершает список счётчиков: " +
         (read.LinesLeftOut.size() == 1 ? "строка " : "строки ") + LineList(read.LinesLeftOut) +
         (read.LinesLeftOut.size() == 1 ? " не импортирована." : " не импортированы."));
  // Runs after a Full stop too, because the meters added before it stay in the image.
  if (std::string moved = KeepTimeoutsInSteps(Image, UseOldTimeouts); !moved.empty()) note(std::move(moved));
  return status;
}

std::optional<std::string> ReadPlcTaskFile(const std::string& FileName, const TChooseReading& Choose,
                                           TImportStatus& Status) {
  const auto content = ReadWholeFile(FileName);
  if (!content) {
    Status = TImportStatus::Unreadable;
    return std::nullopt;
  }
  // A readable file can still give no text, when no reading of its bytes is settled; that is
  // NotRead, apart from Unreadable.
  std::optional<std::string> text = WindowsFileText(*content, CodePage::Windows1251, PlcTaskReading(Choose));
  Status = text ? TImportStatus::Done : TImportStatus::NotRead;
  return text;
}

TChooseReading PlcTaskReading(TChooseReading Choose) {
  return [Choose = std::move(Choose)](const TTwoReadings& Readings) -> std::optional<CodePage> {
    const auto read = [](std::string_view Text) {
      std::vector<std::string_view> lines;
      // The bound is inclusive so that an empty last line is handled too. The loop ends because
      // from becomes size + 1 after the last piece.
      for (size_t from = 0; from <= Text.size();) {
        size_t end = Text.find('\n', from);
        if (end == std::string_view::npos) end = Text.size();
        const std::string_view line = Text.substr(from, end - from);
        if (Contains(line, "PLC_II_CONCENTRATOR") || Contains(line, "MAILBOX") || Contains(line, "INTERFACE") ||
            Contains(line, "LOG"))
          lines.push_back(line);
        from = end + 1;
      }
      return lines;
    };
    // The user is asked only if the two readings differ in the lines gathered here; a difference
    // elsewhere, say in a comment, settles on the code page.
    if (read(Readings.InPage) == read(Readings.InUtf8)) return Readings.Page;
    // Choose may be empty; the code page is then taken without asking.
    return Choose ? Choose(Readings) : std::optional<CodePage>(Readings.Page);
  };
}

TImportStatus ImportPlcTaskFile(TOkv33042LKXEprom& Image, const std::string& FileName, const TPlcImportOptions& Options,
                                const TChooseReading& Choose, std::vector<std::string>* Notes) {
  TImportStatus status = TImportStatus::Done;
  const std::optional<std::string> text = ReadPlcTaskFile(FileName, Choose, status);
  if (!text) return status;
  return ImportPlcTaskText(Image, *text, Options, Notes);
}

void PlacePlcBases(TOkv33042LKXEprom& Image, const TPlcImportOptions& Options) {
  const int p = std::clamp(Options.PeriodicBase, 0, kLKBaseCount - 1);
  TDatabaseDesc& periodic = Base(Image, p);
  // A base of another type that the meters joined keeps its addresses and length.
  if (periodic.DatabaseType == kBasePeriodic) {
    if (p == 0) {
      periodic.BufferAddress = kBaseBuffersStart;
    } else {
      // The place follows from the base before it, whose addresses and sizes must already be
      // right.
      const TDatabaseDesc& before = Base(Image, p - 1);
      const int end = before.BufferAddress + Image.GetBaseBufferSize(p - 1);
      // Rounds up to a multiple of 256: 1000 becomes 1024, while 1024 stays.
      periodic.BufferAddress = end % 256 == 0 ? end : (end / 256 + 1) * 256;
      periodic.StartAddress = static_cast<int>(before.StartAddress + Image.GetBaseMemorySize(p - 1));
    }
    // This comes before the archive part, which works out both its addresses from the new length.
    periodic.RecordLength = Image.CalcBaseRecordLength(p);
  }
  TDatabaseDesc& archive = Base(Image, Options.ArchiveBase);
  if (archive.DatabaseType == kBaseArchive) {
    archive.StartAddress = periodic.RecordLength * kArchiveRecords;
    archive.BufferAddress = kArchiveBufferStart + periodic.RecordLength / 256 * 256;
  }
}

void ReaddressImportedRoutes(TOkv33042LKXEprom& Image, int ListAddress) {
  if (RouteCount(Image) > 0) {
    // The adapter count must be final here: each further adapter would move the routes by 32
    // bytes.
    Image.Routes->BaseAddress = ListAddress + 32 * ListCount(Image) + 1;
    Image.Routes->CopyExtensionsToFrames();
    Image.Routes->AreaSize(true);
  }
  // The list and the routes grew over where the optional areas lay.
  PlaceOptionalAreas(Image, ListAddress, false);
}

// ------------------------------------------------------------ LK image

bool ImportLkConfiguration(TOkv33042LKXEprom& Image, const std::string& FileName, int ListAddress, std::string& Error,
                           std::string* Notice) {
  TOkv33042LK lk;
  lk.LoadImageFromFile(FileName);
  // A damaged area (routes, modem initialisation, sender) is left out by the
  // load, which says so: taken, the configuration would lose it unseen.
  if (lk.Eprom() == nullptr || lk.LastResult().Code != 0) {
    Error = lk.LastResult().Text.empty() ? "Ошибка чтения файла!" : lk.LastResult().Text;
    return false;
  }

  TOkv33042LKXEprom copy;
  // The LK contents are laid over a full copy of the target, and the steps below change only that
  // copy; Image is not touched until the last Assign.
  copy.Assign(Image);
  copy.Assign(*lk.Eprom());
  // The image layout stays the LKX one, and so do the memory sizes: they are
  // the controller's, and an LK controller's would refuse the write to this
  // one until its memory was detected anew.
  copy.FieldTable = Image.FieldTable;
  copy.RamSizeKB = Image.RamSizeKB;
  copy.EpromSizeKB = Image.EpromSizeKB;
  copy.FlashSizeKB = Image.FlashSizeKB;
  // The offset depends on the number of adapters, so it is set once the LK list is in.
  copy.SetLKXListChecksumOffset(ListCount(copy));
  // What the LKX image has no place for is taken as its read gives it back,
  // so nothing changes unseen at the first write, and the user is told.
  std::vector<std::string> dropped;
  // No gateway word: the read gives 800 ms and 3 retries.
  if (copy.GateTimeout != kLkxGateTimeout || copy.GateRetries != kLkxGateRetries) {
    dropped.push_back("Таймаут шлюза " + std::to_string(copy.GateTimeout) + " мс и повторы " +
                      std::to_string(copy.GateRetries) + " в образе LKX не хранятся: приняты " +
                      std::to_string(kLkxGateTimeout) + " мс и " + std::to_string(kLkxGateRetries) + " повтора");
    copy.GateTimeout = kLkxGateTimeout;
    copy.GateRetries = kLkxGateRetries;
  }
  if (copy.ModemType) dropped.push_back("Тип модема «внешний» в образе LKX не хранится: принят «встроенный»");
  copy.ModemType = false;
  if (!copy.AsduText.empty()) dropped.push_back("Описание ASDU в образе LKX не хранится и не перенесено");
  copy.AsduText.clear();
  copy.AsduAddress = 0;
  // A program in Flash or EPROM only; any other kind reads back as the
  // cleared descriptor, so it is taken as that.
  if (copy.ProgramDesc.MemoryKind != kMemFlash && copy.ProgramDesc.MemoryKind != kMemEprom) {
    // The descriptor is reset in either case, but the user is told only if it described a program.
    if (copy.HasAnalysisProgram())
      dropped.push_back(std::string("Программа анализа в ") + (copy.ProgramDesc.MemoryKind == kMemRam ? "RAM" : "IRAM") +
                        " в образе LKX не хранится и не перенесена");
    copy.ProgramDesc = TProgrammDesc{};
    copy.ProgramDesc.MemoryKind = 0;
  }
  if (std::string moved = KeepTimeoutsInSteps(copy, UseOldTimeouts); !moved.empty()) dropped.push_back(std::move(moved));
  // An LK alarm base counts its events in one byte (the highest code + 1): a
  // file that marks code 255 holds 0 there, which no LK controller kept. The
  // mark is taken off and the count made the one the other marks give.
  for (int b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& desc = copy.Bases[static_cast<size_t>(b)];
    if (desc.DatabaseType != kBaseAlarm) continue;
    bool unkept = false;
    int highest = -1;
    // The bit number is the event code: code 255 is bit 7 of byte 31.
    for (int code = 0; code < static_cast<int>(desc.AdapterMask.size()) * 8; ++code) {
      uint8_t& byte = desc.AdapterMask[static_cast<size_t>(code / 8)];
      // In this expression % binds before >> and >> before &, so it picks out bit code % 8 of the
      // byte.
      if ((byte >> code % 8 & 1) == 0) continue;
      if (code < kLKEventCodes) {
        highest = code;
        continue;
      }
      byte = static_cast<uint8_t>(byte & ~(1u << code % 8));
      unkept = true;
    }
    // A base without an unkept mark keeps the count from the file.
    if (!unkept) continue;
    const std::string n = std::to_string(b + 1);
    dropped.push_back("База " + n + ": событие 255 регистратор 3304.2LK не хранит (в файле «События:» " +
                      std::to_string(desc.MaxAdapters) + "): отметка снята, «События:» " +
                      std::to_string(highest + 1));
    // Set after the message, which quotes the old count. If no other mark is left, highest is
    // still -1 and the count becomes 0.
    desc.MaxAdapters = highest + 1;
  }
  if (Notice != nullptr) {
    // Cleared even if nothing was dropped, so text from an earlier call does not remain.
    Notice->clear();
    for (const std::string& line : dropped) *Notice += (Notice->empty() ? "" : "\n") + line;
  }
  // A base in use gets a mask of exactly the LKX size, filled with zeros or cut. An unused one is
  // only lengthened.
  for (TDatabaseDesc& desc : copy.Bases)
    if (desc.DatabaseType != kBaseUnused || desc.AdapterMask.size() < kLKXBaseMaskBytes)
      desc.AdapterMask.resize(kLKXBaseMaskBytes, 0);
  LayoutBaseMemory(copy);
  if (copy.Routes && copy.Routes->Count() > 0) copy.Routes->WideCount = true;
  ReaddressImportedRoutes(copy, ListAddress);
  Image.Assign(copy);
  return true;
}

// ------------------------------------------------------------ wM-Bus list

std::vector<TApatorMeter> ReadApatorText(std::string_view Text) {
  std::vector<TApatorMeter> meters;
  const std::vector<std::string_view> lines = TextLines(Text);
  // The first line is taken as a heading and passed over.
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      // An empty field counts, also after a final semicolon, so the positions used below stay
      // fixed: "a;;b" is three fields.
      const size_t end = lines[i].find(';', start);
      fields.push_back(lines[i].substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    // A usable line has at least seven fields and starts with exactly "Group"; the description is
    // field 1 and the serial number field 6.
    if (fields.size() < 7 || fields[0] != "Group") continue;
    const int64_t serial = NumberOf(fields[6], 10, UINT32_MAX);
    if (serial < 0) continue;
    // The index counts the lines after the heading, rejected ones included, so Index + 2 is the
    // line number in the file.
    meters.push_back({std::string(fields[1]), static_cast<uint32_t>(serial), static_cast<int>(i - 1)});
  }
  return meters;
}

void PlaceWmbusBase(TOkv33042LKEprom& Image) {
  TDatabaseDesc& desc = Base(Image, 0);
  // Called for each meter but effective only while base 0 is unused, so an empty list does not set
  // the base up.
  if (desc.DatabaseType == kBaseUnused) PlaceNewBase(desc, kBasePeriodic, 8, kArchiveRecords, 2);
}

TImportStatus ImportApatorText(TOkv33042LKXEprom& Image, std::string_view Text, int ListAddress, std::string* Note) {
  TImportStatus status = TImportStatus::Done;
  const std::vector<TApatorMeter> meters = ReadApatorText(Text);
  int i = 0;
  TFlattenedComments flattened;
  // At both calls i is the number of meters already imported, so i + 1 names the one that failed.
  const auto stop = [&](const TApatorMeter& m, const std::string& Why) {
    status = TImportStatus::Full;
    if (Note)
      *Note = "счётчик " + std::to_string(i + 1) + " (строка " + std::to_string(m.Index + 2) + ") и следующие " + Why +
              "; импортировано счётчиков: " + std::to_string(i) + " из " + std::to_string(meters.size()) + ".";
  };
  for (const TApatorMeter& m : meters) {
    if (!ImportHasRoom(Image, false)) {
      stop(m, "не импортированы: список адаптеров заполнен");
      break;
    }
    auto adapter = CreateAdapterOfType(kWmbusType, &Image);
    SelectParameters(*adapter, {4, 5});
    adapter->Channel = kPlcChannel;
    adapter->SetAddress(static_cast<uint32_t>(i));
    // The network address is the meter's place: past its byte it would be another meter's.
    if (adapter->NetAddr != i) {
      stop(m, "не получают сетевого адреса: он хранится в одном байте, от 0 до 255");
      break;
    }
    ++i;
    if (auto* wmbus = dynamic_cast<TAT_WMBUS*>(adapter.get())) {
      wmbus->SetSerialNumber(m.Serial);
      // The concentrator index is the place in the file, while the address counts imported meters.
      // If the second of three lines is unusable, the other two get addresses 0 and 1 but indexes
      // 0 and 2.
      wmbus->SetConcentratorIndex(m.Index);
    }
    PlaceWmbusBase(Image);
    const int n = AppendToBase(Image, std::move(adapter), 0);
    if (m.Description.empty())
      ClearNewComment(Image, n);
    else
      flattened.Set(Image, n, m.Description);
    Base(Image, 0).RecordLength += 138;
  }
  TDatabaseDesc& base = Base(Image, 0);
  // The buffer is placed and the running length replaced by the calculated one only if base 0 is
  // periodic; a base of another type keeps its address.
  if (base.DatabaseType == kBasePeriodic) {
    base.BufferAddress = kBaseBuffersStart;
    base.RecordLength = Image.CalcBaseRecordLength(0);
  }
  // The call stands in the initialiser, so the timeouts are adjusted even if the caller wants no
  // note.
  if (const std::string moved = KeepTimeoutsInSteps(Image, UseOldTimeouts); !moved.empty() && Note)
    *Note += (Note->empty() ? "" : "\n") + moved;
  // A description with a tab or an escape is kept as one line, and said.
  if (!flattened.Empty() && Note) *Note += (Note->empty() ? "" : "\n") + flattened.Text();
  ReaddressImportedRoutes(Image, ListAddress);
  return status;
}

TReadingSample ApatorReadingSample(const TTwoReadings& Readings) {
  const std::vector<TApatorMeter> inPage = ReadApatorText(Readings.InPage), inUtf8 = ReadApatorText(Readings.InUtf8);
  // The two readings are paired by position, and the first description that differs becomes the
  // sample. If none differs, the first differing line of the text is shown.
  for (size_t i = 0; i < inPage.size() && i < inUtf8.size(); ++i)
    if (inPage[i].Description != inUtf8[i].Description)
      return {"строка " + std::to_string(inPage[i].Index + 2) + ", описание счётчика", inPage[i].Description,
              inUtf8[i].Description};
  return FirstDifferingLine(Readings);
}

TImportStatus ImportApatorFile(TOkv33042LKXEprom& Image, const std::string& FileName, int ListAddress,
                               const TChooseReading& Choose, std::string* Note) {
  const auto content = ReadWholeFile(FileName);
  if (!content) return TImportStatus::Unreadable;
  // One reading for the whole list: a field alone may be valid UTF-8 by chance.
  const std::optional<std::string> text = WindowsFileText(*content, CodePage::Windows1251, Choose);
  if (!text) return TImportStatus::NotRead;
  return ImportApatorText(Image, *text, ListAddress, Note);
}
