#include "suite/tool/suite_tool.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/secret_store.h"
#include "common/code_page.h"
#include "common/text_line.h"
#include "common/file_io.h"
#include "common/system_error_text.h"
#include "common/ini_document.h"
#include "controller/date_time.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/suite_session.h"

namespace {

const char* const kUsage =
    "Использование:\n"
    "  tunedesk-suite init --suite-dir ПАПКА --database ФАЙЛ [--name ИМЯ] [--section РАЗДЕЛ] [--plain]\n"
    "                       [--codepage windows-1251|utf-8]\n"
    "  tunedesk-suite user add ФАЙЛ ЛОГИН\n"
    "  tunedesk-suite user passwd ФАЙЛ ЛОГИН\n"
    "  tunedesk-suite user deny-menu ФАЙЛ ЛОГИН [--allow]\n"
    "  tunedesk-suite users ФАЙЛ\n"
    "  tunedesk-suite devices ФАЙЛ\n"
    "  tunedesk-suite groups ФАЙЛ ID-УСТРОЙСТВА\n"
    "  tunedesk-suite journal ФАЙЛ\n"
    "Пароль читается с терминала без отображения или строкой со стандартного входа.\n"
    "После \"--\" параметров больше нет: так задаётся имя, начинающееся с \"--\".\n";

// The longest name of a database and path of a file or folder taken.
constexpr size_t kMaxNameLength = 100;
constexpr size_t kMaxPathLength = 4096;

class EToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text from the command line as an error message may show it.
std::string Shown(std::string_view Text) {
  return IsPlainText(Text) && Utf8Length(Text) <= kMaxNameLength ? std::string(Text) : "(недопустимый текст)";
}

// One line from the descriptor, without its line end; nullopt at the end of
// input. A line longer than a password may be is read to its end and refused.
std::optional<std::string> ReadLine(int Fd) {
  constexpr size_t kMaxBytes = 4 * kMaxPasswordLength + 1;  // room for the line end
  std::string line;
  bool tooLong = false;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(Fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      line += c;
      break;
    }
    if (line.size() < kMaxBytes) line += c; else tooLong = true;
  }
  if (tooLong) throw EToolError("Пароль длиннее " + std::to_string(kMaxPasswordLength) + " символов");
  if (line.empty()) return std::nullopt;
  if (line.back() == '\n') line.pop_back();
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

const std::vector<std::string> kValuedOptions = {"--suite-dir", "--database", "--name", "--section", "--codepage"};
const std::vector<std::string> kFlagOptions = {"--plain", "--allow"};

bool OneOf(const std::vector<std::string>& List, const std::string& Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

// Options among the positional arguments: "--key value" or "--flag", each
// at most once. "--" ends the options, so that a login or a file name may
// begin with "--".
struct TArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::optional<std::string> Option(const std::string& key) const {
    for (const auto& [k, v] : options)
      if (k == key) return v;
    return std::nullopt;
  }
  // Refuses every option but these.
  void Allow(const std::vector<std::string>& Keys) const {
    for (const auto& [k, v] : options)
      if (!OneOf(Keys, k)) throw EToolError("Параметр не подходит к команде: " + k);
  }
};

TArgs Split(const std::vector<std::string>& Args) {
  TArgs out;
  bool options = true;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (!options || a.rfind("--", 0) != 0) {
      out.positional.push_back(a);
      continue;
    }
    if (!OneOf(kValuedOptions, a) && !OneOf(kFlagOptions, a)) throw EToolError("Неизвестный параметр: " + Shown(a));
    if (out.Option(a)) throw EToolError("Параметр указан дважды: " + a);
    if (OneOf(kFlagOptions, a)) {
      out.options.emplace_back(a, "");
      continue;
    }
    if (i + 1 >= Args.size()) throw EToolError("Нет значения у " + a);
    out.options.emplace_back(a, Args[++i]);
  }
  return out;
}

// Throws the reason when the text cannot be kept.
void Check(std::string_view What, const std::string& Text, size_t MaxCharacters) {
  if (std::string why = CheckSuiteText(What, Text, MaxCharacters); !why.empty()) throw EToolError(why);
}

// What a failed "init" made goes again: the files it wrote and the folders it
// created, deepest first (a folder only while it is empty).
class TMadeByInit {
 public:
  ~TMadeByInit() {
    if (kept_) return;
    std::error_code ec;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) std::filesystem::remove(*it, ec);
  }
  // The folders of Path that do not exist yet, outermost first.
  void Folders(const std::filesystem::path& Path) {
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    for (std::filesystem::path p = Path; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    made_.insert(made_.end(), missing.rbegin(), missing.rend());
  }
  void File(const std::filesystem::path& Path) { made_.push_back(Path); }
  void Keep() { kept_ = true; }

 private:
  std::vector<std::filesystem::path> made_;
  bool kept_ = false;
};

int Init(const TArgs& A, std::ostream& Out) {
  A.Allow({"--suite-dir", "--database", "--name", "--section", "--plain", "--codepage"});
  const auto dir = A.Option("--suite-dir");
  const auto file = A.Option("--database");
  if (!dir || !file) throw EToolError(kUsage);
  // Each of them ends up on a line of a settings file.
  Check("Путь к папке комплекса", *dir, kMaxPathLength);
  Check("Путь к файлу базы данных", *file, kMaxPathLength);
  if (const auto name = A.Option("--name")) Check("Название базы данных", *name, kMaxNameLength);
  const auto given = A.Option("--section");
  if (given && given->empty()) throw EToolError("Пустое имя раздела не допускается");
  // The list of the databases has a section of its own in the same file.
  if (given && SameName(*given, "DATABASES")) throw EToolError("Имя раздела занято списком баз данных: " + *given);
  const std::filesystem::path database = std::filesystem::absolute(*file);
  const std::filesystem::path config = std::filesystem::path(*dir) / "Config";
  const std::string settingsFile = (config / "Elmaris.ini").string();

  // A file's failure text names the file and the reason; the messages add
  // only what failed.
  // The suite's file, in Windows-1251 (a new one too), read as its bytes
  // say. Where they read both ways a tool on a command line has no one to
  // ask: the new section in a guessed code page would stand beside the old
  // ones in another, and the whole file would read garbled either way. It is
  // refused, naming the file and both readings, until --codepage says which.
  std::optional<CodePage> told;
  if (const auto page = A.Option("--codepage")) {
    if (SameName(*page, "windows-1251") || SameName(*page, "cp1251"))
      told = CodePage::Windows1251;
    else if (SameName(*page, "utf-8") || SameName(*page, "utf8"))
      told = CodePage::Utf8;
    else
      throw EToolError("Неизвестная кодировка: " + Shown(*page) + " (допускается windows-1251 или utf-8)");
  }
  TSuiteSettings suite;
  if (std::filesystem::exists(settingsFile)) {
    std::string error, bothWays;
    const auto asTold = [&](const TTwoReadings& Readings) -> std::optional<CodePage> {
      if (told) return told == CodePage::Utf8 ? CodePage::Utf8 : Readings.Page;
      const TReadingSample sample = SuiteSettingsSample(Readings);
      bothWays = "Файл " + settingsFile + " записан без метки UTF-8, и его байты читаются и в кодировке " +
                 CodePageName(Readings.Page) + ", и в UTF-8, но по-разному (" + sample.Where + ": «" +
                 PlainLine(sample.InPage) + "» или «" + PlainLine(sample.InUtf8) +
                 "»): неизвестно, в какой кодировке дописать в него раздел, и файл не изменён. Укажите кодировку, "
                 "в которой он записан: --codepage windows-1251 или --codepage utf-8.";
      return std::nullopt;
    };
    std::optional<TSuiteSettings> read = ReadSuiteSettings(settingsFile, asTold, &error);
    if (!read) throw EToolError(bothWays.empty() ? "Не удалось прочитать " + error : bothWays);
    suite = std::move(*read);
  }
  IniDocument& settings = suite.Ini;
  std::string section = given.value_or("");
  if (section.empty()) {
    for (int n = 1; section.empty(); ++n)
      if (!settings.ValueExists("DATABASES", "DB" + std::to_string(n))) section = "DB" + std::to_string(n);
  }
  if (!ValidSection(section)) throw EToolError("Недопустимое имя раздела: " + Shown(section));
  if (settings.ValueExists("DATABASES", section) || settings.SectionExists(section))
    throw EToolError("Раздел уже зарегистрирован: " + section);

  settings.WriteString("DATABASES", section, "");
  settings.WriteString(section, "NAME_DATABASE", A.Option("--name").value_or(database.stem().string()));
  settings.WriteString(section, "CLSID", std::string(kSqliteDriverId));
  // Refused before anything is made: a text the file's code page cannot hold.
  if (std::string outside = SuiteSettingsOutside(suite, settingsFile); !outside.empty()) {
    std::replace(outside.begin(), outside.end(), '\r', '\n');
    throw EToolError(outside);
  }

  TMadeByInit made;
  made.Folders(config / "Databases");
  errno = 0;
  if (!MakeDirectories((config / "Databases").string(), 0700)) {
    // Without a failed call the way was blocked by something not a folder.
    const int reason = errno != 0 ? errno : ENOTDIR;
    throw EToolError("Не удалось создать папку " + (config / "Databases").string() + ": " + SystemErrorText(reason));
  }
  TSqliteSuiteAdmin::CreateDatabase(database.string());
  for (const char* suffix : {"", "-wal", "-shm"}) made.File(database.string() + suffix);
  const std::string connection = (config / "Databases" / section).string();
  const bool optional = !A.Option("--plain");
  if (auto r = WriteFileAtomic(connection, SqliteConnectionData(database.string(), optional), 0600); !r)
    throw EToolError("Не удалось записать " + r.error);
  made.File(connection);
  if (auto r = SaveSuiteSettings(suite, settingsFile); !r) throw EToolError("Не удалось записать " + r.error);
  made.Keep();
  Out << "База данных создана: " << database.string() << "\nРаздел: " << section << "\n";
  return 0;
}

int User(const TArgs& A, int InputFd, std::ostream& Out, std::ostream& Err) {
  if (A.positional.size() != 4) throw EToolError(kUsage);
  const std::string& verb = A.positional[1];
  A.Allow(verb == "deny-menu" ? std::vector<std::string>{"--allow"} : std::vector<std::string>{});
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


int List(const TArgs& A, std::ostream& Out) {
  const std::string& what = A.positional[0];
  if (A.positional.size() != (what == "groups" ? 3u : 2u)) throw EToolError(kUsage);
  A.Allow({});
  TSqliteSuiteAdmin admin(A.positional[1]);
  if (what == "users") {
    for (const TSuiteUserInfo& u : admin.Users())
      Out << PlainLine(u.Login) << (u.MenuDenied ? "\tкоманды запрещены" : "") << "\n";
  } else if (what == "journal") {
    for (const TSuiteJournalEntry& e : admin.Journal()) {
      const TDateParts t = DecodeDateTime(e.Time);
      char when[32];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                    t.Second);
      Out << e.Id << "\t" << when << "\t" << PlainLine(e.User) << "\t" << PlainLine(e.Text) << "\n";
    }
  } else if (what == "devices") {
    const auto devices = admin.Session()->Devices();
    for (int i = 0, n = devices->Count(); i < n; ++i) {
      const auto d = devices->DeviceByIndex(i);
      Out << d->Id() << "\t" << PlainLine(d->Name()) << "\t" << PlainLine(d->TypeText()) << "\t"
          << d->ParameterGroups()->Count() << "\n";
    }
  } else {
    char* end = nullptr;
    const long long id = std::strtoll(A.positional[2].c_str(), &end, 10);
    if (*end != '\0') throw EToolError("Неверный номер устройства: " + Shown(A.positional[2]));
    const auto device = admin.Session()->Devices()->DeviceById(id);
    if (!device) throw EToolError("Нет устройства " + Shown(A.positional[2]));
    const auto groups = device->ParameterGroups();
    for (int i = 0, n = groups->Count(); i < n; ++i) {
      const auto g = groups->GroupByIndex(i);
      Out << g->Id() << "\t" << g->Position() << "\t" << PlainLine(g->Name()) << "\t" << g->Parameters()->Count()
          << "\t" << PlainLine(g->Text()) << "\n";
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
    const TArgs a = Split(Args);
    if (a.positional.empty()) throw EToolError(kUsage);
    const std::string& command = a.positional[0];
    if (command == "init" && a.positional.size() == 1) return Init(a, Out);
    if (command == "user" && a.positional.size() >= 2) return User(a, InputFd, Out, Err);
    if (command == "users" || command == "devices" || command == "groups" || command == "journal") return List(a, Out);
    throw EToolError(kUsage);
  } catch (const std::exception& e) {
    Err << e.what() << (std::string_view(e.what()).ends_with("\n") ? "" : "\n");
    return 1;
  } catch (...) {
    Err << "Непредвиденная ошибка\n";
    return 1;
  }
}
