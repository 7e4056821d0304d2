// Suite devices made from the configuration and the group reorder, against a
// real suite database file.
#include "suite/suite_devices.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/config.h"
#include "app/secret_store.h"
#include "common/code_page.h"
#include "common/text_line.h"
#include "suite/suite_groups.h"
#include "link/modem.h"
#include "adapters/adapter_class.h"
#include "adapters/series_adapter.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/suite_device_lists.h"
#include "suite_fixture.h"
#include "plain_line_characters.h"

using namespace suite_fixture;

namespace {

// Opened in binary mode so the bytes compare exactly with the decoded image. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Holds a fresh database, an open session and a controller with nine adapters in two bases. Tests
// make devices with Create and check them with Groups, which reads the database through another
// login.
class SuiteDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    path = MakeDatabase(dir);
    session = Login(path);
    // Base 0 holds every adapter, base 1 every third one.
    std::string text = ImageWithBase(9, 1, 3);
    controller.ParseImage(text, 0);
    ASSERT_EQ(controller.LastResult().Code, 0);
    // Base 0 is filled in after parsing, directly in the controller's memory, so a later
    // ParseImage on this controller would replace it.
    TDatabaseDesc& d0 = controller.Eprom()->Bases[0];
    d0.DatabaseType = kBasePeriodic;
    std::fill(d0.AdapterMask.begin(), d0.AdapterMask.end(), 0);
    // Adapter a is bit a % 8 of byte a / 8. Nine adapters give 0xFF in byte 0 and 0x01 in byte 1,
    // adapter 8 being the lowest bit of the second byte.
    for (int a = 0; a < 9; ++a) d0.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
  }

  // What the add window does for one ticked base.
  std::shared_ptr<ISuiteDevice> Create(int base, const std::string& name, int comments = 0) {
    // The image object owns the temporary file, so it has to live until the read action has
    // finished. It goes out of scope on return, and the file with it.
    auto image = SaveImageToTempFile(controller);
    if (!image) return nullptr;
    // Only the name is kept, so that a test can check afterwards that the file is gone.
    tempFiles.push_back(image->FileName());
    auto device = CreateSuiteDeviceRecord(*session, settings, base, name);
    EXPECT_EQ(RunReadAction(device, image->FileName()), kSuiteActionDone);
    // The device object was made before the action ran. It is reloaded so that the comments go to
    // the groups the action has left in the database.
    device->Reload();
    // The last argument chooses where comments go: 0 leaves them out, 1 puts them into group
    // names, 2 into group texts.
    CarryAdapterComments(*device, controller, base, comments);
    return device;
  }

  // Returns name, text and position of each group in the order the suite lists them. The new login
  // shows what was really stored, not what the test's own session still holds in memory.
  std::vector<std::tuple<std::string, std::string, int>> Groups(TSuiteId id) {
    std::vector<std::tuple<std::string, std::string, int>> out;
    auto d = Login(path)->Devices()->DeviceById(id);
    auto g = d->ParameterGroups();
    for (int i = 0; i < g->Count(); ++i) {
      auto x = g->GroupByIndex(i);
      out.emplace_back(x->Name(), x->Text(), x->Position());
    }
    return out;
  }

  TTempDir dir;
  std::string path;
  std::shared_ptr<ISuiteSession> session;
  TOkv33042LKX controller;
  TOkvDeviceSettings settings;
  // Names of the temporary images Create has used, for checking that none is left behind.
  std::vector<std::string> tempFiles;
};

TEST_F(SuiteDevices, SettingsComeFromTheControllerAndKeepThePasswordProtected) {
  TSecretStore secrets(dir / "key");
  TDeviceSettingsSource src;
  src.SerialNumber = 4660;
  src.NetNumber = 17;
  src.BinaryProtocol = true;
  src.TransactionCount = 3;
  src.TimeOutSeconds = 9;
  src.BlockSize = 64;
  src.PasswordHex = "35383133343732";
  src.PortName = "/dev/ttyUSB0";
  src.BaudRate = 9600;
  src.UseModem = true;
  src.PhoneNumber = "84951234567";
  BuildDeviceSettings(src, &secrets, settings);
  const std::string text = settings.GetText();
  // The settings text ends up in the suite's database, so the password must not be found in it in
  // its original form. Reading it back further down goes through the same key store.
  EXPECT_EQ(text.find("35383133343732"), std::string::npos);

  TOkvDeviceSettings back;
  back.SetText(text);
  EXPECT_EQ(back.SerialNumber, 4660);
  EXPECT_EQ(back.NetNumber, 17);
  EXPECT_EQ(back.Protocol, 1);
  EXPECT_EQ(back.TransactionCount, 3);
  EXPECT_EQ(back.TimeOut, 9);
  EXPECT_EQ(back.BlockSize, 64);
  EXPECT_TRUE(back.AutoOpenConnection);
  // The source describes the controller and its connection, not a base, so the settings stay at 0.
  // CreateSuiteDeviceRecord receives the base as an argument of its own.
  EXPECT_EQ(back.BaseNum, 0);
  EXPECT_TRUE(back.UseModem);
  EXPECT_EQ(back.DialType, 1);
  EXPECT_EQ(back.Port.PortName(), "/dev/ttyUSB0");
  EXPECT_EQ(back.Port.BaudRate(), 9600);
  EXPECT_EQ(back.Modem.Number, "84951234567");
  EXPECT_EQ(secrets.Unprotect(back.Password).value_or(""), "35383133343732");

  // Without a key store nothing is written rather than the clear password.
  TOkvDeviceSettings plain;
  // The source still holds the telephone number. With the modem switched off it must not be
  // written, which the empty Modem.Number below confirms.
  src.UseModem = false;
  BuildDeviceSettings(src, nullptr, plain);
  EXPECT_TRUE(plain.Password.empty());
  EXPECT_TRUE(plain.Modem.Number.empty());
}

TEST_F(SuiteDevices, TheTemporaryImageLivesInAPrivateFolderAndGoesWithIt) {
  std::string file, folder;
  {
    // The inner block ends the image's life before the checks that both the file and its folder
    // are gone.
    auto image = SaveImageToTempFile(controller);
    ASSERT_TRUE(image);
    file = image->FileName();
    folder = std::filesystem::path(file).parent_path().string();
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. 0700 lets the owner in and
    // nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string text;
    controller.BuildImage(text);
    // BuildImage gives hex text while the file holds the bytes themselves, so the text is decoded
    // before comparing.
    EXPECT_EQ(ReadAll(file), *hex::ToBytes(text));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(folder));

  // A temporary folder that cannot be written: nothing made, the result says so.
  const char* old = getenv("TMPDIR");
  // The value is copied because the pointer from getenv may become invalid once setenv changes the
  // variable.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", (dir / "missing").c_str(), 1);
  auto none = SaveImageToTempFile(controller);
  // Put back before the expectations, so the rest of the test and later tests find the usual
  // temporary folder even if a check fails. A variable that was not set is removed, not left
  // empty.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_FALSE(none);
  EXPECT_NE(controller.LastResult().Code, 0);
  EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Devices, 0);
}

// Both devices are made from the same settings object, so each must get its base from the Create
// call without disturbing the other.
TEST_F(SuiteDevices, TwoBasesGiveTwoDevicesWithTheirBaseAndGroups) {
  BuildDeviceSettings(TDeviceSettingsSource{}, nullptr, settings);
  auto a = Create(0, "Котельная 1");
  auto b = Create(1, "Котельная 1 (сут.)");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Groups(a->Id()).size(), 9u);
  // Base 1 holds every third of the nine adapters, that is 0, 3 and 6, which makes three groups.
  EXPECT_EQ(Groups(b->Id()).size(), 3u);
  for (auto& [device, base] : {std::pair{a, 0}, std::pair{b, 1}}) {
    auto stored = Login(path)->Devices()->DeviceById(device->Id());
    EXPECT_EQ(stored->TypeText(), kOkvDeviceTypeText);
    EXPECT_EQ(stored->TypeId(), kOkvDeviceTypeId);
    TOkvDeviceSettings back;
    back.SetText(stored->SettingsText());
    EXPECT_EQ(back.BaseNum, base);
    EXPECT_TRUE(back.AutoOpenConnection);
  }
  for (const auto& f : tempFiles) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

// Two copies of the program add a device of one name, or a name another
// program stored with NUL shows as the one typed: the second finds the name
// taken where it makes its device, and makes none.
TEST_F(SuiteDevices, ANameTakenThroughAnotherConnectionMakesNoSecondDevice) {
  struct TCase {
    const char* Name;
    std::string Stored, Typed;
  };
  // The length 19 is given because the constructor would otherwise stop at the NUL: eight Cyrillic
  // letters take 16 bytes in UTF-8, then come NUL, a space and the digit. The NUL shows as a
  // space, so the typed name has two spaces.
  for (const TCase& c : {TCase{"another copy", "Котельная", "Котельная"},
                         TCase{"another program, with NUL", std::string("Насосная\0 2", 19), "Насосная  2"}}) {
    SCOPED_TRACE(c.Name);
    // The fixture's session was opened before this name was stored, so the refusal has to come
    // from the database's present state and not from what that session read earlier.
    auto other = Login(path);
    auto first = other->Devices()->NewDevice();
    first->SetName(c.Stored);
    first->Store();
    const TSuiteCounts before = TSqliteSuiteAdmin(path).Counts();
    try {
      CreateSuiteDeviceRecord(*session, settings, 1, c.Typed);
      ADD_FAILURE() << "a second device of the name";
    } catch (const ESuiteError& e) {
      EXPECT_EQ(e.what(), std::string(kDeviceNameTaken));
    }
    EXPECT_EQ(TSqliteSuiteAdmin(path).Counts().Devices, before.Devices);
    // The refusal leaves the session usable: the same call with a free name succeeds.
    EXPECT_TRUE(CreateSuiteDeviceRecord(*session, settings, 1, c.Typed + " (сут.)"));
  }
}

TEST_F(SuiteDevices, CommentsGoIntoNamesOrTextsAndStopAtTheLastGroup) {
  TOkv33042LKXEprom& e = *controller.Eprom();
  // Adapters 0, 3 and 6 are the ones in base 1, so each of its three groups has a comment to
  // receive.
  e.SetAdapterComment(0, "Насос 1");
  e.SetAdapterComment(3, "Насос 2");
  e.SetAdapterComment(6, "Насос 3");
  ASSERT_TRUE(e.HasAdapterComments());

  auto named = Create(1, "Имена", 1);
  auto texts = Create(1, "Тексты", 2);
  auto ignored = Create(1, "Без", 0);
  const auto n = Groups(named->Id());
  const auto t = Groups(texts->Id());
  const auto i = Groups(ignored->Id());
  ASSERT_EQ(n.size(), 3u);
  const char* comments[] = {"Насос 1", "Насос 2", "Насос 3"};
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(std::get<0>(n[p]), comments[p]);
    // The device made without comments serves as the reference: its names and texts are what the
    // action alone produces.
    const std::string base = std::get<1>(i[p]);
    EXPECT_EQ(std::get<0>(t[p]), std::get<0>(i[p]));
    // Group p of base 1 belongs to adapter p * 3, so group 2 is compared with adapter 6.
    auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(e.GetAdapter(static_cast<int>(p * 3)));
    const std::string addr = std::to_string(series ? series->GetAddress() : 0);
    // The action's lines stay, the address is set once and the comment
    // follows: no empty line, no second address for a reader to choose from.
    ASSERT_TRUE(series);
    EXPECT_EQ(base, "AdapterCode=" + std::to_string(series->TypeCode()) + "\r\nNET_ADR=" + addr + "\r\n");
    EXPECT_EQ(std::get<1>(t[p]), base + "Comment=" + comments[p] + "\r\n");
  }
  // A group whose text is the single line A=1 gets the comment and the address after it.
  {
    auto device = session->Devices()->DeviceById(texts->Id());
    auto first = device->ParameterGroups()->GroupByIndex(0);
    // The text has no line end. The expected result shows that one is added before Comment, and
    // that a missing address is appended after it.
    first->SetText("A=1");
    first->Store();
    CarryAdapterComments(*device, controller, 1, 2);
    auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(e.GetAdapter(0));
    EXPECT_EQ(std::get<1>(Groups(texts->Id())[0]),
              "A=1\r\nComment=Насос 1\r\nNET_ADR=" + std::to_string(series ? series->GetAddress() : 0) + "\r\n");
  }

  // Adapters beyond the groups the suite made get nothing (one group left).
  auto device = session->Devices()->DeviceById(ignored->Id());
  auto groups = device->ParameterGroups();
  // Deleting from the back keeps index 1 valid whether or not the first deletion shortens the list
  // at once.
  groups->GroupByIndex(2)->Delete();
  groups->GroupByIndex(1)->Delete();
  groups->Reload();
  // Three adapters with comments now meet a single group. The first comment goes into its name,
  // and those of adapters 3 and 6 are dropped without an error.
  CarryAdapterComments(*device, controller, 1, 1);
  const auto left = Groups(ignored->Id());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(std::get<0>(left[0]), "Насос 1");
}

// ------------------------------------------------------------------ reorder

// Swaps the records of adapters a and b in an image text.
std::string SwapRecords(std::string text, int listAddr, int a, int b) {
  // A record is 32 bytes, or 64 hex digits, and listAddr counts bytes, hence the factor 2. With
  // listAddr 100, adapter 1 starts at digit 200 + 64 = 264. Both records are copied out before
  // either is overwritten, and equal lengths keep the rest of the image in place.
  const size_t pa = static_cast<size_t>(2 * listAddr + 64 * a), pb = static_cast<size_t>(2 * listAddr + 64 * b);
  std::string ra = text.substr(pa, 64), rb = text.substr(pb, 64);
  text.replace(pa, 64, rb);
  text.replace(pb, 64, ra);
  return text;
}

// Adapter `to` becomes a copy of adapter `from` (same class, same record).
void CopyAdapter(TOkv33042LKXEprom& e, int from, int to) {
  // The copy is created for the same image object it is placed in. A failed ASSERT here returns
  // from this helper alone; the calling test goes on.
  const TCustomAdapter* source = e.GetAdapter(from);
  ASSERT_NE(source, nullptr);
  auto copy = CreateAdapter(source->ClassType(), &e);
  copy->Assign(*source);
  e.Adapters[static_cast<size_t>(to)] = std::move(copy);
}

// Adds a stored device for base 0 and two images: original, as the device was made, and current,
// which the reorder is to follow. The members are public because the preparation functions in
// RefusalsChangeNothing reach them through a SuiteReorder reference, which protected access would
// not allow.
class SuiteReorder : public SuiteDevices {
 public:
  void SetUp() override {
    // The base class comes first, since Create needs its session and its parsed controller.
    SuiteDevices::SetUp();
    BuildDeviceSettings(TDeviceSettingsSource{}, nullptr, settings);
    device = Create(0, "Регистратор");
    ASSERT_TRUE(device);
    // Taken after the device is made, so it is the same image the device was read from. Current
    // always starts from this text.
    controller.BuildImage(original);
  }
  // The current image with its records changed by `edit`.
  void Current(const std::function<std::string(std::string)>& edit) {
    // The edit works on a copy, so original stays as it was and each call replaces whatever
    // current held before.
    current.ParseImage(edit(original), 0);
    ASSERT_EQ(current.LastResult().Code, 0);
  }
  // Reads the image through a new login, so changes that were not committed do not show. A missing
  // key gives an empty string.
  std::string StoredImage() {
    TMemIniFileEx ini;
    ini.SetText(Login(path)->Devices()->DeviceById(device->Id())->SettingsText());
    return ini.ReadString(kOkvSettingsSection, kEepromKey, "");
  }
  std::shared_ptr<ISuiteDevice> device;
  std::string original;
  TOkv33042LKX current;
};

TEST_F(SuiteReorder, ReversedAdaptersGiveReversedNumbersAndTheNewImage) {
  const int L = controller.AdapterBaseAddr();
  Current([&](std::string t) {
    // Swaps 0 with 8, 1 with 7, 2 with 6 and 3 with 5. Adapter 4 is the middle of the nine and
    // stays where it is.
    for (int a = 0; a < 4; ++a) t = SwapRecords(t, L, a, 8 - a);
    return t;
  });
  const auto before = Groups(device->Id());
  ASSERT_EQ(ReorderSuiteGroups(*session, device->Id(), 0, current), TReorderResult::Done);
  const auto after = Groups(device->Id());  // listed by position
  ASSERT_EQ(after.size(), 9u);
  for (size_t p = 0; p < 9; ++p) {
    // Names travel with their adapters: the group now first is the one that was last, while the
    // positions still run from 0 to 8 without gaps.
    EXPECT_EQ(std::get<0>(after[p]), std::get<0>(before[8 - p])) << p;
    EXPECT_EQ(std::get<2>(after[p]), static_cast<int>(p));
  }
  std::string now;
  current.BuildImage(now);
  // The device must keep the new image along with the new order, because the next reorder compares
  // against the stored one.
  EXPECT_EQ(StoredImage(), now);
}

TEST_F(SuiteReorder, RefusalsChangeNothing) {
  // An id of 0 stands for the fixture's own device, which is not known until SetUp has run. Other
  // values, such as -1 and 999, are passed on unchanged.
  struct Case {
    const char* name;
    std::function<void(SuiteReorder&)> prepare;
    TSuiteId id;
    int base;
    TReorderResult want;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", [](SuiteReorder&) {}, -1, 0, TReorderResult::NothingChosen},
      // A device record whose base lies outside the image's eight.
      {"base -1", [](SuiteReorder&) {}, 0, -1, TReorderResult::BadBase},
      {"base 8", [](SuiteReorder&) {}, 0, 8, TReorderResult::BadBase},
      {"base 9", [](SuiteReorder&) {}, 0, 9, TReorderResult::BadBase},
      {"unknown device", [](SuiteReorder&) {}, 999, 0, TReorderResult::NoDevice},
      {"count differs",
       [](SuiteReorder& t) {
         t.Current([](std::string s) { return s; });
         // Clears adapter 0 from the base, leaving eight adapters against the nine that were
         // stored.
         t.current.Eprom()->Bases[0].AdapterMask[0] &= 0xFE;
       },
       0, 0, TReorderResult::CountDiffers},
      {"a changed adapter no longer matches",
       [](SuiteReorder& t) {
         t.Current([](std::string s) { return s; });
         // The count stays at nine, but adapter 3 now occurs twice and the stored adapter 4 has no
         // counterpart.
         CopyAdapter(*t.current.Eprom(), 3, 4);
       },
       0, 0, TReorderResult::NoMatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Groups(device->Id());
    const std::string image = StoredImage();
    // Undoes what the previous case did to current, so the cases do not depend on their order.
    current.ParseImage(original, 0);
    c.prepare(*this);
    EXPECT_EQ(ReorderSuiteGroups(*session, c.id == 0 ? device->Id() : c.id, c.base, current), c.want);
    EXPECT_EQ(Groups(device->Id()), before);
    EXPECT_EQ(StoredImage(), image);
  }
  EXPECT_EQ(ReorderMessage(TReorderResult::CountDiffers), "Количество приборов отличается");
  EXPECT_EQ(ReorderMessage(TReorderResult::NoMatch), "Нет соответствия приборов");
  // An unknown device has no message of its own, so the caller gets an empty string.
  EXPECT_EQ(ReorderMessage(TReorderResult::NoDevice), "");
  EXPECT_EQ(ReorderMessage(TReorderResult::BadBase), kBadBaseMessage);
}

TEST_F(SuiteReorder, IdenticalRecordsTakeTheirPlacesInTurnAndExtraGroupsKeepTheirPlace) {
  // Adapter 2 becomes a copy of adapter 1 in both images.
  CopyAdapter(*controller.Eprom(), 1, 2);
  // The device from SetUp was stored with adapters 1 and 2 still different. A new one is made from
  // the changed controller, and original is rebuilt to go with it.
  device = Create(0, "Копии");
  controller.BuildImage(original);
  // An extra group beyond the base's adapters.
  auto extra = session->Devices()->DeviceById(device->Id())->ParameterGroups()->NewGroup();
  extra->SetName("Лишняя");
  // Number and position 40 lie well beyond the nine adapters, so a renumbering that touched this
  // group would show at once.
  extra->SetNumber(40);
  extra->SetPosition(40);
  extra->Store();

  Current([](std::string t) { return t; });
  // An unchanged arrangement also ends in Done, even though two records are identical and either
  // could match either place.
  ASSERT_EQ(ReorderSuiteGroups(*session, device->Id(), 0, current), TReorderResult::Done);
  const auto after = Groups(device->Id());
  ASSERT_EQ(after.size(), 10u);
  // Groups 1 and 2 take the two copies' places in turn, each numbered by
  // its place; the extra group keeps its own.
  std::vector<int> positions;
  for (const auto& g : after) positions.push_back(std::get<2>(g));
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 40}));
}

TEST_F(SuiteReorder, AFailureInTheMiddleLeavesTheFileAsItWas) {
  const int L = controller.AdapterBaseAddr();
  // Swapping the first and last adapters makes the group positions change, so there is something
  // to undo when the device's own update fails.
  Current([&](std::string t) { return SwapRecords(t, L, 0, 8); });
  const auto before = Groups(device->Id());
  const std::string image = StoredImage();
  // The device's store fails after every group has been renumbered.
  ASSERT_TRUE(ExecOnFile(path, "CREATE TRIGGER no_update BEFORE UPDATE ON devices BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  // Group positions and the device's image have to change in one transaction. If the groups were
  // committed first, this failure would leave the new order beside the old image.
  EXPECT_THROW(ReorderSuiteGroups(*session, device->Id(), 0, current), ESuiteError);
  EXPECT_EQ(Groups(device->Id()), before);
  EXPECT_EQ(StoredImage(), image);
}


// Another program holding the database: the reorder waits for it once and
// says it is busy, whether the program holds only the write lock or, in a
// database kept with a rollback journal, the whole file against readers too;
// nothing changes.
TEST_F(SuiteReorder, ABusyDatabaseIsRefusedWithItsReasonAndLeftAsItWas) {
  struct TCase {
    const char* Name;
    bool RollbackJournal;  // the file is held against readers too
  };
  for (const TCase& c : {TCase{"write lock", false}, TCase{"whole file", true}}) {
    SCOPED_TRACE(c.Name);
    if (c.RollbackJournal) {
      const TSuiteId id = device->Id();
      // The device and the session are released first because SQLite leaves WAL mode only when no
      // other connection has the database open. The id is saved beforehand to find the device
      // again.
      device.reset();
      session.reset();
      ASSERT_TRUE(ExecOnFile(path, "PRAGMA journal_mode = DELETE"));
      session = Login(path);
      device = session->Devices()->DeviceById(id);
    }
    const int L = controller.AdapterBaseAddr();
    Current([&](std::string t) { return SwapRecords(t, L, 0, 8); });
    // Read before the lock is taken: in the second case a new login could not read the file while
    // it is held.
    const auto before = Groups(device->Id());
    const std::string image = StoredImage();
    {
      sqlite3* other = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
      const auto close = [&] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
      };
      // BEGIN IMMEDIATE takes the write lock at once and BEGIN EXCLUSIVE, under a rollback
      // journal, shuts out readers as well. The reorder may therefore be stopped at its first
      // read, and must still give the same message.
      ASSERT_EQ(sqlite3_exec(other, c.RollbackJournal ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr,
                             nullptr),
                SQLITE_OK);
      try {
        ReorderSuiteGroups(*session, device->Id(), 0, current);
        ADD_FAILURE() << "the reorder went on";
      } catch (const ESuiteError& e) {
        EXPECT_STREQ(e.what(), "База данных комплекса занята другой программой.");
      }
      // The lock has to be released before the checks below, which log in to the database
      // themselves.
      close();
    }
    EXPECT_EQ(Groups(device->Id()), before);
    EXPECT_EQ(StoredImage(), image);
    // Once the other program is done, the same reorder goes through.
    EXPECT_EQ(ReorderSuiteGroups(*session, device->Id(), 0, current), TReorderResult::Done);
    EXPECT_NE(Groups(device->Id()), before);
    // Puts the stored order back, so the second case starts from the original arrangement and its
    // swap is again a real change.
    current.ParseImage(original, 0);
    ASSERT_EQ(ReorderSuiteGroups(*session, device->Id(), 0, current), TReorderResult::Done);
  }
}

// ------------------------------------------------------------------ selection

TEST_F(SuiteDevices, ADeviceMadeHereAndChosenRestoresTheController) {
  TSecretStore secrets(dir / "key");
  TDeviceSettingsSource src;
  src.NetNumber = 17;
  src.BinaryProtocol = true;
  src.TransactionCount = 4;
  src.TimeOutSeconds = 6;
  src.BlockSize = 64;
  src.PasswordHex = "35383133343732";
  src.PortName = "/dev/ttyS3";
  src.BaudRate = 9600;
  BuildDeviceSettings(src, &secrets, settings);
  // Adapter 3 belongs to base 1, the base the device is made for. Its comment goes into the
  // group's text and is expected back from there.
  controller.Eprom()->SetAdapterComment(3, "Насос 2");
  auto device = Create(1, "Котельная", 2);
  ASSERT_TRUE(device);

  TOkv33042LKX chosen;
  // Starts from an address other than 255, because a controller set to 255 keeps that address when
  // a device is chosen.
  chosen.SetDeviceId(1);
  TConfig config;
  TModemSettings modem;
  TSelectionTarget target{&chosen, &config, &modem, &secrets, "", {}, {}};
  int saved = 0;
  target.SaveConfig = [&] { ++saved; };
  TMemIniFileEx node;
  auto list = session->FastDeviceList();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 1);
  node.SetText(list->SettingsText(0));
  // The node is put together as the choice window's list gives it: the stored settings plus the
  // device's id, by which the selection finds the groups that hold the comments.
  node.WriteInteger(kTunedeskSection, kDeviceIdKey, list->Id(0));

  // The -1 is the last base known before the choice and 2 reads comments from group texts,
  // matching how the device was made. The result reports base 1 from the device's settings.
  const TSelectionResult r = ApplySelection(session.get(), node, target, -1, 2);
  EXPECT_EQ(r.LastBase, 1);
  EXPECT_TRUE(r.ImageAccepted);
  EXPECT_EQ(chosen.DeviceId(), 17);
  EXPECT_EQ(config.Abonent, 17);
  EXPECT_TRUE(chosen.BinaryProtocol());
  EXPECT_EQ(config.Okv2Protocol, 1);
  EXPECT_EQ(chosen.BlockSize(), 64);
  EXPECT_EQ(chosen.Transactions, 4);
  EXPECT_EQ(config.TimeOut, 6);
  // The password is recovered only because the target has the same key store that protected it.
  EXPECT_EQ(config.OkvPassword, "35383133343732");
  EXPECT_EQ(config.Port, "/dev/ttyS3");
  EXPECT_EQ(config.PortType, 0);
  EXPECT_EQ(config.Speed, 9600);
  // All changes to the configuration are saved together, in one call.
  EXPECT_EQ(saved, 1);
  std::string want, got;
  controller.BuildImage(want);
  chosen.BuildImage(got);
  // The whole image must match, not just the adapters of base 1, since the device stores the
  // complete controller image.
  EXPECT_EQ(got, want);
  EXPECT_EQ(chosen.Eprom()->GetAdapterComment(3), "Насос 2");
  EXPECT_EQ(chosen.Eprom()->GetAdapterComment(0), "");
}

// Group names and stored comments another program wrote with a tab or an
// escape come back as one line each, and the choice says which adapters'.
TEST_F(SuiteDevices, CommentsWithControlCharactersFromTheGroupsAreSaid) {
  settings.Port.SetPortName("/dev/ttyS3");
  controller.Eprom()->SetAdapterComment(3, "Насос 2");
  auto device = Create(1, "Котельная", 2);
  ASSERT_TRUE(device);
  auto group = device->ParameterGroups()->GroupByIndex(1);  // adapter 3, the second of base 1
  // The literal is split because a hex escape takes in all hex digits that follow it: "\x1B2"
  // would be read as one character.
  group->SetName("Насос\x1B" "2");
  group->SetText("AdapterCode=7\r\nComment=Насос\t2\r\n");
  group->Store();
  // Mode 1 reads the group's name, which holds the escape, and mode 2 the Comment line, which
  // holds the tab. The notice must therefore name a different character each time.
  for (const int comments : {1, 2}) {
    SCOPED_TRACE(comments);
    TOkv33042LKX chosen;
    TConfig config;
    TSelectionTarget target{&chosen, &config, nullptr, nullptr, "", {}, {}};
    TMemIniFileEx node;
    node.SetText(device->SettingsText());
    node.WriteInteger(kTunedeskSection, kDeviceIdKey, device->Id());
    const TSelectionResult r = ApplySelection(session.get(), node, target, -1, comments);
    ASSERT_TRUE(r.ImageAccepted);
    EXPECT_EQ(chosen.Eprom()->GetAdapterComment(3), "Насос 2");
    // The notice counts adapters from one for the user, so adapter 3 appears as 4.
    EXPECT_EQ(r.Notice,
              std::string("В комментариях заменены пробелами знаки, которых не может быть в строке: адаптер 4 — ") +
                  (comments == 1 ? "U+001B (ESC)." : "U+0009 (TAB)."));
  }
}

TEST_F(SuiteDevices, SelectionCasesApplyOnlyWhatTheyShould) {
  std::string image;
  controller.BuildImage(image);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;  // "SECTION/KEY", value
    std::string server;
    int address;
    int timeOut;
    // expected
    int wantAddress, wantAbonent, wantTimeOut, wantPortType;
    std::string wantPort;  // Port or SocketAddr
    bool wantImage;
  };
  const std::vector<Case> cases = {
      {"server device", {{"SERVER_PROPERTIES/USE_SERVER", "1"}, {"PROPERTIES/NET_NUMBER", "9"}}, "", 3, 3, 3, 255, 3, 0, "COM1", true},
      {"loop-back with a remote server", {{"CONNECTION_PROPERTIES/PORT_NAME", "127.0.0.1:4001"}}, "10.1.2.3", 3, 3, 0, 0, 3, 1, "10.1.2.3:4001", true},
      {"loop-back with a local server", {{"CONNECTION_PROPERTIES/PORT_NAME", "127.0.0.1:4001"}}, "", 3, 3, 0, 0, 3, 1, "127.0.0.1:4001", true},
      {"another host stays", {{"CONNECTION_PROPERTIES/PORT_NAME", "127.0.0.10:4001"}}, "10.1.2.3", 3, 3, 0, 0, 3, 1, "127.0.0.10:4001", true},
      {"address 255 stays", {{"PROPERTIES/NET_NUMBER", "9"}}, "", 255, 3, 255, 255, 3, 0, "COM1", true},
      {"time-out grows from 3 to 5", {{"PROPERTIES/TIMEOUT", "5"}}, "", 3, 3, 0, 0, 5, 0, "COM1", true},
      {"time-out 7 stays", {{"PROPERTIES/TIMEOUT", "5"}}, "", 3, 7, 0, 0, 7, 0, "COM1", true},
      {"refused image", {{"OKV_SETTINGS/EEPROM", "0011"}}, "", 3, 3, 0, 0, 3, 0, "COM1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvDeviceSettings base;
    base.Port.SetPortName("COM1");
    TMemIniFileEx node;
    node.SetText(base.GetText());
    node.WriteString(kOkvSettingsSection, kEepromKey, image);
    for (const auto& [key, value] : c.keys) {
      const auto slash = key.find('/');
      // Written after the common settings and the good image so that a row's own value wins. The
      // refused image row depends on this to replace the full image with "0011".
      node.WriteString(key.substr(0, slash), key.substr(slash + 1), value);
    }
    TOkv33042LKX chosen;
    chosen.SetDeviceId(static_cast<uint8_t>(c.address));
    std::string before;
    chosen.BuildImage(before);
    TConfig config;
    config.TimeOut = static_cast<uint16_t>(c.timeOut);
    TSelectionTarget target{&chosen, &config, nullptr, nullptr, c.server, {}, {}};
    // The previous base is 6, a value no device here has, so a result of 6 means that the base was
    // left alone and 0 that it came from the device.
    const TSelectionResult r = ApplySelection(session.get(), node, target, 6, 0);
    EXPECT_EQ(chosen.DeviceId(), c.wantAddress);
    EXPECT_EQ(config.Abonent, c.wantAbonent);
    EXPECT_EQ(config.TimeOut, c.wantTimeOut);
    EXPECT_EQ(config.PortType, c.wantPortType);
    // Port type 1 keeps its address in SocketAddr and type 0 its name in Port, so one expected
    // text serves both.
    EXPECT_EQ(c.wantPortType == 1 ? config.SocketAddr : config.Port, c.wantPort);
    EXPECT_EQ(r.ImageAccepted, c.wantImage);
    EXPECT_EQ(r.LastBase, c.keys[0].first == "SERVER_PROPERTIES/USE_SERVER" ? 6 : 0);
    std::string after;
    chosen.BuildImage(after);
    // A refused image leaves the controller's memory as it was, although the port from the same
    // device has been applied.
    EXPECT_EQ(after, c.wantImage ? image : before);
  }
}

// A device whose settings another program wrote with a line break or an
// invisible direction character in the port name or the telephone number,
// or with an address, attempt count or time-out past the controller's byte,
// is not applied at all: kept in the program's settings, the text would fail
// every later save or read other than it is, the number would be cut or
// replaced. The refusal names the key and the value, and nothing of the
// program changes, its settings file included.
TEST_F(SuiteDevices, APortNumberOrCountTheProgramCannotTakeChangesNothing) {
  std::string image;
  controller.BuildImage(image);
  // The numbers are past one byte: cut to eight bits, 257 and $101 would become 1, 300 would
  // become 44 and 256 would become 0, each a plausible value for something else.
  const std::pair<const char*, const char*> rows[] = {
      {"CONNECTION_PROPERTIES/PORT_NAME", "127.0.0.1:47701\r[PROPERTIES]\rNET_NUMBER=99"},
      {"CONNECTION_PROPERTIES/PORT_NAME", "/dev/ttyS1\rX"},
      {"MODEM_PROPERTIES/PHONE_NUMBER", "555\r[PROPERTIES]"},
      {"CONNECTION_PROPERTIES/PORT_NAME", "127.0.0.1:47101\xE2\x80\xAEx"},
      {"MODEM_PROPERTIES/PHONE_NUMBER", "8900\xE2\x80\x8B" "123"},
      {"PROPERTIES/NET_NUMBER", "257"},
      {"PROPERTIES/NET_NUMBER", "$101"},
      {"PROPERTIES/TIMEOUT", "300"},
      {"PROPERTIES/TRANSACTION_COUNT", "256"},
  };
  for (const auto& [key, value] : rows) {
    SCOPED_TRACE(key);
    TOkvDeviceSettings base;
    base.Port.SetPortName("/dev/ttyS2");
    // The modem is switched on so that the telephone number is in use and its rows are examined.
    base.UseModem = true;
    TMemIniFileEx node;
    node.SetText(base.GetText());
    node.WriteString(kOkvSettingsSection, kEepromKey, image);
    // A valid address that differs from the controller's 3. If anything were applied before the
    // refusal, the address would turn into 9. The row's own value is written afterwards and may
    // replace it.
    node.WriteString("PROPERTIES", "NET_NUMBER", "9");
    const std::string k = key;
    node.WriteString(k.substr(0, k.find('/')), k.substr(k.find('/') + 1), value);
    TOkv33042LKX chosen;
    chosen.SetDeviceId(3);
    std::string before;
    chosen.BuildImage(before);
    TConfig config;
    TModemSettings modem;
    modem.Number = "111";
    TSelectionTarget target{&chosen, &config, &modem, nullptr, "", {}, {}};
    int saved = 0;
    target.SaveConfig = [&] { ++saved; };
    const TSelectionResult r = ApplySelection(session.get(), node, target, 6, 0);
    EXPECT_NE(r.Refusal.find(k.substr(k.find('/') + 1)), std::string::npos) << r.Refusal;
    // The refusal shows the value as PlainLine renders it, since the raw text could break the
    // message into several lines.
    EXPECT_NE(r.Refusal.find(PlainLine(value)), std::string::npos) << r.Refusal;
    EXPECT_TRUE(IsPlainText(r.Refusal)) << r.Refusal;
    EXPECT_EQ(r.LastBase, 6);
    // Compares the whole configuration with a fresh one, so a change to any compared field is
    // caught, not just to the port.
    EXPECT_EQ(config, TConfig{});
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(chosen.DeviceId(), 3);
    EXPECT_EQ(modem.Number, "111");
    std::string after;
    chosen.BuildImage(after);
    EXPECT_EQ(after, before);
  }
}

// "Добавить устройство" through a modem: a port name or number with a tab, an
// escape, a vertical tab, NEL, a line separator or a C1 character is named and
// refused before the suite keeps it; a comment with the text's own line mark
// DC2 or any other control character goes into a group's text as one line.
TEST_F(SuiteDevices, NoControlCharacterReachesTheSuitesSettingsOrGroupTexts) {
  for (const auto& [name, bytes] : plainline::kForbiddenCharacters) {
    SCOPED_TRACE(std::string(name));
    TDeviceSettingsSource src;
    src.PortName = "/dev/ttyS1";
    src.UseModem = true;
    src.PhoneNumber = "8900123";
    // The unspoiled source has to pass first; otherwise the refusals below could have some other
    // cause.
    EXPECT_EQ(DeviceSettingsProblem(src), "");
    // Runs the same check on both text fields through a pointer to member, always on a fresh copy
    // so that just one field is bad at a time. Position 4 is inside both texts, giving "/dev" and
    // "8900" before the character, so trimming the ends would not remove it.
    for (std::string TDeviceSettingsSource::*field : {&TDeviceSettingsSource::PortName,
                                                      &TDeviceSettingsSource::PhoneNumber}) {
      TDeviceSettingsSource bad = src;
      (bad.*field).insert(4, std::string(bytes));
      const std::string problem = DeviceSettingsProblem(bad);
      EXPECT_NE(problem.find(field == &TDeviceSettingsSource::PortName ? "PORT_NAME «" : "PHONE_NUMBER «"),
                std::string::npos)
          << problem;
      EXPECT_NE(problem.find("управляющий знак"), std::string::npos) << problem;
      EXPECT_TRUE(IsPlainText(problem)) << problem;
    }
    // Without the modem the number is not kept, so not asked about.
    TDeviceSettingsSource wired = src;
    wired.UseModem = false;
    wired.PhoneNumber.insert(2, std::string(bytes));
    EXPECT_EQ(DeviceSettingsProblem(wired), "");
  }
  TOkv33042LKXEprom& e = *controller.Eprom();
  e.SetAdapterComment(0, "Насос\x12" "1\x0B\x1C\x1D\x1E\xE2\x80\xA8конец");
  // Each control character becomes one space and none are merged. After the 1 come four
  // single-byte characters and the three-byte line separator U+2028, which counts as one, making
  // five spaces.
  EXPECT_EQ(e.GetAdapterComment(0), "Насос 1     конец");
  // The text "A=1" gets its missing line end before the new key is added, and the value is cleaned
  // in the same way as an adapter's comment.
  const std::string text = SetTextValue("A=1", kGroupCommentKey, "a\x12" "b\x1E" "c");
  EXPECT_EQ(text, "A=1\r\nComment=a b c\r\n");
}

TEST_F(SuiteDevices, ModemStringsComeFromEitherKeySet) {
  TOkvDeviceSettings base;
  base.UseModem = true;
  base.Modem.Number = "123";
  base.Modem.DialSuffix = "^M^M";
  base.Modem.HangUp = "ATH0^M";
  base.Modem.TonePrefix = "ATDT9,";
  base.DialType = 1;
  TMemIniFileEx node;
  node.SetText(base.GetText());
  TOkv33042LKX chosen;
  TConfig config;
  TModemSettings modem;
  TSelectionTarget target{&chosen, &config, &modem, nullptr, "", {}, {}};
  // Runs without a suite session: the modem strings come from the node alone, and comment mode 0
  // asks for no groups.
  ApplySelection(nullptr, node, target, -1, 0);
  EXPECT_EQ(modem.Number, "123");
  EXPECT_EQ(modem.DialSuffix, "^M^M");
  EXPECT_EQ(modem.HangUp, "ATH0^M");
  // With dial type 1 the tone prefix is the one that becomes the modem's dial prefix.
  EXPECT_EQ(modem.DialPrefix, "ATDT9,");
  // The node still holds the hang-up string written from the settings. When HANGUP_STRING is
  // present as well, its value is the one used.
  node.WriteString("MODEM_PROPERTIES", "HANGUP_STRING", "+++ATH^M");
  ApplySelection(nullptr, node, target, -1, 0);
  EXPECT_EQ(modem.HangUp, "+++ATH^M");
}

}  // namespace
