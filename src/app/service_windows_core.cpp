/*
 * Supplies the decisions and texts behind several service windows: memory dumps, modem commands,
 * the dial dialog's numbers, the navigator, service information, the driver list and the record
 * number. Apart from ReadMemoryDump and RunNavigatorStep, which work on a controller object, the
 * functions turn plain values into texts, lists or view states. Those two leave their outcome in
 * the device's last result as well as in the return value, so a caller needs both. A dump goes
 * from the kind table through a size and range check to a plan of chunks read in order. Dial
 * numbers are kept as one comma text, parsed into a list for the dialog and written back with the
 * dialled number first.
 */
#include "app/service_windows_core.h"

#include <algorithm>
#include <cstdio>

#include "adapters/adapter_registry.h"
#include "app/app_context.h"
#include "common/hex_text.h"
#include "controller/date_time.h"
#include "editions/okv33042_lk.h"
#include "link/modem.h"

namespace {

// The progress window of one command, hidden on every way out.
class TProgressShown {
 public:
  // Progress may be null, in which case neither constructor nor destructor does anything. The
  // device is set before the window is shown.
  TProgressShown(TAppProgress* progress, TCustomDevice* device) : progress_(progress) {
    if (!progress_) return;
    progress_->SetDevice(device);
    progress_->ShowProgress("Работа с регистратором", 0, 2, 0);
  }
  ~TProgressShown() {
    if (progress_) progress_->HideProgress();
  }
  // A copy would hide the same window a second time, and too early, so copying is ruled out.
  TProgressShown(const TProgressShown&) = delete;
  TProgressShown& operator=(const TProgressShown&) = delete;

 private:
  TAppProgress* progress_;
};

// A dump request's TypeIndex is a position in this table, so the order of rows matters. Each row
// ends with the first address past what can be read. A negative size address (IRAM) means that no
// size is stored in the controller and the default is the fixed size.
const std::array<TDumpKind, kDumpTypeCount> kDumpKinds = {{
    {"RAM", kMemRam, 3, 768, "Чтение RAM", 0x1000000},
    {"IRAM", kMemIram, -1, 256, "Чтение IRAM", 0x100},
    {"Flash", kMemFlash, 7, 7936, "Чтение Flash", 0x1000000},
    {"EPROM", kMemEprom, 5, 0x4700, "Чтение EPROM", 0x10000},
}};

std::string Baud(int rate) { return std::to_string(rate); }

}  // namespace

// ---- Memory window ---------------------------------------------------------

const TDumpKind& DumpKind(int TypeIndex) {
  // An index out of range falls to the nearest row instead of reading past the table: -1 gives
  // RAM, 9 gives EPROM.
  return kDumpKinds[static_cast<size_t>(std::clamp(TypeIndex, 0, kDumpTypeCount - 1))];
}

// Splits a range into consecutive reads of at most 0x10000 bytes; a size of 0 gives an empty plan.
// For example, 0x18000 bytes from 0x2000 become 0x10000 bytes at 0x2000 and 0x8000 at 0x12000.
std::vector<TMemoryChunk> MemoryReadPlan(uint32_t Address, uint32_t Size) {
  std::vector<TMemoryChunk> plan;
  if (Size == 0) return plan;
  if (Size <= 0xFFFF) return {{Address, Size}};
  for (uint32_t done = 0; done < Size;) {
    const uint32_t n = std::min<uint32_t>(Size - done, 0x10000);
    plan.push_back({Address + done, n});
    done += n;
  }
  return plan;
}

uint32_t MemorySizeFromHex(const std::string& Hex, uint32_t Default) {
  // Eight digits are the most that 32 bits hold, so the loop below cannot overflow. Empty, longer
  // or non-hex text yields the default.
  if (Hex.empty() || Hex.size() > 8 || !hex::IsHex(Hex)) return Default;
  uint32_t value = 0;
  // The first digit is the highest: "1F00" gives 7936.
  for (char c : Hex) value = value * 16 + static_cast<uint32_t>(hex::DigitValue(c));
  return value;
}

// False comes back only when the stored size could not be read. A refused range and a read that
// broke off both return true, with the reason in the device's last result and Bytes empty or
// partial, so true alone does not mean a complete dump.
bool ReadMemoryDump(TOkv33042LK& Device, TAppProgress* Progress, const TDumpRequest& Request, std::string& Bytes) {
  Bytes.clear();
  const TDumpKind& kind = DumpKind(Request.TypeIndex);
  uint32_t size = Request.Size;
  uint32_t address = Request.Whole ? 0 : Request.Address;
  TProgressShown shown(Progress, &Device);
  // For a kind with a fixed size the requested address and size are ignored, even when the request
  // is not for the whole memory.
  if (kind.SizeAddress < 0) {
    address = 0;
    size = kind.DefaultSize;
  } else if (Request.Whole) {
    std::string hexSize;
    // The size is stored as two EPROM bytes whichever memory is being dumped. An answer that is
    // not valid hex falls back to the kind's default size.
    Device.ReadData(kind.SizeAddress, 2, kMemEprom, hexSize);
    if (Device.LastResult().Code != 0) return false;
    size = MemorySizeFromHex(hexSize, kind.DefaultSize);
  }
  // The read commands carry 3 address bytes (RAM, Flash) or 2 (EPROM): a
  // range beyond them would wrap round and show other bytes under its address.
  if (static_cast<uint64_t>(address) + size > kind.AddressEnd) {
    Device.SetResult(10, "Память " + std::string(kind.Caption) + " читается только до адреса 0x" +
                             hex::Number(static_cast<uint32_t>(kind.AddressEnd - 1), 6) + ": адрес 0x" +
                             hex::Number(address, 6) + " с размером 0x" + hex::Number(size, 6) +
                             " выходит за её пределы");
    return true;
  }
  // The cap keeps the cast to int from turning negative.
  Device.DoAction(0, kind.ActionText, static_cast<int>(std::min<uint32_t>(size, 0x7FFFFFFF)), 0);
  // With a size of 0 the loop below does not run, and this is the result the caller then sees.
  Device.SetResult(0, "OK");
  for (const TMemoryChunk& chunk : MemoryReadPlan(address, size)) {
    std::string data;
    Device.ReadData(static_cast<int>(chunk.Address), chunk.Count, kind.Mode, data);
    // Bytes are appended before the result is checked, so whatever a failing chunk did deliver
    // stays in the dump.
    if (auto bytes = hex::ToBytes(data)) Bytes += *bytes;
    if (Device.LastResult().Code != 0) break;
  }
  return true;
}

// ---- Modem window ------------------------------------------------------------

std::optional<TModemText> ModemActionText(int Action, const std::string& Number, int BaudRate,
                                          const std::string& InitString) {
  switch (Action) {
    case maDial:
      return TModemText{false, "Установка соединения ...\rНомер : " + Number + "\r" + "Скорость : " + Baud(BaudRate) +
                                   " бод"};
    case maInit:
      return TModemText{false, "Инициализация модема ...\rКоманда : " + InitString};
    case maHangUp:
      return TModemText{false, "Разрыв связи ..."};
    case maAbort:
      return TModemText{false, "Выполнение команды отменено !"};
    default:
      return std::nullopt;
  }
}

// Chooses the text for a finished modem command from its outcome and the action that was running.
// A pair that no branch covers gives nullopt.
std::optional<TModemText> ModemCommandText(int Category, int Action, const std::string& Number, int BaudRate,
                                           const std::string& Reply) {
  // A modem that answers nothing in time is there, only silent; one that
  // cannot be reached at all is off.
  const bool silent = Category == mcPortNotOpen || Category == 7;
  if (Category == mcConnected && Action == maDial)
    return TModemText{false, "Соединение установлено.\rНомер : " + Number + "\r" + "Скорость : " + Baud(BaudRate) +
                                 " бод"};
  if (Category == mcOk && Action == maInit) return TModemText{true, "\rИнициализация выполнена."};
  if (Category == mcOk && Action == maHangUp) return TModemText{true, "\rСвязь разорвана."};
  if (Category == mcNoConnection && Action == maDial)
    return TModemText{false, "Соединение не установлено !\r" + StripLeadingLineEnds(Reply)};
  if (silent) {
    if (Action == maDial) return TModemText{false, "Соединение не установлено !\rМодем отключен !"};
    if (Action == maInit) return TModemText{false, "Инициализиация не выполнена !\rМодем отключен !"};
    if (Action == maHangUp) return TModemText{false, "Невозможно разорвать связь !\rМодем отключен !"};
  }
  if (Category == mcTimeOut) {
    if (Action == maDial) return TModemText{false, "Соединение не установлено !\rМодем не отвечает !"};
    if (Action == maInit) return TModemText{false, "Инициализиация не выполнена !\rМодем не отвечает !"};
    if (Action == maHangUp) return TModemText{false, "Невозможно разорвать связь !\rМодем не отвечает !"};
  }
  return std::nullopt;
}

// Removes only carriage returns and line feeds, and only at the start: "\r\nBUSY\r\n" becomes
// "BUSY\r\n". A reply of nothing but line ends becomes empty.
std::string StripLeadingLineEnds(const std::string& Reply) {
  const size_t first = Reply.find_first_not_of("\r\n");
  return first == std::string::npos ? std::string() : Reply.substr(first);
}

std::string DialFailureText(int Category, const std::string& Reply) {
  const std::string reply = StripLeadingLineEnds(Reply);
  // The modem's own words win over the category; the fixed texts serve only when the reply is
  // empty.
  if (!reply.empty()) return "Подключение невозможно: " + reply;
  if (Category == mcTimeOut) return "Подключение невозможно: модем не отвечает";
  if (Category == mcPortNotOpen) return "Подключение невозможно: порт модема не открыт";
  return "Подключение невозможно: модем не ответил";
}

// ---- Dial dialog's numbers ---------------------------------------------------

std::string ListToCommaText(const std::vector<std::string>& Items) {
  std::string text;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i) text += ',';
    const std::string& item = Items[i];
    // An empty item must be quoted, or a list holding just that item would read back as an empty
    // list. The unsigned cast keeps letters above 127 from counting as control characters where
    // char is signed.
    const bool quote = item.empty() || std::any_of(item.begin(), item.end(), [](char c) {
                         return c == ' ' || c == ',' || c == '"' || static_cast<unsigned char>(c) < 32;
                       });
    if (!quote) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      // A quote inside an item is doubled, which CommaTextToList undoes: the item a"b is written
      // as "a""b".
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

// Reverses ListToCommaText but also accepts looser text: spaces and control characters outside
// quotes separate items just as commas do, so "1 2,3" gives three items. An unclosed quote runs to
// the end of the text.
std::vector<std::string> CommaTextToList(const std::string& Text) {
  std::vector<std::string> items;
  size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || (static_cast<unsigned char>(c) < 32 && c != 0); };
  while (i < Text.size() && isSpace(Text[i])) ++i;
  while (i < Text.size()) {
    std::string item;
    if (Text[i] == '"') {
      ++i;
      while (i < Text.size()) {
        if (Text[i] == '"') {
          if (i + 1 < Text.size() && Text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Text[i++];
      }
    } else {
      while (i < Text.size() && Text[i] != ',' && !isSpace(Text[i])) item += Text[i++];
    }
    items.push_back(item);
    while (i < Text.size() && isSpace(Text[i])) ++i;
    if (i < Text.size() && Text[i] == ',') {
      ++i;
      while (i < Text.size() && isSpace(Text[i])) ++i;
      // A comma at the very end announces one more, empty item: "5," gives "5" and "".
      if (i == Text.size()) items.emplace_back();
    }
  }
  return items;
}

// Builds the dialog's list and picks its selected row. With numbers "3,5", modem number "5"
// selects row 1, while "7" is put in front and selects row 0. Without a modem number the first row
// is selected, or -1 when the list is empty.
std::vector<std::string> DialNumberList(const std::string& PhoneNumbers, const std::string& ModemNumber,
                                        int& Selected) {
  std::vector<std::string> list = CommaTextToList(PhoneNumbers);
  if (!ModemNumber.empty()) {
    auto it = std::find(list.begin(), list.end(), ModemNumber);
    if (it == list.end()) {
      list.insert(list.begin(), ModemNumber);
      Selected = 0;
    } else {
      Selected = static_cast<int>(it - list.begin());
    }
  } else {
    Selected = list.empty() ? -1 : 0;
  }
  return list;
}

// Moves the dialled number to the front: dialling 5 with 3,5,7 gives 5,3,7. List is changed even
// when the answer is false, which means that the stored text already matched and was left alone.
bool RememberDialledNumber(std::vector<std::string>& List, const std::string& Number, std::string& PhoneNumbers) {
  auto it = std::find(List.begin(), List.end(), Number);
  if (it != List.end()) List.erase(it);
  List.insert(List.begin(), Number);
  if (ListToCommaText(List) == PhoneNumbers) return false;
  // Going backwards, an erase does not shift the entries still to be visited. Only the first ten
  // are examined.
  for (size_t i = std::min<size_t>(List.size(), 10); i-- > 0;)
    if (List[i].empty()) List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
  PhoneNumbers = ListToCommaText(List);
  return true;
}

// ---- Navigator -------------------------------------------------------------------

const std::array<const char*, kNavigatorSteps> kNavigatorStepNames = {
    "настройка коммуникационного порта", "подключение регистратора",      "выбор схемы подключения адаптеров",
    "настройка параметров адаптеров",     "коррекция таймера",             "коррекция параметров регистратора",
    "обнуление RAM",                      "тестирование",                  "генерация отчета",
};

TNavigatorView NavigatorView(int Step) {
  // One step past the last is allowed on purpose: it shows the last page with all steps checked.
  Step = std::clamp(Step, 1, kNavigatorSteps + 1);
  TNavigatorView view;
  // Steps count from 1 and pages from 0: step 3 shows page 2, with steps 1 and 2 checked and the
  // arrow on 3.
  view.Page = std::min(Step, kNavigatorSteps) - 1;
  for (int i = 0; i < kNavigatorSteps; ++i)
    view.Marks[static_cast<size_t>(i)] =
        i + 1 < Step ? TStepMark::Checked : (i + 1 == Step ? TStepMark::Arrow : TStepMark::Unchecked);
  view.BackEnabled = Step >= 2;
  view.RunCaption = Step <= 8 ? "Далее" : "Закончить";
  return view;
}

// Runs one step with the chosen option and tells whether it was passed. On false, a nonzero last
// result still holds an error to report, while "OK" means that the user cancelled or the failure
// was already shown.
bool RunNavigatorStep(int Step, int Choice, TNavigatorActions& A, TCustomDevice& Device) {
  Device.SetResult(0, "OK");
  // An unset action counts as declined here and leaves the result at "OK", whereas the helper
  // below reports an unset action as an error.
  auto call = [](const std::function<bool()>& f) { return f && f(); };
  auto code = [&Device](const std::function<int()>& f) {
    if (!f) {
      Device.SetResult(1, "Операция недоступна");
      return 1;
    }
    return f();
  };
  switch (Step) {
    case 1:
      if (Choice == 0) call(A.EditPortSettings);
      return true;
    case 2:
      // The connection shows its own failure; the navigator does not repeat it.
      if (code(A.ConnectController) == 0) return true;
      // Only a connection that was really tried has shown its failure; when the action is unset,
      // the "Операция недоступна" result is kept.
      if (A.ConnectController) Device.SetResult(0, "OK");
      return false;
    case 3:
      if (Choice == 0) return call(A.ChooseSchemeFile);
      if (Choice == 1) {
        if (code(A.ReadControllerConfiguration) != 0) return false;
        // The read answers 0 when its connection failed, having shown why:
        // nothing was read, and the failure is not shown again.
        if (Device.LastResult().Code == 0) return true;
        Device.SetResult(0, "OK");
        return false;
      }
      return true;
    case 4: {
      if (Choice != 0) return true;
      // Both editors are offered one after the other, whatever the first answered, and one
      // acceptance is enough. Joining the calls with || would skip the second editor after the
      // first was accepted.
      bool ok = call(A.EditScheme);
      if (call(A.EditDatabases)) ok = true;
      return ok;
    }
    case 5:
      if (Choice != 0) return true;
      if (!call(A.ReadClock)) return false;
      if (A.ShowClock) A.ShowClock();
      return true;
    case 6:
      if (Choice != 0) return true;
      if (!call(A.EditControllerParameters)) {
        Device.SetResult(0, "OK");
        return false;
      }
      // Answering no still passes the step; only a failed write after a yes holds it back.
      if (A.AskYesNo && A.AskYesNo("Записать схему подключения адаптеров и\rвыходные таблицы на регистратор ?",
                                   "Предупреждение"))
        return code(A.WriteConfigurationChecked) == 0;
      return true;
    case 7:
      if (Choice != 0) return true;
      return code(A.ClearBasesRam) == 0;
    case 8:
      if (Choice == 0 && A.RunSelfTest) A.RunSelfTest();
      return true;
    case 9:
      // Choice 2 skips the report. Other choices go on to ProduceReport once the print options are
      // accepted.
      if (Choice == 2) return true;
      if (!call(A.EditPrintOptions)) return false;
      if (A.ProduceReport) A.ProduceReport(Choice);
      return true;
    default:
      return false;
  }
}

// ---- Service information -------------------------------------------------------

const std::array<const char*, kServiceInfoRows> kServiceInfoNames = {
    "Тип микроконтроллера",
    "Тактовая частота",
    "Программная эмуляция Second-канала",
    "Поддержка программы анализа событий",
    "Поддержка отладочного режима ПАС",
    "Сопроцессор ввода/вывода",
    "Версия сопроцессора",
    "Декодирование аварийных событий",
    "Поддержка охранного устройства",
    "Тип сопроцессора",
    "Код версии платы",
    "Расширенный код ПО",
    "Дата/время программирования",
    "PLC-II Инкотекс",
    "Радиомодемы Энергомера CE831x",
    "PLC-модули Saiman",
    "Радиомодемы Энергомера CE831C1.03",
    "Группа PLC-II Инкотекс",
};

std::string FormatServiceDateTime(TDateTime Value) {
  // Zero stands for no date and gives an empty text rather than a formatted one.
  if (Value == 0) return {};
  const TDateParts p = DecodeDateTime(Value);
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute,
                p.Second);
  return text;
}

// Fills the value column by row index, so these indices must stay in step with kServiceInfoNames.
// Rows without data stay empty: the coprocessor type when there is no coprocessor, and the rows
// from 13 on when there is no extension mask.
std::array<std::string, kServiceInfoRows> ServiceInfoValues(const TOkvServiceInfo& Info,
                                                            const std::optional<std::string>& CoprocessorVersion,
                                                            std::optional<int> ExtensionMask) {
  auto onOff = [](bool v) { return std::string(v ? "включена" : "выключена"); };
  auto hasIt = [](bool v) { return std::string(v ? "есть" : "нет"); };
  std::array<std::string, kServiceInfoRows> v;
  v[0] = Info.CpuType;
  v[1] = std::to_string(Info.ClockMHz) + " МГц";
  v[2] = onOff(Info.SecondChannelEmulation);
  v[3] = onOff(Info.AnalysisProgramSupport);
  v[4] = onOff(Info.AnalysisDebugSupport);
  v[5] = hasIt(Info.IoCoprocessor);
  v[6] = CoprocessorVersion ? *CoprocessorVersion : "не определена";
  v[7] = hasIt(Info.AlarmDecoding);
  v[8] = hasIt(Info.GuardDeviceSupport);
  v[9] = Info.IoCoprocessor ? (Info.CoprocessorATmega16 ? "ATmega16" : "ATmega8") : "";
  v[10] = std::to_string(Info.BoardVersion);
  char code[32];
  // Pads both parts with zeros: 0x12 and 0xABC give "0012 00000ABC".
  std::snprintf(code, sizeof code, "%.4X %.8X", static_cast<unsigned>(Info.ExtendedCodeHigh),
                static_cast<unsigned>(Info.ExtendedCodeLow));
  v[11] = code;
  v[12] = FormatServiceDateTime(Info.ProgrammedAt);
  // Bit k of the mask decides row 13 + k: a mask of 5 marks rows 13 and 15 as supported and row 14
  // as not. A new kind needs its own row name as well.
  if (ExtensionMask)
    for (int k = 0; k < kRouteExtensionKinds; ++k)
      v[static_cast<size_t>(13 + k)] = (*ExtensionMask >> k & 1) ? "поддерживается" : "не поддерживается";
  return v;
}

// ---- Drivers ---------------------------------------------------------------------

std::vector<std::string> DriverListLines(const std::vector<int>& Codes) {
  std::vector<std::string> lines;
  lines.reserve(Codes.size());
  for (int code : Codes) {
    // The range is tested before the caption is looked up. A known code with an empty caption is
    // listed as an unknown device too, so the output has one line per code, in the given order.
    const std::string_view caption = code >= 1 && code <= kAdapterTypeCount ? AdapterTypeCaption(code) : "";
    if (!caption.empty())
      lines.emplace_back(caption);
    else
      lines.push_back("Неизвестное устройство (код " + std::to_string(code) + ")");
  }
  return lines;
}

// ---- Sender record number --------------------------------------------------------

std::string RecordNumberPrompt(int Max) { return "Введите номер записи (от 1 до " + std::to_string(Max) + ")"; }

// Accepts an optional sign followed by digits only; spaces are refused. "+5" and "005" both give
// 5, while an empty text or a lone sign gives nothing.
std::optional<int> ParseRecordNumber(const std::string& Text, int Max) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  if (i == Text.size()) return std::nullopt;
  long long value = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return std::nullopt;
    value = value * 10 + (Text[i] - '0');
    // Stopping here, inside the loop, keeps a long run of digits from overflowing the value and
    // makes the final cast to int fit.
    if (value > 0x7FFFFFFF) return std::nullopt;
  }
  if (negative) value = -value;
  // Negative entries parse as numbers and are turned away here, together with 0 and anything above
  // Max.
  if (value < 1 || value > Max) return std::nullopt;
  return static_cast<int>(value);
}
