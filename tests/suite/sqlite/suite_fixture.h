#pragma once
// A suite database in a private temporary folder, a user to log in with, and
// configuration image files for the suite's configuration-reading action.
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/secret_store.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include <sqlite3.h>

#include "editions/lkx_image_generator.h"
#include "suite/device_settings.h"
#include "suite/sqlite/sqlite_suite.h"

namespace suite_fixture {

inline constexpr const char* kUser = "Administrator";
inline constexpr const char* kPassword = "correct horse 7";

class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tdsuite-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A new database with one user; hashing at the weakest limits keeps tests quick.
inline std::string MakeDatabase(const TTempDir& dir, const std::string& name = "suite.db") {
  SetPasswordHashLimits(MinimalHashLimits());
  const std::string path = dir / name;
  TSqliteSuiteAdmin::CreateDatabase(path);
  TSqliteSuiteAdmin(path).AddUser(kUser, kPassword);
  return path;
}

inline std::shared_ptr<ISuiteSession> Login(const std::string& path, bool optional = true) {
  auto s = CreateSqliteSession();
  if (s->Connect(kUser, kPassword, SqliteConnectionData(path, optional)) != kSuiteConnectOk)
    throw std::runtime_error("login failed");
  return s;
}

// The suite file as it lies on disk, its write-ahead log included; nullopt
// for a file that is not there.
struct TSuiteFileBytes {
  std::optional<std::string> Main, Wal;
};

inline TSuiteFileBytes SuiteFileBytes(const std::string& Path) {
  return {ReadWholeFile(Path), ReadWholeFile(Path + "-wal")};
}

// Whether the file at Path holds Was byte for byte. It is read in blocks and
// compared as it comes: tests check the suite file after every step, and a
// copy of it per check cost more than the steps themselves.
inline bool FileHolds(const std::string& Path, const std::optional<std::string>& Was) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return !Was.has_value();
  if (!Was) return false;
  std::array<char, 8192> block;
  size_t at = 0;
  while (in.read(block.data(), block.size()) || in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    if (at + got > Was->size() || Was->compare(at, got, block.data(), got) != 0) return false;
    at += got;
  }
  return at == Was->size();
}

inline bool SuiteFileHolds(const std::string& Path, const TSuiteFileBytes& Was) {
  return FileHolds(Path, Was.Main) && FileHolds(Path + "-wal", Was.Wal);
}

// An LKX image text of `count` adapters, of which those with (index % stride
// == 0) belong to base `base`.
inline std::string ImageWithBase(int count, int base, int stride, unsigned seed = 7) {
  std::mt19937 rng(seed);
  TOkv33042LKX device;
  lkx_images::TLKXImageShape shape;
  shape.Adapters = count;
  shape.Routes = 0;
  lkx_images::FillRandomLKX(*device.Eprom(), rng, shape);
  // Bases in use are packed to the front of the image: the ones before
  // `base` must be in use for it to keep its number.
  for (int b = 0; b < base; ++b) {
    TDatabaseDesc& before = device.Eprom()->Bases[static_cast<size_t>(b)];
    if (before.DatabaseType == kBaseUnused) {
      before.DatabaseType = kBaseArchive;
      before.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    }
  }
  TDatabaseDesc& d = device.Eprom()->Bases[static_cast<size_t>(base)];
  d.DatabaseType = kBasePeriodic;
  std::fill(d.AdapterMask.begin(), d.AdapterMask.end(), 0);
  for (int a = 0; a < count; a += stride) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
  std::string text;
  device.BuildImage(text);
  return text;
}

inline void WriteImageFile(const std::string& path, const std::string& imageText) {
  if (!WriteFileAtomic(path, *hex::ToBytes(imageText), 0600)) throw std::runtime_error("write image");
}

// The suite's configuration-reading action on the device, from an image file,
// dropping the device's groups first unless told to keep them; its result code.
inline int RunReadAction(const std::shared_ptr<ISuiteDevice>& Device, const std::string& ImageFile,
                         bool DropGroups = true) {
  auto object = SqliteSuiteClasses().CreateDeviceObject(kOkvDeviceTypeId);
  object->AttachDevice(Device);
  object->Prepare();
  TAction002Settings action;
  action.ReadSource = 2;
  action.DropDeviceGroups = DropGroups;
  action.FileName = ImageFile;
  return object->RunAction(2, action.GetText());
}

// Runs one statement on the database file through a connection of its own
// (a trigger planted to make a later write fail, say); false when it fails.
inline bool ExecOnFile(const std::string& Path, const std::string& Sql) {
  sqlite3* db = nullptr;
  const bool ok = sqlite3_open(Path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Another program writing to the database: a connection of its own holds
// the write lock from construction until Release or the end. With
// "BEGIN EXCLUSIVE" on a database kept with a rollback journal it holds the
// whole file, against readers too.
class THeldWriteLock {
 public:
  explicit THeldWriteLock(const std::string& Path, const char* Begin = "BEGIN IMMEDIATE") {
    if (sqlite3_open(Path.c_str(), &db_) != SQLITE_OK || sqlite3_exec(db_, Begin, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error("the write lock cannot be taken");
  }
  ~THeldWriteLock() { Release(); }
  THeldWriteLock(const THeldWriteLock&) = delete;
  THeldWriteLock& operator=(const THeldWriteLock&) = delete;
  void Release() {
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A suite action that runs until it is stopped or released, or fails at once;
// its progress is 42.
class TGatedAction : public ISuiteDeviceObject {
 public:
  int RunAction(int Number, const std::string& Settings) override {
    Seen = std::to_string(Number) + ":" + Settings;
    if (FailAtOnce) throw ESuiteError("Устройство не найдено в базе");
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stopped_ || released_; });
    return stopped_ ? kSuiteActionStopped : kSuiteActionDone;
  }
  void Stop() override {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    cv_.notify_all();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  bool Stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  void AttachDevice(std::shared_ptr<ISuiteDevice>) override {}
  int Progress() override { return 42; }
  void Prepare() override {}
  bool FailAtOnce = false;
  std::string Seen;  // "action:settings"

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false, released_ = false;
};

}  // namespace suite_fixture
