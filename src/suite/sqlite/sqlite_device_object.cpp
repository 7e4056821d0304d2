// The controller device object of the SQLite suite. Action 2 reads a
// configuration image file and builds the device's parameter groups from the
// adapters of the device's archive base, all in one write on the device's
// own connection: a failure or a stop leaves the database as it was. Inside
// a session transaction (the device itself made in it, say) the action is a
// part of that transaction, so that the caller keeps both or neither.
#include <algorithm>
#include <atomic>

#include "adapters/series_adapter.h"
#include "common/debug_log.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "editions/okv33042_lkx.h"
#include "suite/device_settings.h"
#include "suite/sqlite/sqlite_objects.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/suite_groups.h"

using namespace sqlite_suite;

namespace {

constexpr int kReadConfigurationAction = 2;
constexpr int kReadFromFile = 2;

class TSqliteOkvDeviceObject : public ISuiteDeviceObject {
 public:
  explicit TSqliteOkvDeviceObject(std::function<void(int)> OnProgress) : onProgress_(std::move(OnProgress)) {}

  int RunAction(int Number, const std::string& Settings) override {
    if (Number != kReadConfigurationAction) throw ESuiteError("Действие " + std::to_string(Number) + " не поддерживается");
    if (!db_) throw ESuiteError("Устройство не присоединено");
    progress_ = 0;
    const int result = ReadConfiguration(Settings);
    if (result == kSuiteActionDone) progress_ = 100;
    return result;
  }
  void Stop() override { stop_ = true; }
  void AttachDevice(std::shared_ptr<ISuiteDevice> Device) override {
    db_ = Device ? LocateDevice(*Device, device_) : nullptr;
    if (!db_ || device_ == 0) throw ESuiteError("Устройство не принадлежит базе данных комплекса");
  }
  int Progress() override { return progress_; }
  void Prepare() override {
    stop_ = false;
    progress_ = 0;
  }

 private:
  int ReadConfiguration(const std::string& Text) {
    TAction002Settings settings;
    settings.SetText(Text);
    if (settings.ReadSource != kReadFromFile)
      throw ESuiteError("Источник конфигурации " + std::to_string(settings.ReadSource) + " не поддерживается");

    std::string error;
    const auto bytes = ReadWholeFile(settings.FileName, &error);
    if (!bytes) {
      DebugOutput("suite action 2: " + error);
      throw ESuiteError("Ошибка чтения файла конфигурации " + settings.FileName);
    }
    TOkv33042LKX controller;
    const size_t size = std::min(bytes->size(), static_cast<size_t>(controller.Eprom()->GetImageSize()));
    const std::string image = hex::FromBytes(std::string_view(*bytes).substr(0, size));
    controller.SetLastResult({0, "OK"});
    controller.ParseImage(image, 0);
    if (controller.LastResult().Code != 0)
      throw ESuiteError("Конфигурация неверная: " + controller.LastResult().Text);

    // The connection is held for the whole action: nothing the window thread
    // might do on it meanwhile can slip into the action's write.
    std::lock_guard lock(db_->Mutex);
    TWrite write(*db_);
    const int result = Build(controller, settings, image);
    if (result == kSuiteActionDone) write.Commit();
    return result;
  }

  int Build(TOkv33042LKX& Controller, const TAction002Settings& Settings, const std::string& Image) {
    const std::shared_ptr<ISuiteDevice> device = MakeDeviceCollection(db_)->DeviceById(device_);
    if (!device) throw ESuiteError("Устройства нет в базе данных");
    TMemIniFileEx ini;
    ini.SetText(device->SettingsText());
    const int base = static_cast<int>(ini.ReadInteger(kPropertiesSection, "BASE_NUM", 0));

    const std::shared_ptr<ISuiteParameterGroups> groups = device->ParameterGroups();
    if (Settings.DropDeviceGroups)
      TStmt(*db_, "DELETE FROM parameter_groups WHERE device_id = ?").Bind(1, device_).Run();
    // Groups the device keeps stay where they are; the new ones follow them,
    // each numbered by its place as every group is.
    int first = 0;
    groups->Reload();
    if (const int n = groups->Count(); n > 0)
      if (const auto last = groups->GroupByIndex(n - 1)) first = std::max(0, last->Position() + 1);

    TOkv33042LKXEprom& e = *Controller.Eprom();
    std::vector<int> adapters;
    for (int a = 0; a < e.AdapterCount; ++a)
      if (e.IsAdapterInBase(a, base)) adapters.push_back(a);

    for (size_t p = 0; p < adapters.size(); ++p) {
      if (stop_) return kSuiteActionStopped;
      const TCustomAdapter* adapter = e.GetAdapter(adapters[p]);
      const auto* params = dynamic_cast<const TParametersAdapter*>(adapter);
      const auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(adapter);
      std::string text = SetTextValue("", kGroupAdapterCodeKey, std::to_string(adapter ? adapter->TypeCode() : 0));
      if (series) text = SetTextValue(text, kGroupNetAddressKey, std::to_string(series->GetAddress()));
      const std::string caption = adapter ? adapter->Caption() : TAdapterAttributes{}.Caption;
      AddSuiteGroup(*groups, params, first + static_cast<int>(p), caption, text);
      progress_ = static_cast<int>((p + 1) * 99 / adapters.size());
      if (onProgress_) onProgress_(progress_);
    }
    if (stop_) return kSuiteActionStopped;

    ini.WriteString(kOkvSettingsSection, kEepromKey, Image);
    device->SetSettingsText(ini.GetText());
    device->Store();
    return kSuiteActionDone;
  }

  std::function<void(int)> onProgress_;
  std::shared_ptr<TDb> db_;
  TSuiteId device_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> progress_{0};
};

}  // namespace

std::shared_ptr<ISuiteDeviceObject> CreateSqliteOkvDeviceObject(std::function<void(int)> OnProgress) {
  return std::make_shared<TSqliteOkvDeviceObject>(std::move(OnProgress));
}
