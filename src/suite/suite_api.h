#pragma once
// What the program calls of the energy-accounting suite: one interface per
// role the suite's objects play (session, journal, devices, parameter groups,
// parameters, measures, the device object that runs the suite's actions).
// Objects are held by std::shared_ptr; a call that fails throws ESuiteError.
// Optional parts (the fast device list, the measures interface) are offered
// through getters that give nullptr when the suite does not have them.
//
// A suite is plugged in through a class table: drivers and device objects are
// made from identifier texts, as the suite's settings name them.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "controller/date_time.h"

class ESuiteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TSuiteId = std::int64_t;

// Device names and user logins are told apart as they show: as one line of
// plain text (PlainLine). A name or login another program stored with NUL, a
// tab or an invisible character is the one that shows so, never a second
// one beside it.
bool SameShownName(std::string_view A, std::string_view B);

// Connect's answers.
inline constexpr int kSuiteConnectOk = 0;
inline constexpr int kSuiteConnectUnreachable = 1;
inline constexpr int kSuiteConnectBadLogin = 2;
// The database is there but another program holds it: a later try may pass.
inline constexpr int kSuiteConnectBusy = 3;

// The suite's device type of the program's controllers: stored as each such
// device's type identifier text, and the class its device objects are made of.
inline constexpr std::string_view kOkvDeviceTypeId = "{6F1C2B94-3D0E-4A57-9B8C-2E41D5A7C3F0}";
// The type text of those devices.
inline constexpr std::string_view kOkvDeviceTypeText = "OKV-3304.2LKX (Регистратор)";

// A set of measures handed over at once: rows are units, and a group of rows
// belongs to one parameter (its value is the parameter's ID). A row outside
// 0..GetCount()-1 throws.
class IMeasuresEnumerator {
 public:
  virtual ~IMeasuresEnumerator() = default;
  virtual int GetCount() = 0;
  virtual TSuiteId GetValue(int Row) = 0;
  virtual int GetUnitIndex(int Row) = 0;
  virtual std::string GetUnitName(int Row) = 0;
  virtual double GetFactor(int Row) = 0;
  virtual bool GetReservedFlag(int Row) = 0;
  // -1 for the unit the value is delivered in, else 0.
  virtual std::int16_t IsDeviceUnit(int Row) = 0;
  virtual int GetReservedIndex(int Row) = 0;
};

// Store, name, ID and deletion of one stored object (device, group,
// parameter, measure). A new object gets its ID when it is first stored.
class ISuiteDataObject {
 public:
  virtual ~ISuiteDataObject() = default;
  virtual void Store() = 0;
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual TSuiteId Id() const = 0;
  virtual void Delete() = 0;
};

// The optional measures interface: takes a whole set of measures at once.
class ISuiteMeasuresInterface {
 public:
  virtual ~ISuiteMeasuresInterface() = default;
  virtual void SetMeasures(std::shared_ptr<IMeasuresEnumerator> Enumerator) = 0;
};

// The context object of a refreshable object.
class ISuiteContext {
 public:
  virtual ~ISuiteContext() = default;
  // nullptr when the suite does not offer it.
  virtual std::shared_ptr<ISuiteMeasuresInterface> MeasuresInterface() = 0;
};

// Reload from the database.
class ISuiteRefresh {
 public:
  virtual ~ISuiteRefresh() = default;
  virtual void Reload() = 0;
  virtual std::shared_ptr<ISuiteContext> Context() = 0;
};

class ISuiteMeasure : public ISuiteDataObject {
 public:
  virtual void SetFactor(double Value) = 0;
  virtual void SetFlag(bool Value) = 0;
};

class ISuiteMeasures {
 public:
  virtual ~ISuiteMeasures() = default;
  virtual std::shared_ptr<ISuiteMeasure> NewMeasure() = 0;
  // Deletes every measure of the parameter.
  virtual void Clear() = 0;
};

class ISuiteParameter : public ISuiteDataObject, public ISuiteRefresh {
 public:
  virtual void SetIndex(int Value) = 0;
  virtual void SetHidden(bool Value) = 0;
  virtual void SetValueType(int Value) = 0;
  virtual void SetValueKind(int Value) = 0;
  virtual std::shared_ptr<ISuiteMeasures> Measures() = 0;
  virtual void SetUnitLink(int Value) = 0;
  virtual double Scale() const = 0;
  virtual void SetScale(double Value) = 0;
  virtual int Number() const = 0;
  virtual void SetNumber(int Value) = 0;
};

class ISuiteParameters : public ISuiteRefresh {
 public:
  virtual int Count() = 0;
  virtual std::shared_ptr<ISuiteParameter> NewParameter() = 0;
  // nullptr when there is none.
  virtual std::shared_ptr<ISuiteParameter> ParameterByIndex(int Index) = 0;
  virtual std::shared_ptr<ISuiteParameter> ParameterByNumber(int Number) = 0;
  // Every parameter in the order of their indexes, read at once: a reader of
  // them all asks once instead of once per index.
  virtual std::vector<std::shared_ptr<ISuiteParameter>> AllParameters() = 0;
};

class ISuiteParameterGroup : public ISuiteDataObject {
 public:
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual std::shared_ptr<ISuiteParameters> Parameters() = 0;
  virtual int Number() const = 0;
  virtual void SetNumber(int Value) = 0;
  virtual int Position() const = 0;
  virtual void SetPosition(int Value) = 0;
};

class ISuiteParameterGroups : public ISuiteRefresh {
 public:
  virtual int Count() = 0;
  // nullptr when there is none.
  virtual std::shared_ptr<ISuiteParameterGroup> GroupByIndex(int Index) = 0;
  virtual std::shared_ptr<ISuiteParameterGroup> GroupById(TSuiteId Id) = 0;
  virtual std::shared_ptr<ISuiteParameterGroup> NewGroup() = 0;
};

class ISuiteDevice : public ISuiteDataObject, public ISuiteRefresh {
 public:
  virtual std::shared_ptr<ISuiteParameterGroups> ParameterGroups() = 0;
  virtual std::string TypeText() const = 0;
  virtual void SetTypeText(const std::string& Value) = 0;
  virtual std::string TypeId() const = 0;
  virtual void SetTypeId(const std::string& Value) = 0;
  virtual std::string SettingsText() const = 0;
  virtual void SetSettingsText(const std::string& Value) = 0;
};

class ISuiteDeviceCollection : public ISuiteRefresh {
 public:
  virtual int Count() = 0;
  virtual std::shared_ptr<ISuiteDevice> NewDevice() = 0;
  // nullptr when there is none.
  virtual std::shared_ptr<ISuiteDevice> DeviceById(TSuiteId Id) = 0;
  virtual std::shared_ptr<ISuiteDevice> DeviceByIndex(int Index) = 0;
};

// The optional fast device list: everything the selection needs in one read.
class ISuiteFastDeviceList {
 public:
  virtual ~ISuiteFastDeviceList() = default;
  virtual int Count() const = 0;
  virtual TSuiteId Id(int Index) const = 0;
  virtual std::string Name(int Index) const = 0;
  virtual std::string TypeId(int Index) const = 0;
  virtual std::string SettingsText(int Index) const = 0;
};

class ISuiteJournal {
 public:
  virtual ~ISuiteJournal() = default;
  virtual void Write(const std::string& Text, int Kind, TDateTime When) = 0;
};

// The logged-in user.
class ISuiteUser {
 public:
  virtual ~ISuiteUser() = default;
  // 0 when the user may use the suite commands.
  virtual int MenuRights() = 0;
};

// The database driver, which becomes the session once connected.
class ISuiteSession {
 public:
  virtual ~ISuiteSession() = default;
  virtual std::shared_ptr<ISuiteDeviceCollection> Devices() = 0;
  virtual std::shared_ptr<ISuiteJournal> Journal() = 0;
  // kSuiteConnectOk, kSuiteConnectUnreachable, kSuiteConnectBadLogin or
  // kSuiteConnectBusy.
  virtual int Connect(const std::string& User, const std::string& Password, const std::string& ConnectionData) = 0;
  virtual void Disconnect() = 0;
  virtual std::shared_ptr<ISuiteUser> User() = 0;
  // Tells the suite's other clients that devices changed.
  virtual void ChangeNotice() = 0;
  // nullptr when the suite does not offer it.
  virtual std::shared_ptr<ISuiteFastDeviceList> FastDeviceList() = 0;

  // Groups the session's writes: all of them are kept or none. Transactions
  // do not nest; TSuiteTransaction is the way to use them.
  virtual void BeginTransaction() = 0;
  virtual void CommitTransaction() = 0;
  virtual void RollbackTransaction() = 0;
};

// One session transaction: rolled back unless committed before it ends.
class TSuiteTransaction {
 public:
  explicit TSuiteTransaction(ISuiteSession& Session) : session_(Session) { session_.BeginTransaction(); }
  ~TSuiteTransaction() {
    if (open_) {
      try {
        session_.RollbackTransaction();
      } catch (...) {
        // The session is already broken; nothing more can be undone here.
      }
    }
  }
  TSuiteTransaction(const TSuiteTransaction&) = delete;
  TSuiteTransaction& operator=(const TSuiteTransaction&) = delete;
  void Commit() {
    session_.CommitTransaction();
    open_ = false;
  }

 private:
  ISuiteSession& session_;
  bool open_ = true;
};

// The object that runs the suite's actions on one device. Progress and Stop
// may be called from another thread while RunAction runs.
class ISuiteDeviceObject {
 public:
  virtual ~ISuiteDeviceObject() = default;
  // The action's result code (0 done); a failure throws.
  virtual int RunAction(int Number, const std::string& Settings) = 0;
  virtual void Stop() = 0;
  virtual void AttachDevice(std::shared_ptr<ISuiteDevice> Device) = 0;
  // 0..100.
  virtual int Progress() = 0;
  virtual void Prepare() = 0;
};

// The results of RunAction.
inline constexpr int kSuiteActionDone = 0;
inline constexpr int kSuiteActionStopped = 1;

// The class table: what can be made from which identifier text.
struct TSuiteClass {
  std::string Id;  // "{...}", compared without regard to case
  std::function<std::shared_ptr<ISuiteSession>()> CreateDriver;            // empty when not a driver
  std::function<std::shared_ptr<ISuiteDeviceObject>()> CreateDeviceObject;  // empty when not a device class
};

class TSuiteClassTable {
 public:
  TSuiteClassTable() = default;
  explicit TSuiteClassTable(std::vector<TSuiteClass> Classes) : classes_(std::move(Classes)) {}
  void Add(TSuiteClass Class) { classes_.push_back(std::move(Class)); }
  // Throw ESuiteError when no class of that kind has the identifier.
  std::shared_ptr<ISuiteSession> CreateDriver(std::string_view Id) const;
  std::shared_ptr<ISuiteDeviceObject> CreateDeviceObject(std::string_view Id) const;

 private:
  const TSuiteClass* Find(std::string_view Id) const;
  std::vector<TSuiteClass> classes_;
};
