#include "suite/suite_devices.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <tuple>

#include "adapters/series_adapter.h"
#include "app/config.h"
#include "app/secret_store.h"
#include "common/hex_text.h"
#include "common/text_line.h"
#include "link/modem.h"
#include "link/serial_port.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"
#include "suite/device_base.h"
#include "suite/suite_device_lists.h"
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

namespace {

// A number of the device's settings past what its field keeps, named; "" when kept.
// Stored: the number as the settings text holds it («$101»), so that the
// user finds it there; without it, the number in decimal.
std::string DeviceNumberProblem(std::string_view Key, long long Value, long long Max, std::string_view Stored = {}) {
  if (Value >= 0 && Value <= Max) return {};
  return "Настройки прибора: " + std::string(Key) + " " +
         (Stored.empty() ? std::to_string(Value) : "«" + PlainLine(Stored) + "»") + ": допускается от 0 до " +
         std::to_string(Max);
}

}  // namespace

std::string DeviceSettingsProblem(const TDeviceSettingsSource& Source) {
  TPortSettings named;
  named.SetPortName(Source.PortName);
  const char* portKey = IsNetworkPortName(named) ? "SocketAddr" : "Port";
  for (const auto& [key, caption, value] : {std::tuple{portKey, "PORT_NAME", Source.PortName},
                                            std::tuple{"PhoneNumber", "PHONE_NUMBER", Source.PhoneNumber}}) {
    if (!Source.UseModem && caption == std::string_view("PHONE_NUMBER")) continue;
    if (const std::string problem = SettingTextProblem(key, value); !problem.empty())
      return std::string("Настройки прибора: ") + caption + " «" + PlainLine(value) + "»: " + problem;
  }
  // The suite keeps these in one byte, the time-out in two: past them a
  // number would come back as another.
  for (const auto& [caption, value, max] : {std::tuple{"NET_NUMBER", Source.NetNumber, 255},
                                            std::tuple{"TRANSACTION_COUNT", Source.TransactionCount, 255},
                                            std::tuple{"TIMEOUT", Source.TimeOutSeconds, 65535}})
    if (std::string problem = DeviceNumberProblem(caption, value, max); !problem.empty()) return problem;
  return {};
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
  // A name is one line of plain text: with a control character, NUL or a
  // line break the suite's lists would show it cut, on two rows, or as
  // another device's.
  if (const std::string problem = SettingTextProblem("", Name); !problem.empty())
    throw ESuiteError("Название устройства «" + PlainLine(Name) + "»: " + problem);
  auto devices = Session.Devices();
  if (!devices) return nullptr;
  // The names as the suite holds them now: the window's list may be older
  // than a device another copy of the program added meanwhile.
  devices->Reload();
  for (int i = 0, n = devices->Count(); i < n; ++i)
    if (const auto d = devices->DeviceByIndex(i); d && SameShownName(d->Name(), Name))
      throw ESuiteError(std::string(kDeviceNameTaken));
  std::shared_ptr<ISuiteDevice> device = devices->NewDevice();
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
  if ( !IsGroupBaseType(desc->DatabaseType)) return;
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
      // Keys, as the edition sets them: the address the action wrote is
      // replaced, never followed by a second one.
      group->SetText(SetTextValue(SetTextValue(group->Text(), kGroupCommentKey, comment), kGroupNetAddressKey,
                                  std::to_string(address)));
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
    case TReorderResult::BadBase:
      return std::string(kBadBaseMessage);
    default:
      return {};
  }
}

TReorderResult ReorderSuiteGroups(ISuiteSession& Session, TSuiteId DeviceId, int BaseIndex, TOkv33042LK& Current,
                                  std::string* Said, std::string_view Answered) {
  if (DeviceId < 0) return TReorderResult::NothingChosen;
  if (BaseIndex < 0 || BaseIndex >= kLKBaseCount) return TReorderResult::BadBase;
  // The write lock comes first, so that a database another program holds is
  // waited for once, and the reading below cannot find it busy: a refusal
  // then says why instead of ending the command without a word.
  TSuiteTransaction transaction(Session);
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
  const auto groups = GroupsOf(*device);
  const TDeviceBase decided = DecideDeviceBase(*eprom, *stored->Eprom(), BaseIndex, !groups.empty());
  if (decided.Kind == TDeviceBaseKind::Refused) {
    if (Said != nullptr) *Said = decided.Text;
    return TReorderResult::BaseRefused;
  }
  const int wasCurrentBase = eprom->CurrentBase;
  eprom->CurrentBase = decided.Base;

  std::string currentText;
  Current.BuildImage(currentText);
  const auto record = [](const std::string& text, int offset, int adapter) -> std::string {
    const size_t at = static_cast<size_t>(2 * offset + 64 * adapter);
    return at + 64 <= text.size() ? text.substr(at, 64) : std::string();
  };
  const std::vector<int> storedAdapters = AdaptersOfBase(*stored->Eprom(), BaseIndex);
  const std::vector<int> currentAdapters = AdaptersOfBase(*eprom, eprom->CurrentBase);
  if (storedAdapters.size() != currentAdapters.size()) return TReorderResult::CountDiffers;
  std::vector<int> items;
  // Identical records take the current places in turn: two groups given one
  // place would leave another place without its group.
  std::vector<bool> taken(currentAdapters.size(), false);
  for (int s : storedAdapters) {
    const std::string wanted = record(storedText, stored->GetAdapterListAddress(), s);
    int found = -1;
    for (size_t c = 0; c < currentAdapters.size() && found < 0; ++c)
      if (!taken[c] && !wanted.empty() &&
          record(currentText, Current.GetAdapterListAddress(), currentAdapters[c]) == wanted)
        found = static_cast<int>(c);
    if (found < 0) return TReorderResult::NoMatch;
    taken[static_cast<size_t>(found)] = true;
    items.push_back(found);
  }
  // Asked only once the sort can go through: a «Да» is never followed by a
  // refusal it could have been spared.
  if (decided.Asks()) {
    if (std::string question = DeviceBaseQuestion(decided, nullptr); question != Answered) {
      if (Said != nullptr) *Said = std::move(question);
      eprom->CurrentBase = wasCurrentBase;
      return TReorderResult::BaseAsked;
    }
  }

  // Renumbering and the new stored image land together or not at all.
  for (size_t p = 0; p < groups.size() && p < items.size(); ++p) {
    if (!groups[p]) continue;
    groups[p]->SetNumber(items[p]);
    groups[p]->SetPosition(items[p]);
    groups[p]->Store();
  }
  // Groups past the base's adapters keep their places unless one of them is
  // taken; every number is then its group's position again.
  if (auto g = device->ParameterGroups()) NumberGroupsByPosition(*g);
  settings.WriteString(kOkvSettingsSection, kEepromKey, currentText);
  if (decided.Follows()) settings.WriteInteger(kPropertiesSection, "BASE_NUM", decided.Base);
  device->SetSettingsText(settings.GetText());
  device->Store();
  transaction.Commit();
  return TReorderResult::Done;
}

namespace {

// The controller password in the hex form the program keeps: a protected
// value is opened first; 6 or 14 hex digits stay; other text (at most 7
// characters) becomes the hex of its bytes.
std::string PasswordAsHex(const std::string& Stored, const TSecretStore* Secrets) {
  std::string plain = Stored;
  if (TSecretStore::IsProtected(Stored)) {
    auto opened = Secrets ? Secrets->Unprotect(Stored) : std::nullopt;
    if (!opened) return {};
    plain = *opened;
  }
  if ((plain.size() == 14 || plain.size() == 6) && hex::IsHex(plain)) return plain;
  if (plain.size() > 7) plain.resize(7);
  return hex::FromBytes(plain);
}

std::string ModemKey(const TMemIniFileEx& Ini, const char* DialogKey, const char* WriterKey, const char* Default) {
  const char* section = "MODEM_PROPERTIES";
  if (Ini.ValueExists(section, DialogKey)) return Ini.ReadString(section, DialogKey, Default);
  return Ini.ReadString(section, WriterKey, Default);
}

}  // namespace

TSelectionResult ApplySelection(ISuiteSession* Session, TMemIniFileEx& Node, const TSelectionTarget& Target,
                                int LastBase, int Comments) {
  TSelectionResult result;
  result.LastBase = LastBase;
  TOkv& C = *Target.Controller;
  TConfig& config = *Target.Config;

  // Whatever the suite gives is read before anything is applied: a call that
  // fails (a database another program holds) leaves the program as it was.
  struct TGroupRead {
    bool Present = false;
    std::string Name, Text;
  };
  std::vector<TGroupRead> groupsRead;
  const long long id = Node.ReadInteger(kTunedeskSection, kDeviceIdKey, -1);
  if (id >= 0 && Session != nullptr) {
    std::shared_ptr<ISuiteDevice> device;
    if (auto devices = Session->Devices()) device = devices->DeviceById(id);
    if (device) {
      device->Reload();
      const std::string settings = device->SettingsText();
      if (Comments != 0)
        for (const auto& group : GroupsOf(*device))
          groupsRead.push_back(group ? TGroupRead{true, group->Name(), group->Text()} : TGroupRead{});
      result.Device = device;
      Node.SetText(settings);
      Node.WriteInteger(kTunedeskSection, kDeviceIdKey, id);
    }
  }

  const bool useServer = Node.ReadBool("SERVER_PROPERTIES", "USE_SERVER", false);
  const char* K = "CONNECTION_PROPERTIES";
  std::string portName = Node.ReadString(K, "PORT_NAME", "?");
  // Only the loop-back host itself stands for the database server.
  if (!Target.ServerAddress.empty() && (portName == "127.0.0.1" || portName.rfind("127.0.0.1:", 0) == 0))
    portName = Target.ServerAddress + portName.substr(9);
  const std::string phone = Node.ReadString("MODEM_PROPERTIES", "PHONE_NUMBER", "");
  if (!useServer) {
    // Texts another program wrote go into the program's settings only as
    // one line each: a line break kept there would fail every later save.
    TDeviceSettingsSource stored;
    stored.PortName = portName;
    stored.UseModem = true;
    stored.PhoneNumber = phone;
    if (std::string problem = DeviceSettingsProblem(stored); !problem.empty()) {
      result.Refusal = std::move(problem);
      return result;
    }
    const char* P = kPropertiesSection;
    // The controller takes its address, attempts and time-out in one byte
    // each: a number past it is refused by its key before anything is
    // applied, never cut into another controller's address or replaced.
    for (const char* key : {"NET_NUMBER", "TRANSACTION_COUNT", "TIMEOUT"}) {
      if (StoredByteFits(Node, key)) continue;
      result.Refusal = DeviceNumberProblem(key, Node.ReadInteger(P, key, -1), 255, Node.ReadString(P, key, ""));
      return result;
    }
    result.LastBase = DeviceBaseNumber(Node);
    const int net = static_cast<int>(ReadIntegerWithin(Node, P, "NET_NUMBER", 255, 0, 255));
    C.SetBinaryProtocol(Node.ReadInteger(P, "PROTOCOL", 0) != 0);
    if (C.DeviceId() != 255) {
      C.SetDeviceId(static_cast<uint8_t>(net));
      config.Abonent = static_cast<uint8_t>(net);
    }
    C.SetBlockSize(static_cast<int>(Node.ReadInteger(P, "BLOCK_SIZE", 32)));
    C.Transactions = static_cast<uint8_t>(ReadIntegerWithin(Node, P, "TRANSACTION_COUNT", 20, 0, 255));
    C.SetTimeOut(static_cast<uint8_t>(ReadIntegerWithin(Node, P, "TIMEOUT", 5, 0, 255)));
    config.Okv2Protocol = C.BinaryProtocol() ? 1 : 0;
    if (config.TimeOut < C.TimeOut()) config.TimeOut = C.TimeOut();
    config.OkvPassword = PasswordAsHex(Node.ReadString(P, "PASSWORD", ""), Target.Secrets);
    ApplyControllerPassword(C, config.OkvPassword);

    auto* port = dynamic_cast<TPort*>(C.Port());
    const bool wasOpen = port != nullptr && port->Active();
    TPortSettings settings;
    if (port != nullptr) {
      if (wasOpen) port->SetActive(false);
      settings.Assign(port->Settings());
    }
    settings.SetPortName(portName);
    settings.SetBaudRate(static_cast<int>(Node.ReadInteger(K, "BAUD_RATE", 19200)));
    settings.SetDataBits(static_cast<uint8_t>(Node.ReadInteger(K, "DATA_BITS", 8)));
    settings.SetStopBits(static_cast<TStopBits>(Node.ReadInteger(K, "STOP_BITS", 0)));
    settings.SetParity(static_cast<TParitys>(Node.ReadInteger(K, "PARITY", 0)));
    const int dtr = static_cast<int>(Node.ReadInteger(K, "DTR_CONTROL", 1));
    settings.SetDTRControl(static_cast<TDTRControl>(dtr));
    settings.SetRTSControl(static_cast<TRTSControl>(Node.ReadInteger(K, "RTS_CONTROL", 1)));
    if (port != nullptr) port->Settings().Assign(settings);
    if (IsNetworkPortName(settings)) {
      config.SocketAddr = portName;
      config.PortType = 1;
    } else {
      config.Port = portName;
      config.PortType = 0;
      config.Speed = settings.BaudRate();
      config.DataBits = settings.Dcb().ByteSize;
      config.StopBits = settings.Dcb().StopBits;
      config.Parity = settings.Dcb().Parity;
      config.UseDTR = dtr == 1;
    }
    if (Target.UpdateStatusBar) Target.UpdateStatusBar();
    if (Target.SaveConfig) Target.SaveConfig();
    if (wasOpen) port->SetActive(true);

    const bool useModem = Node.ReadBool("MODEM_PROPERTIES", "USE_MODEM", false);
    if (Target.Modem != nullptr && (useModem || !phone.empty())) {
      const auto cut = [](std::string s) { return s.size() > 255 ? s.substr(0, 255) : s; };
      TModemSettings& M = *Target.Modem;
      M.Number = cut(phone);
      M.InitString = cut(ModemKey(Node, "INIT_STRING", "INIT_STRING", "ATZ^M"));
      M.DialSuffix = cut(ModemKey(Node, "DIAL_SUFFIX", "SUFFIX", "^M"));
      M.HangUp = cut(ModemKey(Node, "HANGUP_STRING", "HANGUP", "~~+++~~ATH^M"));
      M.BreakCommand = cut(ModemKey(Node, "BREAK_STRING", "BREAK_STRING", "^M"));
      M.DialPrefix = Node.ReadInteger("MODEM_PROPERTIES", "DIAL_TYPE", 0) != 0
                         ? cut(ModemKey(Node, "TONE_DIAL_PREFIX", "TONE_PREFIX", "ATDT"))
                         : cut(ModemKey(Node, "PULSE_DIAL_PREFIX", "PULSE_PREFIX", "ATDP"));
    }
  }

  // The stored image is tried on a holder first: a refused one leaves the
  // controller's image as it was.
  const std::string hexText = Node.ReadString(kOkvSettingsSection, kEepromKey, "");
  std::unique_ptr<TOkv33042LK> holder;
  if (dynamic_cast<TOkv33042LKX*>(&C) != nullptr)
    holder = std::make_unique<TOkv33042LKX>();
  else if (dynamic_cast<TOkv33042LK*>(&C) != nullptr)
    holder = std::make_unique<TOkv33042LK>();
  bool accepted = true;
  if (holder) {
    holder->SetLastResult(TResultCode{0, ""});
    holder->ParseImage(hexText, 0);
    accepted = holder->LastResult().Code == 0;
  }
  if (accepted) {
    C.SetLastResult(TResultCode{0, ""});
    C.ParseImage(hexText, 0);
    accepted = C.LastResult().Code == 0;
    if (accepted) C.SetLoadedImage(hexText);
  }
  result.ImageAccepted = accepted;
  auto* lk = dynamic_cast<TOkv33042LK*>(&C);
  if (!accepted || lk == nullptr || lk->Eprom() == nullptr) return result;
  TOkv33042LKEprom& e = *lk->Eprom();
  if (e.AdapterComments) e.AdapterComments->clear();

  if (Comments == 0 || !result.Device || result.LastBase < 0 || result.LastBase >= kLKBaseCount) return result;
  if (!IsGroupBaseType(e.Bases[static_cast<size_t>(result.LastBase)].DatabaseType)) return result;
  size_t p = 0;
  TFlattenedComments flattened;
  for (int j : AdaptersOfBase(e, result.LastBase)) {
    if (p >= groupsRead.size()) break;
    const TGroupRead& group = groupsRead[p++];
    if (!group.Present) continue;
    std::string comment;
    if (Comments == 1) {
      const TCustomAdapter* adapter = e.GetAdapter(j);
      comment = group.Name;
      if (adapter != nullptr && comment == adapter->Caption()) comment.clear();
    } else {
      comment = TextValue(group.Text, kGroupCommentKey);
    }
    if (!comment.empty()) flattened.Set(e, j, comment);
  }
  // Comments another program wrote into the groups are taken as one line, and said.
  if (!flattened.Empty()) result.Notice = flattened.Text();
  return result;
}
