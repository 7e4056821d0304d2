#include "app/project_file.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/app_context.h"
#include "app/config.h"
#include "app/connect_controller.h"
#include "app/service_windows_core.h"
#include "common/ini_document.h"
#include "common/text_line.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

namespace {

constexpr std::string_view kCommon = "COMMON";
constexpr std::string_view kComments = "ADAPTER_COMMENTS";
constexpr std::string_view kDeviceType = "LKX";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The dialled numbers are a comma text: an entry with a blank or a comma
// of its own is quoted.
std::string FirstListEntry(const std::string& list) {
  const std::vector<std::string> items = CommaTextToList(list);
  return items.empty() ? std::string() : items.front();
}

// The list with its first entry replaced by Number (or Number alone).
std::string ReplaceFirstEntry(const std::string& list, const std::string& number) {
  std::vector<std::string> items = CommaTextToList(list);
  if (items.empty())
    items.push_back(number);
  else
    items.front() = number;
  return ListToCommaText(items);
}

void Fail(const std::string& text) { UserInterface().MessageBox(text, "Ошибка", mb::Ok | mb::IconError); }

// A text of the project as the user finds it: the adapter's comment (or,
// past the adapters of Image, the comment that has no adapter), the
// connection setting, or the key of a section another program keeps.
std::string ProjectTextName(std::string_view Section, std::string_view Key, const TOkv33042LKEprom* Image) {
  if (SameName(Section, kComments) && !Key.empty() && Key.size() < 6 &&
      Key.find_first_not_of("0123456789") == std::string::npos) {
    const int index = std::stoi(std::string(Key)) - 1;
    if (Image != nullptr && index >= static_cast<int>(Image->Adapters.size()))
      return "[" + std::string(kComments) + "] " + std::string(Key) + ": " + AdapterCommentName(*Image, index);
    return "адаптер " + std::string(Key) + ", комментарий";
  }
  if (SameName(Section, kConfigSection) && !Key.empty()) return SettingName(std::string(Key));
  return "[" + OneLine(Section) + "]" + (Key.empty() ? "" : " " + OneLine(Key));
}

// The question before a project goes out of Windows-1251: which texts make
// it, and what the file becomes, so that the user may change them instead.
std::string OutsideCodePageQuestion(const std::string& FileName, CodePage Page,
                                    const std::vector<IniDocument::TOutsideText>& Outside,
                                    const TOkv33042LKEprom* Image) {
  constexpr size_t kShown = 10;
  std::string text = "В кодировке " + CodePageName(Page) + ", в которой записывается проект, нет знаков этих текстов:";
  for (size_t i = 0; i < Outside.size() && i < kShown; ++i) {
    const IniDocument::TOutsideText& t = Outside[i];
    const std::string control = FirstControlCharacter(t.Character);
    text += "\r" + ProjectTextName(t.Section, t.Key, Image) + " «" + PlainLine(t.Text) + "»: знак " +
            (control.empty() ? "«" + PlainLine(t.Character) + "»" : control);
  }
  if (Outside.size() > kShown) text += "\rи ещё " + std::to_string(Outside.size() - kShown);
  return text + "\rФайл " + FileName +
         " будет записан целиком в UTF-8 (с меткой UTF-8 в начале): программа, которая читает проекты в " +
         CodePageName(Page) + ", покажет его русские тексты искажёнными.\rЗаписать проект в UTF-8? «Нет»: файл останется "
         "прежним, а эти тексты можно изменить.";
}

// The comments the file holds with a character no text holds, which the
// save would write blanked (the one-line rule replaced it when the project
// was opened), one a line: "адаптер 2, комментарий «Р­С‚Р°Р¶»: знак U+00AD (SHY)".
std::string BlankedTexts(const IniDocument& Before, const IniDocument& After, const TOkv33042LKEprom* Image) {
  std::string said;
  for (const auto& [key, old] : Before.SectionValues(kComments)) {
    const std::optional<std::string> now = After.Value(kComments, key);
    if (!now || *now == old || PlainLine(old) != *now) continue;
    said += "\r" + ProjectTextName(kComments, key, Image) + " «" + PlainLine(old) + "»: знак " +
            PlainLineReplaced(old);
  }
  return said;
}

std::string BlankedQuestion(const std::string& FileName, const std::string& Blanked) {
  return "В файле " + FileName + " у этих текстов есть знаки, которых не может быть в строке; при открытии проекта они "
         "заменены пробелами, и запись сохранит замену навсегда:" + Blanked +
         "\rЗаписать проект? «Нет»: файл останется прежним.";
}

enum class TProjectRead { Done, Failed, NotRead };

// The project's text, read once as a whole in Windows-1251 or UTF-8 as its
// bytes say, or as the user answers where they read both ways.
// ReadIn gets the reading taken, which the file goes back in.
TProjectRead ReadProject(TAppContext& Context, const std::string& FileName, IniDocument& Ini,
                         TFileCodePage& ReadIn) {
  std::string error;
  const std::optional<std::string> bytes = ReadWholeFile(FileName, &error);
  if (!bytes) {
    Fail("Не удалось прочитать файл " + FileName + "\r" + error);
    return TProjectRead::Failed;
  }
  const auto name = [](std::string_view Section, std::string_view Key) {
    return ProjectTextName(Section, Key, nullptr);
  };
  const std::optional<std::string> text = WindowsFileText(
      *bytes, CodePage::Windows1251,
      Context.Readings.For(FileName, [name](const TTwoReadings& R) { return FirstDifferingEntry(R, name); }),
      &ReadIn);
  if (!text) return TProjectRead::NotRead;
  Ini.Parse(*text);
  return TProjectRead::Done;
}

}  // namespace

bool SaveProject(TAppContext& Context, const std::string& FileName) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  std::string image;
  device->BuildImage(image);
  if (image.empty()) {
    Fail("Не удалось построить образ конфигурации: " + device->LastResult().Text);
    return false;
  }
  IniDocument ini;
  // A new project is in Windows-1251, as the older tools read it; an
  // existing one goes back as it was read, so that the bytes of the
  // sections other programs keep stay as they are beside the new texts.
  TFileCodePage as = NewFileIn(CodePage::Windows1251);
  // An existing file that cannot be read is never replaced: its other sections would be lost.
  if (Exists(FileName) && ReadProject(Context, FileName, ini, as) != TProjectRead::Done) return false;
  const IniDocument before = ini;
  ini.WriteString(kCommon, "DEV_TYPE", kDeviceType);
  if (!Context.ControllerVersion().Text.empty()) ini.WriteString(kCommon, "VERSION", Context.ControllerVersion().Text);
  if (!WriteConfigKeys(ini, Context.Secrets(), TConfigKeys::Project, Context.AppConfig)) {
    Fail("Не удалось защитить пароли проекта: нет ключа " + Context.Secrets().KeyFile());
    return false;
  }
  if (Context.DialNumber != nullptr)
    ini.WriteString(kConfigSection, "PhoneNumber", *Context.DialNumber);
  else if (const std::string first = FirstListEntry(Context.AppConfig.PhoneNumbers); !first.empty())
    ini.WriteString(kConfigSection, "PhoneNumber", first);
  ini.WriteString(kCommon, "EPROM", image);

  const TOkv33042LKXEprom* eprom = device->Eprom();
  if (eprom != nullptr && eprom->HasAdapterComments()) {
    const std::vector<std::string>& comments = *eprom->AdapterComments;
    ini.WriteInteger(kComments, "COUNT", static_cast<long long>(comments.size()));
    for (size_t i = 0; i < comments.size(); ++i)
      ini.WriteString(kComments, std::to_string(i + 1), OneLine(comments[i]));
  } else {
    ini.EraseSection(kComments);
  }
  // A comment read with a character no text holds was blanked when it was
  // opened; written now, the file loses that character for good.
  if (const std::string blanked = BlankedTexts(before, ini, eprom); !blanked.empty() &&
      UserInterface().MessageBox(BlankedQuestion(FileName, blanked), "Подтверждение",
                                 mb::YesNo | mb::IconWarning | mb::DefButton2) != mb::IdYes)
    return false;
  // «Нет» the default: a Return out of habit leaves the file in its code page.
  if (const auto outside = ini.TextsOutside(as.Page); !outside.empty()) {
    if (UserInterface().MessageBox(OutsideCodePageQuestion(FileName, as.Page, outside, eprom), "Подтверждение",
                                   mb::YesNo | mb::IconWarning | mb::DefButton2) != mb::IdYes)
      return false;
    as = {CodePage::Utf8, true};
  }
  if (FileResult r = ini.Save(FileName, as); !r) {
    Fail("Не удалось записать файл " + FileName + "\r" + r.error);
    return false;
  }
  // Its bytes may read both ways: opened again by this program, they read as written.
  if (const auto written = ReadWholeFile(FileName); written && !as.Marked)
    Context.Readings.Wrote(FileName, *written, as.Page);
  return true;
}

bool LoadProject(TAppContext& Context, const std::string& FileName) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  IniDocument ini;
  TFileCodePage readIn;
  if (ReadProject(Context, FileName, ini, readIn) != TProjectRead::Done) return false;
  const std::string type = ini.ReadString(kCommon, "DEV_TYPE", kDeviceType);
  if (type != kDeviceType) {
    UserInterface().MessageBox(type, "Недопустимый тип устройства !", mb::Ok | mb::IconError);
    return false;
  }
  std::optional<TVersion> version;
  if (const std::string text = ini.ReadString(kCommon, "VERSION"); !text.empty()) {
    version = ParseVersion(text);
    if (!IsSupportedVersion(*version)) {
      UserInterface().MessageBox(text, "Неизвестная версия устройства !", mb::Ok | mb::IconError);
      return false;
    }
  }

  TConfig config = Context.AppConfig;
  // A text the settings file could not keep is left out here, where the
  // user learns which; taken, it would fail every later save of the settings.
  std::vector<std::string> refused;
  ReadConfigKeys(ini, Context.Secrets(), TConfigKeys::Project, config, &refused);
  std::string number = ini.ReadString(kConfigSection, "PhoneNumber");
  if (const std::string problem = SettingTextProblem("PhoneNumber", number); !problem.empty()) {
    refused.push_back(RefusedSettingText("PhoneNumber", number, problem));
    number.clear();
  }
  // The user's socket password never goes with a project to another host,
  // and a project's password never stays with the user's own address (the
  // project's address left out above): the two are taken together or not.
  if (const std::string address = ini.ReadString(kConfigSection, "SocketAddr"); !address.empty()) {
    const auto stored = ini.Value(kConfigSection, "SocketPwd");
    if (!SettingTextProblem("SocketAddr", address).empty())
      config.SocketPwd = Context.AppConfig.SocketPwd;
    else if (!stored || !Context.Secrets().Unprotect(*stored))
      config.SocketPwd.clear();
  }

  const std::string image = ini.ReadString(kCommon, "EPROM");
  if (image.empty()) {
    Fail("В файле " + FileName + " нет образа конфигурации");
    return false;
  }
  // A free-standing controller holds the image while it is checked.
  auto holder = std::make_unique<TOkv33042LKX>();
  holder->ParseImage(image, 0);
  if (holder->LastImageRejected()) {
    Fail("Образ конфигурации в файле " + FileName + " не принят: " + holder->LastResult().Text);
    return false;
  }
  TFlattenedComments flattened;
  if (ini.SectionExists(kComments)) {
    const long long count = ini.ReadInteger(kComments, "COUNT", 0);
    TOkv33042LKXEprom* eprom = holder->Eprom();
    const long long limit = std::min<long long>(count, eprom->GetMaxAdapterCount());
    for (long long i = 0; i < limit; ++i)
      flattened.Set(*eprom, static_cast<int>(i), ini.ReadString(kComments, std::to_string(i + 1)));
  }

  // Accepted: everything is taken over now.
  device->SetEprom(*holder->GetEprom());
  device->SetLastResult(holder->LastResult());
  if (device->KeepLoadedImage) device->SetLoadedImage(image);
  if (version) {
    Context.SetControllerVersion(*version);
  } else {
    TVersion kept = Context.ControllerVersion();
    kept.Text.clear();
    Context.SetControllerVersion(kept);
  }
  if (!number.empty()) {
    if (Context.DialNumber != nullptr)
      *Context.DialNumber = number;
    else
      config.PhoneNumbers = ReplaceFirstEntry(config.PhoneNumbers, number);
  }
  Context.AppConfig = config;
  std::string said;
  if (!refused.empty()) {
    said = "Проект открыт, но эти настройки связи из файла " + FileName + " не взяты (остались прежние):";
    for (const std::string& line : refused) said += "\r" + line;
  }
  if (!flattened.Empty()) said += (said.empty() ? "" : "\r") + flattened.Text();
  if (!said.empty()) UserInterface().MessageBox(said, "Внимание", mb::Ok | mb::IconWarning);
  return true;
}
