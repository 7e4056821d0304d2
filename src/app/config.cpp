#include "app/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "adapters/meter_passwords.h"
#include "common/hex_text.h"
#include "common/system_error_text.h"
#include "common/text_line.h"
#include "controller/custom_okv.h"

namespace {

// Keys in the order of the record. An integer key keeps Min..Max: the range
// of the field it drives (the controller's one-byte address, the dialog's
// time-out, a code with so many values), never wider than its type.
struct TKeyRow {
  enum Kind { String, Secret, Integer, Boolean } Type;
  std::string_view Name;
  bool InProject;
  std::string TConfig::*Text = nullptr;
  bool TConfig::*Flag = nullptr;
  int32_t TConfig::*Int32 = nullptr;
  uint16_t TConfig::*Word = nullptr;
  uint8_t TConfig::*Byte = nullptr;
  long long Min = 0, Max = 0;
};

TKeyRow Str(std::string_view name, std::string TConfig::*f, bool project) {
  return {TKeyRow::String, name, project, f};
}
TKeyRow Pwd(std::string_view name, std::string TConfig::*f) { return {TKeyRow::Secret, name, true, f}; }
TKeyRow Flag(std::string_view name, bool TConfig::*f, bool project) {
  return {TKeyRow::Boolean, name, project, nullptr, f};
}
TKeyRow Int(std::string_view name, int32_t TConfig::*f, bool project,
            long long min = std::numeric_limits<int32_t>::min(), long long max = std::numeric_limits<int32_t>::max()) {
  return {TKeyRow::Integer, name, project, nullptr, nullptr, f, nullptr, nullptr, min, max};
}
TKeyRow Word(std::string_view name, uint16_t TConfig::*f, bool project, long long max) {
  return {TKeyRow::Integer, name, project, nullptr, nullptr, nullptr, f, nullptr, 0, max};
}
TKeyRow Byte(std::string_view name, uint8_t TConfig::*f, bool project, long long max = 255) {
  return {TKeyRow::Integer, name, project, nullptr, nullptr, nullptr, nullptr, f, 0, max};
}

const std::vector<TKeyRow>& KeyRows() {
  static const std::vector<TKeyRow> rows = {
      Str("Port", &TConfig::Port, true),
      Int("Speed", &TConfig::Speed, true),
      Byte("DataBits", &TConfig::DataBits, true),
      Byte("StopBits", &TConfig::StopBits, true),
      Byte("Parity", &TConfig::Parity, true, 4),
      // The controller takes its time-out in one byte, as the dialog offers it.
      Word("TimeOut", &TConfig::TimeOut, true, 255),
      Byte("TransactionCount", &TConfig::TransactionCount, true),
      Str("PersonName", &TConfig::PersonName, false),
      Flag("PrintBaseConfig", &TConfig::PrintBaseConfig, false),
      Flag("PrintScheme", &TConfig::PrintScheme, false),
      Flag("PrintDBParams", &TConfig::PrintDBParams, false),
      Int("Okv2Protocol", &TConfig::Okv2Protocol, true, 0, 1),
      // The controller's address is one byte of every frame.
      Int("Abonent", &TConfig::Abonent, true, 0, 255),
      Str("PhoneNumbers", &TConfig::PhoneNumbers, false),
      Str("LastDBName", &TConfig::LastDBName, false),
      Int("BlockSize", &TConfig::BlockSize, true),
      Pwd("OkvPassword", &TConfig::OkvPassword),
      Flag("UseDTR", &TConfig::UseDTR, true),
      Flag("UseCD", &TConfig::UseCD, true),
      Str("SocketAddr", &TConfig::SocketAddr, true),
      Pwd("SocketPwd", &TConfig::SocketPwd),
      Int("PortType", &TConfig::PortType, true, 0, 1),
      Flag("WithGates", &TConfig::WithGates, false),
      Str("Hosts", &TConfig::Hosts, false),
      Flag("UseProxy", &TConfig::UseProxy, true),
      Flag("PortActive", &TConfig::PortActive, true),
      Flag("WithRMC", &TConfig::WithRMC, false),
      Flag("OldTimeouts", &TConfig::OldTimeouts, false),
      Flag("ComplexCommand", &TConfig::ComplexCommand, true),
  };
  return rows;
}

// The field each setting is typed or shown in, as a refusal names it.
std::string_view SettingCaption(std::string_view Key) {
  struct TCaption {
    std::string_view Key, Caption;
  };
  static constexpr TCaption captions[] = {
      {"Port", "порт"},
      {"PersonName", "пользователь"},
      {"PhoneNumbers", "список номеров телефона"},
      {"PhoneNumber", "номер телефона"},
      {"LastDBName", "база данных последнего входа"},
      {"SocketAddr", "адрес сокета"},
      {"Hosts", "список адресов сокета"},
      {"Speed", "скорость"},
      {"DataBits", "биты данных"},
      {"StopBits", "стоповые биты"},
      {"Parity", "четность"},
      {"TimeOut", "таймаут, с"},
      {"TransactionCount", "число попыток обмена"},
      {"BlockSize", "размер блока"},
      {"Okv2Protocol", "протокол"},
      {"Abonent", "абонент"},
      {"PortType", "канал"},
  };
  for (const TCaption& c : captions)
    if (SameName(c.Key, Key)) return c.Caption;
  return {};
}

bool Wanted(const TKeyRow& row, TConfigKeys keys) { return keys == TConfigKeys::All || row.InProject; }

// What a key's stored value gives: taken, absent or not a number (the key's
// default, without a word, as the settings always read), or refused, with
// the reason.
struct TStoredValue {
  enum { Taken, Malformed, Refused } Kind = Taken;
  long long Number = 0;
  std::string Problem;
};

TStoredValue ReadStored(const TKeyRow& row, const IniDocument& ini) {
  TStoredValue v;
  const std::optional<std::string> raw = ini.Value(kConfigSection, row.Name);
  if (!raw) return {TStoredValue::Malformed, 0, {}};
  switch (row.Type) {
    case TKeyRow::String:
      v.Problem = SettingTextProblem(row.Name, *raw);
      if (!v.Problem.empty()) v.Kind = TStoredValue::Refused;
      break;
    case TKeyRow::Secret:
      break;
    case TKeyRow::Boolean:
    case TKeyRow::Integer: {
      constexpr long long kAbsent = std::numeric_limits<long long>::min();
      v.Number = ini.ReadInteger(kConfigSection, row.Name, kAbsent);
      if (v.Number == kAbsent) {
        v.Kind = TStoredValue::Malformed;
      } else if (row.Type == TKeyRow::Integer && (v.Number < row.Min || v.Number > row.Max)) {
        // Cut into the field it would drive another controller or channel
        // than the one the file names.
        v.Kind = TStoredValue::Refused;
        v.Problem = "допускается от " + std::to_string(row.Min) + " до " + std::to_string(row.Max);
      }
      break;
    }
  }
  return v;
}

bool Writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int ClampBlockSize(long long value) {
  return static_cast<int>(std::clamp<long long>(value, kMinBlockSize, kMaxBlockSize));
}

std::string SettingTextProblem(std::string_view Key, std::string_view Value) {
  if (std::string problem = PlainLineProblem(Value); !problem.empty()) return problem;
  if (!SameName(Key, "SocketAddr")) return {};
  // An address goes into the history, whose entries commas keep apart.
  if (Value.find(' ') != std::string_view::npos) return "пробел в адресе";
  if (Value.find(',') != std::string_view::npos) return "запятая в адресе";
  return {};
}

std::string SettingName(std::string_view Key) {
  const std::string_view caption = SettingCaption(Key);
  return caption.empty() ? std::string(Key) : std::string(caption) + " (" + std::string(Key) + ")";
}

std::string RefusedSettingText(std::string_view Key, std::string_view Value, std::string_view Problem) {
  return SettingName(Key) + " «" + PlainLine(Value) + "»: " + std::string(Problem);
}

void ReadConfigKeys(const IniDocument& Ini, const TSecretStore& Secrets, TConfigKeys Keys, TConfig& Config,
                    std::vector<std::string>* Refused) {
  for (const TKeyRow& row : KeyRows()) {
    if (!Wanted(row, Keys)) continue;
    const TStoredValue v = ReadStored(row, Ini);
    if (v.Kind == TStoredValue::Refused) {
      // A text the file could not keep as it is would fail every later save;
      // a number past its field would be cut into another one.
      if (Refused) Refused->push_back(RefusedSettingText(row.Name, *Ini.Value(kConfigSection, row.Name), v.Problem));
      continue;
    }
    if (v.Kind == TStoredValue::Malformed) continue;
    switch (row.Type) {
      case TKeyRow::String:
        Config.*row.Text = *Ini.Value(kConfigSection, row.Name);
        break;
      case TKeyRow::Secret:
        if (auto plain = Secrets.Unprotect(*Ini.Value(kConfigSection, row.Name))) Config.*row.Text = *plain;
        break;
      case TKeyRow::Boolean:
        Config.*row.Flag = v.Number != 0;
        break;
      case TKeyRow::Integer:
        if (row.Int32) Config.*row.Int32 = static_cast<int32_t>(v.Number);
        if (row.Word) Config.*row.Word = static_cast<uint16_t>(v.Number);
        if (row.Byte) Config.*row.Byte = static_cast<uint8_t>(v.Number);
        break;
    }
  }
  // A block is sent with its length in one byte, and the dialog offers no
  // more than kMaxBlockSize. The settings file keeps kMinBlockSize as its
  // floor; a project's smaller blocks are taken as they are.
  if (Ini.ValueExists(kConfigSection, "BlockSize"))
    Config.BlockSize = Keys == TConfigKeys::All ? ClampBlockSize(Config.BlockSize)
                                                : std::clamp<int32_t>(Config.BlockSize, 1, kMaxBlockSize);
}

namespace {

bool SameValue(const TKeyRow& row, const TConfig& a, const TConfig& b) {
  switch (row.Type) {
    case TKeyRow::String:
    case TKeyRow::Secret: return a.*row.Text == b.*row.Text;
    case TKeyRow::Boolean: return a.*row.Flag == b.*row.Flag;
    case TKeyRow::Integer:
      return row.Int32 ? a.*row.Int32 == b.*row.Int32 : row.Word ? a.*row.Word == b.*row.Word : a.*row.Byte == b.*row.Byte;
  }
  return false;
}

// The address history as this copy holds it, with what another copy added
// to the file since this one read it: this copy's new addresses first, then
// the file's, then the rest of this copy's, each once, at most kMaxHosts.
std::string MergedHosts(const std::string& Mine, const std::string& Read, const std::string& Stored) {
  // Addresses hold no comma (SettingTextProblem).
  const auto split = [](const std::string& Hosts) {
    std::vector<std::string> list;
    for (size_t from = 0; from <= Hosts.size();) {
      const size_t comma = std::min(Hosts.find(',', from), Hosts.size());
      list.push_back(Hosts.substr(from, comma - from));
      from = comma + 1;
    }
    return list;
  };
  const std::vector<std::string> mine = split(Mine), read = split(Read);
  std::vector<std::string> merged;
  const auto add = [&merged](const std::string& host) {
    if (!host.empty() && std::find(merged.begin(), merged.end(), host) == merged.end()) merged.push_back(host);
  };
  for (const std::string& host : mine)
    if (std::find(read.begin(), read.end(), host) == read.end()) add(host);
  for (const std::string& host : split(Stored)) add(host);
  for (const std::string& host : mine) add(host);
  if (merged.size() > static_cast<size_t>(kMaxHosts)) merged.resize(kMaxHosts);
  std::string out;
  for (const std::string& host : merged) out += (out.empty() ? "" : ",") + host;
  return out;
}

bool WriteKeys(IniDocument& Ini, const TSecretStore& Secrets, TConfigKeys Keys, const TConfig& Config,
               const TConfig* Read) {
  bool ok = true;
  for (const TKeyRow& row : KeyRows()) {
    if (!Wanted(row, Keys)) continue;
    // What this copy did not change stays as the file holds it now: another
    // copy may have changed it since, and a value the program refused stays
    // for the user to see and mend. Only a key the file lacks, one whose line
    // break would keep the file from being written, and a password found in
    // clear are written anyway.
    if (Read != nullptr && SameValue(row, Config, *Read)) {
      const std::optional<std::string> stored = Ini.Value(kConfigSection, row.Name);
      const bool clear = row.Type == TKeyRow::Secret && stored && !stored->empty() && !TSecretStore::IsProtected(*stored);
      if (stored && stored->find_first_of("\r\n") == std::string::npos && !clear) continue;
    }
    switch (row.Type) {
      case TKeyRow::String:
        if (row.Text == &TConfig::Hosts && Read != nullptr)
          if (const std::optional<std::string> stored = Ini.Value(kConfigSection, row.Name);
              stored && *stored != Read->Hosts && SettingTextProblem(row.Name, *stored).empty()) {
            Ini.WriteString(kConfigSection, row.Name, MergedHosts(Config.Hosts, Read->Hosts, *stored));
            break;
          }
        Ini.WriteString(kConfigSection, row.Name, Config.*row.Text);
        break;
      case TKeyRow::Secret:
        if (auto stored = Secrets.Protect(Config.*row.Text))
          Ini.WriteString(kConfigSection, row.Name, *stored);
        else
          ok = false;
        break;
      case TKeyRow::Boolean:
        Ini.WriteString(kConfigSection, row.Name, Config.*row.Flag ? "1" : "0");
        break;
      case TKeyRow::Integer:
        if (row.Int32) Ini.WriteInteger(kConfigSection, row.Name, Config.*row.Int32);
        if (row.Word) Ini.WriteInteger(kConfigSection, row.Name, Config.*row.Word);
        if (row.Byte) Ini.WriteInteger(kConfigSection, row.Name, Config.*row.Byte);
        break;
    }
  }
  return ok;
}

}  // namespace

bool WriteConfigKeys(IniDocument& Ini, const TSecretStore& Secrets, TConfigKeys Keys, const TConfig& Config) {
  return WriteKeys(Ini, Secrets, Keys, Config, nullptr);
}

std::string GetSettingsFileName(const std::string& Explicit, const std::string& Executable) {
  if (!Explicit.empty()) return Explicit;
  if (!Executable.empty()) {
    const std::string portable = Executable + ".ini";
    if (Exists(portable) && Writable(portable)) return portable;
  }
  const std::string dir = UserConfigDir();
  return (dir.empty() ? std::string(".") : dir) + "/tunedesk.ini";
}

std::string GetProfileFileName(const std::string& SettingsFile) { return ParentDir(SettingsFile) + "/win.ini"; }

std::string GetSecretKeyFileName() {
  const std::string dir = UserConfigDir();
  return dir.empty() ? std::string() : dir + "/secret.key";
}

TConfig LoadConfig(const std::string& FileName, const TSecretStore& Secrets, std::string* Error,
                   std::vector<std::string>* Refused) {
  TConfig config;
  IniDocument ini;
  if (!Exists(FileName)) return config;
  if (FileResult r = ini.Load(FileName); !r) {
    if (Error) *Error = r.error;
    return config;
  }
  ReadConfigKeys(ini, Secrets, TConfigKeys::All, config, Refused);
  return config;
}

FileResult SaveConfig(const std::string& FileName, const TSecretStore& Secrets, const TConfig& Config,
                      const TConfig* Read) {
  IniDocument ini;
  if (Exists(FileName)) {
    // Never replace a file whose other sections could not be read: they would be lost.
    if (FileResult r = ini.Load(FileName); !r) return r;
  } else if (!MakeDirectories(ParentDir(FileName))) {
    return {false, FileName + ": the folder cannot be created"};
  }
  // Without a key the passwords keep what the file held; everything else is still saved.
  const bool protectedAll = WriteKeys(ini, Secrets, TConfigKeys::All, Config, Read);
  if (FileResult r = ini.Save(FileName, CodePage::Utf8, 0600); !r) return r;
  if (!protectedAll) return {false, "the passwords cannot be protected: no key in " + Secrets.KeyFile()};
  return {};
}

void ApplyBuiltInPasswords(const IniDocument& Ini, const TSecretStore& Secrets) {
  const auto read = [&](std::string_view key) -> std::optional<std::string> {
    auto v = Ini.Value(kDefaultPasswordsSection, key);
    if (!v) return std::nullopt;
    return Secrets.Unprotect(*v);
  };
  if (auto v = read("Controller")) SetDefaultControllerPassword(*v);
  for (const TMeterPasswordSetting* setting : MeterPasswordSettings())
    if (auto v = read(setting->Key)) SetMeterDefaultPassword(*setting, *v);
}

std::string DecodeControllerPasswordSetting(std::string_view Hex) {
  if (Hex.empty()) return {};
  std::string padded(Hex);
  if (padded.size() < 14) padded.append(14 - padded.size(), '0');
  std::string bytes;
  for (size_t i = 0; i + 1 < padded.size() && bytes.size() < 7; i += 2) {
    const int hi = hex::DigitValue(padded[i]);
    const int lo = hex::DigitValue(padded[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

void ApplyControllerPassword(TCustomOkv& Device, std::string_view Hex) {
  Device.SetControllerPassword(DecodeControllerPasswordSetting(Hex));
  Device.SetLoginState(0);
}

std::string CutCharacters(std::string_view Text, size_t Count) {
  size_t i = 0;
  for (size_t n = 0; i < Text.size() && n < Count; ++n) {
    ++i;
    while (i < Text.size() && (static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(Text.substr(0, i));
}

// ---------------------------------------------------------------------------

TAccessPassword::TAccessPassword(std::string ProfileFile, const TSecretStore& Secrets)
    : profileFile_(std::move(ProfileFile)), secrets_(Secrets) {}

std::optional<std::string> TAccessPassword::InitialPassword(const IniDocument& Profile) {
  const auto v = Profile.Value(kProfileSection, kProfileInitialPasswordKey);
  if (!v) return std::nullopt;
  const auto plain = secrets_.Unprotect(*v);
  if (!plain) Tell("Начальный пароль доступа в файле " + profileFile_ + " не читается и не учитывается");
  if (!plain || plain->empty()) return std::nullopt;
  return CutCharacters(*plain, kAccessPasswordLength);
}

void TAccessPassword::Tell(const std::string& Text) { notice_ += (notice_.empty() ? "" : "\r") + Text; }

bool TAccessPassword::Store(IniDocument& Profile, std::string_view Password) {
  const std::string password = CutCharacters(Password, kAccessPasswordLength);
  const std::string hash = HashPassword(password);
  if (hash.empty()) return false;
  Profile.WriteString(kProfileSection, kProfilePasswordKey, hash);
  if (!SaveProfile(Profile)) return false;
  // The hash holds only as the file gives it back: whole, and matching.
  IniDocument written;
  const auto back = written.Load(profileFile_) ? written.Value(kProfileSection, kProfilePasswordKey) : std::nullopt;
  if (!back || *back != hash || !VerifyPasswordHash(*back, password)) return false;
  hash_ = hash;
  // Only now has the deployment's password in clear served; failing to drop
  // it, the next start does.
  if (Profile.Value(kProfileSection, kProfileInitialPasswordKey)) {
    Profile.DeleteKey(kProfileSection, kProfileInitialPasswordKey);
    (void)SaveProfile(Profile);
  }
  return true;
}

bool TAccessPassword::SaveProfile(const IniDocument& Profile) const {
  if (!MakeDirectories(ParentDir(profileFile_))) return false;
  // Private whoever wrote it first: it has held a password in clear.
  return static_cast<bool>(Profile.Save(profileFile_, CodePage::Utf8, 0600, ExistingMode::Replace));
}

FileResult TAccessPassword::LoadProfile(IniDocument& Profile) const {
  struct stat st {};
  if (::stat(profileFile_.c_str(), &st) != 0) {
    // Only a profile that is not there reads as empty: one that is there and
    // hidden may hold a password.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {false, profileFile_ + ": " + SystemErrorText(errno)};
  }
  return Profile.Load(profileFile_);
}

void TAccessPassword::Read() {
  IniDocument profile;
  hash_.clear();
  profileError_.clear();
  notice_.clear();
  // Unreadable: nothing in force and nothing to choose; the file is left alone.
  if (FileResult r = LoadProfile(profile); !r) {
    profileError_ = r.error;
    return;
  }
  const auto stored = profile.Value(kProfileSection, kProfilePasswordKey);
  if (stored && IsWholePasswordHash(*stored)) {
    hash_ = *stored;
    // A deployment's password left beside a hash (by an older start, or a
    // deployment run again) goes now; failing that, the hash still holds.
    if (profile.Value(kProfileSection, kProfileInitialPasswordKey)) {
      profile.DeleteKey(kProfileSection, kProfileInitialPasswordKey);
      (void)SaveProfile(profile);
    }
    return;
  }
  std::optional<std::string> password;
  if (stored && !IsPasswordHash(*stored))
    if (auto plain = secrets_.Unprotect(*stored)) password = CutCharacters(*plain, kAccessPasswordLength);
  // A hash that is not whole, or a protected value this user's key cannot
  // open, matches no password: it counts as absent.
  if (stored && !password)
    Tell("Пароль доступа, сохранённый в файле " + profileFile_ + ", не читается и не учитывается");
  if (!password) password = InitialPassword(profile);
  if (!password) return;  // the user chooses one at the start
  // Whatever was found in a readable form is kept from now on as its hash only.
  if (!Store(profile, *password)) hash_ = HashPassword(*password);
}

bool TAccessPassword::Choose(std::string_view Password) {
  // A profile that is there but unreadable may hold a password: none is chosen over it.
  if (!profileError_.empty()) return false;
  if (Write(Password)) return true;
  hash_ = HashPassword(CutCharacters(Password, kAccessPasswordLength));
  return false;
}

bool TAccessPassword::Check(std::string_view Typed) const {
  if (hash_.empty()) return false;
  return VerifyPasswordHash(hash_, CutCharacters(Typed, kAccessPasswordLength));
}

bool TAccessPassword::Write(std::string_view Password) {
  IniDocument profile;
  if (!LoadProfile(profile)) return false;
  return Store(profile, Password);
}
