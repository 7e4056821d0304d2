#include "common/ini_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/file_io.h"

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/td_ini_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
};

const char* kSample =
    "; kept comment\r\n"
    "[Config]\r\n"
    "Port=COM1\r\n"
    "SocketAddr=tcp:\\\\host:5000;x=1\r\n"
    "\r\n"
    "[Unknown Section]\r\n"
    "Some Key = spaced value \r\n"
    "NoEquals line\r\n";

}  // namespace

TEST(IniDocument, RoundTripKeepsOrderCaseAndUnknownContent) {
  IniDocument ini;
  ini.Parse(kSample);
  // Every line as it was read, blanks around "=" and after the value too.
  EXPECT_EQ(ini.Serialize(),
            "; kept comment\r\n[Config]\r\nPort=COM1\r\nSocketAddr=tcp:\\\\host:5000;x=1\r\n\r\n"
            "[Unknown Section]\r\nSome Key = spaced value \r\nNoEquals line\r\n");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Config", "Unknown Section"}));
}

TEST(IniDocument, NamesAreCaseInsensitiveValuesRaw) {
  IniDocument ini;
  ini.Parse(kSample);
  EXPECT_EQ(ini.ReadString("CONFIG", "port"), "COM1");
  EXPECT_EQ(ini.ReadString("config", "SOCKETADDR"), "tcp:\\\\host:5000;x=1");
  EXPECT_EQ(ini.ReadString("unknown section", "some key"), "spaced value");
  ini.WriteString("config", "PORT", "a=b;c");
  ini.WriteInteger("Config", "Speed", 9600);
  EXPECT_EQ(ini.Keys("Config"), (std::vector<std::string>{"Port", "SocketAddr", "Speed"}));
  IniDocument again;
  again.Parse(ini.Serialize());
  EXPECT_EQ(again.ReadString("Config", "Port"), "a=b;c");
  EXPECT_EQ(again.ReadInteger("Config", "Speed", 0), 9600);
}

TEST(IniDocument, NumbersAndBooleansAsProfileFilesReadThem) {
  IniDocument ini;
  ini.Parse("[S]\nA=12\nB=$1F\nC=x12\nD=-3\nE=0\nF=\nG=0x10\n");
  struct Case { const char* key; long long expected; } cases[] = {
      {"A", 12}, {"B", 31}, {"C", 7}, {"D", -3}, {"E", 0}, {"F", 7}, {"G", 16}, {"Missing", 7}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.expected) << c.key;
  EXPECT_FALSE(ini.ReadBool("S", "E", true));
  EXPECT_TRUE(ini.ReadBool("S", "A", false));
  EXPECT_TRUE(ini.ReadBool("S", "C", true));
}

// What the program did not write goes back as it was read, byte for byte:
// blanks around "=" and in a header, comment lines, bare LF line ends; only
// the entries it writes take its own form.
TEST(IniDocument, LinesNotWrittenGoBackAsTheyWereRead) {
  const std::string texts[] = {
      "[Учёт]\r\nОбъект = Котельная «Восточная»\r\n; заметка\r\n[ COMMON ]\r\nDEV_TYPE=LKX\r\n",
      "[Учёт]\nОбъект\t=  Котельная\n\n[COMMON]\nDEV_TYPE = LKX\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    IniDocument ini;
    ini.Parse(text);
    EXPECT_EQ(ini.Serialize(), text);
    ini.WriteString("COMMON", "DEV_TYPE", "LKX");  // the same value: the line stays
    EXPECT_EQ(ini.Serialize(), text);
    ini.WriteString("COMMON", "VERSION", "24.16X");
    const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string written = ini.Serialize();
    EXPECT_EQ(written.substr(0, text.find("[")), text.substr(0, text.find("[")));
    EXPECT_NE(written.find(text.substr(0, text.find("COMMON") - 1)), std::string::npos) << written;
    EXPECT_NE(written.find("VERSION=24.16X" + lineEnd), std::string::npos) << written;
  }
}

TEST(IniDocument, LongLinesSurvive) {
  IniDocument ini;
  const std::string longValue(100000, 'A');
  ini.WriteString("COMMON", "EPROM", longValue);
  IniDocument again;
  again.Parse(ini.Serialize());
  EXPECT_EQ(again.ReadString("common", "eprom"), longValue);
}

TEST(IniDocument, SaveAndLoadThroughCodePage) {
  TempDir dir;
  const std::string path = (dir.path / "p.mpx").string();
  IniDocument ini;
  ini.WriteString("ADAPTER_COMMENTS", "1", "Подъезд 3");
  ASSERT_TRUE(ini.Save(path, NewFileIn(CodePage::Windows1251)));
  auto raw = ReadWholeFile(path);
  ASSERT_TRUE(raw);
  EXPECT_NE(raw->find("\xCF\xEE\xE4"), std::string::npos);  // "Под" in 1251
  IniDocument back;
  back.Parse(*WindowsFileText(*raw, CodePage::Windows1251, {}));
  EXPECT_EQ(back.ReadString("ADAPTER_COMMENTS", "1"), "Подъезд 3");
}

// A text the page lacks is never written in another code page beside the
// file's own bytes: the save is refused, naming the file and the character,
// and the file goes whole to UTF-8 after the mark only when told so (the
// caller asks first); TextsOutside names where it is.
TEST(IniDocument, ATextOutsideThePageIsNamedAndWrittenMarkedOnlyWhenTold) {
  TempDir dir;
  const std::string path = (dir.path / "p.mpx").string();
  IniDocument ini;
  ini.WriteString("ADAPTER_COMMENTS", "1", "Подъезд 3");
  ini.WriteString("ADAPTER_COMMENTS", "2", "5 м²");
  ini.WriteString("Отчёт", "Ключ", "Д№5");
  const auto outside = ini.TextsOutside(CodePage::Windows1251);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0].Section, "ADAPTER_COMMENTS");
  EXPECT_EQ(outside[0].Key, "2");
  EXPECT_EQ(outside[0].Text, "5 м²");
  EXPECT_EQ(outside[0].Character, "²");
  EXPECT_TRUE(ini.TextsOutside(CodePage::Utf8).empty());
  const FileResult refused = ini.Save(path, NewFileIn(CodePage::Windows1251));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find(path), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find("«²»"), std::string::npos) << refused.error;
  EXPECT_FALSE(std::filesystem::exists(path));
  // A file of a Windows format is not written by the program's own UTF-8 writer.
  EXPECT_FALSE(ini.Save(path, CodePage::Windows1251).ok);
  ASSERT_TRUE(ini.Save(path, TFileCodePage{CodePage::Utf8, true}));
  const auto raw = ReadWholeFile(path);
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw->starts_with(kUtf8Mark));
  IniDocument back;
  back.Parse(*WindowsFileText(*raw, CodePage::Windows1251, {}));
  EXPECT_EQ(back.ReadString("ADAPTER_COMMENTS", "2"), "5 м²");
  EXPECT_EQ(back.ReadString("Отчёт", "Ключ"), "Д№5");
}

TEST(IniDocument, FailedSaveLeavesOldFileAndFailedLoadLeavesDocument) {
  TempDir dir;
  const std::string path = (dir.path / "settings.ini").string();
  IniDocument ini;
  ini.WriteString("Config", "Port", "COM1");
  ASSERT_TRUE(ini.Save(path));
  const auto before = ReadWholeFile(path);

  // A save whose target cannot be replaced (a directory stands at the temp file's target).
  const std::string blocked = (dir.path / "blocked").string();
  std::filesystem::create_directory(blocked);
  std::filesystem::create_directory(blocked + "/inner");
  ini.WriteString("Config", "Port", "COM2");
  EXPECT_FALSE(ini.Save(blocked));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(ReadWholeFile(path), before);
  // No temporary files left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);

  IniDocument loaded;
  loaded.Parse("[Keep]\nA=1\n");
  EXPECT_FALSE(loaded.Load((dir.path / "missing.ini").string()));
  EXPECT_EQ(loaded.ReadString("Keep", "A"), "1");
}

// A line break inside a name or a value would split the file: the other
// sections would read a made-up line. Such a document is not written.
TEST(IniDocument, SaveRefusesALineBreakAndLeavesTheFile) {
  TempDir dir;
  const std::string path = (dir.path / "Elmaris.ini").string();
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"LF in a value", "DB2", "NAME_DATABASE", "Котельные\n[DB1]\nCLSID=x"},
      {"CR in a value", "DB2", "NAME_DATABASE", "a\rb"},
      {"line break in a key", "DB2", "NAME\r\nCLSID", "x"},
      {"line break in a section", "DB2]\n[DB1", "CLSID", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument ini;
    ini.WriteString("DB1", "CLSID", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}");
    ASSERT_TRUE(ini.Save(path));
    const auto before = ReadWholeFile(path);
    ini.WriteString(c.section, c.key, c.value);
    const FileResult r = ini.Save(path);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(ReadWholeFile(path), before);
  }
}

// A file written back with a few keys changed is read first; one that is
// there but cannot be read must not be replaced by those keys alone. The
// unreadable case runs as "nobody", since root reads any file.
TEST(IniDocument, LoadForUpdateTellsAMissingFileFromAnUnreadableOne) {
  TempDir dir;
  std::filesystem::permissions(dir.path, std::filesystem::perms::all);
  const std::string missing = (dir.path / "none.ini").string();
  IniDocument fresh;
  EXPECT_TRUE(fresh.LoadForUpdate(missing));
  EXPECT_FALSE(fresh.SectionExists("A"));

  const std::string file = (dir.path / "settings.ini").string();
  ASSERT_TRUE(WriteFileAtomic(file, "[A]\nx=1\n"));
  IniDocument readable;
  ASSERT_TRUE(readable.LoadForUpdate(file));
  EXPECT_EQ(readable.ReadString("A", "x"), "1");

  std::filesystem::permissions(file, std::filesystem::perms::none);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    IniDocument doc;
    ::_exit(doc.LoadForUpdate(file) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(FileIo, AtomicWriteKeepsModeOfExistingFile) {
  TempDir dir;
  const std::string path = (dir.path / "secret.ini").string();
  ASSERT_TRUE(WriteFileAtomic(path, "a", 0600));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(WriteFileAtomic(path, "b", 0644));
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWholeFile(path), "b");
}
