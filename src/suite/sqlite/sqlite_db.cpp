/*
 * Wraps one SQLite connection: TDb opens it and keeps prepared statements, TStmt is one use of
 * such a statement, and TWrite puts changes into a transaction or savepoint. Open reports a
 * failure through its arguments; later failures are logged in SQLite's words and thrown with a
 * text for the user. Busy runs inside a SQLite call and sets waiting_, so Exec, Step and the
 * prepare calls run EndWait afterwards to tell the hook that the wait is over.
 */
#include "suite/sqlite/sqlite_db.h"

#include <algorithm>
#include <thread>

#include "common/debug_log.h"
#include "suite/suite_busy.h"

namespace sqlite_suite {

namespace {

// What the user is told of a failed call: the program's words for the kind
// of failure. SQLite's own text is for the log only.
std::string UserText(int Code) {
  // The low byte is the primary code, the rest is detail: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xff is 5, SQLITE_BUSY.
  switch (Code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "База данных комплекса занята другой программой.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "Нет права на запись в базу данных комплекса.";
    case SQLITE_FULL:
      return "Нет места на диске для базы данных комплекса.";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "Файл базы данных комплекса повреждён.";
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return "Ошибка чтения или записи файла базы данных комплекса.";
    case SQLITE_CONSTRAINT:
      return "База данных комплекса отвергла изменение.";
    default:
      return "Ошибка базы данных комплекса.";
  }
}

void Log(const std::string& What, int Code, const char* Text) {
  DebugOutput("suite database, " + What + ": " + (Text != nullptr ? Text : "") + " (" + std::to_string(Code) + ")");
}

[[noreturn]] void Throw(int Code) {
  const int primary = Code & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw EDbBusy(UserText(Code));
  throw ESuiteError(UserText(Code));
}

}  // namespace

std::shared_ptr<TDb> TDb::Open(const std::string& Path, bool Create, std::string& Error, int& Code) {
  std::shared_ptr<TDb> db(new TDb);
  db->path_ = Path;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW |
                    (Create ? SQLITE_OPEN_CREATE : 0);
  Code = sqlite3_open_v2(Path.c_str(), &db->db_, flags, nullptr);
  if (Code != SQLITE_OK) {
    Log("open " + Path, Code, db->db_ != nullptr ? sqlite3_errmsg(db->db_) : sqlite3_errstr(Code));
    Error = UserText(Code);
    return nullptr;
  }
  sqlite3_extended_result_codes(db->db_, 1);
  sqlite3_busy_handler(db->db_, &TDb::Busy, db.get());
  return db;
}

int TDb::Busy(void* Self, int Count) {
  auto& db = *static_cast<TDb*>(Self);
  const auto now = std::chrono::steady_clock::now();
  // SQLite counts the calls for one lock from 0, so 0 starts the clock of a new wait. Returning 0
  // below makes the blocked call fail as busy; 1 makes it try again.
  if (Count == 0) db.busySince_ = now;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - db.busySince_).count();
  if (elapsed >= kSuiteBusyWaitMs) return 0;
  db.waiting_ = true;
  RunSuiteBusyHook(static_cast<int>(elapsed));
  const auto left = kSuiteBusyWaitMs - elapsed;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(kSuiteBusySliceMs, left)));
  return 1;
}

void TDb::EndWait() {
  if (!waiting_) return;
  waiting_ = false;
  RunSuiteBusyHook(kSuiteBusyEnded);
}

TDb::~TDb() {
  // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  if (db_ != nullptr) sqlite3_close(db_);
}

void TDb::Fail(const std::string& What) const {
  const int code = sqlite3_extended_errcode(db_);
  Log(What, code, sqlite3_errmsg(db_));
  Throw(code);
}

void TDb::Exec(const char* Sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db_, Sql, nullptr, nullptr, &message);
  EndWait();
  if (code != SQLITE_OK) {
    Log(Sql, code, message);
    sqlite3_free(message);
    Throw(code);
  }
}

// The cache key is the address of the text, not its content, so Sql must be a literal or other
// text that outlives the connection unchanged; a reused buffer would find the statement of its
// former text.
sqlite3_stmt* TDb::Cached(const char* Sql) {
  auto it = cache_.find(Sql);
  if (it != cache_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  const int code = sqlite3_prepare_v3(db_, Sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  EndWait();
  if (code != SQLITE_OK) Fail("prepare");
  cache_.emplace(Sql, stmt);
  return stmt;
}

TStmt::TStmt(TDb& Db, const char* Sql) : db_(Db), stmt_(Db.Cached(Sql)) {
  // A statement still in use further up the stack gets a private copy.
  if (sqlite3_stmt_busy(stmt_)) {
    stmt_ = nullptr;
    const int code = sqlite3_prepare_v2(Db.Handle(), Sql, -1, &stmt_, nullptr);
    Db.EndWait();
    if (code != SQLITE_OK) Db.Fail("prepare");
    owned_ = true;
  }
}

TStmt::~TStmt() {
  if (owned_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // The statement stays in the cache, so it is left reset, holding no lock, and without bindings
  // that the next use could inherit.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

TStmt& TStmt::Bind(int I, std::int64_t V) {
  if (sqlite3_bind_int64(stmt_, I, V) != SQLITE_OK) db_.Fail("bind");
  return *this;
}

TStmt& TStmt::Bind(int I, double V) {
  if (sqlite3_bind_double(stmt_, I, V) != SQLITE_OK) db_.Fail("bind");
  return *this;
}

TStmt& TStmt::Bind(int I, const std::string& V) {
  if (sqlite3_bind_text64(stmt_, I, V.data(), V.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) db_.Fail("bind");
  return *this;
}

bool TStmt::Step() {
  const int rc = sqlite3_step(stmt_);
  db_.EndWait();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.Fail("step");
}

void TStmt::Run() {
  while (Step()) {
  }
}

std::int64_t TStmt::Int(int Col) const { return sqlite3_column_int64(stmt_, Col); }
double TStmt::Real(int Col) const { return sqlite3_column_double(stmt_, Col); }
std::string TStmt::Text(int Col) const {
  // The text is fetched before its length, because the fetch may convert the value and the length
  // must be that of the converted text. NULL gives an empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, Col));
  return p != nullptr ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, Col))) : std::string();
}

TWrite::TWrite(TDb& Db) : db_(Db), nested_(sqlite3_get_autocommit(Db.Handle()) == 0) {
  // A transaction of its own takes the write lock at once: one that read
  // first could find another writer ahead of it when it came to write.
  db_.Exec(nested_ ? "SAVEPOINT suite_write" : "BEGIN IMMEDIATE");
}

// Undoes a write that was not committed, on an exception too. The result of sqlite3_exec is
// dropped, since Exec could throw out of a destructor. ROLLBACK TO keeps the savepoint itself, so
// RELEASE has to remove it.
TWrite::~TWrite() {
  if (!open_) return;
  sqlite3_exec(db_.Handle(), nested_ ? "ROLLBACK TO suite_write; RELEASE suite_write" : "ROLLBACK", nullptr, nullptr,
               nullptr);
}

void TWrite::Commit() {
  db_.Exec(nested_ ? "RELEASE suite_write" : "COMMIT");
  // Reached only when the commit went through; if Exec throws, open_ stays true and the destructor
  // rolls back.
  open_ = false;
}

}  // namespace sqlite_suite
