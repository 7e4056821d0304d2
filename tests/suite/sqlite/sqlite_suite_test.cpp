// The SQLite stand-in suite on real database files: creation and file
// rights, the connect answers, password storage, every stored object through
// the suite interfaces, cascades, the optional interfaces and the
// configuration-reading action.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "suite/device_settings.h"
#include "suite/sqlite/sqlite_suite.h"
#include "adapters/unit_catalogue.h"
#include "suite/suite_groups.h"
#include "suite_fixture.h"

namespace {

using namespace suite_fixture;

// The mask keeps only the permission bits and drops the file type. A failed stat is recorded
// without ending the test, and the zeroed struct then makes the result 0.
unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A file that cannot be read gives an empty string. A caller can therefore append an optional file
// such as "-wal" without first asking whether it exists.
std::string FileBytes(const std::string& path) {
  const auto data = ReadWholeFile(path);
  return data ? *data : std::string();
}

TEST(SqliteSuiteFile, CreationIsPrivateAndNeverTakesOverAFile) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  EXPECT_EQ(Mode(path), 0600u);
  // The planted file is not a database at all, and its bytes are compared after the refused call.
  // An exception alone would not show that the file was left intact.
  ASSERT_TRUE(WriteFileAtomic(dir / "other.db", "keep me", 0644));
  EXPECT_THROW(TSqliteSuiteAdmin::CreateDatabase(dir / "other.db"), ESuiteError);
  EXPECT_EQ(FileBytes(dir / "other.db"), "keep me");
  EXPECT_THROW(TSqliteSuiteAdmin::CreateDatabase(path), ESuiteError);
  // The user made with the database is still counted after the refused second creation, so the
  // existing database was not emptied.
  EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Users, 1);
}

TEST(SqliteSuiteFile, ConnectAnswersAndNeverCreatesAFile) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  ASSERT_TRUE(WriteFileAtomic(dir / "text.db", std::string(4096, 'x'), 0600));
  {
    // A valid SQLite file that is not a suite database.
    TSqliteSuiteAdmin::CreateDatabase(dir / "foreign.db");
    // Bytes 68 to 71 of a SQLite header hold the application id. Only these four are zeroed and
    // the length stays the same, so the refusal of plain.db can rest on nothing but the missing
    // id.
    std::string bytes = FileBytes(dir / "foreign.db");
    ASSERT_TRUE(WriteFileAtomic(dir / "plain.db", bytes.substr(0, 68) + std::string(4, '\0') + bytes.substr(72), 0600));
  }
  // The bad login cases use the good file and the unreachable cases use the good login. Each
  // expected answer thus has a single cause.
  struct Case {
    std::string user, password, file;
    int answer;
  } cases[] = {
      {kUser, kPassword, path, kSuiteConnectOk},
      {kUser, "wrong", path, kSuiteConnectBadLogin},
      {"nobody", kPassword, path, kSuiteConnectBadLogin},
      {"", "", path, kSuiteConnectBadLogin},
      {kUser, kPassword, dir / "missing.db", kSuiteConnectUnreachable},
      {kUser, kPassword, dir / "text.db", kSuiteConnectUnreachable},
      {kUser, kPassword, dir / "plain.db", kSuiteConnectUnreachable},
      {kUser, kPassword, dir.Path(), kSuiteConnectUnreachable},
      {kUser, kPassword, "", kSuiteConnectUnreachable},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh session, so no earlier login can satisfy a later case.
    auto s = CreateSqliteSession();
    EXPECT_EQ(s->Connect(c.user, c.password, SqliteConnectionData(c.file)), c.answer) << c.user << " " << c.file;
    if (c.answer != kSuiteConnectOk) {
      // After a refused connect the session must hand out no objects, whatever the reason for the
      // refusal was.
      EXPECT_THROW(s->Devices(), ESuiteError);
    }
  }
  // SQLite can create a missing file when it opens it, so the answer code alone would not prove
  // that nothing was left on the disk.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

TEST(SqliteSuiteFile, ADatabaseLockedByAnotherProgramIsBusy) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  // Another process holds a write lock on the whole file, as a program
  // rebuilding the database would.
  int ready[2], release[2];
  // The pipe "ready" carries one byte from the child once it has tried the lock. The pipe
  // "release" carries no data: closing its write end is the signal to let go.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The lock has to be held by another process, because POSIX record locks never conflict within
  // the process that owns them.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child closes the pipe ends it does not use. If it kept its copy of release[1], its own
  // read below would never see the end of the pipe. It leaves through _exit so that its copy of
  // the temporary directory object is not destroyed.
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDWR);
    // The zeroed start and length mean "from the first byte to the end of the file, however far it
    // grows". A write lock needs the descriptor opened for writing, hence O_RDWR above.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_SETLK returns at once instead of waiting, so a failure is reported to the parent as '0'
    // and does not hang the test.
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    const char c = locked ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    // This read blocks until the parent closes its end of the pipe. The lock lives until the child
    // exits.
    char done;
    (void)!::read(release[0], &done, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char c = 0;
  // Waiting for the byte orders the two processes: the connect below cannot run before the lock is
  // in place.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, '1');
  auto s = CreateSqliteSession();
  EXPECT_EQ(s->Connect(kUser, kPassword, SqliteConnectionData(path)), kSuiteConnectBusy);
  ::close(release[1]);
  // Closing the pipe only asks the child to finish. Its lock is surely gone once waitpid returns,
  // so the second connect must come after that.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  // The same session object is used again: a busy answer must not spoil it for a later attempt.
  EXPECT_EQ(s->Connect(kUser, kPassword, SqliteConnectionData(path)), kSuiteConnectOk);
}

TEST(SqliteSuiteFile, PasswordsAreKeptOnlyAsHashes) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  TSqliteSuiteAdmin admin(path);
  admin.AddUser("operator", "Sekret-Word-42");
  admin.SetPassword(kUser, "Another-Secret-9");
  EXPECT_THROW(admin.AddUser("operator", "x"), ESuiteError);
  EXPECT_THROW(admin.SetPassword("ghost", "x"), ESuiteError);
  auto s = CreateSqliteSession();
  EXPECT_EQ(s->Connect("operator", "Sekret-Word-42", SqliteConnectionData(path)), kSuiteConnectOk);
  // The password set when the database was made must stop working as soon as SetPassword has
  // replaced it.
  EXPECT_EQ(s->Connect(kUser, kPassword, SqliteConnectionData(path)), kSuiteConnectBadLogin);
  EXPECT_EQ(s->Connect(kUser, "Another-Secret-9", SqliteConnectionData(path)), kSuiteConnectOk);
  s->Disconnect();
  // In WAL mode, committed pages may still sit in the "-wal" file and not in the main one, so both
  // are searched.
  const std::string bytes = FileBytes(path) + FileBytes(path + "-wal");
  for (const char* secret : {"Sekret-Word-42", "Another-Secret-9", kPassword})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  // This is the counterpart of the search above: finding the hash prefix shows that the bytes read
  // really include the stored password records.
  EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

TEST(SqliteSuiteFile, MenuRightsAndJournalFollowTheUser) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  TSqliteSuiteAdmin admin(path);
  admin.AddUser("guest", "g");
  admin.SetMenuDenied("guest", true);
  auto s = CreateSqliteSession();
  ASSERT_EQ(s->Connect("guest", "g", SqliteConnectionData(path)), kSuiteConnectOk);
  EXPECT_NE(s->User()->MenuRights(), 0);
  // The call names no user. The journal line must take "guest" from the login of the session.
  s->Journal()->Write("Чтение конфигурации", 0, 45000.5);
  // Connecting again on the same session replaces the user, and the rights read next must be those
  // of the new one. The line written before keeps its old user.
  ASSERT_EQ(s->Connect(kUser, kPassword, SqliteConnectionData(path)), kSuiteConnectOk);
  EXPECT_EQ(s->User()->MenuRights(), 0);
  const auto journal = admin.Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].User, "guest");
  EXPECT_EQ(journal[0].Text, "Чтение конфигурации");
  EXPECT_DOUBLE_EQ(journal[0].Time, 45000.5);
}

// A call that fails in the database is told in the program's words: the
// database's own (English) text is for the log only. Nothing is written.
TEST(SqliteSuiteFile, FailuresAreToldInTheProgramsWords) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto s = Login(path);
  // Turns a call into the message it fails with. A call that does not throw gives "no failure",
  // which matches no expected text, and exceptions of other types pass through and fail the test.
  const auto text = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const ESuiteError& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  // Looks for Latin letters only. Cyrillic letters in UTF-8 consist of bytes outside both ranges,
  // so a Russian message passes while a single English word fails.
  const auto plain = [](const std::string& t) {
    return std::none_of(t.begin(), t.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  };
  const std::string busy = "База данных комплекса занята другой программой.";
  {
    // Another program holds the write lock while the calls wait for it.
    THeldWriteLock lock(path);
    // The calls are kept as functions so that they run inside the loop, while the lock is held,
    // and each failure can be reported under its name.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"journal line", [&] { s->Journal()->Write("Чтение конфигурации", 0, 45000.5); }},
        {"new device", [&] { s->Devices()->NewDevice()->Store(); }},
        {"transaction", [&] { s->BeginTransaction(); }},
        {"change notice", [&] { s->ChangeNotice(); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(text(call), busy) << name;
  }
  // The trigger makes the insert fail for a reason other than a lock. Its word "planted" is a
  // marker that would appear if the database's own message were passed on.
  ASSERT_TRUE(ExecOnFile(path, "CREATE TRIGGER t BEFORE INSERT ON journal BEGIN SELECT RAISE(ABORT, 'planted'); END"));
  const std::string refused = text([&] { s->Journal()->Write("Чтение конфигурации", 0, 45000.5); });
  EXPECT_TRUE(plain(refused)) << refused;
  EXPECT_EQ(refused.find("planted"), std::string::npos);
  // The counts are read after both kinds of failure. A zero sum covers the journal lines and the
  // new device together.
  const TSuiteCounts counts = TSqliteSuiteAdmin(path).Counts();
  EXPECT_EQ(counts.Journal + counts.Devices, 0);
  // The session goes on once the lock is gone.
  EXPECT_NO_THROW(s->Devices()->NewDevice()->Store());
}

// Builds one device with a group, a parameter and measures.
struct TTree {
  // The pointers refer to objects of the session given to MakeTree, so changes made through them
  // are changes made in that session.
  std::shared_ptr<ISuiteDevice> device;
  std::shared_ptr<ISuiteParameterGroup> group;
  std::shared_ptr<ISuiteParameter> parameter;
};

// Each level is stored before its child is made, since a child of an object that was never stored
// cannot be stored itself.
TTree MakeTree(ISuiteSession& s, const std::string& name = "Котельная 1") {
  TTree t;
  t.device = s.Devices()->NewDevice();
  t.device->SetName(name);
  t.device->SetTypeText(std::string(kOkvDeviceTypeText));
  t.device->SetTypeId(std::string(kOkvDeviceTypeId));
  t.device->SetSettingsText("[PROPERTIES]\r\nBASE_NUM=3\r\n\r\n");
  t.device->Store();
  t.group = t.device->ParameterGroups()->NewGroup();
  t.group->SetName("ТВ7 №1");
  t.group->SetText("AdapterCode=12\r\n");
  t.group->SetPosition(0);
  t.group->SetNumber(0);
  t.group->Store();
  // The parameter gets number 4, name "Q1" and scale 0.5. The last two arguments are the device
  // unit 7 and the quantity kind 2, the same pair that the measure test sets again later.
  t.parameter = CreateSuiteParameter(*t.group, 4, "Q1", 0.5, false, 5, 1, 7, 2);
  return t;
}

TEST(SqliteSuiteObjects, EveryPropertyIsStoredAndReadBack) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto s = Login(path);
  const TTree t = MakeTree(*s);

  // A second session reads the values back, so they must come from the file and not from objects
  // the first session still holds.
  auto other = Login(path);
  auto d = other->Devices()->DeviceById(t.device->Id());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Name(), "Котельная 1");
  EXPECT_EQ(d->TypeText(), kOkvDeviceTypeText);
  EXPECT_EQ(d->TypeId(), kOkvDeviceTypeId);
  EXPECT_EQ(d->SettingsText(), "[PROPERTIES]\r\nBASE_NUM=3\r\n\r\n");
  EXPECT_EQ(other->Devices()->Count(), 1);
  EXPECT_EQ(other->Devices()->DeviceByIndex(0)->Id(), d->Id());
  // An index past the end and an unknown id both give an empty pointer, not an exception, so
  // callers have to check the result.
  EXPECT_FALSE(other->Devices()->DeviceByIndex(1));
  EXPECT_FALSE(other->Devices()->DeviceById(d->Id() + 1));

  auto groups = d->ParameterGroups();
  ASSERT_EQ(groups->Count(), 1);
  auto g = groups->GroupById(t.group->Id());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Name(), "ТВ7 №1");
  EXPECT_EQ(g->Text(), "AdapterCode=12\r\n");
  EXPECT_EQ(g->Position(), 0);
  auto p = g->Parameters()->ParameterByNumber(4);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Name(), "Q1");
  EXPECT_DOUBLE_EQ(p->Scale(), 0.5);
  EXPECT_EQ(g->Parameters()->ParameterByIndex(0)->Id(), p->Id());

  // Changes made in one session reach the other after a reload.
  t.device->SetName("Котельная 2");
  t.device->Store();
  d->Reload();
  EXPECT_EQ(d->Name(), "Котельная 2");
  p->SetScale(2.0);
  // The number changes from 4 to 2000, and the other session's object still finds its row on
  // Reload. A parameter therefore must not be looked up again by its old number.
  p->SetNumber(2000);
  p->Store();
  t.parameter->Reload();
  EXPECT_EQ(t.parameter->Number(), 2000);
  EXPECT_DOUBLE_EQ(t.parameter->Scale(), 2.0);

  s->ChangeNotice();
  // The many stores above add nothing to this count: only the explicit ChangeNotice call does.
  EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Changes, 1);
}

TEST(SqliteSuiteObjects, NamesTravelAsDataNeverAsStatements) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto s = Login(path);
  // Pasted into the text of a statement, this name would close the string and the bracket and then
  // start a second statement. Bound as a value, it comes back unchanged.
  const std::string evil = "x'); DROP TABLE devices;--";
  const TTree t = MakeTree(*s, evil);
  // The group name also gets a double quote, the other quoting character of SQL.
  t.group->SetName(evil + "\"");
  t.group->Store();
  auto d = Login(path)->Devices()->DeviceById(t.device->Id());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Name(), evil);
  EXPECT_EQ(d->ParameterGroups()->GroupByIndex(0)->Name(), evil + "\"");
  EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Devices, 1);
}

TEST(SqliteSuiteObjects, DeletingADeviceTakesItsGroupsParametersAndMeasures) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto s = Login(path);
  const TTree a = MakeTree(*s, "A");
  const TTree b = MakeTree(*s, "B");
  TSqliteSuiteAdmin admin(path);
  const TSuiteCounts before = admin.Counts();
  EXPECT_EQ(before.Groups, 2);
  EXPECT_EQ(before.Parameters, 2);
  // More than one measure per parameter is needed for the halving below to show that whole sets of
  // measures are removed.
  EXPECT_GT(before.Measures, 2);
  a.device->Delete();
  const TSuiteCounts after = admin.Counts();
  EXPECT_EQ(after.Devices, 1);
  EXPECT_EQ(after.Groups, 1);
  EXPECT_EQ(after.Parameters, 1);
  // Both trees are built alike, so deleting one must take exactly half of the measures.
  EXPECT_EQ(after.Measures, before.Measures / 2);
  // Here the cascade starts one level lower: device B stays, but its group takes the parameter and
  // the measures with it.
  b.group->Delete();
  EXPECT_EQ(admin.Counts().Parameters, 0);
  EXPECT_EQ(admin.Counts().Measures, 0);
}

TEST(SqliteSuiteObjects, ParameterNumbersAreUniqueInTheirGroup) {
  TTempDir dir;
  auto s = Login(MakeDatabase(dir));
  const TTree t = MakeTree(*s);
  auto dup = t.group->Parameters()->NewParameter();
  // MakeTree has already used number 4 in this group.
  dup->SetNumber(4);
  EXPECT_THROW(dup->Store(), ESuiteError);
  // The refused object stays usable: with a free number the same object can be stored, which makes
  // two parameters in the group.
  dup->SetNumber(5);
  dup->Store();
  EXPECT_EQ(t.group->Parameters()->Count(), 2);
  // A child of an object that was never stored cannot be stored.
  auto lonely = s->Devices()->NewDevice()->ParameterGroups()->NewGroup();
  EXPECT_THROW(lonely->Store(), ESuiteError);
}

TEST(SqliteSuiteObjects, MeasuresSetAgainReplaceTheOldOnes) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  const int units = static_cast<int>(QuantityUnits(2).size());
  // Measures can be written through the optional interface or, where a session lacks it, without
  // it. Both ways must replace and not add.
  for (bool optional : {true, false}) {
    auto s = Login(path, optional);
    const TTree t = MakeTree(*s, optional ? "with" : "without");
    EXPECT_EQ(t.parameter->Context()->MeasuresInterface() != nullptr, optional);
    TSqliteSuiteAdmin admin(path);
    // The count covers the whole database and is taken after MakeTree, so it already includes the
    // set of measures created with the parameter.
    const int first = admin.Counts().Measures;
    SetSuiteMeasures(*t.parameter, 2, 7);
    SetSuiteMeasures(*t.parameter, 2, 7);
    // Creating a measure for a unit that already has one must replace it, too. The loop goes over
    // every unit of kind 2, so a duplicate for any of them would raise the count.
    for (int u = 0; u < units; ++u) CreateMeasure(*t.parameter, u, 2, 3);
    EXPECT_EQ(admin.Counts().Measures, first) << optional;
    // Deleting the device removes its measures, so the next round starts from a database with
    // none.
    t.device->Delete();
  }
}

TEST(SqliteSuiteObjects, ADeviceUnitTheKindLacksStillGivesMeasures) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  for (bool optional : {true, false}) {
    auto s = Login(path, optional);
    const TTree t = MakeTree(*s, optional ? "with" : "without");
    TSqliteSuiteAdmin admin(path);
    const int before = admin.Counts().Measures;
    // A count (kind 1, one unit) delivered in "unit 1", a volume in a free unit 15.
    EXPECT_NO_THROW(CreateSuiteParameter(*t.group, 7, "N", 1.0, true, 3, 0, 1, 1));
    EXPECT_NO_THROW(CreateSuiteParameter(*t.group, 8, "V", 1.0, true, 5, 0, 15, 3));
    const int volumeUnits = static_cast<int>(QuantityUnits(3).size());
    // The two ways differ for the count. With the optional interface, N adds one measure and V
    // adds one per volume unit. Without it, N adds none and V adds the same number as before.
    EXPECT_EQ(admin.Counts().Measures, before + (optional ? 1 : 0) + volumeUnits) << optional;
    t.device->Delete();
  }
}

TEST(SqliteSuiteObjects, FastListGivesWhatTheDevicesGive) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto s = Login(path);
  for (int i = 0; i < 5; ++i) MakeTree(*s, "Узел " + std::to_string(i));
  // Removing the middle one of five leaves a gap, so the fast list has to agree with Devices on
  // order and position, not only on the number of entries.
  s->Devices()->DeviceByIndex(2)->Delete();
  auto fast = s->FastDeviceList();
  ASSERT_TRUE(fast);
  auto devices = s->Devices();
  ASSERT_EQ(fast->Count(), devices->Count());
  for (int i = 0; i < fast->Count(); ++i) {
    auto d = devices->DeviceByIndex(i);
    EXPECT_EQ(fast->Id(i), d->Id());
    EXPECT_EQ(fast->Name(i), d->Name());
    EXPECT_EQ(fast->TypeId(i), d->TypeId());
    EXPECT_EQ(fast->SettingsText(i), d->SettingsText());
  }
  // The index equal to Count is the first one past the end. The fast list throws there, whereas
  // DeviceByIndex returns an empty pointer.
  EXPECT_THROW(fast->Name(fast->Count()), ESuiteError);
  // A session without the optional interfaces gives no fast list, so callers need the ordinary
  // device list to fall back on.
  EXPECT_FALSE(Login(path, false)->FastDeviceList());
}

TEST(SqliteSuiteObjects, ASessionTransactionKeepsAllOrNothing) {
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto s = Login(path);
  {
    // The block ends without Commit, so leaving the scope must undo the device, the group, the
    // parameter and the measures together.
    TSuiteTransaction tr(*s);
    MakeTree(*s, "dropped");
  }
  EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Devices, 0);
  {
    TSuiteTransaction tr(*s);
    MakeTree(*s, "kept");
    // A second transaction on the same session is refused, and the refusal must not end the outer
    // one: the Commit below still keeps the tree.
    EXPECT_THROW(TSuiteTransaction nested(*s), ESuiteError);
    tr.Commit();
  }
  EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Devices, 1);
}

// ------------------------------------------------------------------ action 2

class SqliteSuiteAction : public ::testing::Test {
 protected:
  // The device is stored before any action runs, because only a stored device can be attached. Its
  // settings name base 5, the base whose adapters the tests expect to find as groups.
  void SetUp() override {
    path = MakeDatabase(dir);
    session = Login(path);
    device = session->Devices()->NewDevice();
    device->SetName("Регистратор");
    device->SetTypeId(std::string(kOkvDeviceTypeId));
    TOkvDeviceSettings settings;
    settings.BaseNum = 5;
    device->SetSettingsText(settings.GetText());
    device->Store();
    imageText = ImageWithBase(12, 5, 3);
    imageFile = dir / "image.map";
    WriteImageFile(imageFile, imageText);
  }

  // Gives a new object for each run, in the order the action needs: attach the device, prepare,
  // and only then run. A stop or a failure in one run cannot carry over into the next.
  std::shared_ptr<ISuiteDeviceObject> Object() {
    auto o = SqliteSuiteClasses().CreateDeviceObject(kOkvDeviceTypeId);
    o->AttachDevice(device);
    o->Prepare();
    return o;
  }

  // Source 2 reads the image from the named file. With drop set, the groups already on the device
  // are replaced; without it, new ones are added beside them.
  std::string ActionText(const std::string& file, bool drop = true) {
    TAction002Settings a;
    a.ReadSource = 2;
    a.DropDeviceGroups = drop;
    a.FileName = file;
    return a.GetText();
  }

  // Every group and parameter of the device, as one text.
  std::string Snapshot() {
    auto d = Login(path)->Devices()->DeviceById(device->Id());
    std::string out = d->SettingsText();
    auto groups = d->ParameterGroups();
    for (int i = 0; i < groups->Count(); ++i) {
      auto g = groups->GroupByIndex(i);
      out += "|" + g->Name() + "/" + g->Text() + "/" + std::to_string(g->Position());
      auto params = g->Parameters();
      for (int k = 0; k < params->Count(); ++k) out += "," + params->ParameterByIndex(k)->Name();
    }
    return out;
  }

  // Members are destroyed in reverse order, so the device and the session go before the directory
  // that holds their database. Keep dir declared first.
  TTempDir dir;
  std::string path;
  std::shared_ptr<ISuiteSession> session;
  std::shared_ptr<ISuiteDevice> device;
  // The image as hex text, the form in which the action leaves it in the device settings.
  std::string imageText;
  std::string imageFile;
};

TEST_F(SqliteSuiteAction, BuildsOneGroupPerAdapterOfTheBaseInBaseOrder) {
  auto o = Object();
  EXPECT_EQ(o->RunAction(2, ActionText(imageFile)), kSuiteActionDone);
  EXPECT_EQ(o->Progress(), 100);

  // The expected groups are worked out from the image itself, apart from the action, so the two
  // results can be compared.
  TOkv33042LKX parsed;
  parsed.ParseImage(imageText, 0);
  const TOkv33042LKXEprom& e = *parsed.Eprom();
  std::vector<int> inBase;
  // Going up through the adapter indexes gives the base order: the group at position p must belong
  // to the adapter inBase[p].
  for (int a = 0; a < e.AdapterCount; ++a)
    if (e.IsAdapterInBase(a, 5)) inBase.push_back(a);
  ASSERT_EQ(inBase.size(), 4u);

  // Brings in the settings text as stored, which is compared with the image below.
  device->Reload();
  auto groups = device->ParameterGroups();
  ASSERT_EQ(groups->Count(), 4);
  for (int p = 0; p < 4; ++p) {
    const auto* a = dynamic_cast<const TOkv33042SeriesAdapter*>(e.GetAdapter(inBase[static_cast<size_t>(p)]));
    ASSERT_TRUE(a);
    auto g = groups->GroupByIndex(p);
    EXPECT_EQ(g->Name(), a->Caption());
    EXPECT_EQ(g->Position(), p);
    EXPECT_EQ(TextValue(g->Text(), "AdapterCode"), std::to_string(a->TypeCode()));
    EXPECT_EQ(TextValue(g->Text(), "NET_ADR"), std::to_string(a->GetAddress()));
    auto params = g->Parameters();
    // Besides the adapter's own parameters, each group has two added ones, for state and link. An
    // adapter with 10 parameters would give a group of 12.
    ASSERT_EQ(params->Count(), a->ParamCount + 2);
    for (int i = 0; i < a->ParamCount; ++i) {
      auto sp = params->ParameterByNumber(i);
      ASSERT_TRUE(sp) << i;
      EXPECT_EQ(sp->Name(), a->Parameters[static_cast<size_t>(i)].Name);
    }
    EXPECT_EQ(params->ParameterByNumber(kStateParameterNumber)->Name(), kStateParameterName);
    EXPECT_EQ(params->ParameterByNumber(kLinkParameterNumber)->Name(), kLinkParameterName);
  }
  TMemIniFileEx ini;
  ini.SetText(device->SettingsText());
  EXPECT_EQ(ini.ReadString(kOkvSettingsSection, kEepromKey), imageText);
  // Storing the image in the settings must not lose the base number that was there before.
  EXPECT_EQ(ini.ReadInteger("PROPERTIES", "BASE_NUM", -1), 5);

  // Running it again drops the groups first: still one group per adapter.
  EXPECT_EQ(Object()->RunAction(2, ActionText(imageFile)), kSuiteActionDone);
  EXPECT_EQ(device->ParameterGroups()->Count(), 4);
  // Without the drop the groups are added to those there.
  EXPECT_EQ(Object()->RunAction(2, ActionText(imageFile, false)), kSuiteActionDone);
  // The four groups already there and the four new ones make eight.
  EXPECT_EQ(device->ParameterGroups()->Count(), 8);
}

TEST_F(SqliteSuiteAction, AFailureOrAStopLeavesTheDatabaseAsItWas) {
  // A successful run comes first so that there is something to lose: the runs below are set to
  // drop these groups, and each must leave them in place.
  ASSERT_EQ(Object()->RunAction(2, ActionText(imageFile)), kSuiteActionDone);
  const std::string before = Snapshot();
  const TSuiteCounts counts = TSqliteSuiteAdmin(path).Counts();

  std::string damaged = *hex::ToBytes(imageText);
  damaged[100] = static_cast<char>(damaged[100] ^ 0x5A);  // breaks the header checksum
  ASSERT_TRUE(WriteFileAtomic(dir / "damaged.map", damaged, 0600));
  ASSERT_TRUE(WriteFileAtomic(dir / "short.map", damaged.substr(0, 1000), 0600));
  // A valid image with other contents is used for the stopped runs. If part of such a run were
  // kept, the snapshot or the counts would differ.
  const std::string other = dir / "other.map";
  WriteImageFile(other, ImageWithBase(30, 5, 1, 99));

  for (const std::string& file : {dir / "damaged.map", dir / "short.map", dir / "missing.map"})
    EXPECT_THROW(Object()->RunAction(2, ActionText(file)), ESuiteError) << file;
  TAction002Settings otherSource;
  otherSource.ReadSource = 1;
  EXPECT_THROW(Object()->RunAction(2, otherSource.GetText()), ESuiteError);
  EXPECT_THROW(Object()->RunAction(3, ActionText(imageFile)), ESuiteError);

  auto stopped = Object();
  // A stop requested before the run still counts: RunAction must not clear it when it starts.
  stopped->Stop();
  EXPECT_EQ(stopped->RunAction(2, ActionText(other)), kSuiteActionStopped);

  // A stop while the action runs, after some groups were added.
  std::shared_ptr<ISuiteDeviceObject> running;
  int calls = 0;
  running = CreateSqliteOkvDeviceObject([&](int) {
    if (++calls == 3) running->Stop();
  });
  running->AttachDevice(device);
  running->Prepare();
  EXPECT_EQ(running->RunAction(2, ActionText(other)), kSuiteActionStopped);
  // The stop comes in the third progress report, and no further report may follow it.
  EXPECT_EQ(calls, 3);
  running.reset();

  EXPECT_EQ(Snapshot(), before);
  const TSuiteCounts now = TSqliteSuiteAdmin(path).Counts();
  // Counts are compared as well as the snapshot, since leftover measures would not show in the
  // text.
  EXPECT_EQ(now.Groups, counts.Groups);
  EXPECT_EQ(now.Parameters, counts.Parameters);
  EXPECT_EQ(now.Measures, counts.Measures);
}

TEST_F(SqliteSuiteAction, ADeviceOfAnotherSuiteCannotBeAttached) {
  auto o = CreateSqliteOkvDeviceObject();
  EXPECT_THROW(o->AttachDevice(session->Devices()->NewDevice()), ESuiteError);  // not stored
  // The refused attach leaves the object without a device, so running the action must fail too.
  EXPECT_THROW(o->RunAction(2, ActionText(imageFile)), ESuiteError);
  EXPECT_THROW(SqliteSuiteClasses().CreateDeviceObject("{00000000-0000-0000-0000-000000000000}"), ESuiteError);
  EXPECT_TRUE(SqliteSuiteClasses().CreateDriver(std::string(kSqliteDriverId)));
}

}  // namespace
