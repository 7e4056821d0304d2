/*
 * Opens and checks a suite database file, logs a user in against it, and lets an administrator
 * create the file and manage its users. Connect and the administrator's constructor both get their
 * TDb from OpenSuiteFile; the administrator then passes that same TDb to the sessions it makes,
 * with no login. Whether a transaction is open is recorded in the TDb, not in the session, so
 * holders of one connection share it. Logins are matched by how they show, and rows are then read
 * or written by the stored spelling.
 */
#include "suite/sqlite/sqlite_suite.h"
#include "common/system_error_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/secret_store.h"
#include "common/code_page.h"
#include "common/text_line.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/sqlite/sqlite_db.h"
#include "suite/sqlite/sqlite_objects.h"

using namespace sqlite_suite;

namespace {

// Deleting a device also removes its groups, their parameters and their measures through the
// cascades, which SQLite honours only on a connection with foreign_keys on. The changes table can
// hold just the row with id 1, inserted here, so ChangeNotice updates it and Counts reads it
// without creating it first.
constexpr const char* kSchema = R"sql(
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  login TEXT NOT NULL UNIQUE,
  hash TEXT NOT NULL,
  menu_denied INTEGER NOT NULL DEFAULT 0);
CREATE TABLE journal(
  id INTEGER PRIMARY KEY,
  time REAL NOT NULL,
  kind INTEGER NOT NULL,
  login TEXT NOT NULL,
  text TEXT NOT NULL);
CREATE TABLE devices(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  type_text TEXT NOT NULL DEFAULT '',
  type_id TEXT NOT NULL DEFAULT '',
  settings TEXT NOT NULL DEFAULT '');
CREATE TABLE parameter_groups(
  id INTEGER PRIMARY KEY,
  device_id INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
  number INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL DEFAULT '',
  text TEXT NOT NULL DEFAULT '');
CREATE INDEX parameter_groups_device ON parameter_groups(device_id, position);
CREATE TABLE parameters(
  id INTEGER PRIMARY KEY,
  group_id INTEGER NOT NULL REFERENCES parameter_groups(id) ON DELETE CASCADE,
  number INTEGER NOT NULL,
  idx INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL DEFAULT '',
  hidden INTEGER NOT NULL DEFAULT 0,
  value_type INTEGER NOT NULL DEFAULT 0,
  value_kind INTEGER NOT NULL DEFAULT 0,
  unit_link INTEGER NOT NULL DEFAULT -1,
  scale REAL NOT NULL DEFAULT 1,
  UNIQUE(group_id, number));
CREATE TABLE measures(
  id INTEGER PRIMARY KEY,
  parameter_id INTEGER NOT NULL REFERENCES parameters(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  factor REAL NOT NULL DEFAULT 1,
  flag INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parameter_id, name));
CREATE TABLE changes(id INTEGER PRIMARY KEY CHECK (id = 1), count INTEGER NOT NULL);
INSERT INTO changes VALUES (1, 0);
)sql";

// Opens an existing database and checks that it is one of ours; the error
// text when it is not (missing, locked, another kind of file). Busy: set
// when it could not be read because another program holds it.
std::shared_ptr<TDb> OpenSuiteFile(const std::string& Path, std::string& Error, bool* Busy = nullptr) {
  struct stat st {};
  // The empty path is refused before SQLite sees it, because SQLite would open a temporary
  // database for an empty name. A directory or a device fails the S_ISREG test.
  if (Path.empty() || ::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Error = "Файл базы данных не найден: " + Path;
    return nullptr;
  }
  int code = 0;
  std::shared_ptr<TDb> db = TDb::Open(Path, false, Error, code);
  if (!db) return nullptr;
  try {
    // CreateDatabase writes kApplicationId into the file's header. A database that never had an
    // application_id answers 0 here.
    TStmt app(*db, "PRAGMA application_id");
    const bool ours = app.Step() && app.Int(0) == kApplicationId;
    if (!ours) {
      Error = "Файл не является базой данных комплекса: " + Path;
      return nullptr;
    }
    // SQLite keeps this setting per connection, not in the file, so it has to be set at each open
    // for the schema's cascades to work.
    db->Exec("PRAGMA foreign_keys = ON");
    // Reading a real table shows that the schema is there and that the file can be read now; a
    // lock or a missing table ends up in the handlers below.
    TStmt probe(*db, "SELECT COUNT(*) FROM users");
    probe.Run();
  } catch (const EDbBusy& e) {
    Error = e.what();
    if (Busy != nullptr) *Busy = true;
    return nullptr;
  } catch (const ESuiteError& e) {
    Error = e.what();
    return nullptr;
  }
  return db;
}

// The section and key names must match those SqliteConnectionData writes. Without a FILE key the
// path is empty, which OpenSuiteFile refuses; without OPTIONAL_INTERFACES the optional interfaces
// are on.
std::string SqlitePath(const std::string& ConnectionData, bool& Optional) {
  TMemIniFileEx ini;
  ini.SetText(ConnectionData);
  Optional = ini.ReadBool("SQLITE", "OPTIONAL_INTERFACES", true);
  return ini.ReadString("SQLITE", "FILE", "");
}

// A hash to check against when the login is unknown, so that an unknown user
// costs as much time as a wrong password.
const std::string& DummyHash() {
  // Made on the first call and kept for the life of the process, so later logins pay only for the
  // check and not for another hashing.
  static const std::string hash = HashPassword("no such user");
  return hash;
}

// The stored logins that show as Login (SameShownName), as the users list
// shows them; the caller holds the database's lock.
std::vector<std::string> LoginsShownAs(TDb& Db, const std::string& Login) {
  std::vector<std::string> out;
  // The comparison runs here and not in SQL, because SameShownName works on the PlainLine form
  // while the column holds the raw text. The whole table is read for one login.
  TStmt q(Db, "SELECT login FROM users ORDER BY login");
  while (q.Step())
    if (std::string stored = q.Text(0); SameShownName(stored, Login)) out.push_back(std::move(stored));
  return out;
}

// ------------------------------------------------------------------ session

class TSqliteSession : public ISuiteSession {
 public:
  std::shared_ptr<ISuiteDeviceCollection> Devices() override {
    return MakeDeviceCollection(Db());
  }
  std::shared_ptr<ISuiteJournal> Journal() override { return MakeJournal(Db()); }

  int Connect(const std::string& User, const std::string& Password, const std::string& ConnectionData) override {
    // The old connection goes first, so a failed attempt leaves the session disconnected, not
    // still on the previous database.
    Disconnect();
    bool optional = true;
    const std::string path = SqlitePath(ConnectionData, optional);
    std::string error;
    bool busy = false;
    std::shared_ptr<TDb> db = OpenSuiteFile(path, error, &busy);
    if (!db) return busy ? kSuiteConnectBusy : kSuiteConnectUnreachable;
    std::string login;
    try {
      // The user who shows as the login typed; several that show alike are
      // none of them, since nobody can tell which is meant.
      const std::vector<std::string> logins = LoginsShownAs(*db, User);
      const bool known = logins.size() == 1;
      // Fetched for a known login too, so the cost of building it on the first call does not
      // depend on whether the login exists.
      std::string hash = DummyHash();
      if (known) {
        login = logins.front();
        TStmt q(*db, "SELECT hash FROM users WHERE login = ?");
        q.Bind(1, login);
        if (q.Step()) hash = q.Text(0);
      }
      // The check runs before known is looked at, which keeps the time alike for both cases. Its
      // result alone is not enough: for an unknown login it only speaks about the dummy hash, so
      // both conditions are needed.
      const bool good = VerifyPasswordHash(hash, Password);
      if (!known || !good) return kSuiteConnectBadLogin;
    } catch (const EDbBusy&) {
      return kSuiteConnectBusy;
    } catch (const ESuiteError&) {
      return kSuiteConnectUnreachable;
    }
    // The session takes the connection only after the login has passed; on the earlier returns db
    // is dropped with the function. User gets the stored spelling, not the one typed.
    db->OptionalInterfaces = optional;
    db->User = login;
    db_ = db;
    return kSuiteConnectOk;
  }

  void Disconnect() override {
    // Dropping the pointer need not close the connection, since an administrator or another holder
    // may still have a share in it, so an open transaction is ended explicitly. The result of the
    // rollback is ignored and the flag is cleared either way. The lock ends with this block,
    // before reset() can destroy the mutex with the TDb.
    if (db_ && db_->InTransaction) {
      std::lock_guard lock(db_->Mutex);
      sqlite3_exec(db_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      db_->InTransaction = false;
    }
    db_.reset();
  }

  std::shared_ptr<ISuiteUser> User() override { return MakeUser(Db()); }

  void ChangeNotice() override {
    // The reference outlives the temporary pointer because db_ keeps its own share.
    TDb& db = *Db();
    std::lock_guard lock(db.Mutex);
    TStmt(db, "UPDATE changes SET count = count + 1 WHERE id = 1").Run();
  }

  std::shared_ptr<ISuiteFastDeviceList> FastDeviceList() override {
    const std::shared_ptr<TDb> db = Db();
    if (!db->OptionalInterfaces) return nullptr;
    return MakeFastDeviceList(db);
  }

  void BeginTransaction() override {
    TDb& db = *Db();
    std::lock_guard lock(db.Mutex);
    if (db.InTransaction) throw ESuiteError("Транзакция уже начата");
    // IMMEDIATE asks for SQLite's write lock at once, so a database held by another writer is
    // reported here and not halfway through the caller's changes. The mutex covers this call only,
    // not the whole transaction.
    db.Exec("BEGIN IMMEDIATE");
    db.InTransaction = true;
  }
  void CommitTransaction() override {
    TDb& db = *Db();
    std::lock_guard lock(db.Mutex);
    if (!db.InTransaction) throw ESuiteError("Транзакция не начата");
    // The flag is cleared only after COMMIT succeeds. If it throws, the transaction still counts
    // as open, and the destructor of TSuiteTransaction can roll it back.
    db.Exec("COMMIT");
    db.InTransaction = false;
  }
  void RollbackTransaction() override {
    TDb& db = *Db();
    std::lock_guard lock(db.Mutex);
    // Without an open transaction this does nothing, so a repeated rollback is harmless. The flag
    // goes down before the statement runs, so a failing ROLLBACK does not block a later
    // BeginTransaction.
    if (!db.InTransaction) return;
    db.InTransaction = false;
    db.Exec("ROLLBACK");
  }

  // For the administrator: a session over an open file without a login.
  void Adopt(std::shared_ptr<TDb> Db) { db_ = std::move(Db); }

 private:
  std::shared_ptr<TDb> Db() const {
    if (!db_) throw ESuiteError("Нет подключения к базе данных комплекса");
    return db_;
  }
  std::shared_ptr<TDb> db_;
};

}  // namespace

// ------------------------------------------------------------------ public

std::shared_ptr<ISuiteSession> CreateSqliteSession() { return std::make_shared<TSqliteSession>(); }

// Each row fills one maker and leaves the other empty, which the table reports as not found when
// asked for the wrong kind. The lambda is needed because a default argument is lost when a
// function is stored in std::function.
TSuiteClassTable SqliteSuiteClasses() {
  return TSuiteClassTable({
      {std::string(kSqliteDriverId), CreateSqliteSession, {}},
      {std::string(kOkvDeviceTypeId), {}, [] { return CreateSqliteOkvDeviceObject(); }},
  });
}

std::string SqliteConnectionData(const std::string& DatabasePath, bool OptionalInterfaces) {
  TMemIniFileEx ini;
  ini.WriteString("SQLITE", "FILE", DatabasePath);
  ini.WriteBool("SQLITE", "OPTIONAL_INTERFACES", OptionalInterfaces);
  return ini.GetText();
}

// Keeps TDb out of the public header. The destructor is defaulted below, in this file, because
// unique_ptr needs the complete type to delete it.
struct TSqliteSuiteAdmin::TImpl {
  std::shared_ptr<TDb> db;
};

void TSqliteSuiteAdmin::CreateDatabase(const std::string& Path) {
  // The file is made here, empty and private, so that SQLite never creates
  // it with looser rights, and an existing file is never taken over.
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // This throw stands before the try block, so the unlink calls there can never hit a file that
  // was already present.
  if (fd < 0) throw ESuiteError("Не удалось создать файл базы данных " + Path + ": " + SystemErrorText(errno));
  ::fchmod(fd, 0600);
  ::close(fd);
  try {
    std::string error;
    int code = 0;
    std::shared_ptr<TDb> db = TDb::Open(Path, false, error, code);
    if (!db) throw ESuiteError("Не удалось открыть базу данных " + Path + ": " + error);
    // SQLite cannot switch to WAL inside a transaction, so this comes before BEGIN.
    db->Exec("PRAGMA journal_mode = WAL");
    db->Exec("BEGIN IMMEDIATE");
    db->Exec(kSchema);
    // Both numbers are stored in the database header and belong to the same transaction as the
    // tables, so a file cannot carry the application_id without its schema.
    db->Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    db->Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    db->Exec("COMMIT");
  } catch (...) {
    ::unlink(Path.c_str());
    ::unlink((Path + "-wal").c_str());
    ::unlink((Path + "-shm").c_str());
    throw;
  }
}

TSqliteSuiteAdmin::TSqliteSuiteAdmin(const std::string& Path) : impl_(std::make_unique<TImpl>()) {
  std::string error;
  // No Busy pointer is passed: a locked file gives the same ESuiteError as a missing one, told
  // apart only by its text.
  impl_->db = OpenSuiteFile(Path, error);
  if (!impl_->db) throw ESuiteError(error);
  impl_->db->User = "admin";
}

TSqliteSuiteAdmin::~TSqliteSuiteAdmin() = default;

std::string CheckSuiteText(std::string_view What, std::string_view Text, size_t MaxCharacters) {
  const std::string what(What);
  // The refusal names the character (a TAB or a soft hyphen is not to be
  // found by looking at the text), never the text: it may be a password.
  if (!IsPlainText(Text)) return what + " содержит недопустимый знак: " + PlainLineReplaced(Text);
  // An empty text also ends here, as find_first_not_of finds nothing in it. AddUser relies on that
  // when it calls front() and back().
  if (Text.find_first_not_of(' ') == std::string_view::npos) return what + " не может быть пустым";
  // Counts characters, not bytes, and the limit itself is allowed: with 64, a login of 64 Cyrillic
  // letters (128 bytes) passes and one of 65 is refused.
  if (Utf8Length(Text) > MaxCharacters) return what + " длиннее " + std::to_string(MaxCharacters) + " символов";
  return {};
}

namespace {

void CheckPassword(const std::string& Password) {
  if (std::string why = CheckSuiteText("Пароль", Password, kMaxPasswordLength); !why.empty()) throw ESuiteError(why);
}

}  // namespace

namespace {

// The one stored login that shows as Login; a login none or several show as
// is refused by name.
std::string StoredLogin(TDb& Db, const std::string& Login) {
  // Callers use the returned spelling in WHERE login = ?, which matches exactly. Refusing here
  // also keeps an unknown login from becoming an UPDATE that changes no row and reports nothing.
  const std::vector<std::string> logins = LoginsShownAs(Db, Login);
  if (logins.empty()) throw ESuiteError("Нет такого пользователя: " + PlainLine(Login));
  if (logins.size() > 1)
    throw ESuiteError("Так показываются имена нескольких пользователей: «" + PlainLine(Login) +
                      "» (их различают только управляющие или невидимые знаки); ни один не изменён");
  return logins.front();
}

}  // namespace

void TSqliteSuiteAdmin::AddUser(const std::string& Login, const std::string& Password) {
  if (std::string why = CheckSuiteText("Имя пользователя", Login, kMaxLoginLength); !why.empty())
    throw ESuiteError(why);
  // "admin" and "admin " would look the same in every list.
  if (Login.front() == ' ' || Login.back() == ' ')
    throw ESuiteError("Имя пользователя не может начинаться или кончаться пробелом");
  CheckPassword(Password);
  // Hashing is slow on purpose, so it is done before the mutex is taken and others on this
  // connection do not wait for it.
  const std::string hash = HashPassword(Password);
  if (hash.empty()) throw ESuiteError("Не удалось получить свёртку пароля");
  TDb& db = *impl_->db;
  std::lock_guard lock(db.Mutex);
  TWrite write(db);
  // The UNIQUE column stops only identical texts; this lookup also stops a login that differs in
  // its bytes but shows the same as a stored one.
  if (!LoginsShownAs(db, Login).empty()) throw ESuiteError("Пользователь уже есть: " + Login);
  TStmt(db, "INSERT INTO users(login, hash) VALUES (?, ?)").Bind(1, Login).Bind(2, hash).Run();
  write.Commit();
}

void TSqliteSuiteAdmin::SetPassword(const std::string& Login, const std::string& Password) {
  CheckPassword(Password);
  const std::string hash = HashPassword(Password);
  if (hash.empty()) throw ESuiteError("Не удалось получить свёртку пароля");
  TDb& db = *impl_->db;
  std::lock_guard lock(db.Mutex);
  TWrite write(db);
  const std::string login = StoredLogin(db, Login);
  TStmt(db, "UPDATE users SET hash = ? WHERE login = ?").Bind(1, hash).Bind(2, login).Run();
  write.Commit();
}

void TSqliteSuiteAdmin::SetMenuDenied(const std::string& Login, bool Denied) {
  TDb& db = *impl_->db;
  std::lock_guard lock(db.Mutex);
  TWrite write(db);
  const std::string login = StoredLogin(db, Login);
  TStmt(db, "UPDATE users SET menu_denied = ? WHERE login = ?").Bind(1, Denied ? 1 : 0).Bind(2, login).Run();
  write.Commit();
}

std::vector<TSuiteUserInfo> TSqliteSuiteAdmin::Users() {
  TDb& db = *impl_->db;
  std::lock_guard lock(db.Mutex);
  std::vector<TSuiteUserInfo> out;
  TStmt q(db, "SELECT login, menu_denied FROM users ORDER BY login");
  while (q.Step()) out.push_back({q.Text(0), q.Int(1) != 0});
  return out;
}

std::vector<TSuiteJournalEntry> TSqliteSuiteAdmin::Journal() {
  TDb& db = *impl_->db;
  std::lock_guard lock(db.Mutex);
  std::vector<TSuiteJournalEntry> out;
  // The column order has to follow the fields of TSuiteJournalEntry, which are filled by position.
  TStmt q(db, "SELECT id, time, kind, login, text FROM journal ORDER BY id");
  while (q.Step()) out.push_back({q.Int(0), q.Real(1), static_cast<int>(q.Int(2)), q.Text(3), q.Text(4)});
  return out;
}

TSuiteCounts TSqliteSuiteAdmin::Counts() {
  TDb& db = *impl_->db;
  std::lock_guard lock(db.Mutex);
  // One statement reads all the numbers, so they describe the same state of the database even
  // while another program writes. Their order must follow the fields of TSuiteCounts; the last
  // stays 64-bit, the others are narrowed to int.
  TStmt q(db,
          "SELECT (SELECT COUNT(*) FROM users), (SELECT COUNT(*) FROM journal), (SELECT COUNT(*) FROM devices), "
          "(SELECT COUNT(*) FROM parameter_groups), (SELECT COUNT(*) FROM parameters), "
          "(SELECT COUNT(*) FROM measures), (SELECT count FROM changes WHERE id = 1)");
  q.Step();
  const auto n = [&q](int c) { return static_cast<int>(q.Int(c)); };
  return {n(0), n(1), n(2), n(3), n(4), n(5), q.Int(6)};
}

std::shared_ptr<ISuiteSession> TSqliteSuiteAdmin::Session() {
  auto s = std::make_shared<TSqliteSession>();
  // The session shares the administrator's connection and keeps it alive even after the
  // administrator is gone. Two sessions made here also share one transaction, so a second
  // BeginTransaction throws while the first is open.
  s->Adopt(impl_->db);
  return s;
}
