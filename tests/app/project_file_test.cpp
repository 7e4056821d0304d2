// Project files: a Windows-1251 file with a Russian comment read and written
// back with what the program does not know kept; refused projects change
// nothing; passwords stay protected and the socket password never travels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_test_support.h"
#include "app/project_file.h"
#include "app/service_windows_core.h"
#include "common/code_page.h"
#include "editions/okv33042_lkx.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class Project : public ::testing::Test {
 public:
  Project() {
    for (int code : {1, 5}) source.Eprom()->Adapters.push_back(CreateAdapterOfType(code, source.Eprom()));
    source.BuildImage(image);
    context.SetCurrentDevice(&device);
    context.AppConfig.PersonName = "Оператор";
    context.AppConfig.PhoneNumbers = "111,222";
    context.AppConfig.SocketPwd = "mine";
  }

  // The golden project in UTF-8; written to disk in Windows-1251.
  std::string Golden(const std::string& config = {}) const {
    return "[COMMON]\r\nDEV_TYPE=LKX\r\nVERSION=24.16X\r\nEPROM=" + image +
           "\r\n[Config]\r\n" +
           (config.empty() ? "Port=COM3\r\nSpeed=9600\r\nDataBits=8\r\nStopBits=0\r\nParity=2\r\nTimeOut=5\r\n"
                             "TransactionCount=4\r\nOkv2Protocol=1\r\nAbonent=12\r\nBlockSize=64\r\n"
                             "OkvPassword=313233\r\nUseDTR=1\r\nUseCD=0\r\nSocketAddr=\r\nSocketPwd=\r\nPortType=0\r\n"
                             "UseProxy=0\r\nPortActive=1\r\nComplexCommand=1\r\nPhoneNumber=89001234567\r\n"
                           : config) +
           "[ADAPTER_COMMENTS]\r\nCOUNT=2\r\n1=Счётчик в щитовой №1\r\n2=\r\n[Отчёт]\r\nКлюч=значение; не трогать\r\n";
  }
  void WriteProject(const std::string& utf8) { ASSERT_TRUE(WriteFileAtomic(file, FromUtf8(utf8, CodePage::Windows1251))); }
  std::string DeviceImage() {
    std::string text;
    device.BuildImage(text);
    return text;
  }

  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  TAppContext context{dir.File("secret.key")};
  TOkv33042LKX source;
  TOkv33042LKX device;
  std::string image;
  std::string file = dir.File("объект.mpx");
};

TEST_F(Project, Windows1251FileRoundTrip) {
  WriteProject(Golden());
  ASSERT_TRUE(LoadProject(context, file));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(device.Eprom()->Adapters.size(), 2u);
  EXPECT_EQ(device.Eprom()->GetAdapterComment(0), "Счётчик в щитовой №1");
  EXPECT_EQ(device.Eprom()->GetAdapterComment(1), "");
  EXPECT_EQ(DeviceImage(), image);
  EXPECT_EQ(context.ControllerVersion(), (TVersion{"24.16X", 24, 16, "X"}));
  const TConfig& c = context.AppConfig;
  EXPECT_EQ(c.Port, "COM3");
  EXPECT_EQ(c.Speed, 9600);
  EXPECT_EQ(c.Parity, 2);
  EXPECT_EQ(c.TimeOut, 5);
  EXPECT_EQ(c.TransactionCount, 4);
  EXPECT_EQ(c.Okv2Protocol, 1);
  EXPECT_EQ(c.Abonent, 12);
  EXPECT_EQ(c.BlockSize, 64);
  EXPECT_EQ(c.OkvPassword, "313233");
  EXPECT_FALSE(c.UseCD);
  EXPECT_TRUE(c.PortActive && c.ComplexCommand);
  EXPECT_EQ(c.PersonName, "Оператор");  // not a project key
  EXPECT_EQ(c.PhoneNumbers, "89001234567,222");
  EXPECT_EQ(c.SocketPwd, "");  // the project holds an empty one

  ASSERT_TRUE(SaveProject(context, file));
  const std::string bytes = apptest::Read(file);
  EXPECT_FALSE(IsValidUtf8(bytes));
  EXPECT_NE(bytes.find(FromUtf8("1=Счётчик в щитовой №1", CodePage::Windows1251)), std::string::npos);
  // Line by line the file is the golden one; only the password is now protected.
  std::vector<std::string> saved = Lines(ToUtf8(bytes, CodePage::Windows1251));
  std::vector<std::string> golden = Lines(Golden());
  ASSERT_EQ(saved.size(), golden.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    if (golden[i] == "OkvPassword=313233") {
      EXPECT_TRUE(TSecretStore::IsProtected(saved[i].substr(12))) << saved[i];
      continue;
    }
    EXPECT_EQ(saved[i], golden[i]);
  }
  // And it loads again to the same.
  const TConfig before = context.AppConfig;
  ASSERT_TRUE(LoadProject(context, file));
  EXPECT_EQ(context.AppConfig, before);
  EXPECT_EQ(DeviceImage(), image);
}

// Windows-1251 texts that are valid UTF-8 by chance (a capital letter
// before «№», «»», «Ё», a dash or a quote), saved by the program or written
// by another one, open as they were; the file keeps Windows-1251. A file
// the program saved reads so again without a question; where every byte of
// a file reads as UTF-8 too, another copy of the program asks, and «Да»
// reads it as written.
TEST_F(Project, AWindows1251TextThatLooksLikeUtf8OpensAsItWas) {
  const char* comments[] = {"Д№5", "В«1»", "ЖЁ", "Г—4", "Счётчик в щитовой №1"};
  for (const char* comment : comments) {
    SCOPED_TRACE(comment);
    for (const bool byOtherProgram : {false, true}) {
      SCOPED_TRACE(byOtherProgram ? "written by another program" : "saved");
      ui.Shown.clear();
      if (byOtherProgram) {
        std::string golden = Golden();
        golden.replace(golden.find("Счётчик в щитовой №1"), std::string("Счётчик в щитовой №1").size(), comment);
        WriteProject(golden);
      } else {
        device.Eprom()->Assign(*source.Eprom());
        device.Eprom()->SetAdapterComment(0, comment);
        ASSERT_TRUE(SaveProject(context, file));
        EXPECT_TRUE(ui.Shown.empty());
      }
      const std::string bytes = apptest::Read(file);
      EXPECT_NE(bytes.find("1=" + FromUtf8(comment, CodePage::Windows1251) + "\r\n"), std::string::npos);
      EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
      device.Eprom()->SetAdapterComment(0, "");
      ASSERT_TRUE(LoadProject(context, file));
      EXPECT_TRUE(ui.Shown.empty());
      EXPECT_EQ(device.Eprom()->GetAdapterComment(0), comment);

      TAppContext another(dir.File("secret.key"));
      another.SetCurrentDevice(&device);
      device.Eprom()->SetAdapterComment(0, "");
      ui.Answer = mb::IdYes;
      ASSERT_TRUE(LoadProject(another, file));
      ui.Answer = mb::IdOk;
      EXPECT_EQ(device.Eprom()->GetAdapterComment(0), comment);
      EXPECT_EQ(ui.Shown.size(), IsValidUtf8(bytes) ? 1u : 0u);
      for (const apptest::TShownMessage& m : ui.Shown)
        EXPECT_NE(m.Text.find("«" + Windows1251ToText(FromUtf8(comment, CodePage::Windows1251)) + "»"),
                  std::string::npos);
      ui.Shown.clear();
    }
  }
}

// Projects the program's earlier builds wrote (UTF-8 without the mark
// whenever one text was outside Windows-1251), one a UTF-8 text editor saved,
// and Windows-1251 ones whose bytes happen to be valid UTF-8 or hold a soft
// hyphen: each opens as written where its bytes prove how, or after a
// question that shows one of its texts in both readings, and saved unedited
// it gives every text back as written when opened again: no byte blanked.
TEST_F(Project, EveryProjectOpensAndSavesAsWritten) {
  struct TRow {
    const char* Name;
    bool Utf8;   // the file's bytes are UTF-8
    bool Asked;  // both readings stand, so the user is asked
    std::vector<std::string> Comments;
    std::string Key, Value;         // another program's section and key=value
    std::vector<std::string> Read;  // the comments as they open
    const char* Named;              // what the notice at opening names
  };
  const TRow rows[] = {
      // «И» D0 98, «‘» E2 80 98: a byte Windows-1251 does not define.
      {"earlier build, «м²»",
       true,
       false,
       {"Электросчётчик И-1 ‘щит’", "Площадь 5 м²"},
       "Отчёт",
       "Счётчик квартиры №5=Тариф «Ёж»",
       {},
       nullptr},
      // «Э» D0 AD would read as «Р» and a soft hyphen.
      {"UTF-8 Cyrillic without the mark",
       true,
       true,
       {"Счётчик квартиры №5", "Эл. щит"},
       "Отчёт",
       "Ключ=значение",
       {},
       nullptr},
      {"«Д№5» in Windows-1251", false, true, {"Д№5", "ЖЁ"}, "Д№", "В«1=Г—4", {}, nullptr},
      {"Windows-1251 with a soft hyphen",
       false,
       false,
       {"Тепло\u00ADсчётчик", "Узел"},
       "Отчёт",
       "Ключ=значение",
       {"Тепло счётчик", "Узел"},
       "U+00AD (SHY)"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<std::string>& read = row.Read.empty() ? row.Comments : row.Read;
    std::string text =
        "[COMMON]\r\nDEV_TYPE=LKX\r\nVERSION=24.16X\r\nEPROM=" + image + "\r\n[ADAPTER_COMMENTS]\r\nCOUNT=2\r\n";
    for (size_t i = 0; i < row.Comments.size(); ++i) text += std::to_string(i + 1) + "=" + row.Comments[i] + "\r\n";
    text += "[" + row.Key + "]\r\n" + row.Value + "\r\n";
    const std::string bytes = row.Utf8 ? text : FromUtf8Exact(text, CodePage::Windows1251).value_or("");
    ASSERT_TRUE(WriteFileAtomic(file, bytes));
    ASSERT_EQ(IsValidUtf8(bytes), row.Utf8 || row.Asked);

    // A question about the reading is answered as the file is written; the
    // save's question about UTF-8 with «Да».
    bool utf8 = row.Utf8;
    ui.Respond = [&utf8](const apptest::TShownMessage& m) {
      if ((m.Flags & 0xF) == mb::YesNoCancel) return utf8 ? mb::IdNo : mb::IdYes;
      return (m.Flags & 0xF) == mb::YesNo ? mb::IdYes : mb::IdOk;
    };
    const auto questions = [&] {
      std::vector<std::string> asked;
      for (const apptest::TShownMessage& m : ui.Shown)
        if ((m.Flags & 0xF) == mb::YesNoCancel) asked.push_back(m.Text);
      return asked;
    };
    // The question shows one of the file's texts as written and as the other reading gives it.
    const auto showsBoth = [&](const std::string& said) {
      for (const std::string& t : std::vector<std::string>{row.Comments[0], row.Comments[1], row.Value}) {
        const std::string bytes = utf8 ? t : *FromUtf8Exact(t, CodePage::Windows1251);
        const std::string other = utf8 ? Windows1251ToText(bytes) : bytes;
        if (said.find("«" + t + "»") != std::string::npos && said.find("«" + other + "»") != std::string::npos)
          return true;
      }
      return false;
    };

    ui.Shown.clear();
    device.Eprom()->Assign(*source.Eprom());
    ASSERT_TRUE(LoadProject(context, file));
    EXPECT_EQ(questions().size(), row.Asked ? 1u : 0u);
    for (const std::string& q : questions()) EXPECT_TRUE(showsBoth(q)) << q;
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(device.Eprom()->GetAdapterComment(static_cast<int>(i)), read[i]);
    const auto notice = std::find_if(ui.Shown.begin(), ui.Shown.end(),
                                     [](const apptest::TShownMessage& m) { return m.Caption == "Внимание"; });
    if (row.Named) {
      ASSERT_NE(notice, ui.Shown.end());
      EXPECT_NE(notice->Text.find(row.Named), std::string::npos) << notice->Text;
      EXPECT_EQ(notice->Text.find("управляющие знаки"), std::string::npos) << notice->Text;
    } else {
      EXPECT_EQ(notice, ui.Shown.end()) << notice->Text;
    }

    // Saved unedited and opened again: every text as it opened, the other
    // program's section as written.
    ui.Shown.clear();
    ASSERT_TRUE(SaveProject(context, file));
    const std::string saved = apptest::Read(file);
    // Written back as it was read: UTF-8 stays UTF-8 without the mark.
    EXPECT_FALSE(saved.starts_with(kUtf8Mark));
    const std::string savedText = utf8 ? saved : Windows1251ToText(saved);
    EXPECT_NE(savedText.find("[" + row.Key + "]\r\n" + row.Value + "\r\n"), std::string::npos) << savedText;
    for (size_t i = 0; i < read.size(); ++i)
      EXPECT_NE(savedText.find(std::to_string(i + 1) + "=" + read[i] + "\r\n"), std::string::npos) << savedText;
    for (int i = 0; i < 2; ++i) device.Eprom()->SetAdapterComment(i, "");
    ui.Shown.clear();
    ASSERT_TRUE(LoadProject(context, file));
    for (const std::string& q : questions()) EXPECT_TRUE(showsBoth(q)) << q;
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(device.Eprom()->GetAdapterComment(static_cast<int>(i)), read[i]);
  }
}

// A project an earlier build wrote in UTF-8 without the mark and with no
// byte that proves it («Э» is D0 AD, «²» C2 B2): a Return on the reading
// question takes it as written, and saved unedited, whatever the save's
// question is answered, every text keeps every byte: no «Р» and soft hyphen
// blanked into D0 20.
TEST_F(Project, AReturnOnTheReadingQuestionKeepsEveryByte) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Comments;
    int SaveAnswer;  // 0: a Return
    bool Saved;      // the save writes the file
  };
  const TRow rows[] = {
      {"«м²», Return on the save's question", {"Эл. щит", "Площадь 5 м²"}, 0, true},
      {"«м²», «Да» on the save's question", {"Эл. щит", "Площадь 5 м²"}, mb::IdYes, true},
      {"every letter in Windows-1251", {"Эл. щит", "Счётчик квартиры №5"}, 0, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::string text =
        "[COMMON]\r\nDEV_TYPE=LKX\r\nVERSION=24.16X\r\nEPROM=" + image + "\r\n[ADAPTER_COMMENTS]\r\nCOUNT=2\r\n";
    for (size_t i = 0; i < row.Comments.size(); ++i) text += std::to_string(i + 1) + "=" + row.Comments[i] + "\r\n";
    text += "[Отчёт]\r\nЩит=Эл. щит\r\n";
    ASSERT_TRUE(WriteFileAtomic(file, text));
    ASSERT_EQ(text.find('\x98'), std::string::npos);
    context.Readings = TFileReadings();  // as after a new start

    ui.Respond = [&row](const apptest::TShownMessage& m) {
      const bool save = (m.Flags & 0xF) == mb::YesNo;
      return save && row.SaveAnswer != 0 ? row.SaveAnswer : apptest::ReturnAnswer(m.Flags);
    };
    ui.Shown.clear();
    device.Eprom()->Assign(*source.Eprom());
    ASSERT_TRUE(LoadProject(context, file));
    ASSERT_EQ(ui.Shown.size(), 1u);  // the reading question, and no notice of blanked characters
    EXPECT_EQ(ui.Shown[0].Flags & 0xF, mb::YesNoCancel);
    for (size_t i = 0; i < row.Comments.size(); ++i)
      EXPECT_EQ(device.Eprom()->GetAdapterComment(static_cast<int>(i)), row.Comments[i]);

    ui.Shown.clear();
    EXPECT_EQ(SaveProject(context, file), row.Saved);
    const std::string saved = apptest::Read(file);
    if (!row.Saved) EXPECT_EQ(saved, text);
    // Read as UTF-8, the file goes back in UTF-8 without the mark: each text
    // as its bytes stood.
    EXPECT_FALSE(saved.starts_with(kUtf8Mark));
    const bool utf8 = true;
    for (const std::string& t : {row.Comments[0], row.Comments[1], std::string("Щит=Эл. щит")})
      EXPECT_NE(saved.find(utf8 ? t : FromUtf8Exact(t, CodePage::Windows1251).value_or("?")), std::string::npos) << t;
    EXPECT_EQ(saved.find("\xD0 "), std::string::npos);

    for (int i = 0; i < 2; ++i) device.Eprom()->SetAdapterComment(i, "");
    ui.Shown.clear();
    ASSERT_TRUE(LoadProject(context, file));
    for (size_t i = 0; i < row.Comments.size(); ++i)
      EXPECT_EQ(device.Eprom()->GetAdapterComment(static_cast<int>(i)), row.Comments[i]);
  }
}

// One comment with a letter Windows-1251 lacks: the save names it (adapter
// and field) and says the file goes in UTF-8; «Нет» leaves the file as it
// was, «Да» writes it whole in UTF-8 after the mark, and every text, the
// other program's section too, opens as it was.
TEST_F(Project, ALetterOutsideWindows1251IsNamedAtTheSave) {
  WriteProject(Golden());
  const std::string before = apptest::Read(file);
  device.Eprom()->Assign(*source.Eprom());
  device.Eprom()->SetAdapterComment(0, "Узел учёта");
  device.Eprom()->SetAdapterComment(1, "Площадь 5 м²");
  ui.Answer = mb::IdNo;
  EXPECT_FALSE(SaveProject(context, file));
  ASSERT_EQ(ui.Shown.size(), 1u);
  const std::string& said = ui.Shown[0].Text;
  EXPECT_NE(said.find("адаптер 2, комментарий «Площадь 5 м²»: знак «²»"), std::string::npos) << said;
  EXPECT_EQ(said.find("адаптер 1"), std::string::npos) << said;
  EXPECT_NE(said.find("будет записан целиком в UTF-8"), std::string::npos) << said;
  EXPECT_EQ(ui.Shown[0].Flags & mb::YesNo, mb::YesNo);
  // «Нет» the default: a Return out of habit leaves the file as it is.
  EXPECT_EQ(ui.Shown[0].Flags & mb::DefButton2, mb::DefButton2);
  EXPECT_EQ(apptest::Read(file), before);

  ui.Shown.clear();
  ui.Answer = mb::IdYes;
  ASSERT_TRUE(SaveProject(context, file));
  EXPECT_EQ(ui.Shown.size(), 1u);
  const std::string bytes = apptest::Read(file);
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(bytes.find("2=Площадь 5 м²\r\n"), std::string::npos);
  device.Eprom()->SetAdapterComment(0, "");
  device.Eprom()->SetAdapterComment(1, "");
  ui.Shown.clear();
  ASSERT_TRUE(LoadProject(context, file));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(device.Eprom()->GetAdapterComment(0), "Узел учёта");
  EXPECT_EQ(device.Eprom()->GetAdapterComment(1), "Площадь 5 м²");
  EXPECT_NE(bytes.find("[Отчёт]\r\nКлюч=значение; не трогать"), std::string::npos);

  // The file now reads in UTF-8 after the mark, and goes back so, without
  // a word: another program's section keeps its bytes.
  device.Eprom()->SetAdapterComment(1, "Площадь 5 кв. м");
  ui.Shown.clear();
  ASSERT_TRUE(SaveProject(context, file));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(apptest::Read(file).starts_with(kUtf8Mark));
  EXPECT_NE(apptest::Read(file).find("[Отчёт]\r\nКлюч=значение; не трогать"), std::string::npos);
}

// A project of another program whose comments run past the image's
// adapters (COUNT=3 over 2): such a comment is kept, and the save's question
// names it by its key and says there is no such adapter, never as an
// adapter the user would look for in vain.
TEST_F(Project, ACommentPastTheAdaptersIsNamedByItsKey) {
  std::string golden = Golden();
  golden.replace(golden.find("COUNT=2\r\n"), 9, "COUNT=3\r\n");
  golden.replace(golden.find("2=\r\n"), 4, "2=\r\n3=Площадь 5 м²\r\n");
  ASSERT_TRUE(WriteFileAtomic(file, std::string(kUtf8Mark) + golden));
  ASSERT_TRUE(LoadProject(context, file));
  ASSERT_EQ(device.Eprom()->Adapters.size(), 2u);
  EXPECT_EQ(device.Eprom()->GetAdapterComment(2), "Площадь 5 м²");
  ui.Shown.clear();
  ui.Answer = mb::IdNo;
  // A new project is in Windows-1251, which lacks «²».
  EXPECT_FALSE(SaveProject(context, dir.File("новый.mpx")));
  ASSERT_EQ(ui.Shown.size(), 1u);
  const std::string& said = ui.Shown[0].Text;
  EXPECT_NE(
      said.find("[ADAPTER_COMMENTS] 3: комментарий 3 (адаптера 3 в конфигурации нет, их 2) «Площадь 5 м²»: знак «²»"),
      std::string::npos)
      << said;
  EXPECT_EQ(said.find("адаптер 3"), std::string::npos) << said;
}

TEST_F(Project, NewFileOrderAndWhatAnEmptyVersionKeeps) {
  device.Eprom()->Assign(*source.Eprom());
  ASSERT_TRUE(SaveProject(context, file));
  std::vector<std::string> lines = Lines(ToUtf8(apptest::Read(file), CodePage::Windows1251));
  std::erase(lines, std::string());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[COMMON]");
  EXPECT_EQ(lines[1], "DEV_TYPE=LKX");
  EXPECT_EQ(lines[2], "EPROM=" + image);  // no version known yet
  EXPECT_EQ(lines[3], "[Config]");
  EXPECT_EQ(lines[4], "Port=COM1");
  EXPECT_EQ(lines.back(), "PhoneNumber=111");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ADAPTER_COMMENTS]"), 0);

  // Over a file with a version and comments: the version stays, the comments go.
  WriteProject(Golden());
  ASSERT_TRUE(SaveProject(context, file));
  const std::string saved = ToUtf8(apptest::Read(file), CodePage::Windows1251);
  EXPECT_NE(saved.find("VERSION=24.16X"), std::string::npos);
  EXPECT_EQ(saved.find("ADAPTER_COMMENTS"), std::string::npos);
  EXPECT_NE(saved.find("[Отчёт]"), std::string::npos);
}

TEST_F(Project, RefusedProjectsChangeNothing) {
  struct Row {
    const char* Name;
    std::function<void(Project&)> Prepare;
    const char* Text;     // nullptr: any text
    const char* Caption;  // nullptr: any caption
  };
  const auto golden = [](const std::string& from, const std::string& to) {
    return [from, to](Project& p) {
      std::string text = p.Golden();
      text.replace(text.find(from), from.size(), to);
      p.WriteProject(text);
    };
  };
  const Row rows[] = {
      {"device type LK", golden("DEV_TYPE=LKX", "DEV_TYPE=LK"), "LK", "Недопустимый тип устройства !"},
      {"version 25.01", golden("VERSION=24.16X", "VERSION=25.01"), "25.01", "Неизвестная версия устройства !"},
      {"version that is no version", golden("VERSION=24.16X", "VERSION=x"), "x", "Неизвестная версия устройства !"},
      {"no image", golden("EPROM=" + std::string(image), "EPROM="), nullptr, "Ошибка"},
      {"image that is not hex", golden("EPROM=" + std::string(image), "EPROM=ZZ"), nullptr, "Ошибка"},
      {"image too short", golden("EPROM=" + std::string(image), "EPROM=0011"), nullptr, "Ошибка"},
      {"file missing", [](Project& p) { std::remove(p.file.c_str()); }, nullptr, "Ошибка"},
  };
  device.Eprom()->Assign(*source.Eprom());
  device.Eprom()->SetAdapterComment(0, "свой");
  context.SetControllerVersion(TVersion{"23.01", 23, 1, ""});
  const TConfig config = context.AppConfig;
  const std::string before = DeviceImage();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Prepare(*this);
    ui.Shown.clear();
    EXPECT_FALSE(LoadProject(context, file));
    ASSERT_EQ(ui.Shown.size(), 1u);
    if (row.Text) {
      EXPECT_EQ(ui.Shown[0].Text, row.Text);
    }
    if (row.Caption) {
      EXPECT_EQ(ui.Shown[0].Caption, row.Caption);
    }
    EXPECT_EQ(context.AppConfig, config);
    EXPECT_EQ(context.ControllerVersion(), (TVersion{"23.01", 23, 1, ""}));
    EXPECT_EQ(DeviceImage(), before);
    EXPECT_EQ(device.Eprom()->GetAdapterComment(0), "свой");
  }
}

TEST_F(Project, PasswordsAndBlockSizeFromTheFile) {
  const TSecretStore other(dir.File("other.key"));
  const std::string foreign = *other.Protect("чужой");
  const std::string readable = *context.Secrets().Protect("pw2");
  struct Row {
    const char* Name;
    std::string Config;
    std::string SocketPwd;
    std::string OkvPassword;
    int BlockSize;
  };
  const Row rows[] = {
      {"socket address without a password clears it", "SocketAddr=10.0.0.5\r\n", "", "", 248},
      {"socket password of another user clears it", "SocketAddr=10.0.0.5\r\nSocketPwd=" + foreign + "\r\n", "", "",
       248},
      {"readable socket password is taken", "SocketAddr=10.0.0.5\r\nSocketPwd=" + readable + "\r\n", "pw2", "", 248},
      {"no socket address: the password stays", "Port=COM2\r\n", "mine", "", 248},
      {"controller password of another user: the current one stays", "OkvPassword=" + foreign + "\r\n", "mine",
       "AABBCC", 248},
      {"block size 4 taken as it is", "BlockSize=4\r\n", "mine", "", 4},
      {"block size 0 brought to 1", "BlockSize=0\r\n", "mine", "", 1},
      {"block size 500 brought to 248", "BlockSize=500\r\n", "mine", "", 248},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    context.AppConfig.SocketPwd = "mine";
    context.AppConfig.OkvPassword = row.OkvPassword.empty() ? "" : "AABBCC";
    context.AppConfig.BlockSize = 248;
    WriteProject(Golden(row.Config));
    ASSERT_TRUE(LoadProject(context, file));
    EXPECT_EQ(context.AppConfig.SocketPwd, row.SocketPwd);
    EXPECT_EQ(context.AppConfig.OkvPassword, row.OkvPassword);
    EXPECT_EQ(context.AppConfig.BlockSize, row.BlockSize);
  }
}

// A comment typed over several lines is kept as one line of the project,
// its breaks turned into blanks; a value that cannot be kept so refuses the
// save naming the project, and the file stays as it was.
TEST_F(Project, LineBreaksNeverBreakTheProjectFile) {
  device.Eprom()->Assign(*source.Eprom());
  device.Eprom()->SetAdapterComment(0, "Щит 1\r\nряд 2\nместо 3\rконец");
  device.Eprom()->SetAdapterComment(1, "просто");
  ASSERT_TRUE(SaveProject(context, file)) << (ui.Shown.empty() ? "" : ui.Shown[0].Text);
  EXPECT_TRUE(ui.Shown.empty());
  device.Eprom()->SetAdapterComment(0, "");
  ASSERT_TRUE(LoadProject(context, file));
  EXPECT_EQ(device.Eprom()->GetAdapterComment(0), "Щит 1 ряд 2 место 3 конец");
  EXPECT_EQ(device.Eprom()->GetAdapterComment(1), "просто");
  EXPECT_EQ(DeviceImage(), image);

  const std::string saved = apptest::Read(file);
  std::string number = "8900\r\n[COMMON]";
  context.DialNumber = &number;
  EXPECT_FALSE(SaveProject(context, file));
  context.DialNumber = nullptr;
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_NE(ui.Shown[0].Text.find(file), std::string::npos) << ui.Shown[0].Text;
  EXPECT_EQ(ui.Shown[0].Text.find("настроек"), std::string::npos) << ui.Shown[0].Text;
  EXPECT_EQ(apptest::Read(file), saved);
}

// A project whose address, port or telephone number holds a line break (a
// lone CR survives the reading of a line) opens with that setting left as it
// was, and says which; the dialled numbers keep their entries, and the
// program's settings are saved again as they should.
TEST_F(Project, AConnectionTextWithABreakIsLeftOutAndSaid) {
  struct Row {
    const char* Name;
    std::string Config;
    const char* Key;
    bool Dialog;  // the dial dialog is open
  };
  const Row rows[] = {
      {"address", "SocketAddr=127.0.0.1:47701\r[PROPERTIES]\rNET_NUMBER=99\r\n", "SocketAddr", false},
      {"address with a blank", "SocketAddr=127.0.0.1:47701 NET_NUMBER=99\r\n", "SocketAddr", false},
      {"port", "Port=/dev/ttyS1\r[PROPERTIES]\r\n", "Port", false},
      {"number", "PhoneNumber=555\r[PROPERTIES]\rNET_NUMBER=99\r\n", "PhoneNumber", false},
      {"number, dial dialog open", "PhoneNumber=555\r[PROPERTIES]\r\n", "PhoneNumber", true},
  };
  context.SettingsFile = dir.File("tunedesk.ini");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    context.AppConfig.Port = "/dev/ttyUSB0";
    context.AppConfig.SocketAddr = "plant.example:5000";
    context.AppConfig.PhoneNumbers = "111,222";
    context.AppConfig.SocketPwd = "own";
    std::string number = "333";
    context.DialNumber = row.Dialog ? &number : nullptr;
    ui.Shown.clear();
    WriteProject(Golden("Speed=4800\r\n" + row.Config));
    ASSERT_TRUE(LoadProject(context, file));
    context.DialNumber = nullptr;
    EXPECT_EQ(DeviceImage(), image);
    EXPECT_EQ(context.AppConfig.Speed, 4800);
    EXPECT_EQ(context.AppConfig.Port, "/dev/ttyUSB0");
    EXPECT_EQ(context.AppConfig.SocketAddr, "plant.example:5000");
    EXPECT_EQ(context.AppConfig.SocketPwd, "own");
    EXPECT_EQ(CommaTextToList(context.AppConfig.PhoneNumbers), (std::vector<std::string>{"111", "222"}));
    EXPECT_EQ(number, "333");
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Caption, "Внимание");
    EXPECT_NE(ui.Shown[0].Text.find(std::string("(") + row.Key + ") «"), std::string::npos) << ui.Shown[0].Text;
    std::string error;
    EXPECT_TRUE(context.SaveSettings(&error)) << error;
  }
  // A number kept as the first of the list stays one entry, blanks and all.
  WriteProject(Golden("PhoneNumber=8 (900) 123-45-67\r\n"));
  ui.Shown.clear();
  ASSERT_TRUE(LoadProject(context, file));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(CommaTextToList(context.AppConfig.PhoneNumbers), (std::vector<std::string>{"8 (900) 123-45-67", "222"}));
  ASSERT_TRUE(SaveProject(context, file));
  EXPECT_NE(ToUtf8(apptest::Read(file), CodePage::Windows1251).find("\r\nPhoneNumber=8 (900) 123-45-67\r\n"),
            std::string::npos);
}

// A project written in Windows-1251 can hold the C0 control characters
// (the C1 ones and the Unicode separators are letters or nothing there): a
// tab, an escape or a vertical tab in the address, the port or the number
// leaves that setting as it was and is named under "Внимание"; in a comment
// it becomes a blank, said too, and nothing of it is saved again.
TEST_F(Project, AControlCharacterInAConnectionTextOrACommentIsLeftOutAndSaid) {
  struct TChar {
    const char* Name;
    const char* Bytes;
  };
  const TChar chars[] = {{"U+0009 (TAB)", "\t"}, {"U+001B (ESC)", "\x1B"}, {"U+000B (VT)", "\x0B"}};
  context.SettingsFile = dir.File("tunedesk.ini");
  for (const TChar& c : chars) {
    for (const char* key : {"SocketAddr", "Port", "PhoneNumber"}) {
      SCOPED_TRACE(std::string(c.Name) + " in " + key);
      context.AppConfig.Port = "/dev/ttyUSB0";
      context.AppConfig.SocketAddr = "plant.example:5000";
      context.AppConfig.PhoneNumbers = "111,222";
      ui.Shown.clear();
      WriteProject(Golden("Speed=4800\r\n" + std::string(key) + "=127.0.0.1:47702" + c.Bytes + "x\r\n"));
      ASSERT_TRUE(LoadProject(context, file));
      EXPECT_EQ(context.AppConfig.Speed, 4800);
      EXPECT_EQ(context.AppConfig.Port, "/dev/ttyUSB0");
      EXPECT_EQ(context.AppConfig.SocketAddr, "plant.example:5000");
      EXPECT_EQ(CommaTextToList(context.AppConfig.PhoneNumbers), (std::vector<std::string>{"111", "222"}));
      ASSERT_EQ(ui.Shown.size(), 1u);
      EXPECT_EQ(ui.Shown[0].Caption, "Внимание");
      EXPECT_NE(ui.Shown[0].Text.find(std::string("(") + key + ") «127.0.0.1:47702 x»: управляющий знак " + c.Name),
                std::string::npos)
          << ui.Shown[0].Text;
      ASSERT_TRUE(SaveProject(context, file));
      EXPECT_EQ(apptest::Read(file).find(c.Bytes), std::string::npos);
    }
    SCOPED_TRACE(std::string(c.Name) + " in a comment");
    ui.Shown.clear();
    std::string golden = Golden();
    golden.replace(golden.find("в щитовой"), std::string("в щитовой").size(), std::string("в") + c.Bytes + "щитовой");
    WriteProject(golden);
    ASSERT_TRUE(LoadProject(context, file));
    EXPECT_EQ(device.Eprom()->GetAdapterComment(0), "Счётчик в щитовой №1");
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_NE(ui.Shown[0].Text.find(
                  std::string("заменены пробелами знаки, которых не может быть в строке: адаптер 1 — ") + c.Name + "."),
              std::string::npos)
        << ui.Shown[0].Text;
    // Saved, the blank stands for good: the save says so first, «Нет» the default.
    ui.Shown.clear();
    ui.Answer = mb::IdYes;
    ASSERT_TRUE(SaveProject(context, file));
    ui.Answer = mb::IdOk;
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_NE(ui.Shown[0].Text.find(std::string("адаптер 1, комментарий «Счётчик в щитовой №1»: знак ") + c.Name),
              std::string::npos)
        << ui.Shown[0].Text;
    EXPECT_EQ(ui.Shown[0].Flags & mb::DefButton2, mb::DefButton2);
    EXPECT_EQ(apptest::Read(file).find(c.Bytes), std::string::npos);
  }
}

TEST_F(Project, FailedSaveSaysSoAndKeepsTheFile) {
  device.Eprom()->Assign(*source.Eprom());
  EXPECT_FALSE(SaveProject(context, dir.File("missing/folder/p.mpx")));
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Ошибка");
  // A project path that cannot be read as a file is never replaced.
  const std::string blocked = dir.File("blocked.mpx");
  ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
  ASSERT_TRUE(WriteFileAtomic(blocked + "/inside", "kept"));
  EXPECT_FALSE(SaveProject(context, blocked));
  EXPECT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(apptest::Read(blocked + "/inside"), "kept");
  // A long name is used whole.
  const std::string longName = dir.File(std::string(200, 'p') + "/" + std::string(200, 'q') + ".mpx");
  ASSERT_TRUE(MakeDirectories(dir.File(std::string(200, 'p'))));
  EXPECT_TRUE(SaveProject(context, longName));
  EXPECT_TRUE(LoadProject(context, longName));
}

}  // namespace

// Every text a project keeps, with a letter Windows-1251 lacks («²», «Ø») or
// an invisible format or direction character, saved and opened again: equal
// to what the program held, or named when the project is opened; never a "?"
// in its place.
TEST_F(Project, EveryTextComesBackEqualOrNamed) {
  const std::pair<const char*, const char*> chars[] = {
      {"²", "\xC2\xB2"}, {"Ø", "\xC3\x98"}, {"U+200B (ZWSP)", "\xE2\x80\x8B"}, {"U+202E (RLO)", "\xE2\x80\xAE"}};
  enum TField { Comment, Address, Port, Number };
  const std::pair<TField, const char*> fields[] = {
      {Comment, "комментарий"}, {Address, "SocketAddr"}, {Port, "Port"}, {Number, "PhoneNumber"}};
  context.SettingsFile = dir.File("tunedesk.ini");
  for (const auto& [name, bytes] : chars) {
    for (const auto& [field, key] : fields) {
      SCOPED_TRACE(std::string(name) + " in " + key);
      device.Eprom()->Assign(*source.Eprom());
      context.AppConfig = TConfig{};
      context.AppConfig.PhoneNumbers = "111";
      const std::string typed = std::string("127.0.0.1:44073") + bytes + "м";
      if (field == Comment) device.Eprom()->SetAdapterComment(0, "м" + std::string(bytes) + " Ø№");
      if (field == Address) context.AppConfig.SocketAddr = typed;
      if (field == Port) context.AppConfig.Port = typed;
      if (field == Number) context.AppConfig.PhoneNumbers = "8900" + std::string(bytes) + "123";
      const std::string comment = device.Eprom()->GetAdapterComment(0);
      const TConfig held = context.AppConfig;
      ui.Shown.clear();
      ui.Answer = mb::IdYes;
      // A new project, in Windows-1251 (one saved over goes back as it was read).
      std::filesystem::remove(file);
      ASSERT_TRUE(SaveProject(context, file));
      // Windows-1251 lacks each of them: the save asks first, naming the field.
      ASSERT_EQ(ui.Shown.size(), 1u);
      EXPECT_NE(ui.Shown[0].Text.find(field == Comment ? std::string("адаптер 1, комментарий") : "(" + std::string(key) + ")"),
                std::string::npos)
          << ui.Shown[0].Text;
      ui.Shown.clear();
      ui.Answer = mb::IdOk;

      device.Eprom()->SetAdapterComment(0, "");
      context.AppConfig = TConfig{};
      context.AppConfig.PhoneNumbers = "111";
      ASSERT_TRUE(LoadProject(context, file));
      const bool named = !ui.Shown.empty() && ui.Shown[0].Text.find(std::string("(") + key + ") «") != std::string::npos &&
                         ui.Shown[0].Text.find(name) != std::string::npos;
      EXPECT_EQ(device.Eprom()->GetAdapterComment(0), comment);
      if (!named) {
        EXPECT_TRUE(ui.Shown.empty()) << ui.Shown[0].Text;
        EXPECT_EQ(context.AppConfig.SocketAddr, held.SocketAddr);
        EXPECT_EQ(context.AppConfig.Port, held.Port);
        EXPECT_EQ(context.AppConfig.PhoneNumbers, held.PhoneNumbers);
      }
      // A comment takes no such character in where it is set: it comes back
      // with the blank it was given there.
      EXPECT_EQ(std::string(name).starts_with("U+") && field != Comment, named);
      EXPECT_EQ(apptest::Read(file).find("44073?"), std::string::npos);
    }
  }
}

// A project's controller address past its one byte is refused by name: the
// address in force stays, and a save writes that one, never the cut value.
TEST_F(Project, AnAddressPastItsByteIsRefusedByName) {
  for (const char* stored : {"257", "300"}) {
    SCOPED_TRACE(stored);
    context.AppConfig.Abonent = 12;
    ui.Shown.clear();
    WriteProject(Golden(std::string("Speed=4800\r\nAbonent=") + stored + "\r\n"));
    ASSERT_TRUE(LoadProject(context, file));
    EXPECT_EQ(context.AppConfig.Speed, 4800);
    EXPECT_EQ(context.AppConfig.Abonent, 12);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_NE(ui.Shown[0].Text.find(std::string("абонент (Abonent) «") + stored + "»: допускается от 0 до 255"),
              std::string::npos)
        << ui.Shown[0].Text;
    ASSERT_TRUE(SaveProject(context, file));
    EXPECT_NE(apptest::Read(file).find("\r\nAbonent=12\r\n"), std::string::npos);
  }
}

// Every project goes back as it was read: five files (Windows-1251, UTF-8
// without and with the mark, Windows-1251 valid as UTF-8 by chance, and
// Windows-1251 with «В» before a dash or a quote, C2 97 being valid UTF-8 of a
// control character) × every answer to the reading question. Opened and
// saved unedited, the comments read back as they opened, the section of
// another program keeps every byte, and «Отмена» changes neither the file
// nor the configuration.
TEST_F(Project, EveryFileGoesBackAsItWasReadWhateverTheAnswer) {
  const auto w1251 = [](const std::string& text) { return *FromUtf8Exact(text, CodePage::Windows1251); };
  const auto project = [&](const std::vector<std::string>& Comments, const std::string& Other) {
    std::string text = "[COMMON]\r\nDEV_TYPE=LKX\r\nEPROM=" + image + "\r\n[ADAPTER_COMMENTS]\r\nCOUNT=2\r\n";
    for (size_t i = 0; i < Comments.size(); ++i) text += std::to_string(i + 1) + "=" + Comments[i] + "\r\n";
    return text + Other;
  };
  struct TFile {
    const char* Name;
    std::string Bytes;
    std::string Other;                    // another program's section, as its bytes stand
    std::vector<std::string> Comments;    // as written
    std::vector<std::string> OtherReading;  // the comments in the reading the file was not written in
    bool Asked;
    CodePage WrittenIn;
  };
  const std::vector<std::string> cyrillic = {"Учёт ТП-2 «Восточная»", "Оператор Ёжиков"};
  const std::vector<std::string> byChance = {"Д№5", "ЖЁ"};
  const std::vector<std::string> dashes = {"В—1", "Г—4 В–5 В“2В”"};
  const TFile files[] = {
      {"Windows-1251", w1251(project(cyrillic, "[Учёт]\r\nОбъект = Котельная\r\n")),
       w1251("[Учёт]\r\nОбъект = Котельная\r\n"), cyrillic, {}, false, CodePage::Windows1251},
      {"UTF-8 without the mark", project(cyrillic, "[Учёт]\r\nОбъект = Котельная\r\n"),
       "[Учёт]\r\nОбъект = Котельная\r\n", cyrillic,
       {Windows1251ToText(cyrillic[0]), Windows1251ToText(cyrillic[1])}, true, CodePage::Utf8},
      {"UTF-8 with the mark", std::string(kUtf8Mark) + project(cyrillic, "[Учёт]\r\nОбъект = Котельная\r\n"),
       "[Учёт]\r\nОбъект = Котельная\r\n", cyrillic, {}, false, CodePage::Utf8},
      {"Windows-1251 valid as UTF-8", w1251(project(byChance, "[Д№]\r\nВ«1 = Г—4\r\n")), w1251("[Д№]\r\nВ«1 = Г—4\r\n"),
       byChance, {"Ĺ5", "ƨ"}, true, CodePage::Windows1251},
      {"Windows-1251 with «В» before a dash", w1251(project(dashes, "[Д№]\r\nВ«1 = В—1\r\n")),
       w1251("[Д№]\r\nВ«1 = В—1\r\n"), dashes, {}, false, CodePage::Windows1251},
  };
  const std::pair<const char*, int> answers[] = {
      {"Return", 0}, {"«Да»", mb::IdYes}, {"«Нет»", mb::IdNo}, {"«Отмена»", mb::IdCancel}};
  for (const TFile& f : files)
    for (const auto& [answerName, answer] : answers) {
      SCOPED_TRACE(std::string(f.Name) + ", " + answerName);
      ASSERT_TRUE(WriteFileAtomic(file, f.Bytes));
      context.Readings = TFileReadings();  // as after a new start
      device.Eprom()->Assign(*source.Eprom());
      const std::string imageBefore = DeviceImage();
      ui.Shown.clear();
      ui.Respond = [given = answer](const apptest::TShownMessage& m) {
        return (m.Flags & 0xF) == mb::YesNoCancel && given != 0 ? given : apptest::ReturnAnswer(m.Flags);
      };
      const bool opened = LoadProject(context, file);
      const size_t asked = static_cast<size_t>(std::count_if(ui.Shown.begin(), ui.Shown.end(), [](const auto& m) {
        return (m.Flags & 0xF) == mb::YesNoCancel;
      }));
      EXPECT_EQ(asked, f.Asked ? 1u : 0u);
      if (f.Asked && answer == mb::IdCancel) {
        EXPECT_FALSE(opened);
        EXPECT_EQ(DeviceImage(), imageBefore);
        EXPECT_EQ(apptest::Read(file), f.Bytes);
        // Saved over it, the question comes again, and «Отмена» leaves the file.
        EXPECT_FALSE(SaveProject(context, file));
        EXPECT_EQ(apptest::Read(file), f.Bytes);
        continue;
      }
      ASSERT_TRUE(opened);
      // «Да» takes Windows-1251, «Нет» and a Return UTF-8 (both readings of
      // these files lose nothing, and UTF-8 keeps every byte).
      const CodePage taken = answer == mb::IdYes ? CodePage::Windows1251 : CodePage::Utf8;
      const bool other = f.Asked && taken != f.WrittenIn;
      const std::vector<std::string>& opensAs = other ? f.OtherReading : f.Comments;
      for (int i = 0; i < 2; ++i) EXPECT_EQ(device.Eprom()->GetAdapterComment(i), opensAs[static_cast<size_t>(i)]);

      ui.Shown.clear();
      ASSERT_TRUE(SaveProject(context, file));
      const std::string saved = apptest::Read(file);
      EXPECT_EQ(saved.starts_with(kUtf8Mark), f.Bytes.starts_with(kUtf8Mark));
      EXPECT_NE(saved.find(f.Other), std::string::npos) << f.Name;
      for (int i = 0; i < 2; ++i) device.Eprom()->SetAdapterComment(i, "");
      ui.Shown.clear();
      ASSERT_TRUE(LoadProject(context, file));
      EXPECT_TRUE(ui.Shown.empty()) << ui.Shown.front().Text;
      for (int i = 0; i < 2; ++i) EXPECT_EQ(device.Eprom()->GetAdapterComment(i), opensAs[static_cast<size_t>(i)]);
    }
}
