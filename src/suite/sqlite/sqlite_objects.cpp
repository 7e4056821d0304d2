/*
 * Maps the suite's objects onto the tables of one database: a device collection gives devices, a
 * device its groups, a group its parameters and a parameter its measures. The objects share the
 * TDb, so the connection stays open while one of them holds it. Setters change only the object in
 * memory; Store writes it, by INSERT while id_ is 0 and by UPDATE after that. A child takes its
 * parent's ID when it is created, so parents are stored first. Methods that run SQL hold the
 * connection's recursive mutex, which lets them run inside a caller's lock.
 */
#include "suite/sqlite/sqlite_objects.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace sqlite_suite {
namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

// Turns an UPDATE that matched no row, because it was deleted meanwhile, into an error.
// sqlite3_changes tells of the connection's last finished INSERT, UPDATE or DELETE, so the check
// belongs straight after Run and under the same lock.
void NeedRow(TDb& Db, const char* What) {
  if (sqlite3_changes(Db.Handle()) == 0) throw ESuiteError(std::string(What) + " нет в базе данных");
}

class TSqliteMeasuresInterface : public ISuiteMeasuresInterface {
 public:
  explicit TSqliteMeasuresInterface(std::shared_ptr<TDb> Db) : db_(std::move(Db)) {}
  // The measures of each parameter named in the set are replaced by the set's.
  void SetMeasures(std::shared_ptr<IMeasuresEnumerator> E) override {
    if (!E) return;
    TLock lock(db_->Mutex);
    // The set goes in whole or not at all: an exception from the enumerator or from SQLite leaves
    // w uncommitted, and its destructor takes back the deletes as well.
    TWrite w(*db_);
    std::vector<TSuiteId> cleared;
    const int n = E->GetCount();
    for (int r = 0; r < n; ++r) {
      const TSuiteId p = E->GetValue(r);
      // A parameter is cleared at its first row only, as a second DELETE would remove rows just
      // inserted. Rows for parameters 7, 7, 9, 7 delete at the first and third row, and the fourth
      // only adds to 7. A parameter without rows in the set keeps its stored measures.
      if (std::find(cleared.begin(), cleared.end(), p) == cleared.end()) {
        TStmt(*db_, "DELETE FROM measures WHERE parameter_id = ?").Bind(1, p).Run();
        cleared.push_back(p);
      }
      TStmt q(*db_,
              "INSERT INTO measures(parameter_id, name, factor, flag) VALUES (?, ?, ?, ?) "
              "ON CONFLICT(parameter_id, name) DO UPDATE SET factor = excluded.factor, flag = excluded.flag");
      q.Bind(1, p).Bind(2, E->GetUnitName(r)).Bind(3, E->GetFactor(r)).Bind(4, E->GetReservedFlag(r) ? 1 : 0).Run();
    }
    w.Commit();
  }

 private:
  std::shared_ptr<TDb> db_;
};

class TSqliteContext : public ISuiteContext {
 public:
  explicit TSqliteContext(std::shared_ptr<TDb> Db) : db_(std::move(Db)) {}
  std::shared_ptr<ISuiteMeasuresInterface> MeasuresInterface() override {
    if (!db_->OptionalInterfaces) return nullptr;
    return std::make_shared<TSqliteMeasuresInterface>(db_);
  }

 private:
  std::shared_ptr<TDb> db_;
};

class TSqliteMeasure : public ISuiteMeasure {
 public:
  TSqliteMeasure(std::shared_ptr<TDb> Db, TSuiteId Parameter) : db_(std::move(Db)), parameter_(Parameter) {}
  // A measure of a unit the parameter has already replaces that one.
  void Store() override {
    TLock lock(db_->Mutex);
    // parameter_ is fixed when the measure is made, so a measure made from an unsaved parameter is
    // still refused after that parameter is stored; it takes a new call of Measures.
    if (parameter_ == 0) throw ESuiteError("Параметр единицы измерения не сохранён");
    if (id_ == 0) {
      TStmt q(*db_,
              "INSERT INTO measures(parameter_id, name, factor, flag) VALUES (?, ?, ?, ?) "
              "ON CONFLICT(parameter_id, name) DO UPDATE SET factor = excluded.factor, flag = excluded.flag "
              "RETURNING id");
      q.Bind(1, parameter_).Bind(2, name_).Bind(3, factor_).Bind(4, flag_ ? 1 : 0);
      // RETURNING gives the ID in both cases; sqlite3_last_insert_rowid would not change when the
      // conflict clause updated an existing row.
      if (q.Step()) id_ = q.Int(0);
      // Steps past the returned row to the end, so that outside a transaction the statement's own
      // commit happens here, where a failure throws, and not in the destructor's reset.
      q.Run();
    } else {
      TStmt(*db_, "UPDATE measures SET name = ?, factor = ?, flag = ? WHERE id = ?")
          .Bind(1, name_).Bind(2, factor_).Bind(3, flag_ ? 1 : 0).Bind(4, id_).Run();
      NeedRow(*db_, "Единицы измерения");
    }
  }
  std::string Name() const override { return name_; }
  void SetName(const std::string& V) override { name_ = V; }
  TSuiteId Id() const override { return id_; }
  // A row that is already gone is no error. With id_ back at 0 the object counts as new, and a
  // later Store takes the INSERT branch.
  void Delete() override {
    TLock lock(db_->Mutex);
    TStmt(*db_, "DELETE FROM measures WHERE id = ?").Bind(1, id_).Run();
    id_ = 0;
  }
  void SetFactor(double V) override { factor_ = V; }
  void SetFlag(bool V) override { flag_ = V; }

 private:
  std::shared_ptr<TDb> db_;
  TSuiteId parameter_;
  TSuiteId id_ = 0;
  std::string name_;
  double factor_ = 1;
  bool flag_ = false;
};

class TSqliteMeasures : public ISuiteMeasures {
 public:
  TSqliteMeasures(std::shared_ptr<TDb> Db, TSuiteId Parameter) : db_(std::move(Db)), parameter_(Parameter) {}
  std::shared_ptr<ISuiteMeasure> NewMeasure() override { return std::make_shared<TSqliteMeasure>(db_, parameter_); }
  void Clear() override {
    TLock lock(db_->Mutex);
    // Measure objects handed out and stored earlier keep their IDs, so a Store on one of them
    // after this ends in the error of NeedRow.
    TStmt(*db_, "DELETE FROM measures WHERE parameter_id = ?").Bind(1, parameter_).Run();
  }

 private:
  std::shared_ptr<TDb> db_;
  TSuiteId parameter_;
};

class TSqliteParameter : public ISuiteParameter {
 public:
  TSqliteParameter(std::shared_ptr<TDb> Db, TSuiteId Group) : db_(std::move(Db)), group_(Group) {}
  // Takes the current row of q without stepping. Columns go by position and count from 0, so the
  // SELECTs that feed it must keep this order, from id at 0 to scale at 9.
  void Read(const TStmt& q) {
    id_ = q.Int(0);
    group_ = q.Int(1);
    number_ = static_cast<int>(q.Int(2));
    index_ = static_cast<int>(q.Int(3));
    name_ = q.Text(4);
    hidden_ = q.Int(5) != 0;
    valueType_ = static_cast<int>(q.Int(6));
    valueKind_ = static_cast<int>(q.Int(7));
    unitLink_ = static_cast<int>(q.Int(8));
    scale_ = q.Real(9);
  }

  void Store() override {
    TLock lock(db_->Mutex);
    if (group_ == 0) throw ESuiteError("Группа параметров не сохранена");
    if (id_ == 0) {
      TStmt q(*db_,
              "INSERT INTO parameters(group_id, number, idx, name, hidden, value_type, value_kind, unit_link, scale) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
      Bind(q).Run();
      // The ID is kept per connection, not per statement: the lock taken before the INSERT keeps
      // another thread's insert from coming between.
      id_ = sqlite3_last_insert_rowid(db_->Handle());
    } else {
      TStmt q(*db_,
              "UPDATE parameters SET group_id = ?, number = ?, idx = ?, name = ?, hidden = ?, value_type = ?, "
              "value_kind = ?, unit_link = ?, scale = ? WHERE id = ?");
      Bind(q).Bind(10, id_).Run();
      NeedRow(*db_, "Параметра");
    }
  }
  std::string Name() const override { return name_; }
  void SetName(const std::string& V) override { name_ = V; }
  TSuiteId Id() const override { return id_; }
  void Delete() override {
    TLock lock(db_->Mutex);
    TStmt(*db_, "DELETE FROM parameters WHERE id = ?").Bind(1, id_).Run();
    id_ = 0;
  }
  void Reload() override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, group_id, number, idx, name, hidden, value_type, value_kind, unit_link, scale "
                  "FROM parameters WHERE id = ?");
    q.Bind(1, id_);
    // Nothing is assigned until a row is found, so a failed Reload leaves the fields as they were;
    // a successful one drops changes that were not stored.
    if (!q.Step()) throw ESuiteError("Параметра нет в базе данных");
    Read(q);
  }
  std::shared_ptr<ISuiteContext> Context() override { return std::make_shared<TSqliteContext>(db_); }

  void SetIndex(int V) override { index_ = V; }
  void SetHidden(bool V) override { hidden_ = V; }
  void SetValueType(int V) override { valueType_ = V; }
  void SetValueKind(int V) override { valueKind_ = V; }
  std::shared_ptr<ISuiteMeasures> Measures() override { return std::make_shared<TSqliteMeasures>(db_, id_); }
  void SetUnitLink(int V) override { unitLink_ = V; }
  double Scale() const override { return scale_; }
  void SetScale(double V) override { scale_ = V; }
  int Number() const override { return number_; }
  void SetNumber(int V) override { number_ = V; }

 private:
  // Placeholders count from 1 and start with group_id, so each number equals the column in Read:
  // name is 4 in both, scale 9. INSERT and UPDATE list these nine in the same order. A new column
  // has to go into both texts, here, into Read and into the SELECTs, and it moves the UPDATE's id
  // from place 10.
  TStmt& Bind(TStmt& q) {
    return q.Bind(1, group_).Bind(2, number_).Bind(3, index_).Bind(4, name_).Bind(5, hidden_ ? 1 : 0)
        .Bind(6, valueType_).Bind(7, valueKind_).Bind(8, unitLink_).Bind(9, scale_);
  }
  std::shared_ptr<TDb> db_;
  TSuiteId group_;
  TSuiteId id_ = 0;
  int number_ = 0;
  int index_ = 0;
  std::string name_;
  bool hidden_ = false;
  int valueType_ = 0;
  int valueKind_ = 0;
  int unitLink_ = -1;
  double scale_ = 1;
};

class TSqliteParameters : public ISuiteParameters {
 public:
  TSqliteParameters(std::shared_ptr<TDb> Db, TSuiteId Group) : db_(std::move(Db)), group_(Group) {}
  int Count() override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT COUNT(*) FROM parameters WHERE group_id = ?");
    q.Bind(1, group_).Step();
    return static_cast<int>(q.Int(0));
  }
  std::shared_ptr<ISuiteParameter> NewParameter() override {
    return std::make_shared<TSqliteParameter>(db_, group_);
  }
  // Index is a place in the sorted order, not a value of idx: with idx 0, 5 and 9, Index 1 gives
  // the parameter with 5. The id at the end of the order settles ties, so a place means the same
  // row from call to call. Past the end OFFSET leaves no row, and the answer is null.
  std::shared_ptr<ISuiteParameter> ParameterByIndex(int Index) override {
    if (Index < 0) return nullptr;
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, group_id, number, idx, name, hidden, value_type, value_kind, unit_link, scale "
                  "FROM parameters WHERE group_id = ? ORDER BY idx, number, id LIMIT 1 OFFSET ?");
    q.Bind(1, group_).Bind(2, Index);
    return Row(q);
  }
  // The order is that of ParameterByIndex, so element i is what that gives for i while the table
  // is unchanged. One query does it; a loop over indexes would run one for each parameter.
  std::vector<std::shared_ptr<ISuiteParameter>> AllParameters() override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, group_id, number, idx, name, hidden, value_type, value_kind, unit_link, scale "
                  "FROM parameters WHERE group_id = ? ORDER BY idx, number, id");
    q.Bind(1, group_);
    std::vector<std::shared_ptr<ISuiteParameter>> out;
    while (auto p = Row(q)) out.push_back(std::move(p));
    return out;
  }
  std::shared_ptr<ISuiteParameter> ParameterByNumber(int Number) override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, group_id, number, idx, name, hidden, value_type, value_kind, unit_link, scale "
                  "FROM parameters WHERE group_id = ? AND number = ?");
    q.Bind(1, group_).Bind(2, Number);
    return Row(q);
  }
  // Nothing to drop: Count and the lookups query the table anew each time.
  void Reload() override {}
  std::shared_ptr<ISuiteContext> Context() override { return std::make_shared<TSqliteContext>(db_); }

 private:
  std::shared_ptr<ISuiteParameter> Row(TStmt& q) {
    if (!q.Step()) return nullptr;
    auto p = std::make_shared<TSqliteParameter>(db_, group_);
    p->Read(q);
    return p;
  }
  std::shared_ptr<TDb> db_;
  TSuiteId group_;
};

class TSqliteGroup : public ISuiteParameterGroup {
 public:
  TSqliteGroup(std::shared_ptr<TDb> Db, TSuiteId Device) : db_(std::move(Db)), device_(Device) {}
  void Read(const TStmt& q) {
    id_ = q.Int(0);
    device_ = q.Int(1);
    number_ = static_cast<int>(q.Int(2));
    position_ = static_cast<int>(q.Int(3));
    name_ = q.Text(4);
    text_ = q.Text(5);
  }
  void Store() override {
    TLock lock(db_->Mutex);
    if (device_ == 0) throw ESuiteError("Устройство группы параметров не сохранено");
    if (id_ == 0) {
      TStmt(*db_, "INSERT INTO parameter_groups(device_id, number, position, name, text) VALUES (?, ?, ?, ?, ?)")
          .Bind(1, device_).Bind(2, number_).Bind(3, position_).Bind(4, name_).Bind(5, text_).Run();
      id_ = sqlite3_last_insert_rowid(db_->Handle());
    } else {
      // device_id is not among the columns written, so a stored group stays with its device; a
      // parameter's UPDATE does write group_id.
      TStmt(*db_, "UPDATE parameter_groups SET number = ?, position = ?, name = ?, text = ? WHERE id = ?")
          .Bind(1, number_).Bind(2, position_).Bind(3, name_).Bind(4, text_).Bind(5, id_).Run();
      NeedRow(*db_, "Группы параметров");
    }
  }
  std::string Name() const override { return name_; }
  void SetName(const std::string& V) override { name_ = V; }
  TSuiteId Id() const override { return id_; }
  void Delete() override {
    TLock lock(db_->Mutex);
    TStmt(*db_, "DELETE FROM parameter_groups WHERE id = ?").Bind(1, id_).Run();
    id_ = 0;
  }
  std::string Text() const override { return text_; }
  void SetText(const std::string& V) override { text_ = V; }
  std::shared_ptr<ISuiteParameters> Parameters() override { return std::make_shared<TSqliteParameters>(db_, id_); }
  int Number() const override { return number_; }
  void SetNumber(int V) override { number_ = V; }
  int Position() const override { return position_; }
  void SetPosition(int V) override { position_ = V; }

 private:
  std::shared_ptr<TDb> db_;
  TSuiteId device_;
  TSuiteId id_ = 0;
  int number_ = 0;
  int position_ = 0;
  std::string name_;
  std::string text_;
};

class TSqliteGroups : public ISuiteParameterGroups {
 public:
  TSqliteGroups(std::shared_ptr<TDb> Db, TSuiteId Device) : db_(std::move(Db)), device_(Device) {}
  int Count() override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT COUNT(*) FROM parameter_groups WHERE device_id = ?");
    q.Bind(1, device_).Step();
    return static_cast<int>(q.Int(0));
  }
  // Groups are ordered by position, then id, so the last index has the highest position. The
  // read-configuration action builds on this: with positions 0, 1 and 4 it asks for index 2, gets
  // 4 and places its new groups from 5 on.
  std::shared_ptr<ISuiteParameterGroup> GroupByIndex(int Index) override {
    if (Index < 0) return nullptr;
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, device_id, number, position, name, text FROM parameter_groups "
                  "WHERE device_id = ? ORDER BY position, id LIMIT 1 OFFSET ?");
    q.Bind(1, device_).Bind(2, Index);
    return Row(q);
  }
  std::shared_ptr<ISuiteParameterGroup> GroupById(TSuiteId Id) override {
    TLock lock(db_->Mutex);
    // The device is part of the condition, so the ID of another device's group gives null and not
    // that group.
    TStmt q(*db_, "SELECT id, device_id, number, position, name, text FROM parameter_groups "
                  "WHERE id = ? AND device_id = ?");
    q.Bind(1, Id).Bind(2, device_);
    return Row(q);
  }
  std::shared_ptr<ISuiteParameterGroup> NewGroup() override { return std::make_shared<TSqliteGroup>(db_, device_); }
  void Reload() override {}
  std::shared_ptr<ISuiteContext> Context() override { return std::make_shared<TSqliteContext>(db_); }

 private:
  std::shared_ptr<ISuiteParameterGroup> Row(TStmt& q) {
    if (!q.Step()) return nullptr;
    auto g = std::make_shared<TSqliteGroup>(db_, device_);
    g->Read(q);
    return g;
  }
  std::shared_ptr<TDb> db_;
  TSuiteId device_;
};

class TSqliteDevice : public ISuiteDevice {
 public:
  explicit TSqliteDevice(std::shared_ptr<TDb> Db) : db_(std::move(Db)) {}
  void Read(const TStmt& q) {
    id_ = q.Int(0);
    name_ = q.Text(1);
    typeText_ = q.Text(2);
    typeId_ = q.Text(3);
    settings_ = q.Text(4);
  }
  void Store() override {
    TLock lock(db_->Mutex);
    if (id_ == 0) {
      TStmt(*db_, "INSERT INTO devices(name, type_text, type_id, settings) VALUES (?, ?, ?, ?)")
          .Bind(1, name_).Bind(2, typeText_).Bind(3, typeId_).Bind(4, settings_).Run();
      id_ = sqlite3_last_insert_rowid(db_->Handle());
    } else {
      TStmt(*db_, "UPDATE devices SET name = ?, type_text = ?, type_id = ?, settings = ? WHERE id = ?")
          .Bind(1, name_).Bind(2, typeText_).Bind(3, typeId_).Bind(4, settings_).Bind(5, id_).Run();
      NeedRow(*db_, "Устройства");
    }
  }
  std::string Name() const override { return name_; }
  void SetName(const std::string& V) override { name_ = V; }
  TSuiteId Id() const override { return id_; }
  void Delete() override {
    TLock lock(db_->Mutex);
    TStmt(*db_, "DELETE FROM devices WHERE id = ?").Bind(1, id_).Run();
    id_ = 0;
  }
  void Reload() override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, name, type_text, type_id, settings FROM devices WHERE id = ?");
    q.Bind(1, id_);
    if (!q.Step()) throw ESuiteError("Устройства нет в базе данных");
    Read(q);
  }
  std::shared_ptr<ISuiteContext> Context() override { return std::make_shared<TSqliteContext>(db_); }
  std::shared_ptr<ISuiteParameterGroups> ParameterGroups() override {
    return std::make_shared<TSqliteGroups>(db_, id_);
  }
  std::string TypeText() const override { return typeText_; }
  void SetTypeText(const std::string& V) override { typeText_ = V; }
  std::string TypeId() const override { return typeId_; }
  void SetTypeId(const std::string& V) override { typeId_ = V; }
  std::string SettingsText() const override { return settings_; }
  void SetSettingsText(const std::string& V) override { settings_ = V; }

  const std::shared_ptr<TDb>& Db() const { return db_; }

 private:
  std::shared_ptr<TDb> db_;
  TSuiteId id_ = 0;
  std::string name_;
  std::string typeText_;
  std::string typeId_;
  std::string settings_;
};

// Every device, in the suite's order, read in one query.
std::vector<std::shared_ptr<TSqliteDevice>> ReadDevices(const std::shared_ptr<TDb>& Db) {
  TLock lock(Db->Mutex);
  std::vector<std::shared_ptr<TSqliteDevice>> out;
  TStmt q(*Db, "SELECT id, name, type_text, type_id, settings FROM devices ORDER BY id");
  while (q.Step()) out.emplace_back(std::make_shared<TSqliteDevice>(Db))->Read(q);
  return out;
}

// Count and DeviceByIndex answer from the list as it was when first asked
// (or at the last Reload): the whole list is one query, not one per device.
class TSqliteDeviceCollection : public ISuiteDeviceCollection {
 public:
  explicit TSqliteDeviceCollection(std::shared_ptr<TDb> Db) : db_(std::move(Db)) {}
  int Count() override { return static_cast<int>(List().size()); }
  std::shared_ptr<ISuiteDevice> NewDevice() override { return std::make_shared<TSqliteDevice>(db_); }
  // Asks the table and not the list, so it finds a device stored since the list was read. The
  // object is a separate one, whose unsaved changes DeviceByIndex does not show.
  std::shared_ptr<ISuiteDevice> DeviceById(TSuiteId Id) override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT id, name, type_text, type_id, settings FROM devices WHERE id = ?");
    q.Bind(1, Id);
    if (!q.Step()) return nullptr;
    auto d = std::make_shared<TSqliteDevice>(db_);
    d->Read(q);
    return d;
  }
  // Hands out the list's own object, so two calls with one index share it along with its unsaved
  // changes.
  std::shared_ptr<ISuiteDevice> DeviceByIndex(int Index) override {
    const auto& list = List();
    if (Index < 0 || static_cast<size_t>(Index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(Index)];
  }
  // Devices handed out before live on through their shared pointers but no longer belong to the
  // list; the next Count or DeviceByIndex reads new ones.
  void Reload() override { list_.reset(); }
  std::shared_ptr<ISuiteContext> Context() override { return std::make_shared<TSqliteContext>(db_); }

 private:
  const std::vector<std::shared_ptr<TSqliteDevice>>& List() {
    // The optional tells a list not read yet from an empty one, so a database without devices is
    // not asked again on each call. The reference returned is good until Reload.
    if (!list_) list_ = ReadDevices(db_);
    return *list_;
  }
  std::shared_ptr<TDb> db_;
  std::optional<std::vector<std::shared_ptr<TSqliteDevice>>> list_;
};

class TSqliteJournal : public ISuiteJournal {
 public:
  explicit TSqliteJournal(std::shared_ptr<TDb> Db) : db_(std::move(Db)) {}
  // The login comes from the connection, not from the caller. The entry also goes through that
  // shared connection, so one written inside an open transaction disappears if the transaction is
  // rolled back.
  void Write(const std::string& Text, int Kind, TDateTime When) override {
    TLock lock(db_->Mutex);
    TStmt(*db_, "INSERT INTO journal(time, kind, login, text) VALUES (?, ?, ?, ?)")
        .Bind(1, static_cast<double>(When)).Bind(2, Kind).Bind(3, db_->User).Bind(4, Text).Run();
  }

 private:
  std::shared_ptr<TDb> db_;
};

class TSqliteUser : public ISuiteUser {
 public:
  explicit TSqliteUser(std::shared_ptr<TDb> Db) : db_(std::move(Db)) {}
  // A user removed since the login has no rights.
  int MenuRights() override {
    TLock lock(db_->Mutex);
    TStmt q(*db_, "SELECT menu_denied FROM users WHERE login = ?");
    q.Bind(1, db_->User);
    // The result marks a denial, not a grant: 1 when menu_denied is other than 0 or the login has
    // no row, 0 when the user's row holds 0.
    return q.Step() ? (q.Int(0) != 0 ? 1 : 0) : 1;
  }

 private:
  std::shared_ptr<TDb> db_;
};

// A copy of the devices, made by one query in the constructor. The getters read memory and take no
// lock; changes stored later do not show, and a new list is needed to see them.
class TSqliteFastDeviceList : public ISuiteFastDeviceList {
 public:
  explicit TSqliteFastDeviceList(const std::shared_ptr<TDb>& Db) : rows_(ReadDevices(Db)) {}
  int Count() const override { return static_cast<int>(rows_.size()); }
  TSuiteId Id(int I) const override { return At(I).Id(); }
  std::string Name(int I) const override { return At(I).Name(); }
  std::string TypeId(int I) const override { return At(I).TypeId(); }
  std::string SettingsText(int I) const override { return At(I).SettingsText(); }

 private:
  // A bad index throws here, where DeviceByIndex gives null, because the getters return plain
  // values and cannot say that there is no device.
  const TSqliteDevice& At(int I) const {
    if (I < 0 || I >= Count()) throw ESuiteError("Нет устройства " + std::to_string(I) + " в списке");
    return *rows_[static_cast<size_t>(I)];
  }
  std::vector<std::shared_ptr<TSqliteDevice>> rows_;
};

}  // namespace

std::shared_ptr<ISuiteDeviceCollection> MakeDeviceCollection(std::shared_ptr<TDb> Db) {
  return std::make_shared<TSqliteDeviceCollection>(std::move(Db));
}
std::shared_ptr<ISuiteJournal> MakeJournal(std::shared_ptr<TDb> Db) {
  return std::make_shared<TSqliteJournal>(std::move(Db));
}
std::shared_ptr<ISuiteUser> MakeUser(std::shared_ptr<TDb> Db) { return std::make_shared<TSqliteUser>(std::move(Db)); }
std::shared_ptr<ISuiteFastDeviceList> MakeFastDeviceList(const std::shared_ptr<TDb>& Db) {
  return std::make_shared<TSqliteFastDeviceList>(Db);
}

// Finds the connection and the ID behind a device interface. A device of another implementation
// gives null and leaves Id as it was; one not stored yet gives its connection with Id 0, so the
// caller has to test both, as AttachDevice does.
std::shared_ptr<TDb> LocateDevice(const ISuiteDevice& Device, TSuiteId& Id) {
  const auto* d = dynamic_cast<const TSqliteDevice*>(&Device);
  if (d == nullptr) return nullptr;
  Id = d->Id();
  return d->Db();
}

}  // namespace sqlite_suite
