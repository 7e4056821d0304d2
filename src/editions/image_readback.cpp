#include "editions/image_readback.h"

#include <algorithm>
#include <cmath>

#include "adapters/series_adapter.h"
#include "common/code_page.h"
#include "common/hex_text.h"
#include "controller/area_limits.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lk.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

std::string Number(size_t i) { return std::to_string(i + 1); }

// A frame's bytes as the controller gets them; a text that is no byte string
// (which the image writer would store as zeros) never equals what reads back.
std::string Bytes(const std::string& HexText) {
  const auto bytes = hex::TypedToBytes(HexText);
  return bytes ? *bytes : "\x01не байты:" + HexText;
}

template <class Frame>
bool SameExchange(const Frame& a, const Frame& b) {
  return a.Timeout == b.Timeout && a.Pause == b.Pause && a.Repeats == b.Repeats && a.Limiter == b.Limiter &&
         a.IntervalCode == b.IntervalCode && Bytes(a.Request) == Bytes(b.Request) && Bytes(a.Answer) == Bytes(b.Answer);
}

bool SameFrame(const TOkvRouteFrame& a, const TOkvRouteFrame& b) {
  return SameExchange(a, b) && a.Format == b.Format && a.SpeedCode == b.SpeedCode && a.BreakFrame == b.BreakFrame;
}

bool SameFrame(const TModemInitFrame& a, const TModemInitFrame& b) {
  return SameExchange(a, b) && a.OffTime == b.OffTime && a.OnPause == b.OnPause;
}

bool SameFrame(const TOkvSenderFrame& a, const TOkvSenderFrame& b) {
  return SameExchange(a, b) && a.BreakFrame == b.BreakFrame;
}

// A number its field keeps in steps, given between two of them or past its
// range: where, the window's field, what was given and what would come back,
// in milliseconds, and what the field keeps.
std::string NotKept(const std::string& Where, const char* Field, int64_t Given, int64_t Back,
                    const TStoredSteps& Steps) {
  return Where + ": «" + Field + "» " + std::to_string(Given) + " мс записывается как " + std::to_string(Back) +
         " мс; поле хранит " + Steps.Text("мс");
}

// The time-outs of an extended variant, as their fields keep them.
std::string ExtensionTimes(const std::string& Where, const TOkvRouteExtension& a, const TOkvRouteExtension& b) {
  if (a.ExtKind != b.ExtKind || (a.ExtKind != 0 && a.ExtKind != 4)) return {};
  const std::string page = Where + (a.ExtKind == 0 ? ", «Инкотекс PLC-II»" : ", «Группа PLC-II»");
  if (a.ExtTimeout != b.ExtTimeout)
    return NotKept(page, a.ExtKind == 0 ? "таймаут" : "таймаут концентратора", a.ExtTimeout, b.ExtTimeout,
                   ExtTimeoutSteps());
  if (a.ExtKind == 4 && a.ExtMeterTimeout != b.ExtMeterTimeout)
    return NotKept(page, "таймаут счётчика", a.ExtMeterTimeout, b.ExtMeterTimeout, ExtMeterTimeoutSteps());
  return {};
}

// The parameters of an extended variant that its kind gives meaning to.
bool SameExtension(const TOkvRouteExtension& a, const TOkvRouteExtension& b) {
  if (a.ExtKind != b.ExtKind) return false;
  switch (a.ExtKind) {
    case 0: return a.ExtConcentrator == b.ExtConcentrator && a.ExtMeter == b.ExtMeter && a.ExtHost == b.ExtHost &&
                   a.ExtTimeout == b.ExtTimeout;
    case 1: return a.ExtPath == b.ExtPath;
    case 2: return a.ExtRepeaters == b.ExtRepeaters && a.ExtReceiver == b.ExtReceiver;
    case 3: return a.ExtRemoteModem == b.ExtRemoteModem;
    case 4: return a.ExtMeter == b.ExtMeter && a.ExtHost == b.ExtHost && a.ExtRepeats == b.ExtRepeats &&
                   a.ExtTimeout == b.ExtTimeout && a.ExtMeterTimeout == b.ExtMeterTimeout &&
                   a.ExtConcentrators == b.ExtConcentrators;
    default: return true;
  }
}

// Frames of two lists named by references taken pairwise; the count is
// compared by the caller.
template <class List>
bool SameFrames(const TIntArray& x, const List& mine, const TIntArray& y, const List& back) {
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const auto* a = mine.GetFrame(x[i]);
    const auto* b = back.GetFrame(y[i]);
    if (a == nullptr || b == nullptr || !SameFrame(*a, *b)) return false;
  }
  return true;
}

// What the user sees of an adapter: its record as the scheme editor shows it.
std::string Shown(const TOkv33042SeriesAdapter& A) {
  std::string s = "тип " + std::to_string(A.TypeCode()) + ", адрес " + std::to_string(A.NetAddr) + ", скорость " +
                  std::to_string(A.Speed) + ", формат " + std::to_string(A.FrameFormat) + ", интерфейс " +
                  std::to_string(A.InterfaceKind) + ", повторы " + std::to_string(A.Retries) + ", тайм-аут " +
                  std::to_string(A.Timeout) + ", параметры " + A.Settings() + "/" +
                  std::to_string(A.GetParameterMask() & kImageParameterMaskBits);
  if (A.Route >= 0) return s + ", маршрут " + std::to_string(A.Route + 1);
  return s + ", канал " + std::to_string(A.Channel) + ", шлюз " + std::to_string(A.GatewayAddress) + "/" +
         std::to_string(A.GateType) + ", сопроцессор " +
         std::to_string(ChannelKeepsCoprocessor(A.Channel) ? A.Coprocessor : 0);
}

std::string Adapters(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  if (M.Adapters.size() != B.Adapters.size())
    return "адаптеров " + std::to_string(M.Adapters.size()) + ", читается " + std::to_string(B.Adapters.size());
  for (size_t i = 0; i < M.Adapters.size(); ++i) {
    const auto* x = M.GetSeriesAdapter(static_cast<int>(i));
    const auto* y = B.GetSeriesAdapter(static_cast<int>(i));
    if (x == nullptr || y == nullptr) continue;
    if (x->Timeout != y->Timeout)
      return NotKept("адаптер " + Number(i), "Таймаут (мс)", int64_t{x->Timeout} * 50, int64_t{y->Timeout} * 50,
                     AdapterTimeoutSteps());
    if (const std::string a = Shown(*x), b = Shown(*y); a != b) return "адаптер " + Number(i) + ": " + a + "; читается " + b;
  }
  return {};
}

std::string Base(const TDatabaseDesc& M, const TDatabaseDesc& B, size_t maskBytes) {
  const auto differs = [](const TDatabaseDesc& d) {
    return std::to_string(d.DatabaseType) + " " + std::to_string(d.MemoryKind) + " " +
           std::to_string(d.OperandLength) + " " + std::to_string(d.StartAddress) + " " +
           std::to_string(d.DateFieldCount) + " " + std::to_string(d.FirstDateField) + " " +
           std::to_string(d.RecordLength) + " " + std::to_string(d.MaxRecords) + " " +
           std::to_string(d.BufferAddress) + " " + std::to_string(d.PeriodCode) + " " + std::to_string(d.PeriodUnit) +
           " " + std::to_string(d.BlockPeriod) + " " + std::to_string(d.Priority) + " " +
           std::to_string(d.MaxAdapters) + " " + std::to_string(d.UseBlockTable ? d.BlockTableIndex : -1);
  };
  if (const std::string a = differs(M), b = differs(B); a != b) return "описатель (" + a + "), читается (" + b + ")";
  std::vector<uint8_t> mask = M.AdapterMask;
  mask.resize(std::max(mask.size(), maskBytes), 0);
  std::vector<uint8_t> back = B.AdapterMask;
  back.resize(mask.size(), 0);
  if (mask != back) return "список адаптеров базы";
  return {};
}

std::string Bases(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B, size_t maskBytes) {
  // The build packs the bases in use into the first slots.
  size_t slot = 0;
  for (size_t b = 0; b < M.Bases.size(); ++b) {
    const TDatabaseDesc& d = M.Bases[b];
    if (d.DatabaseType == kBaseUnused) continue;
    if (const std::string what = Base(d, B.Bases[slot], maskBytes); !what.empty())
      return "база " + Number(b) + ": " + what;
    ++slot;
  }
  if (M.MaxBlockTableIndex != B.MaxBlockTableIndex) return "таблица ограничения архивов";
  for (int i = 0; i <= M.MaxBlockTableIndex; ++i) {
    const TBlockTableEntry want =
        i < static_cast<int>(M.BlockTable.size()) ? M.BlockTable[static_cast<size_t>(i)] : TBlockTableEntry{};
    if (i >= static_cast<int>(B.BlockTable.size()) || !(B.BlockTable[static_cast<size_t>(i)] == want))
      return "ограничение архивов " + std::to_string(i + 1);
  }
  return {};
}

std::string Routes(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  const int count = M.HasRoutes() ? M.Routes->Count() : 0;
  if ((B.HasRoutes() ? B.Routes->Count() : 0) != count)
    return "маршрутов " + std::to_string(count) + ", читается " + std::to_string(B.HasRoutes() ? B.Routes->Count() : 0);
  for (int r = 0; r < count; ++r) {
    const TOkvRouteWithVariants& x = M.Routes->Routes[static_cast<size_t>(r)];
    const TOkvRouteWithVariants& y = B.Routes->Routes[static_cast<size_t>(r)];
    if (x.Variants.size() != y.Variants.size() || RouteFrameReferences(x) != RouteFrameReferences(y))
      return "маршрут " + std::to_string(r + 1);
    for (size_t v = 0; v < x.Variants.size(); ++v) {
      const TOkvRoute& a = x.Variants[v];
      const TOkvRoute& b = y.Variants[v];
      if (a.Channel != b.Channel || a.Coprocessor != b.Coprocessor || a.Reopen != b.Reopen ||
          a.Connect.size() != b.Connect.size() || a.Disconnect.size() != b.Disconnect.size() ||
          a.Break.size() != b.Break.size())
        return "маршрут " + std::to_string(r + 1) + ", вариант " + Number(v);
      if (a.Extended && b.Extended)
        if (const std::string times = ExtensionTimes("маршрут " + std::to_string(r + 1) + ", вариант " + Number(v), a, b);
            !times.empty())
          return times;
      if (a.Extended != b.Extended || (a.Extended && !SameExtension(a, b)))
        return "маршрут " + std::to_string(r + 1) + ", вариант " + Number(v) + ": параметры расширения";
      if (!SameFrames(a.Connect, M.Routes->Frames, b.Connect, B.Routes->Frames) ||
          !SameFrames(a.Disconnect, M.Routes->Frames, b.Disconnect, B.Routes->Frames) ||
          !SameFrames(a.Break, M.Routes->Frames, b.Break, B.Routes->Frames))
        return "маршрут " + std::to_string(r + 1) + ", вариант " + Number(v) + ": фреймы";
    }
  }
  return {};
}

// The modem's times as "Настройки модема" shows them.
std::string ModemTimes(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  const struct {
    const char* field;
    int given, back;
  } times[] = {
      {"задержка перед сбросом (мс):", M.ModemResetDelay, B.ModemResetDelay},
      {"длительность отключения(мс):", M.ModemOffTime, B.ModemOffTime},
      {"пауза после включения (мс):", M.ModemOnDelay, B.ModemOnDelay},
      {"длительность импульса отключения (мс):", M.ModemOffPulse, B.ModemOffPulse},
      {"длительность импульса включения (мс):", M.ModemOnPulse, B.ModemOnPulse},
      // Only the simple initialisation keeps its strings' delay.
      {"Задержка на передачу строк (мс):", M.ExtendedModemInit ? 0 : M.ModemInitDelay,
       M.ExtendedModemInit ? 0 : B.ModemInitDelay},
  };
  for (const auto& t : times)
    if (t.given != t.back) return NotKept("«Настройки модема»", t.field, t.given, t.back, ModemTimeSteps());
  return {};
}

std::string ModemInit(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  if (M.ExtendedModemInit != B.ExtendedModemInit) return "расширенная инициализация модема";
  if (!M.ExtendedModemInit) {
    if (M.ModemInitText != B.ModemInitText) return "строка инициализации модема";
    return {};
  }
  size_t variants = M.ModemInitArea ? M.ModemInitArea->Variants.size() : 0;
  // A lone variant without frames is stored as the empty block.
  if (variants == 1 && M.ModemInitArea->Variants.front().Frames.empty()) variants = 0;
  if ((B.ModemInitArea ? B.ModemInitArea->Variants.size() : 0) != variants)
    return "варианты инициализации модема";
  for (size_t v = 0; v < variants; ++v) {
    const TModemInitVariant& a = M.ModemInitArea->Variants[v];
    const TModemInitVariant& b = B.ModemInitArea->Variants[v];
    if (a.Channel != b.Channel || a.Sim != b.Sim || a.Frames.size() != b.Frames.size() ||
        !SameFrames(a.Frames, M.ModemInitArea->Frames, b.Frames, B.ModemInitArea->Frames))
      return "инициализация модема, вариант " + Number(v);
  }
  if (M.ExtendedInitPause != B.ExtendedInitPause || M.LogModemErrors != B.LogModemErrors)
    return "настройки инициализации модема";
  return {};
}

// A time of day as the sender's schedule keeps it: hours and minutes.
long long Minutes(TDateTime t) {
  const double day = std::fabs(t) - std::floor(std::fabs(t));
  return std::llround(day * 86400000.0) % 86400000 / 60000;
}

// The sender's settings as its window shows them, frames and alarm texts aside.
std::string SenderSettings(const TOkvSender& s) {
  std::string out;
  for (const int v : {s.Channel, s.BasePeriod, s.Protocol, s.SkipAfterFail, s.CircleFirst, s.CircleLast,
                      int{s.FillBlock}, s.BlockLength, s.DataFrame, int{s.PauseAfterExchange},
                      int{s.BlockOnInitFailure}, int{s.BlockOnPassiveDcd}, int{s.ActivateOnNewRecords},
                      int{s.LogErrors}, int{s.SkipUncertainAlarms}, int{s.SkipZeroStatusAlarms}})
    out += std::to_string(v) + " ";
  for (const TOkvSenderAgeLimit& l : s.AgeLimits) out += std::to_string(l.Kind) + "/" + std::to_string(l.Count) + " ";
  for (const TOkvSenderSchedule& t : s.Schedules)
    out += std::to_string(t.MinCount) + "-" + std::to_string(t.MaxCount) + "@" + std::to_string(Minutes(t.ForbidFrom)) +
           "-" + std::to_string(Minutes(t.AllowFrom)) + " ";
  return out;
}

// The alarm texts as the controller shows them: Windows-1251 bytes.
std::string AlarmTexts(const TOkvSender& s) {
  std::string out;
  for (size_t code = 0; code < s.AlarmDecode.size(); ++code)
    for (size_t j = 0; j < 4; ++j) {
      const std::string text = FromUtf8(s.AlarmDecode[code].Texts[j], CodePage::Windows1251);
      if (text.empty()) continue;
      out += std::to_string(code) + "." + std::to_string(j) + "." + std::to_string(s.AlarmDecode[code].Formats[j]) +
             ":" + text + '\0';
    }
  return out;
}

std::string Sender(const TOkvSender& M, const TOkvSender& B) {
  if ((M.PeriodCount > 0) != (B.PeriodCount > 0)) return "рассылка";
  if (M.PeriodCount == 0) return {};
  const TOkvSenderFrames* mine[] = {&M.ConnectFrames, &M.SendFrames, &M.DisconnectFrames, &M.BreakFrames};
  const TOkvSenderFrames* back[] = {&B.ConnectFrames, &B.SendFrames, &B.DisconnectFrames, &B.BreakFrames};
  for (size_t k = 0; k < 4; ++k) {
    if (mine[k]->size() != back[k]->size()) return "фреймы рассылки";
    for (size_t i = 0; i < mine[k]->size(); ++i)
      if (!SameFrame((*mine[k])[i], (*back[k])[i])) return "фреймы рассылки";
  }
  if (M.PeriodCount != B.PeriodCount || M.DecodeAlarms != B.DecodeAlarms || SenderSettings(M) != SenderSettings(B))
    return "настройки рассылки";
  if (M.DecodeAlarms && AlarmTexts(M) != AlarmTexts(B)) return "таблица расшифровки аварий";
  return {};
}

std::string Program(const TProgrammDesc& M, const TProgrammDesc& B, bool Lk) {
  // A kind the edition does not keep reads back as no program.
  const bool kept = Lk ? M.MemoryKind >= 0 && M.MemoryKind <= 3 && M.ProgramSize > 0
                       : M.MemoryKind == kMemFlash || M.MemoryKind == kMemEprom;
  if (!kept) return {};
  if (M.MemoryKind != B.MemoryKind || M.ProgramSize != B.ProgramSize || M.ProgramAddress != B.ProgramAddress)
    return "программа анализа ситуаций";
  if (M.MemoryKind == kMemEprom && !M.ProgramText.empty() && M.ProgramText != B.ProgramText)
    return "код программы анализа ситуаций";
  return {};
}

}  // namespace

std::string ReadBackDifference(const TOkv33042LKEprom& Model, const TOkv33042LKEprom& Back, bool Lk) {
  if (Model.SerialNumber != Back.SerialNumber || Model.NetAddress != Back.NetAddress)
    return "заводской номер или сетевой адрес";
  if (Model.DevicePassword != Back.DevicePassword) return "пароль регистратора";
  if (Lk && Model.GateTimeout != Back.GateTimeout)
    return NotKept("«Параметры регистратора», «Настройки шлюза»", "таймаут (мс)", Model.GateTimeout, Back.GateTimeout,
                   GateTimeoutSteps());
  if (Lk && (Model.GateRetries & 15) != Back.GateRetries) return "тайм-аут и повторы шлюзов";
  for (const auto& what : {Adapters(Model, Back), Bases(Model, Back, Lk ? kLKBaseMaskBytes : 128), Routes(Model, Back),
                           ModemTimes(Model, Back), ModemInit(Model, Back), Sender(Model.Sender, Back.Sender),
                           Program(Model.ProgramDesc, Back.ProgramDesc, Lk)})
    if (!what.empty()) return what;
  if (Lk && Model.AsduText != Back.AsduText) return "описание ASDU";
  return {};
}
