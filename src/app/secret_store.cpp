/*
 * Encrypts settings values under a per-user key and hashes the access password, both through
 * libsodium. Protect and Unprotect fetch the key from its file through LoadKey on each call, and
 * only Protect may bring that file into being. A protected value is the marker followed by base64
 * of nonce, authentication tag and ciphertext. HashPassword takes its cost from one shared pair of
 * limits behind a mutex. Failures come back as nullopt, an empty string or false, so callers must
 * test for them.
 */
#include "app/secret_store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "common/file_io.h"

namespace {

// sodium_init returns 1 when the library is already set up, so only a negative value is a failure.
// The static runs it once, even with several threads, and remembers a failure too.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The length of the hash crypto_pwhash_str writes (libsodium names it only inside).
constexpr size_t kStoredHashBytes = 32;

std::mutex g_limitsMutex;
TPasswordHashLimits g_limits{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". Both "/" and "." are their own parents,
// which is what ends the recursion in MakeDirectories.
std::string ParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TSecretStore::TSecretStore(std::string KeyFile) : keyFile_(std::move(KeyFile)) {}

// substr stops at the end of the text, so a value shorter than the marker compares unequal instead
// of throwing.
bool TSecretStore::IsProtected(std::string_view Stored) {
  return Stored.substr(0, kProtectedMarker.size()) == kProtectedMarker;
}

// Unprotect passes false because a new key could not open a value sealed under an earlier one.
std::optional<std::string> TSecretStore::LoadKey(bool create) const {
  if (!SodiumReady() || keyFile_.empty()) return std::nullopt;
  if (auto key = ReadWholeFile(keyFile_)) {
    if (key->size() == crypto_secretbox_KEYBYTES) return key;
    return std::nullopt;  // a damaged key is never replaced: values under it would be lost for good
  }
  if (!create) return std::nullopt;
  struct stat st {};
  if (::stat(keyFile_.c_str(), &st) == 0) return std::nullopt;  // there, but unreadable
  if (!MakeDirectories(ParentDir(keyFile_))) return std::nullopt;
  std::string key(crypto_secretbox_KEYBYTES, '\0');
  randombytes_buf(key.data(), key.size());
  // The key is handed out only once it is on disk; a value sealed under an unsaved key could not
  // be opened again.
  if (!WriteFileAtomic(keyFile_, key, 0600)) return std::nullopt;
  return key;
}

std::optional<std::string> TSecretStore::Protect(std::string_view Plain) const {
  if (Plain.empty()) return std::string();
  const auto key = LoadKey(true);
  if (!key) return std::nullopt;
  // A nonce of 24 bytes and a tag of 16 come on top of the text: 5 bytes of password make a box of
  // 45, which is 60 base64 characters.
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + Plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // The nonce must not repeat under one key, so each call draws a new one and equal texts are
  // stored differently. It stands in front, unencrypted, because opening needs it.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(Plain.data()),
                        Plain.size(), nonce, reinterpret_cast<const unsigned char*>(key->data()));
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_ENCODED_LEN(box.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(box.data()), box.size(),
                    variant);
  // The encoded length counts the terminating zero, which must not get into the stored value.
  text.resize(text.find('\0'));
  return std::string(kProtectedMarker) + text;
}

std::optional<std::string> TSecretStore::Unprotect(std::string_view Stored) const {
  if (!IsProtected(Stored)) return std::string(Stored);
  if (!SodiumReady()) return std::nullopt;
  const std::string_view text = Stored.substr(kProtectedMarker.size());
  std::string box(text.size(), '\0');
  size_t length = 0;
  // With no end pointer given, libsodium also fails on characters left over after the base64.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // Keeps the two subtractions below from wrapping around.
  if (length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto key = LoadKey(false);
  if (!key) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
  const size_t boxed = length - crypto_secretbox_NONCEBYTES;
  std::string plain(boxed - crypto_secretbox_MACBYTES, '\0');
  // The tag is checked here, so a wrong key or a changed byte yields nullopt and no garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 boxed, nonce, reinterpret_cast<const unsigned char*>(key->data())) != 0)
    return std::nullopt;
  return plain;
}

TPasswordHashLimits InteractiveHashLimits() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

TPasswordHashLimits MinimalHashLimits() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

void SetPasswordHashLimits(const TPasswordHashLimits& limits) {
  std::lock_guard lock(g_limitsMutex);
  g_limits = limits;
}

std::string HashPassword(std::string_view Password) {
  if (!SodiumReady()) return {};
  TPasswordHashLimits limits;
  {
    // Copied under the lock so that the slow hashing runs outside it.
    std::lock_guard lock(g_limitsMutex);
    limits = g_limits;
  }
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, Password.data(), Password.size(), limits.OpsLimit, limits.MemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return out;
}

bool IsPasswordHash(std::string_view Stored) { return Stored.substr(0, 7) == "$argon2"; }

bool IsWholePasswordHash(std::string_view Stored) {
  if (!SodiumReady() || !IsPasswordHash(Stored) || Stored.size() >= crypto_pwhash_STRBYTES) return false;
  // libsodium parses the algorithm, version and limits, but takes a salt or a
  // hash of any length its decoder accepts: those it writes are of fixed size.
  const size_t hashAt = Stored.rfind('$');
  // Guards hashAt - 1 below; a text holding only the leading '$' has no salt field to look for.
  if (hashAt == 0) return false;
  const size_t saltAt = Stored.rfind('$', hashAt - 1);
  // Rounds up: the 16-byte salt takes 22 characters, the 32-byte hash 43.
  const auto encoded = [](size_t bytes) { return (bytes * 4 + 2) / 3; };  // unpadded base64
  if (saltAt == std::string_view::npos || hashAt - saltAt - 1 != encoded(crypto_pwhash_SALTBYTES) ||
      Stored.size() - hashAt - 1 != encoded(kStoredHashBytes))
    return false;
  const std::string text(Stored);
  // -1 means the string does not parse; 0 and 1 only tell whether its limits equal those given,
  // which is of no interest here.
  return crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != -1;
}

bool VerifyPasswordHash(std::string_view Hash, std::string_view Password) {
  if (!SodiumReady() || Hash.empty() || Hash.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string hash(Hash);
  return crypto_pwhash_str_verify(hash.c_str(), Password.data(), Password.size()) == 0;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // sodium_memcmp compares a single length, so texts of different sizes must be turned away first.
  if (a.size() != b.size()) return false;
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string UserConfigDir() {
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
    return std::string(xdg) + "/tunedesk";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::string(home) + "/.config/tunedesk";
  return {};
}

bool MakeDirectories(const std::string& Path, unsigned Mode) {
  if (Path.empty()) return false;
  struct stat st {};
  if (::stat(Path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = ParentDir(Path);
  if (parent != Path && !MakeDirectories(parent, Mode)) return false;
  // EEXIST counts as success because another process may create the folder between the stat and
  // this call.
  return ::mkdir(Path.c_str(), Mode) == 0 || errno == EEXIST;
}
