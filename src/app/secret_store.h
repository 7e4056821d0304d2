#pragma once
// Passwords the program keeps in its settings files are stored protected:
// encrypted with a random key of the current user (a 0600 file in the user's
// configuration folder) and marked, so a value written in plain text by an
// older file is still read as it is. A marked value that cannot be opened
// (another user's key, a damaged text) counts as absent. The access password
// is not stored at all, only its hash.
//
// Nothing here writes a secret to a log or the debug output.
#include <optional>
#include <string>
#include <string_view>

// The prefix of a protected value; what follows is base64 of nonce and box.
inline constexpr std::string_view kProtectedMarker = "protected:";

class TSecretStore {
 public:
  // KeyFile: where the user's key lives (created 0600, its folder 0700, on
  // the first Protect).
  explicit TSecretStore(std::string KeyFile);

  const std::string& KeyFile() const { return keyFile_; }

  // The value in protected form; an empty value stays empty. nullopt when no
  // key could be made or read (the caller then writes nothing).
  std::optional<std::string> Protect(std::string_view Plain) const;
  // A stored value as plain text: unmarked values as they are; marked ones
  // opened with the user's key, nullopt when that fails.
  std::optional<std::string> Unprotect(std::string_view Stored) const;
  static bool IsProtected(std::string_view Stored);

 private:
  std::optional<std::string> LoadKey(bool create) const;
  std::string keyFile_;
};

// Password hashes (Argon2id through libsodium's string form).
// Limits: the interactive ones unless a test lowers them.
struct TPasswordHashLimits {
  unsigned long long OpsLimit;
  size_t MemLimit;
};
TPasswordHashLimits InteractiveHashLimits();
// The weakest limits libsodium accepts, for tests that hash many times.
TPasswordHashLimits MinimalHashLimits();
void SetPasswordHashLimits(const TPasswordHashLimits& limits);

// "$argon2id$..." or empty when hashing failed.
std::string HashPassword(std::string_view Password);
// Whether a stored value is meant as a hash (its algorithm's prefix)...
bool IsPasswordHash(std::string_view Stored);
// ...and whether it is one whole, as HashPassword writes it: a hash cut short
// or edited by hand can match no password at all.
bool IsWholePasswordHash(std::string_view Stored);
bool VerifyPasswordHash(std::string_view Hash, std::string_view Password);
// Equality that takes the same time wherever the texts differ.
bool SameSecret(std::string_view a, std::string_view b);

// The per-user configuration folder: $XDG_CONFIG_HOME/tunedesk, else
// $HOME/.config/tunedesk (empty when neither variable is set).
std::string UserConfigDir();
// Creates a folder and its parents; new folders get `mode`.
bool MakeDirectories(const std::string& Path, unsigned Mode = 0700);
