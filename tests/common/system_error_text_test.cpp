// The reasons of failed system calls reach the user in Russian, whatever the
// desktop's language: through the file functions as the settings, the
// chooser windows and the suite tool meet them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "common/system_error_text.h"

namespace {

TEST(SystemErrorText, TheReasonsUsersMeet) {
  struct TCase {
    int Errno;
    const char* Text;
  };
  const TCase cases[] = {
      {EPERM, "операция не разрешена"},     {EACCES, "доступ запрещён"},
      {EEXIST, "файл уже существует"},      {ENOENT, "нет такого файла или каталога"},
      {ENOSPC, "на устройстве не осталось места"}, {EROFS, "файловая система доступна только для чтения"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SystemErrorText(c.Errno), c.Text) << c.Errno;
  // One without words of its own still says what it is, in Russian.
  EXPECT_EQ(SystemErrorText(12345), "системная ошибка 12345");
}

TEST(SystemErrorText, FileFunctionsSayTheirReasonInRussian) {
  char pattern[] = "/tmp/td-errno-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  std::string error;
  EXPECT_FALSE(ReadWholeFile(dir + "/missing", &error));
  EXPECT_EQ(error, dir + "/missing: нет такого файла или каталога");
  // A file under a plain file cannot be written by anyone, root included.
  ASSERT_TRUE(WriteFileAtomic(dir + "/plain", "x").ok);
  const auto written = WriteFileAtomic(dir + "/plain/settings.ini", "x");
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.error.find("это не каталог"), std::string::npos) << written.error;
  std::filesystem::remove_all(dir);
}

}  // namespace
