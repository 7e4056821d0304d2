#pragma once
// Shared pieces of the application core's tests: a private folder, a user
// interface that records what it is shown and gives scripted answers, and a
// context whose secret key lives in that folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/secret_store.h"
#include "common/file_io.h"
#include "controller/user_interface.h"

namespace apptest {

struct TTempDir {
  TTempDir() {
    char pattern[] = "/tmp/td-app-XXXXXX";
    Path = ::mkdtemp(pattern);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  std::string Path;
};

// An environment variable set (or, for nullptr, unset) until the end of the scope.
struct TScopedEnv {
  TScopedEnv(const char* Name, const char* Value) : name(Name) {
    if (const char* old = ::getenv(Name)) saved = old;
    Value != nullptr ? ::setenv(Name, Value, 1) : ::unsetenv(Name);
  }
  ~TScopedEnv() { saved ? ::setenv(name.c_str(), saved->c_str(), 1) : ::unsetenv(name.c_str()); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;
  std::string name;
  std::optional<std::string> saved;
};

struct TShownMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

// The answer a Return gives to a message with these flags: its default button.
inline int ReturnAnswer(unsigned Flags) {
  const bool second = (Flags & mb::DefButton2) != 0;
  switch (Flags & 0xF) {
    case mb::OkCancel: return second ? mb::IdCancel : mb::IdOk;
    case mb::YesNoCancel:
    case mb::YesNo: return second ? mb::IdNo : mb::IdYes;
    case mb::RetryCancel: return second ? mb::IdCancel : mb::IdRetry;
    default: return mb::IdOk;
  }
}

class TRecordingUi : public TUserInterface {
 public:
  TRecordingUi() { SetUserInterface(this); }
  ~TRecordingUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    Shown.push_back({text, caption, flags});
    return Respond ? Respond(Shown.back()) : Answer;
  }
  std::vector<TShownMessage> Shown;
  int Answer = mb::IdOk;
  // When set, answers each message by what it is, in place of Answer.
  std::function<int(const TShownMessage&)> Respond;
};

inline unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

inline std::string Read(const std::string& path) { return ReadWholeFile(path).value_or(std::string()); }

// Hashing with the weakest limits keeps the tests quick; the program uses the interactive ones.
struct TQuickHashes {
  TQuickHashes() { SetPasswordHashLimits(MinimalHashLimits()); }
  ~TQuickHashes() { SetPasswordHashLimits(InteractiveHashLimits()); }
};

}  // namespace apptest
