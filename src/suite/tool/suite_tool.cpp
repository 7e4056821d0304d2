#include "suite/tool/suite_tool.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/secret_store.h"
#include "common/ini_document.h"
#include "controller/date_time.h"
#include "suite/sqlite/sqlite_suite.h"

namespace {

const char* const kUsage =
    "Использование:\n"
    "  tunedesk-suite init --suite-dir ПАПКА --database ФАЙЛ [--name ИМЯ] [--section РАЗДЕЛ] [--plain]\n"
    "  tunedesk-suite user add ФАЙЛ ЛОГИН\n"
    "  tunedesk-suite user passwd ФАЙЛ ЛОГИН\n"
    "  tunedesk-suite user deny-menu ФАЙЛ ЛОГИН [--allow]\n"
    "  tunedesk-suite users ФАЙЛ\n"
    "  tunedesk-suite devices ФАЙЛ\n"
    "  tunedesk-suite groups ФАЙЛ ID-УСТРОЙСТВА\n"
    "  tunedesk-suite journal ФАЙЛ\n"
    "Пароль читается с терминала без отображения или строкой со стандартного входа.\n";

class EToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line from the descriptor, without its line end; nullopt at the end of input.
std::optional<std::string> ReadLine(int Fd) {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(Fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Turns the terminal's echo off for its lifetime.
class TNoEcho {
 public:
  explicit TNoEcho(int Fd) : fd_(Fd) {
    if (::tcgetattr(fd_, &saved_) != 0) throw EToolError("Не удалось настроить терминал");
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    quiet.c_lflag |= ICANON;
    ::tcsetattr(fd_, TCSAFLUSH, &quiet);
  }
  ~TNoEcho() { ::tcsetattr(fd_, TCSAFLUSH, &saved_); }

 private:
  int fd_;
  termios saved_{};
};

std::string ReadPassword(int Fd, std::ostream& Err) {
  std::optional<std::string> first, second;
  if (::isatty(Fd)) {
    TNoEcho quiet(Fd);
    Err << "Пароль: " << std::flush;
    first = ReadLine(Fd);
    Err << "\nПовторите пароль: " << std::flush;
    second = ReadLine(Fd);
    Err << "\n";
    if (first != second) throw EToolError("Пароли не совпадают");
  } else {
    first = ReadLine(Fd);
  }
  if (!first || first->empty()) throw EToolError("Пустой пароль не допускается");
  return *first;
}

bool ValidSection(const std::string& S) {
  if (S.empty() || S.size() > 64) return false;
  for (char c : S)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// Options after the positional arguments: "--key value" or "--flag".
struct TArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::optional<std::string> Option(const std::string& key) const {
    for (const auto& [k, v] : options)
      if (k == key) return v;
    return std::nullopt;
  }
};

TArgs Split(const std::vector<std::string>& Args, const std::vector<std::string>& Flags) {
  TArgs out;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a.rfind("--", 0) != 0) {
      out.positional.push_back(a);
      continue;
    }
    if (std::find(Flags.begin(), Flags.end(), a) != Flags.end()) {
      out.options.emplace_back(a, "");
      continue;
    }
    if (i + 1 >= Args.size()) throw EToolError("Нет значения у " + a);
    out.options.emplace_back(a, Args[++i]);
  }
  return out;
}

int Init(const TArgs& A, std::ostream& Out) {
  const auto dir = A.Option("--suite-dir");
  const auto file = A.Option("--database");
  if (!dir || !file) throw EToolError(kUsage);
  const std::filesystem::path database = std::filesystem::absolute(*file);
  const std::filesystem::path config = std::filesystem::path(*dir) / "Config";
  const std::string settingsFile = (config / "Elmaris.ini").string();
  if (!MakeDirectories((config / "Databases").string(), 0700))
    throw EToolError("Не удалось создать папку " + (config / "Databases").string());

  IniDocument settings;
  if (std::filesystem::exists(settingsFile) && !settings.Load(settingsFile))
    throw EToolError("Не удалось прочитать " + settingsFile);
  std::string section = A.Option("--section").value_or("");
  if (section.empty()) {
    for (int n = 1; section.empty(); ++n)
      if (!settings.ValueExists("DATABASES", "DB" + std::to_string(n))) section = "DB" + std::to_string(n);
  }
  if (!ValidSection(section)) throw EToolError("Недопустимое имя раздела: " + section);
  if (settings.ValueExists("DATABASES", section) || settings.SectionExists(section))
    throw EToolError("Раздел уже зарегистрирован: " + section);

  TSqliteSuiteAdmin::CreateDatabase(database.string());
  const std::string connection = (config / "Databases" / section).string();
  const bool optional = !A.Option("--plain");
  if (auto r = WriteFileAtomic(connection, SqliteConnectionData(database.string(), optional), 0600); !r)
    throw EToolError("Не удалось записать " + connection + ": " + r.error);
  settings.WriteString("DATABASES", section, "");
  settings.WriteString(section, "NAME_DATABASE", A.Option("--name").value_or(database.stem().string()));
  settings.WriteString(section, "CLSID", std::string(kSqliteDriverId));
  if (auto r = settings.Save(settingsFile, CodePage::Utf8, 0600); !r)
    throw EToolError("Не удалось записать " + settingsFile + ": " + r.error);
  Out << "База данных создана: " << database.string() << "\nРаздел: " << section << "\n";
  return 0;
}

int User(const TArgs& A, int InputFd, std::ostream& Out, std::ostream& Err) {
  if (A.positional.size() != 4) throw EToolError(kUsage);
  const std::string& verb = A.positional[1];
  TSqliteSuiteAdmin admin(A.positional[2]);
  const std::string& login = A.positional[3];
  if (verb == "add") {
    admin.AddUser(login, ReadPassword(InputFd, Err));
    Out << "Пользователь добавлен: " << login << "\n";
  } else if (verb == "passwd") {
    admin.SetPassword(login, ReadPassword(InputFd, Err));
    Out << "Пароль изменён: " << login << "\n";
  } else if (verb == "deny-menu") {
    const bool allow = A.Option("--allow").has_value();
    admin.SetMenuDenied(login, !allow);
    Out << (allow ? "Команды комплекса разрешены: " : "Команды комплекса запрещены: ") << login << "\n";
  } else {
    throw EToolError(kUsage);
  }
  return 0;
}

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

int List(const TArgs& A, std::ostream& Out) {
  const std::string& what = A.positional[0];
  if (A.positional.size() != (what == "groups" ? 3u : 2u)) throw EToolError(kUsage);
  TSqliteSuiteAdmin admin(A.positional[1]);
  if (what == "users") {
    for (const TSuiteUserInfo& u : admin.Users())
      Out << u.Login << (u.MenuDenied ? "\tкоманды запрещены" : "") << "\n";
  } else if (what == "journal") {
    for (const TSuiteJournalEntry& e : admin.Journal()) {
      const TDateParts t = DecodeDateTime(e.Time);
      char when[32];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                    t.Second);
      Out << e.Id << "\t" << when << "\t" << e.User << "\t" << OneLine(e.Text) << "\n";
    }
  } else if (what == "devices") {
    const auto devices = admin.Session()->Devices();
    for (int i = 0, n = devices->Count(); i < n; ++i) {
      const auto d = devices->DeviceByIndex(i);
      Out << d->Id() << "\t" << OneLine(d->Name()) << "\t" << OneLine(d->TypeText()) << "\t"
          << d->ParameterGroups()->Count() << "\n";
    }
  } else {
    char* end = nullptr;
    const long long id = std::strtoll(A.positional[2].c_str(), &end, 10);
    if (*end != '\0') throw EToolError("Неверный номер устройства: " + A.positional[2]);
    const auto device = admin.Session()->Devices()->DeviceById(id);
    if (!device) throw EToolError("Нет устройства " + A.positional[2]);
    const auto groups = device->ParameterGroups();
    for (int i = 0, n = groups->Count(); i < n; ++i) {
      const auto g = groups->GroupByIndex(i);
      Out << g->Id() << "\t" << g->Position() << "\t" << OneLine(g->Name()) << "\t" << g->Parameters()->Count()
          << "\t" << OneLine(g->Text()) << "\n";
    }
  }
  return 0;
}

}  // namespace

int RunSuiteTool(const std::vector<std::string>& Args, int InputFd, std::ostream& Out, std::ostream& Err) {
  try {
    if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
      Out << kUsage;
      return 0;
    }
    const TArgs a = Split(Args, {"--plain", "--allow"});
    if (a.positional.empty()) throw EToolError(kUsage);
    const std::string& command = a.positional[0];
    if (command == "init" && a.positional.size() == 1) return Init(a, Out);
    if (command == "user" && a.positional.size() >= 2) return User(a, InputFd, Out, Err);
    if (command == "users" || command == "devices" || command == "groups" || command == "journal") return List(a, Out);
    throw EToolError(kUsage);
  } catch (const std::exception& e) {
    Err << e.what() << (std::string_view(e.what()).ends_with("\n") ? "" : "\n");
    return 1;
  }
}
