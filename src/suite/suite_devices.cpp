#include "suite/suite_devices.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "adapters/series_adapter.h"
#include "app/secret_store.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"
#include "suite/suite_groups.h"

void BuildDeviceSettings(const TDeviceSettingsSource& Source, const TSecretStore* Secrets, TOkvDeviceSettings& s) {
  s.SerialNumber = Source.SerialNumber;
  s.NetNumber = static_cast<std::uint8_t>(Source.NetNumber);
  s.Protocol = Source.BinaryProtocol ? 1 : 0;
  s.TransactionCount = static_cast<std::uint8_t>(Source.TransactionCount);
  s.TimeOut = static_cast<std::uint16_t>(Source.TimeOutSeconds);
  s.BlockSize = static_cast<std::uint16_t>(Source.BlockSize);
  s.Password.clear();
  if (Secrets != nullptr && !Source.PasswordHex.empty()) {
    if (auto p = Secrets->Protect(Source.PasswordHex)) s.Password = *p;
  }
  s.AutoOpenConnection = true;
  s.BaseNum = 0;
  s.UseModem = Source.UseModem;
  s.DialType = 1;
  s.Port.SetPortName(Source.PortName);
  s.Port.SetBaudRate(Source.BaudRate);
  if (Source.UseModem) s.Modem.Number = Source.PhoneNumber;
}

TTempImageFile::~TTempImageFile() {
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::unique_ptr<TTempImageFile> SaveImageToTempFile(TOkv& Controller) {
  auto result = std::unique_ptr<TTempImageFile>(new TTempImageFile);
  std::error_code ec;
  std::string tmpl = (std::filesystem::temp_directory_path(ec) / "tunedesk-image-XXXXXX").string();
  if (ec || mkdtemp(tmpl.data()) == nullptr) {
    Controller.SetLastResult(TResultCode{1, "Ошибка записи в файл!"});
    return nullptr;
  }
  result->dir_ = tmpl;
  const std::string file = (std::filesystem::path(tmpl) / "image.map").string();
  Controller.SetLastResult(TResultCode{0, ""});
  Controller.SaveImageToFile(file);
  if (Controller.LastResult().Code != 0 || !std::filesystem::is_regular_file(file, ec)) {
    if (Controller.LastResult().Code == 0) Controller.SetLastResult(TResultCode{1, "Ошибка записи в файл!"});
    return nullptr;  // the folder goes with `result`
  }
  result->file_ = file;
  return result;
}

std::shared_ptr<ISuiteDevice> CreateSuiteDeviceRecord(ISuiteSession& Session, TOkvDeviceSettings& Settings, int Base,
                                                       const std::string& Name) {
  auto devices = Session.Devices();
  std::shared_ptr<ISuiteDevice> device = devices ? devices->NewDevice() : nullptr;
  if (!device) return nullptr;
  Settings.BaseNum = Base;
  device->SetName(Name);
  device->SetTypeText(std::string(kOkvDeviceTypeText));
  device->SetTypeId(std::string(kOkvDeviceTypeId));
  device->SetSettingsText(Settings.GetText());
  device->Store();
  return device;
}

namespace {

bool CommentedBaseType(int Type) { return Type == kBasePeriodic || Type == kBaseArchive || Type == 5; }

// The adapter numbers of base B, ascending, as the base counts them.
std::vector<int> AdaptersOfBase(const TOkv33042LKEprom& Eprom, int B) {
  std::vector<int> out;
  if (B < 0 || B >= kLKBaseCount) return out;
  // Every adapter of the list, as the suite's action makes the groups.
  for (int i = 0; i < Eprom.AdapterCount; ++i)
    if (Eprom.GetAdapter(i) != nullptr && Eprom.IsAdapterInBase(i, B)) out.push_back(i);
  return out;
}

std::vector<std::shared_ptr<ISuiteParameterGroup>> GroupsOf(ISuiteDevice& Device) {
  std::vector<std::shared_ptr<ISuiteParameterGroup>> out;
  auto groups = Device.ParameterGroups();
  if (!groups) return out;
  const int n = groups->Count();
  for (int p = 0; p < n; ++p) out.push_back(groups->GroupByIndex(p));
  return out;
}

}  // namespace

void CarryAdapterComments(ISuiteDevice& Device, TOkv33042LK& Controller, int Base, int Mode) {
  TOkv33042LKEprom* eprom = Controller.Eprom();
  if (Mode == 0 || eprom == nullptr || !eprom->HasAdapterComments()) return;
  if (Base < 0 || Base >= kLKBaseCount) return;
  const TDatabaseDesc* desc = &eprom->Bases[static_cast<size_t>(Base)];
  if ( !CommentedBaseType(desc->DatabaseType)) return;
  const auto groups = GroupsOf(Device);
  size_t p = 0;
  for (int j : AdaptersOfBase(*eprom, Base)) {
    if (p >= groups.size()) break;
    const auto& group = groups[p++];
    const std::string comment = eprom->GetAdapterComment(j);
    if (!group || comment.empty()) continue;
    if (Mode == 1) {
      group->SetName(comment);
    } else {
      uint32_t address = 0;
      if (auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(eprom->GetAdapter(j))) address = series->GetAddress();
      group->SetText(group->Text() + "\r\nComment=" + comment + "\r\nNET_ADR=" + std::to_string(address) + "\r\n");
    }
    group->Store();
  }
}

std::string ReorderMessage(TReorderResult Result) {
  switch (Result) {
    case TReorderResult::CountDiffers:
      return "Количество приборов отличается";
    case TReorderResult::NoMatch:
      return "Нет соответствия приборов";
    default:
      return {};
  }
}

TReorderResult ReorderSuiteGroups(ISuiteSession& Session, TSuiteId DeviceId, int BaseIndex, TOkv33042LK& Current) {
  if (DeviceId < 0 || BaseIndex < 0) return TReorderResult::NothingChosen;
  std::shared_ptr<ISuiteDevice> device;
  std::unique_ptr<TOkv33042LK> stored;
  std::string storedText;
  TMemIniFileEx settings;
  // The lookup and the parse of the stored image end the command silently
  // when they fail: nothing has been changed yet.
  try {
    auto devices = Session.Devices();
    device = devices ? devices->DeviceById(DeviceId) : nullptr;
    if (!device) return TReorderResult::NoDevice;
    if (dynamic_cast<TOkv33042LKX*>(&Current) != nullptr)
      stored = std::make_unique<TOkv33042LKX>();
    else
      stored = std::make_unique<TOkv33042LK>();
    device->Reload();
    settings.SetText(device->SettingsText());
    storedText = settings.ReadString(kOkvSettingsSection, kEepromKey, "");
    stored->SetLastResult(TResultCode{0, ""});
    stored->ParseImage(storedText, 0);
    if (stored->LastResult().Code != 0 || stored->Eprom() == nullptr) return TReorderResult::StoredRefused;
    stored->Eprom()->CurrentBase = BaseIndex;
  } catch (const std::exception&) {
    return TReorderResult::NoDevice;
  }
  TOkv33042LKEprom* eprom = Current.Eprom();
  if (eprom == nullptr) return TReorderResult::StoredRefused;
  eprom->CurrentBase = BaseIndex;

  std::string currentText;
  Current.BuildImage(currentText);
  const auto record = [](const std::string& text, int offset, int adapter) -> std::string {
    const size_t at = static_cast<size_t>(2 * offset + 64 * adapter);
    return at + 64 <= text.size() ? text.substr(at, 64) : std::string();
  };
  const std::vector<int> storedAdapters = AdaptersOfBase(*stored->Eprom(), BaseIndex);
  const std::vector<int> currentAdapters = AdaptersOfBase(*eprom, BaseIndex);
  if (storedAdapters.size() != currentAdapters.size()) return TReorderResult::CountDiffers;
  std::vector<int> items;
  for (int s : storedAdapters) {
    const std::string wanted = record(storedText, stored->GetAdapterListAddress(), s);
    int found = -1;
    for (size_t c = 0; c < currentAdapters.size() && found < 0; ++c)
      if (!wanted.empty() && record(currentText, Current.GetAdapterListAddress(), currentAdapters[c]) == wanted)
        found = static_cast<int>(c);
    if (found < 0) return TReorderResult::NoMatch;
    items.push_back(found);
  }

  // Renumbering and the new stored image land together or not at all.
  TSuiteTransaction transaction(Session);
  const auto groups = GroupsOf(*device);
  for (size_t p = 0; p < groups.size() && p < items.size(); ++p) {
    if (!groups[p]) continue;
    groups[p]->SetNumber(items[p]);
    groups[p]->SetPosition(items[p]);
    groups[p]->Store();
  }
  if (auto g = device->ParameterGroups()) g->Reload();
  settings.WriteString(kOkvSettingsSection, kEepromKey, currentText);
  device->SetSettingsText(settings.GetText());
  device->Store();
  transaction.Commit();
  return TReorderResult::Done;
}
