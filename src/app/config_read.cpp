#include "app/config_read.h"

#include <cstdio>
#include <memory>

#include "adapters/adapter_classes.h"
#include "adapters/custom_adapter.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/connect_controller.h"
#include "app/memory_layout.h"
#include "common/hex_text.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

namespace {

TConfigurationUi* installedUi = nullptr;

std::string Format(const char* pattern, int value) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string Format(const char* pattern, const std::string& a, const std::string& b) {
  // The texts come from the image (adapter captions, parameter names), so
  // they are pasted in, never used as a pattern.
  std::string result;
  const std::string p(pattern);
  size_t from = 0;
  int n = 0;
  for (size_t at = p.find("%s"); at != std::string::npos; at = p.find("%s", from)) {
    result += p.substr(from, at - from);
    result += n++ == 0 ? a : b;
    from = at + 2;
  }
  return result + p.substr(from);
}

// The parameter an adapter of this class cannot be polled without, or -1.
// A type whose rows are not written yet keeps its raw mask and has no row to
// judge: its adapters pass until their family describes them.
int RequiredParameter(const TCustomAdapter& adapter) {
  if (const auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(&adapter); series != nullptr && !series->IsDescribed())
    return -1;
  if (adapter.InheritsFrom(&TMercury230ARTArch30mClass) || adapter.ClassType() == &TSAE1MonthClass) return 11;
  if (adapter.InheritsFrom(&TSET4TMArch30mAdapterClass)) return 10;
  return -1;
}

}  // namespace

TOperationProgress::TOperationProgress(TAppProgress* Progress, TCustomDevice* Device, const std::string& Caption,
                                       uint8_t Page, uint8_t CountMode)
    : progress_(Progress) {
  if (progress_ == nullptr) return;
  progress_->SetDevice(Device);
  progress_->ShowProgress(Caption, Page, CountMode, 0);
}

TOperationProgress::~TOperationProgress() { Hide(); }

void TOperationProgress::Hide() {
  if (progress_ != nullptr && !hidden_) progress_->HideProgress();
  hidden_ = true;
}

TConfigurationUi* ConfigurationUi() { return installedUi; }
void SetConfigurationUi(TConfigurationUi* Ui) { installedUi = Ui; }

uint8_t ReadControllerConfiguration(TAppContext& Context) {
  if (ConnectController(Context, true, TConnectPurpose::ReadConfiguration) != 0) return 0;
  TOkv33042LKX* device = Context.CurrentDevice();
  TOperationProgress progress(Context.Progress, device);
  try {
    device->ReadConfigurationSections();
  } catch (const std::exception& e) {
    // The result code tells the caller; nothing escapes into the window.
    if (device->LastResult().Code == 0) device->SetResult(1, e.what());
  } catch (...) {
    if (device->LastResult().Code == 0) device->SetResult(1, "");
  }
  // The configuration is the controller's by the number it answers with,
  // whatever its header holds (a blank EPROM, a configuration written elsewhere).
  if (device->LastResult().Code == 0 && device->Eprom() != nullptr && Context.Connected.Known)
    device->Eprom()->SerialNumber = Context.Connected.Serial;
  progress.Hide();
  return static_cast<uint8_t>(device->LastResult().Code);
}

bool ValidateImage(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place) {
  const int imageAdapters = Image.TAdaptersEprom::AdapterCount();
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& desc = Image.Bases[static_cast<size_t>(b)];
    const int n = b + 1;
    if (desc.DatabaseType == kBasePeriodic || desc.DatabaseType == kBaseOnChange) {
      int highest = -1;
      for (size_t k = 0; k < desc.AdapterMask.size(); ++k) {
        for (int j = 0; j < 8; ++j) {
          if ((desc.AdapterMask[k] >> j & 1) == 0) continue;
          highest = 8 * static_cast<int>(k) + j;
          if (highest < imageAdapters && Image.GetAdapter(highest) == nullptr) return false;
        }
      }
      if (desc.MaxAdapters != highest + 1 || desc.MaxAdapters > imageAdapters)
        Messages.push_back(kAdapterCountMessage + std::to_string(n));
      const int length = Image.GetBaseMinRecordSize(b);
      if (desc.RecordLength < length || length > kMaxRecordLength)
        Messages.push_back(kRecordLengthMessage + std::to_string(n));
    } else if (desc.DatabaseType == kBaseArchive && desc.MaxRecords <= 0) {
      Messages.push_back(Format("База %d: количество записей в архивной базе должно быть более 0", n));
    }
    if (desc.BufferAddress % 256 != 0) Messages.push_back(Format("База %d: адрес буфера должен быть кратен 100H", n));
  }

  // The controller keeps its bases packed: a write would renumber these,
  // which the user confirms in the base settings first.
  if (const std::string gap = BasesGapMessage(Image); !gap.empty()) Messages.push_back(gap);
  CheckMemoryLayout(Image, Messages, Place);

  const int limit = std::min(Image.GetMaxAdapterCount(), imageAdapters);
  for (int a = 0; a < limit; ++a) {
    const TCustomAdapter* adapter = Image.GetAdapter(a);
    if (adapter == nullptr) continue;
    const int index = RequiredParameter(*adapter);
    const auto* parameters = dynamic_cast<const TParametersAdapter*>(adapter);
    if (index < 0 || parameters == nullptr || index >= parameters->ParamCount) continue;
    const TAdapterParameter& p = parameters->Parameters[static_cast<size_t>(index)];
    if (p.Selected == 0)
      Messages.push_back(Format("Выключен обязательный параметр \"%s\" адаптера %s", p.Name, adapter->Caption()));
  }
  return Messages.empty();
}

bool AnalyseImage(TAppContext& Context, bool Place) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return false;
  // Placing lays the sender's frames right behind the areas in front of them:
  // an address the user set apart from them is replaced, and the user is told.
  const int framesBefore = device->Eprom()->HasSender() ? device->Eprom()->Sender.FramesAddress : -1;
  bool placed = false;
  for (;;) {
    TOkv33042LKXEprom& image = *device->Eprom();
    std::vector<std::string> messages;
    const bool clean = ValidateImage(image, messages, Place);
    if (Place && !placed && image.HasSender() && image.Sender.FramesAddress < framesBefore)
      UserInterface().MessageBox("Адрес записи описания рассылки " + hex::Number(static_cast<uint64_t>(framesBefore), 4) +
                                     " заменён на " + hex::Number(static_cast<uint64_t>(image.Sender.FramesAddress), 4) +
                                     ": фреймы рассылки располагаются сразу за маршрутами и инициализацией модема",
                                 "Рассылка", mb::Ok | mb::IconInformation);
    placed = true;
    if (clean) return true;
    TConfigurationUi* ui = ConfigurationUi();
    if (ui == nullptr) return false;
    switch (ui->ShowAnalysisReport(messages, image.HasAnalysisProgram(), image.HasSender())) {
      case TReportChoice::EditAdapters:
        // A confirmed edit is laid out as the same edit from the main window
        // is: the areas behind a grown list move on.
        if (ui->EditAdapters(image)) Place = true;
        break;
      case TReportChoice::EditDatabases: {
        std::unique_ptr<TCustomEprom> copy = image.Create();
        copy->Assign(image);
        auto* working = dynamic_cast<TOkv33042LKXEprom*>(copy.get());
        if (working != nullptr && ui->EditDatabases(*working)) {
          image.Assign(*working);
          if (Context.RefreshDeviceInfo) Context.RefreshDeviceInfo();
        }
        break;
      }
      case TReportChoice::EditPAAS:
        ui->EditPAAS();
        break;
      case TReportChoice::EditSender:
        ui->EditSender();
        break;
      default:
        return false;
    }
  }
}

void ReadCommand(TAppContext& Context) {
  const uint8_t code = ReadControllerConfiguration(Context);
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device != nullptr) {
    if (code != 0) device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
    if (device->LastResult().Code == 0) {
      // The panel shows what was read while its analysis report is open.
      if (Context.RefreshDeviceInfo) Context.RefreshDeviceInfo();
      AnalyseImage(Context, false);
    }
  }
  if (Context.RefreshDeviceInfo) Context.RefreshDeviceInfo();
}
