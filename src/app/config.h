#pragma once
// The program's settings (section "Config" of the settings file), where that
// file lives, the access password and how the controller password setting
// reaches the controller component.
//
// Passwords are held in plain text in memory only: the settings file and the
// win.ini beside it keep them protected (TSecretStore), the access password
// only as a hash.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/secret_store.h"
#include "common/file_io.h"
#include "common/ini_document.h"

class TCustomOkv;

inline constexpr std::string_view kConfigSection = "Config";

// The range of memory transfer blocks the communication dialog offers; a value
// read from the settings file is brought into it.
inline constexpr int kMinBlockSize = 16;
inline constexpr int kMaxBlockSize = 248;
int ClampBlockSize(long long value);

// The most addresses the socket address history (Hosts) keeps.
inline constexpr int kMaxHosts = 32;

struct TConfig {
  std::string Port = "COM1";
  int32_t Speed = 19200;
  uint8_t DataBits = 8;
  uint8_t StopBits = 0;
  uint8_t Parity = 0;
  uint16_t TimeOut = 3;
  uint8_t TransactionCount = 3;
  std::string PersonName;
  bool PrintBaseConfig = true;
  bool PrintScheme = true;
  bool PrintDBParams = true;
  int32_t Okv2Protocol = 0;
  int32_t Abonent = 255;
  std::string PhoneNumbers;
  std::string LastDBName;
  int32_t BlockSize = 248;
  std::string OkvPassword;  // hex: empty, 6 or 14 digits
  bool UseDTR = true;
  bool UseCD = true;
  std::string SocketAddr;
  std::string SocketPwd;
  int32_t PortType = 0;
  bool WithGates = false;
  std::string Hosts;
  bool UseProxy = false;
  bool PortActive = false;
  bool WithRMC = false;
  bool OldTimeouts = false;
  bool ComplexCommand = false;
  bool operator==(const TConfig&) const = default;
};

// Which keys a reader or writer handles: all of them (the settings file) or
// the connection keys a project file carries.
enum class TConfigKeys { All, Project };

// Why Value cannot be kept as the text setting Key (a key of section
// "Config", or a project's "PhoneNumber"); empty when it can. Every text
// setting is one line of plain text, with no control character or line
// separator, since the settings file is saved whole or not at all; a socket
// address (SocketAddr, and so each entry of Hosts) is one word without a
// comma, the comma parting the history's entries.
std::string SettingTextProblem(std::string_view Key, std::string_view Value);
// A setting as the user finds it: its field and its key, e.g. «адрес сокета
// (SocketAddr)»; the key alone for a setting no field shows.
std::string SettingName(std::string_view Key);
// A text setting as a refusal names it: the field, the key and the value as
// one line, with the reason, e.g. «адрес сокета (SocketAddr) «…»: …».
std::string RefusedSettingText(std::string_view Key, std::string_view Value, std::string_view Problem);

// Reads the keys of section "Config" into Config; every key that is absent or
// malformed keeps the value Config already holds (pass a default TConfig for
// the defaults). Protected passwords that cannot be opened count as absent.
// BlockSize is brought into kMinBlockSize..kMaxBlockSize (a project's into
// 1..kMaxBlockSize). A text that cannot be kept (SettingTextProblem) and a
// number past the range of the field it drives (Abonent 0..255, TimeOut
// 0..255, a code past its last value) are not taken either; Refused, when
// given, gets one RefusedSettingText for each.
void ReadConfigKeys(const IniDocument& Ini, const TSecretStore& Secrets, TConfigKeys Keys, TConfig& Config,
                    std::vector<std::string>* Refused = nullptr);
// Writes the keys (integers in decimal, Booleans as 1/0, the two passwords
// protected). False, with nothing written for that key, when a password could
// not be protected.
bool WriteConfigKeys(IniDocument& Ini, const TSecretStore& Secrets, TConfigKeys Keys, const TConfig& Config);

// The settings file: Explicit when given; else <Executable>.ini when that file
// exists and may be written (portable use); else UserConfigDir()/tunedesk.ini.
std::string GetSettingsFileName(const std::string& Explicit, const std::string& Executable);
// The stand-in for the system profile: win.ini beside the settings file.
std::string GetProfileFileName(const std::string& SettingsFile);
// The per-user key of the protected values.
std::string GetSecretKeyFileName();

// A missing file gives every default; an unreadable one too (with the reason
// in *Error). Texts that cannot be kept take their defaults (see ReadConfigKeys).
TConfig LoadConfig(const std::string& FileName, const TSecretStore& Secrets, std::string* Error = nullptr,
                   std::vector<std::string>* Refused = nullptr);
// Keeps the file's other sections; new files are created 0600. When the
// passwords cannot be protected (no key can be made), the rest is saved, the
// password keys keep what the file held, and the result says so.
// With Read (the settings as this copy last read or wrote them), a key Config
// holds as Read does is left as the file holds it now: what another copy of
// the program confirmed meanwhile stays, and so does a value ReadConfigKeys
// refused, for the user to mend. A key the file lacks, or holds with a line
// break (the file could not be written with it), is written all the same.
// The address history both copies added to keeps the addresses of both, this
// copy's new ones first.
// Without Read every key is written.
FileResult SaveConfig(const std::string& FileName, const TSecretStore& Secrets, const TConfig& Config,
                      const TConfig* Read = nullptr);

// Shipped defaults of built-in passwords can be replaced by the deployment in
// section "DefaultPasswords" of the settings file: key "Controller" for the
// controller's factory password and the meter families' keys. Only read.
inline constexpr std::string_view kDefaultPasswordsSection = "DefaultPasswords";
void ApplyBuiltInPasswords(const IniDocument& Ini, const TSecretStore& Secrets);

// The controller password setting as the 7 bytes the component sends: the hex
// text padded with "0" to 14 digits and decoded pair by pair up to the first
// pair that is not hexadecimal. Empty text: empty (the component's default).
std::string DecodeControllerPasswordSetting(std::string_view Hex);
// Sets the component's password from the setting and resets its login state.
void ApplyControllerPassword(TCustomOkv& Device, std::string_view Hex);

// The access password in force. win.ini section "Tunedesk", key "Password",
// holds its hash; a value found in plain text (or protected) is still taken,
// and replaced by its hash. A password is never bypassed because its file
// cannot be read. The program holds no password of its own: the
// first one comes from the deployment (key "InitialPassword" of the same
// section, removed once its hash is stored) or, without one, from the user at
// the first start. The file is kept private (0600).
inline constexpr std::string_view kProfileSection = "Tunedesk";
inline constexpr std::string_view kProfilePasswordKey = "Password";
// Where the deployment may put its initial access password (same section).
inline constexpr std::string_view kProfileInitialPasswordKey = "InitialPassword";
inline constexpr size_t kAccessPasswordLength = 15;  // characters

class TAccessPassword {
 public:
  TAccessPassword(std::string ProfileFile, const TSecretStore& Secrets);

  // Reads the password in force. With no "Password" key, or one that cannot
  // be used (a hash that is not whole, a protected value that cannot be
  // opened: see Notice), the deployment's initial password, whose hash is
  // written under the key. With neither, no password is in force. A profile
  // that is there but cannot be read leaves none in force and none to be
  // chosen (see ProfileError): entry must be refused.
  void Read();
  // True when no password is in force and one may be chosen.
  bool NeedsChoice() const { return hash_.empty() && profileError_.empty(); }
  // Why the profile, though there, could not be read (its name and the
  // system's reason); empty when it was read or is not there.
  const std::string& ProfileError() const { return profileError_; }
  // What the last Read found unusable in the stored password, for the user
  // to be told once; empty when nothing.
  const std::string& Notice() const { return notice_; }
  // The password the user chose (cut to 15 characters) becomes the one in
  // force; false when it could not be stored (it then holds for this run
  // only), and false with nothing in force while the profile is unreadable.
  bool Choose(std::string_view Password);
  // True when Typed (cut to 15 characters) is the password in force; false
  // while there is none.
  bool Check(std::string_view Typed) const;
  // Stores a new password (cut to 15 characters) as its hash; false when the
  // profile could not be read or written, or the hash is not read back from
  // it (the password in force is then unchanged).
  bool Write(std::string_view Password);

  // The hash in force (for tests and the dialog's "changed" checks).
  const std::string& Hash() const { return hash_; }

 private:
  // The deployment's initial password; one that cannot be opened is told (Notice).
  std::optional<std::string> InitialPassword(const IniDocument& Profile);
  void Tell(const std::string& Text);
  // Stores the password's hash; the deployment's initial password goes once
  // the hash is read back from the file.
  bool Store(IniDocument& Profile, std::string_view Password);
  bool SaveProfile(const IniDocument& Profile) const;
  // The profile; one that is not there reads empty.
  FileResult LoadProfile(IniDocument& Profile) const;
  std::string profileFile_;
  const TSecretStore& secrets_;
  std::string hash_;
  std::string profileError_;
  std::string notice_;
};

// The first Count characters of a UTF-8 text.
std::string CutCharacters(std::string_view Text, size_t Count);
