#pragma once
// A connection to a suite database and its prepared statements. Internal to
// the SQLite suite: nothing outside this folder sees sqlite3.h.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "suite/suite_api.h"

namespace sqlite_suite {

// Marks a file as a suite database ("TDSU").
inline constexpr int kApplicationId = 0x54445355;
inline constexpr int kSchemaVersion = 1;

// A call that failed because another program holds the file (after the
// wait for it): a later try may pass.
class EDbBusy : public ESuiteError {
 public:
  using ESuiteError::ESuiteError;
};

class TDb {
 public:
  // Opens an existing file for reading and writing (never creates one);
  // nullopt-like failure is reported through `error` and a null handle.
  static std::shared_ptr<TDb> Open(const std::string& Path, bool Create, std::string& Error, int& Code);
  ~TDb();
  TDb(const TDb&) = delete;
  TDb& operator=(const TDb&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::string& Path() const { return path_; }
  // Runs statements without parameters; throws ESuiteError (EDbBusy when
  // another program holds the file).
  void Exec(const char* Sql);
  // After a call into SQLite: a wait for another program's lock that the
  // call went through is announced as ended.
  void EndWait();
  [[noreturn]] void Fail(const std::string& What) const;
  sqlite3_stmt* Cached(const char* Sql);

  // Every public operation of the suite holds this lock.
  std::recursive_mutex Mutex;
  bool OptionalInterfaces = true;
  std::string User;  // the login of the session, for the journal
  bool InTransaction = false;

 private:
  TDb() = default;
  // SQLite's busy handler: waits in slices, telling the busy hook, until
  // the lock is free or kSuiteBusyWaitMs have passed.
  static int Busy(void* Self, int Count);
  sqlite3* db_ = nullptr;
  std::chrono::steady_clock::time_point busySince_;
  bool waiting_ = false;
  std::string path_;
  std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// One use of a prepared statement: bind, step, read; reset when it ends.
class TStmt {
 public:
  TStmt(TDb& Db, const char* Sql);
  ~TStmt();
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;

  TStmt& Bind(int I, std::int64_t V);
  TStmt& Bind(int I, int V) { return Bind(I, static_cast<std::int64_t>(V)); }
  TStmt& Bind(int I, double V);
  TStmt& Bind(int I, const std::string& V);
  // True while there is a row.
  bool Step();
  // Steps to the end.
  void Run();
  std::int64_t Int(int Col) const;
  double Real(int Col) const;
  std::string Text(int Col) const;

 private:
  TDb& db_;
  sqlite3_stmt* stmt_;
  bool owned_ = false;
};

// A write that is kept whole or not at all: a transaction of its own, or a
// savepoint inside the session transaction that is open on the connection.
class TWrite {
 public:
  explicit TWrite(TDb& Db);
  ~TWrite();
  void Commit();

 private:
  TDb& db_;
  bool nested_ = false;
  bool open_ = true;
};

}  // namespace sqlite_suite
