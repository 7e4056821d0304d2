#include "app/base_service.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/config_write.h"
#include "app/database_description.h"
#include "controller/result_code.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

namespace {

// Results shown with the base menu commands carry the program's name as caption.
constexpr const char* kApplicationTitle = "Tunedesk";
constexpr const char* kWorkCaption = "Работа с регистратором";


TOkv33042LKEprom* ImageOf(TOkv33042LKX* device) { return device != nullptr ? device->Eprom() : nullptr; }

bool InUse(const TDatabaseDesc& desc) { return desc.DatabaseType != kBaseUnused; }

// The writes' gate for a base command, under the command's progress window.
bool PassBaseGate(TAppContext& context, TOkv33042LKX& device, TProgressScope& progress, const char* refused) {
  TControllerIdentity identity;
  return PassControllerGate(context, device, [&] { progress.Hide(); }, refused, identity);
}

// What a base command whose gate stopped it returns: the device's failure,
// or -1 for a refusal (said, nothing sent).
int GateStopped(const TCustomDevice& device) { return device.LastResult().Code != 0 ? device.LastResult().Code : -1; }

// ControllerHoldsBases before a window asks the user anything about the
// bases; a failure is shown under Caption. False also when the gate refused
// (said there, the device's result 0).
bool BasesHeld(TAppContext& context, TOkv33042LKX& device, uint8_t mask, const char* caption, const char* refused) {
  if (ControllerHoldsBases(context, device, mask, refused)) return true;
  device.ShowError(caption, "", mb::Ok | mb::IconError, {0, 6});
  return false;
}

// What a clearing that did not all go through did, base by base: the bases
// the controller answered as cleared, those it refused, the one whose
// command went out without its answer (Maybe, -1 when none), which may be
// empty now, and those not tried. Selective: only the chosen adapters'
// records of the base were at stake.
struct TClearingReport {
  std::vector<int> Cleared;
  std::vector<int> Refused;
  int Maybe = -1;
  std::vector<int> Untried;
  bool Selective = false;

  // The bases of Mask after B, which the clearing did not come to.
  void NotTried(uint8_t Mask, int B) {
    for (int k = B + 1; k < kLKBaseCount; ++k)
      if ((Mask >> k & 1) != 0) Untried.push_back(k);
  }
  // "" when nothing went out.
  std::string Text() const {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    const auto bases = [](const std::vector<int>& list, const char* one, const char* many, const char* tail) {
      std::string part = list.size() == 1 ? one : many;
      for (size_t k = 0; k < list.size(); ++k) part += (k == 0 ? " " : ", ") + std::to_string(list[k] + 1);
      return part + tail;
    };
    const std::string records = Selective ? "Записи выбранных приборов базы " : "База ";
    if (!Cleared.empty()) add(bases(Cleared, "Обнулена база", "Обнулены базы", "."));
    if (!Refused.empty())
      add(Selective ? records + std::to_string(Refused.front() + 1) + " не обнулены: регистратор отказал."
                    : bases(Refused, "База", "Базы", Refused.size() == 1 ? " не обнулена: регистратор отказал."
                                                                             : " не обнулены: регистратор отказал."));
    if (Maybe >= 0)
      add(records + std::to_string(Maybe + 1) + (Selective ? " могли быть обнулены" : " могла быть обнулена") +
          ": команда обнуления ушла в регистратор, его ответ не получен.");
    if (!Untried.empty())
      add(bases(Untried, "База", "Базы", Untried.size() == 1 ? " не обнулялась." : " не обнулялись."));
    return text;
  }
};

// Runs one clearing command (Send) for base B and notes what it did.
template <class TSend>
bool ClearNoting(TOkv33042LKX& device, int b, TClearingReport& report, TSend send) {
  device.ClearSentFrame();
  send();
  if (device.LastResult().Code == 0) {
    report.Cleared.push_back(b);
    return true;
  }
  // The controller's refusal is an answer: that base was not cleared.
  if (device.SentFrame().empty())
    report.Untried.push_back(b);
  else if (FindControllerStatus(device.LastResult().Code) != nullptr)
    report.Refused.push_back(b);
  else
    report.Maybe = b;
  return false;
}

// Whole-base clearing of bases First..Last: journals are kept, the first failure stops.
int ClearWholeBases(TAppContext& context, TOkv33042LKX& device, int first, int last) {
  const TOkv33042LKEprom& eprom = *device.Eprom();
  // Nothing may be sent (a journal alone): what is shown then is this, not an older result.
  device.SetResult(0, "OK");
  uint8_t mask = 0;
  for (int b = first; b <= last; ++b) {
    const uint8_t type = eprom.Bases[static_cast<size_t>(b)].DatabaseType;
    if (type != kBaseUnused && type != kBaseJournal) mask = static_cast<uint8_t>(mask | 1u << b);
  }
  TClearingReport report;
  {
    TProgressScope progress(context.Progress, &device, kWorkCaption, 0, 5);
    if (mask != 0 && !PassBaseGate(context, device, progress, kClearingRefused)) return GateStopped(device);
    // Every base is checked before any is cleared: a refusal leaves them all as they were.
    if (mask != 0 && device.ControllerHoldsBases(mask))
      for (int b = first; b <= last; ++b) {
        if ((mask >> b & 1) == 0) continue;
        if (!ClearNoting(device, b, report, [&] { device.ClearArchive(device.KeySerialNumber(), b); })) {
          report.NotTried(mask, b);
          break;
        }
      }
  }
  device.ShowError(kApplicationTitle, device.LastResult().Code != 0 ? report.Text() : "", mb::Ok, {0});
  return device.LastResult().Code;
}

}  // namespace

bool SendToHeldBases(TAppContext& Context, TOkv33042LKX& Device, uint8_t Mask, const char* Refused, uint8_t CountMode,
                     const std::function<void()>& Send) {
  TProgressScope progress(Context.Progress, &Device, kWorkCaption, 0, CountMode);
  if (!PassBaseGate(Context, Device, progress, Refused)) return false;
  if (Device.ControllerHoldsBases(Mask)) Send();
  return true;
}

bool ControllerHoldsBases(TAppContext& Context, TOkv33042LKX& Device, uint8_t Mask, const char* Refused) {
  TProgressScope progress(Context.Progress, &Device, kWorkCaption, 0, 2);
  return PassBaseGate(Context, Device, progress, Refused) && Device.ControllerHoldsBases(Mask);
}

// ------------------------------------------------------------- memory layout

void LayoutBaseMemory(TOkv33042LKEprom& Eprom) {
  int next = kBaseBuffersStart;
  bool first = true;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& desc = Eprom.Bases[static_cast<size_t>(b)];
    if (!InUse(desc)) continue;
    // A buffer ending exactly on a page boundary still moves the next one a page on.
    desc.BufferAddress = first ? kBaseBuffersStart : (next / 256 + 1) * 256;
    first = false;
    next = desc.BufferAddress + Eprom.GetBaseBufferSize(b);
  }
  if (Eprom.HasAnalysisProgram()) {
    TProgrammDesc& program = Eprom.ProgramDesc;
    const int registers = program.MaxRegisters * program.RegisterSize;
    if (registers > 0) {
      program.RegistersAddress = next;
      next += registers;
    }
    if (program.MaxCounters > 0) {
      program.CountersAddress = next;
      next += 2 * program.MaxCounters;
    }
  }
  int64_t ram = next;
  int64_t flash = 0;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& desc = Eprom.Bases[static_cast<size_t>(b)];
    if (!InUse(desc)) continue;
    if (desc.MemoryKind == kMemRam) {
      desc.StartAddress = static_cast<int>(ram);
      ram += Eprom.GetBaseMemorySize(b);
    } else if (desc.MemoryKind == kMemFlash) {
      desc.StartAddress = static_cast<int>(flash);
      flash += Eprom.GetBaseMemorySize(b);
    }
  }
}

// ------------------------------------------------------- restart and waiting

bool RegenerateController(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  {
    TProgressScope progress(Context.Progress, device, kWorkCaption, 0, 2);
    TControllerIdentity controller;
    if (!PassControllerGate(Context, *device, [&] { progress.Hide(); }, kRegenerationRefused, controller,
                            TGateOwner::OwnOrNone))
      return false;
    device->Regenerate(controller.Serial);
  }
  if (device->LastResult().Code == 0) return true;
  device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {6});
  return false;
}

int WaitUntilReady(TOkv33042& Device) {
  TVersion version;
  do {
    Device.ReadVersion(version);
  } while (Device.LastResult().Code == 2);
  return Device.LastResult().Code;
}

// ------------------------------------------------------------------ clearing

int ClearBasesRam(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  TOkv33042LKEprom* eprom = ImageOf(device);
  if (eprom == nullptr) return 1;
  TResultCode failure{0, ""};
  {
    TProgressScope progress(Context.Progress, device, kWorkCaption, 0, 2);
    if (!PassBaseGate(Context, *device, progress, kRamClearingRefused)) return GateStopped(*device);
    device->SetResult(0, "OK");
    uint8_t mask = 0;
    for (int b = 0; b < kLKBaseCount; ++b)
      if (InUse(eprom->Bases[static_cast<size_t>(b)])) mask = static_cast<uint8_t>(mask | 1u << b);
    // Every base is asked of the controller before any is cleared: a refusal
    // leaves them all as they were.
    TClearingReport report;
    const bool held = mask == 0 || device->ControllerHoldsBases(mask);
    if (!held) failure = device->LastResult();
    for (int b = 0; held && b < kLKBaseCount; ++b) {
      if ((mask >> b & 1) == 0) continue;
      ClearNoting(*device, b, report, [&] { device->ClearArchive(device->KeySerialNumber(), b); });
      // Every base gets its command; the first failure is the one reported,
      // unless the user stopped: that is what ended it.
      const TResultCode result = device->LastResult();
      if (result.Code != 0 && failure.Code == 0) failure = result;
      if (result.Code == 6) {  // the rest waits for another time
        failure = result;
        report.NotTried(mask, b);
        break;
      }
    }
    if (failure.Code != 0) {
      const std::string done = report.Text();
      if (!done.empty()) failure.Text += "\r" + done;
    }
    if (failure.Code == 0) {
      progress.Show(device, "Чтение результатов обнуления RAM", 1, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      WaitUntilReady(*device);
    }
  }
  if (failure.Code == 6 && failure.Text.find('\r') != std::string::npos) {
    // Stopped after some bases were cleared: a Stop is not shown by the
    // callers, but what it left the controller with must be.
    device->SetLastResult(failure);
    device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0});
    device->SetResult(0, "OK");
    return failure.Code;
  }
  if (failure.Code != 0) {
    device->SetLastResult(failure);
    return failure.Code;
  }
  const int code = device->LastResult().Code;
  if (code == 0)
    UserInterface().MessageBox("Процесс обнуления RAM завершен успешно !", "Сообщение", mb::Ok | mb::IconInformation);
  return code;
}

int ClearDatabases(TAppContext& Context, int Item, TBaseCommandsUi& Ui) {
  TOkv33042LKX* device = Context.CurrentDevice();
  TOkv33042LKEprom* eprom = ImageOf(device);
  if (eprom == nullptr || Item < 0 || Item > kLKBaseCount) return -1;
  if (Item == 0) {
    if (UserInterface().MessageBox("Обнулить все базы данных регистратора ?", "Подтверждение",
                                   mb::YesNo | mb::IconQuestion | mb::DefButton2) != mb::IdYes)
      return -1;
    return ClearWholeBases(Context, *device, 0, kLKBaseCount - 1);
  }
  const int b = Item - 1;
  const uint8_t type = eprom->Bases[static_cast<size_t>(b)].DatabaseType;
  if (type == kBaseUnused) {
    Ui.Beep();
    return -1;
  }
  if (type == kBaseArchive) {
    if (!BasesHeld(Context, *device, static_cast<uint8_t>(1u << b), kApplicationTitle, kClearingRefused)) return -1;
    std::string mask;
    switch (Ui.ChooseAdaptersToClear(b, mask)) {
      case TAdapterChoice::Cancelled:
        return -1;
      case TAdapterChoice::All:
        break;
      case TAdapterChoice::Chosen: {
        // No adapter ticked: nothing to clear, and nothing is sent.
        if (mask.find_first_not_of('\0') == std::string::npos) {
          UserInterface().MessageBox("Не выбран ни один прибор: записи базы " + std::to_string(Item) + " не обнулены.",
                                     kApplicationTitle, mb::Ok | mb::IconWarning);
          return -1;
        }
        TClearingReport report;
        report.Selective = true;
        if (!SendToHeldBases(Context, *device, static_cast<uint8_t>(1u << b), kClearingRefused, 5, [&] {
              ClearNoting(*device, b, report, [&] { device->ClearArchiveSelective(device->KeySerialNumber(), b, mask); });
            }))
          return GateStopped(*device);
        device->ShowError(kApplicationTitle, device->LastResult().Code != 0 ? report.Text() : "", mb::Ok, {0});
        return device->LastResult().Code;
      }
    }
  }
  return ClearWholeBases(Context, *device, b, b);
}

// ------------------------------------------------- collection and recording

int StartSelectiveCollection(TAppContext& Context, int B, TBaseCommandsUi& Ui) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || B < 0 || B >= kLKBaseCount) return -1;
  if (!BasesHeld(Context, *device, static_cast<uint8_t>(1u << B), kApplicationTitle, kCollectionRefused)) return -1;
  std::string mask;
  if (!Ui.ChooseAdaptersToCollect(B, mask)) return -1;
  if (!SendToHeldBases(Context, *device, static_cast<uint8_t>(1u << B), kCollectionRefused, 2,
                       [&] { device->InitSelectiveCollection(B, mask); }))
    return GateStopped(*device);
  device->ShowError(kApplicationTitle, "", mb::Ok, {0});
  return device->LastResult().Code;
}

int MakeNewRecords(TAppContext& Context, uint8_t Mask) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return 1;
  if (!SendToHeldBases(Context, *device, Mask, kRecordsRefused, 5, [&] { device->StartTask(0, Mask); }))
    return GateStopped(*device);
  device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
  return device->LastResult().Code;
}

std::string BaseChoiceCaption(const TOkv33042LKEprom& Eprom, int N, bool& Enabled) {
  const TDatabaseDesc& desc = Eprom.Bases[static_cast<size_t>(N - 1)];
  Enabled = desc.DatabaseType != kBaseUnused && desc.DatabaseType != kBaseJournal;
  return std::to_string(N) + " " + BaseTypeName(desc.DatabaseType) + ", период: " + PeriodName(desc.PeriodUnit) +
         ", кол-во: " + std::to_string(desc.PeriodCode);
}

// --------------------------------------------------------- archive limits

void TArchBaseLimits::Fill(const TOkv33042LKEprom& Eprom) {
  rows_.clear();
  for (auto& m : member_) m.fill(false);
  for (auto& s : selected_) s.fill(false);
  for (int b = 0; b < kBases; ++b) types_[static_cast<size_t>(b)] = Eprom.Bases[static_cast<size_t>(b)].DatabaseType;
  const int count = std::min(static_cast<int>(Eprom.Adapters.size()), kAdapters);
  for (int a = 0; a < count; ++a) {
    const auto* adapter = dynamic_cast<const TOkv33042SeriesAdapter*>(Eprom.GetAdapter(a));
    if (adapter == nullptr || !adapter->IsArchive()) continue;
    rows_.push_back(a);
    for (int b = 0; b < kBases; ++b) {
      const uint8_t type = types_[static_cast<size_t>(b)];
      const bool member =
          (type == kBasePeriodic || type == kBaseArchive || type == kBaseOnChange) && Eprom.IsAdapterInBase(a, b);
      member_[static_cast<size_t>(a)][static_cast<size_t>(b)] = member;
      selected_[static_cast<size_t>(a)][static_cast<size_t>(b)] = member && type == kBaseArchive;
    }
  }
}

bool TArchBaseLimits::Member(int A, int B) const {
  if (A < 0 || A >= kAdapters || B < 0 || B >= kBases) return false;
  return member_[static_cast<size_t>(A)][static_cast<size_t>(B)];
}

bool TArchBaseLimits::Selected(int A, int B) const {
  if (A < 0 || A >= kAdapters || B < 0 || B >= kBases) return false;
  return selected_[static_cast<size_t>(A)][static_cast<size_t>(B)];
}

void TArchBaseLimits::SetSelected(int A, int B, bool Value) {
  if (A < 0 || A >= kAdapters || B < 0 || B >= kBases) return;
  selected_[static_cast<size_t>(A)][static_cast<size_t>(B)] = Value;
}

bool TArchBaseLimits::IsArchiveColumn(int B) const {
  return B >= 0 && B < kBases && types_[static_cast<size_t>(B)] == kBaseArchive;
}

bool TArchBaseLimits::ToggleCell(int A, int B) {
  if (!IsArchiveColumn(B) || A < 0 || A > kLastClickableAdapter) return false;
  SetSelected(A, B, !Selected(A, B));
  return true;
}

bool TArchBaseLimits::ToggleColumn(int B) {
  if (!IsArchiveColumn(B)) return false;
  bool changed = false;
  for (int a : rows_)
    if (Member(a, B)) {
      SetSelected(a, B, !Selected(a, B));
      changed = true;
    }
  return changed;
}

std::string TArchBaseLimits::BaseMask(const TOkv33042LK& Device, int B) const {
  std::string mask(kAdapters / 8, '\0');
  TOkv33042LKEprom* eprom = Device.Eprom();
  if (eprom == nullptr || B < 0 || B >= kBases) return mask;
  const int saved = eprom->CurrentBase;
  eprom->CurrentBase = B;
  for (int a = 0; a < kAdapters; ++a) {
    if (!Selected(a, B)) continue;
    // An adapter outside the base has no place in its mask.
    const int p = Device.AdapterPositionInBase(a);
    if (p < 0 || p >= kAdapters) continue;
    char& byte = mask[static_cast<size_t>(p / 8)];
    byte = static_cast<char>(static_cast<uint8_t>(byte) | 1u << (p % 8));
  }
  eprom->CurrentBase = saved;
  return mask;
}

int ApplyArchBaseLimits(TAppContext& Context, const TArchBaseLimits& Limits, int Records, bool TehnoMode,
                        bool InitBaseRead) {
  TOkv33042LKX* device = Context.CurrentDevice();
  TOkv33042LKEprom* eprom = ImageOf(device);
  if (eprom == nullptr) return 1;
  std::array<std::string, TArchBaseLimits::kBases> masks;
  uint8_t marked = 0;
  for (int b = 0; b < TArchBaseLimits::kBases; ++b) {
    masks[static_cast<size_t>(b)] = Limits.BaseMask(*device, b);
    if (masks[static_cast<size_t>(b)].find_first_not_of('\0') != std::string::npos)
      marked |= static_cast<uint8_t>(1u << b);
  }
  // Walking the bases leaves the image's current base on the last one.
  eprom->CurrentBase = TArchBaseLimits::kBases - 1;
  if (marked == 0) return -1;

  if (!BasesHeld(Context, *device, marked, "Ошибка", kLimitsRefused)) return GateStopped(*device);
  TProgressScope progress(Context.Progress, device, kWorkCaption, 0, 2);
  if (TehnoMode && !device->EnterServiceMode()) return device->LastResult().Code;
  int code = 0;
  for (int b = 0; b < TArchBaseLimits::kBases && code == 0; ++b) {
    if ((marked >> b & 1) == 0) continue;
    if (!device->SetArchiveBaseLimit(b, Records, masks[static_cast<size_t>(b)])) code = device->LastResult().Code;
  }
  if (code == 0 && InitBaseRead && !device->StartTask(0, marked)) code = device->LastResult().Code;
  // The controller must not stay in technological mode after a failed step.
  if (TehnoMode) device->LeaveServiceMode();
  return code;
}
