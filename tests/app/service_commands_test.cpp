// The main window's service commands against the simulated LKX controller:
// technological and work mode, leaving the program in technological mode,
// the watchdog test and its time-out, the analysis program and its area, the
// password at EPROM 1456, the clock and the clock-change record, the sender
// record number, echo, transparent mode and channel states.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_test_support.h"
#include "app/service_commands.h"
#include "app/suite_link.h"
#include "common/hex_text.h"
#include "controller/custom_okv.h"
#include "editions/okv33042_lkx.h"
#include "controller/sim_fixture.h"
#include "controller/value_codec.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

// 0x1234 is 4660 in decimal, which is the form the messages and journal lines show ("N 4660"). In
// the simulated controller's RAM the same number is stored low byte first, as 34 12, so a change
// here must also be made in those byte strings and texts.
constexpr uint16_t kSerial = 0x1234;

// Logs each show and hide as text and also checks their pairing as they arrive. In a paired log
// the shows stand at even indexes and the hides at odd ones, which is why tests read the second
// window's caption from Events[2].
class TProgressLog : public TAppProgress {
 public:
  void SetDevice(TCustomDevice*) override {}
  void ShowProgress(const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t Max) override {
    // Tested before Open is set, so a show that arrives while the previous window is still open is
    // caught. The flag is not cleared again, so a later correct pair cannot hide the mistake.
    if (Open) Nested = true;
    Open = true;
    Events.push_back("show " + Caption + " " + std::to_string(Page) + "/" + std::to_string(CountMode) + "/" +
                     std::to_string(Max));
  }
  void HideProgress() override {
    // A hide with no window open is remembered here, since Open alone would look the same
    // afterwards as after a proper hide.
    if (!Open) Unbalanced = true;
    Open = false;
    Events.push_back("hide");
  }
  // An empty log also counts as paired, so a test that needs a window to have appeared must check
  // Events as well.
  bool Paired() const { return !Open && !Nested && !Unbalanced && Events.size() % 2 == 0; }
  std::vector<std::string> Events;
  bool Open = false;
  bool Nested = false;
  bool Unbalanced = false;
};

// Keeps the journal lines in the order they were written. An empty Lines is how the tests prove
// that a refused or failed action left no journal entry.
class TJournal : public TNoSuite {
 public:
  void WriteJournal(const std::string& Text) override { Lines.push_back(Text); }
  std::vector<std::string> Lines;
};

// Joins a simulated controller, a port, a device and an application context, so that an action
// runs through the real command path and can be judged by its messages, its requests and the
// simulator's memory. The context and the device hold pointers into the bench and a callback
// captures this, so a bench must stay where it was built and not be copied.
struct TServiceBench {
  TServiceBench() : context(dir.File("key")) {
    base = sim::RegisterBaseCommands(sim);
    controller = sim::RegisterLKXController(sim);
    // Both version commands name a 3304.2LKX.
    {
      // The service state is changed under its own mutex, and the block ends the lock before the
      // next call into the simulator.
      std::lock_guard lock(controller.Service->Mutex);
      controller.Service->Version = "24.16X";
    }
    sim.SetVersionText("24.16X");
    // The name of the pseudo-terminal comes from starting the simulator, so the simulator has to
    // run before the port is made active.
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    device.SetBlockSize(248);
    // The image carries the same serial number as the controller's RAM below. With the two equal
    // the actions accept this controller; tests of a refusal change the image's number afterwards.
    device.Eprom()->SerialNumber = kSerial;
    // The controller's own number, where it keeps it: the configuration is its own.
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12", 2));
    context.SetCurrentDevice(&device);
    context.Progress = &progress;
    // Counts how often an action asks for the device panel to be redrawn. The count grows over the
    // whole life of the bench, so tests compare it with a value taken earlier.
    context.RefreshDeviceInfo = [this] { ++refreshes; };
  }
  // The body runs while every member is still alive, so the context lets go of the device and the
  // device of the port before either is destroyed.
  ~TServiceBench() {
    context.SetCurrentDevice(nullptr);
    device.SetPort(nullptr);
  }

  // The simulated controller holds the device's image, as built.
  void Hold() {
    // BuildImage delivers the image as hex text, which is turned into bytes and stored from
    // configuration address 0. Call this after the image has been edited: a later change to the
    // device's image does not reach the simulator's copy.
    std::string text;
    device.BuildImage(text);
    sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  }
  // Gives the parameters of each request with this code, in the order received. The leading
  // command byte is cut off, so a request 17 04 D2 04 is returned as 04 D2 04.
  std::vector<std::string> Requests(uint8_t code) const {
    std::vector<std::string> found;
    for (const auto& r : sim.Requests())
      if (r.Code() == code) found.push_back(r.Command.substr(1));
    return found;
  }
  // Keeps the message texts in order and drops captions and flags, so a whole sequence of messages
  // can be compared with one list.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.Shown) texts.push_back(m.Text);
    return texts;
  }
  // The work-mode command answers 1 while the controller is in technological mode.
  void ModeFollowsServiceMode() {
    // The handler asks the simulator for its mode at each request, so the answer changes as soon
    // as a mode command has taken effect. The explicit length of one keeps the zero byte as data.
    sim.RegisterCommand(0x2B, [](sim::TOkvSimulator& s, const sim::TSimRequest&) {
      return sim::TSimReply{0, std::string(1, s.ServiceMode() ? '\x01' : '\x00'), false};
    });
  }
  // Replaces the handler of one command with a fixed reply that has a status and no data. With
  // silent set no answer is sent, the status does not matter, and the caller waits out its
  // time-out.
  void Answer(uint8_t code, uint8_t status, bool silent = false) {
    sim.RegisterCommand(code, [status, silent](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{status, {}, silent};
    });
  }

  // The order of these members matters. The directory comes first because the context's
  // initializer takes a file name from it, and the simulator comes before the port and the device
  // so that it is destroyed after them.
  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  TProgressLog progress;
  TJournal journal;
  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimBaseState> base;
  sim::TSimLKXController controller;
  TPort port;
  TOkv33042LKX device;
  TAppContext context;
  TServiceWindows windows;
  int refreshes = 0;
};

// ------------------------------------------------------------ service mode

TEST(ServiceMode, ConfirmLeaveServiceModePaths) {
  apptest::TRecordingUi ui;
  struct TCase {
    const char* Name;
    bool InService;
    int Answer;
    bool Leaves;
    bool Asked;
  };
  // Only a yes lets the user leave while the controller is in technological mode; closing the box
  // any other way counts as a no. In the first case the prepared answer is no and the result is
  // still true, which shows that the answer is not consulted there.
  const TCase cases[] = {
      {"not in technological mode", false, mb::IdNo, true, false},
      {"answered yes", true, mb::IdYes, true, true},
      {"answered no", true, mb::IdNo, false, true},
      {"box closed otherwise", true, mb::IdCancel, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The recorder serves all cases, so the messages of the previous one are dropped before
    // counting.
    ui.Shown.clear();
    ui.Answer = c.Answer;
    TServiceModeState state{c.InService, 4660};
    EXPECT_EQ(ConfirmLeaveServiceMode(state), c.Leaves);
    ASSERT_EQ(ui.Shown.size(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_EQ(ui.Shown[0].Text,
                "Регистратор с серийным номером 4660 не переведен в рабочий режим.\r\nЗавершить работу с регистратором?");
      EXPECT_EQ(ui.Shown[0].Flags, mb::YesNo | mb::IconWarning);
    }
  }
}

// After the technological-mode command the close question asks; the work-mode
// command takes it back.
TEST(ServiceMode, LeavingAfterTechnologicalThenWorkMode) {
  TServiceBench b;
  // Entering technological mode succeeds only if the controller then reports mode 1, so the mode
  // answer has to follow the simulator's real state.
  b.ModeFollowsServiceMode();
  TServiceModeState state;
  ASSERT_TRUE(TehnoModeAction(b.context, b.journal, state));
  // Removes the success message of the mode change, so that the count below covers the closing
  // question alone.
  b.ui.Shown.clear();
  b.ui.Answer = mb::IdNo;
  EXPECT_FALSE(ConfirmLeaveServiceMode(state));
  EXPECT_EQ(b.ui.Shown.size(), 1u);
  WorkModeAction(b.context, b.journal, state);
  b.ui.Shown.clear();
  EXPECT_TRUE(ConfirmLeaveServiceMode(state));
  EXPECT_TRUE(b.ui.Shown.empty());
}

// Follows one full round trip and checks each place a mode change shows itself: the state
// structure, the simulator, the message, the journal, the panel refresh and the progress window.
TEST(ServiceMode, TechnologicalModeThenWorkMode) {
  TServiceBench b;
  b.ModeFollowsServiceMode();
  TServiceModeState state;
  ASSERT_TRUE(TehnoModeAction(b.context, b.journal, state));
  EXPECT_TRUE(state.InServiceMode);
  EXPECT_EQ(state.ServiceModeSerial, kSerial);
  EXPECT_TRUE(b.sim.ServiceMode());
  EXPECT_EQ(b.Texts(), std::vector<std::string>{"Регистратор переведен в технологический режим"});
  EXPECT_EQ(b.journal.Lines, std::vector<std::string>{"Регистратор N 4660 переведен в технологический режим"});
  EXPECT_TRUE(b.progress.Paired());
  EXPECT_EQ(b.progress.Events.front(), "show Работа с регистратором 0/5/0");

  b.ui.Shown.clear();
  const int refreshed = b.refreshes;  // the gate named the controller on the panel
  WorkModeAction(b.context, b.journal, state);
  EXPECT_FALSE(state.InServiceMode);
  ASSERT_TRUE(testsim::WaitForRequests(b.sim, b.sim.Requests().size()));
  EXPECT_EQ(b.Texts(), std::vector<std::string>{"Регистратор переведен в рабочий режим"});
  EXPECT_EQ(b.journal.Lines.back(), "Регистратор N 4660 переведен в рабочий режим");
  EXPECT_EQ(b.refreshes, refreshed + 1);
  EXPECT_TRUE(b.progress.Paired());
  // Command 99 goes out with mode 0 without waiting for its answer.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Because the command is not waited for, it may reach the simulator after the action has
  // returned. The loop polls every 5 ms and gives up after 20 seconds, leaving the assertion below
  // to report a command that did not arrive.
  while (b.Requests(0x99).empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(b.Requests(0x99).size(), 1u);
  // The first parameter byte is skipped and the two after it must be zero. The length is given
  // because a literal of zero bytes would otherwise end at the first one.
  EXPECT_EQ(b.Requests(0x99)[0].substr(1), std::string("\x00\x00", 2));
}

// Separates two ways of failing. A password the controller rejects brings an error message, while
// a password it takes without changing mode gives no message at all; in both the action returns
// false, and the state and the journal stay untouched.
TEST(ServiceMode, RefusedOrNotTechnologicalLeavesStateAlone) {
  struct TCase {
    const char* Name;
    std::string Password;
    bool ModeOne;
    std::vector<std::string> Texts;
  };
  const TCase cases[] = {
      {"wrong password", "1111111", true, {"Ошибка при переключении в технологический режим: некорректные параметры команды"}},
      {"mode stays 0", "5813472", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServiceBench b;
    b.sim.SetPassword(c.Password);
    if (c.ModeOne) {
      b.ModeFollowsServiceMode();
    } else {
      // A controller that takes the password but stays in mode 0.
      b.sim.RegisterCommand(0x2B, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
        return sim::TSimReply{0, std::string(1, '\x00'), false};
      });
    }
    TServiceModeState state;
    EXPECT_FALSE(TehnoModeAction(b.context, b.journal, state));
    EXPECT_FALSE(state.InServiceMode);
    EXPECT_EQ(b.Texts(), c.Texts);
    EXPECT_TRUE(b.journal.Lines.empty());
    EXPECT_TRUE(b.progress.Paired());
  }
}

// The mode commands go under the controller's serial number: without a read
// (image serial 0) it is read from the controller's RAM; under another
// controller's image the controller refuses, and the refusal is said, never
// the success message.
TEST(ServiceMode, ModeCommandsUnderTheControllersSerial) {
  struct TCase {
    const char* Name;
    uint16_t ImageSerial;
    bool Technological;  // else work mode
    bool Done;
    const char* Text;    // the message, or its start when refused
  };
  const TCase cases[] = {
      {"work mode, nothing read", 0, false, true, "Регистратор переведен в рабочий режим"},
      {"work mode, another controller's image", 0x4321, false, false, "Ошибка при переключении в рабочий режим: "},
      {"technological mode, nothing read", 0, true, true, "Регистратор переведен в технологический режим"},
      {"technological mode, another controller's image", 0x4321, true, false,
       "Ошибка при переключении в технологический режим: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServiceBench b;
    b.ModeFollowsServiceMode();
    b.sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x01", 3));
    b.device.Eprom()->SerialNumber = c.ImageSerial;
    // Work mode can only be tested from technological mode, so the simulator is put there first.
    // The serial is passed explicitly because the image holds 0 or another controller's number in
    // these cases.
    if (!c.Technological) {
      ASSERT_TRUE(b.device.EnterServiceMode(kSerial));
    }
    // The state starts in agreement with the simulator: technological for the work-mode cases,
    // otherwise not. A refusal must therefore leave both at the opposite of c.Technological.
    TServiceModeState state{!c.Technological, kSerial};
    if (c.Technological)
      EXPECT_EQ(TehnoModeAction(b.context, b.journal, state), c.Done);
    else
      WorkModeAction(b.context, b.journal, state);
    ASSERT_EQ(b.Texts().size(), 1u);
    if (c.Done) {
      EXPECT_EQ(b.Texts()[0], c.Text);
      EXPECT_EQ(state.InServiceMode, c.Technological);
      EXPECT_EQ(b.sim.ServiceMode(), c.Technological);
      EXPECT_EQ(b.journal.Lines.back().rfind("Регистратор N 4660 ", 0), 0u);
    } else {
      // Only the start is compared here, since the reason that follows comes from the failed
      // command. The length check after it makes sure that a reason is present.
      EXPECT_EQ(b.Texts()[0].rfind(c.Text, 0), 0u) << b.Texts()[0];
      // The reason follows the colon.
      EXPECT_GT(b.Texts()[0].size(), std::string(c.Text).size()) << b.Texts()[0];
      EXPECT_EQ(state.InServiceMode, !c.Technological);
      EXPECT_EQ(b.sim.ServiceMode(), !c.Technological);
      EXPECT_TRUE(b.journal.Lines.empty());
    }
    EXPECT_TRUE(b.progress.Paired());
  }
}

// A restart reports through its returned status text instead of a message box, opens no progress
// window and clears the technological-mode flag. Exactly one restart command may go out.
TEST(ServiceMode, RestartLeavesTechnologicalMode) {
  TServiceBench b;
  TServiceModeState state{true, kSerial};
  EXPECT_EQ(RestartAction(b.context, state), kRestartStatusText);
  EXPECT_FALSE(state.InServiceMode);
  ASSERT_EQ(b.Requests(0x1C).size(), 1u);
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_TRUE(b.progress.Events.empty());
}

// ------------------------------------------------------------ watchdog

struct TWatchDogCase {
  const char* Name;
  // The status of the answer to command FD; it has no effect when FdSilent is set, because then no
  // answer is sent.
  uint8_t FdStatus;
  bool FdSilent;
  // Zero leaves the simulator's own version handler in place. Any other value becomes the status
  // of version requests that come after the watchdog command.
  uint8_t VersionStatus;
  // Compared as the beginning of the message, so the text shown may continue after it.
  std::string Text;
  unsigned Flags;
};

// Silence after command FD is the sign of success here: the controller is taken to have restarted,
// and a version request then confirms that it is back. An answer means that no restart happened,
// with status 6 reported as the watchdog being off and status 3 as an error.
TEST(WatchDog, TimeOutRestoredOnEveryPath) {
  const TWatchDogCase cases[] = {
      {"restarted and answers again", 0, true, 0, "WatchDog включен", mb::Ok},
      {"restarted but no version", 0, true, 1, "неизвестная команда или неверный формат команды",
       mb::OkCancel | mb::IconError},
      {"watchdog off", 6, false, 0, "WatchDog отключен", mb::Ok},
      {"command refused", 3, false, 0, "невозможно выполнить команду в данном режиме", mb::OkCancel | mb::IconError},
  };
  for (const TWatchDogCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServiceBench b;
    b.Answer(0xFD, c.FdStatus, c.FdSilent);
    if (c.VersionStatus != 0) {
      // The version the gate asks first is given; the one after the restart is not.
      const auto version = b.sim.Handler(0x0A);
      b.sim.RegisterCommand(0x0A, [&b, version, status = c.VersionStatus](sim::TOkvSimulator& s,
                                                                          const sim::TSimRequest& r) {
        if (b.Requests(0xFD).empty()) return version(s, r);
        return sim::TSimReply{status, {}, false};
      });
    }
    std::vector<std::pair<int, int>> attempts;  // command, time-out in force
    // Runs before each attempt and notes the time-out in force at that moment, which the final
    // value alone could not show. Returning true lets the attempt go ahead.
    b.device.OnBeforeExecute = [&](TCustomDevice* d, uint8_t) {
      attempts.emplace_back(b.device.LastCommand(), d->TimeOutMs());
      return true;
    };
    TestWatchDogAction(b.context);
    EXPECT_EQ(b.device.TimeOutMs(), sim::kReplyTimeOutMs) << "the device's own time-out is back";
    // The gate's version and number first, under the device's own time-out.
    ASSERT_GE(attempts.size(), 3u);
    EXPECT_EQ(attempts[0], std::make_pair(0x0A, sim::kReplyTimeOutMs));
    EXPECT_EQ(attempts[1], std::make_pair(0x09, sim::kReplyTimeOutMs));
    // Dropping the two identification commands puts the watchdog command at index 0. The size
    // check above guarantees that an element is left there.
    attempts.erase(attempts.begin(), attempts.begin() + 2);
    EXPECT_EQ(attempts[0], std::make_pair(0xFD, kWatchDogTimeOutMs));
    EXPECT_EQ(b.Requests(0xFD).size(), 1u) << "the watchdog command is sent once";
    // The longer time-out belongs to the watchdog command alone; whatever follows it, such as the
    // version request, must already run under the device's own.
    for (size_t k = 1; k < attempts.size(); ++k) EXPECT_EQ(attempts[k].second, sim::kReplyTimeOutMs);
    ASSERT_EQ(b.ui.Shown.size(), 1u);
    EXPECT_EQ(b.ui.Shown[0].Text.rfind(c.Text, 0), 0u) << b.ui.Shown[0].Text;
    EXPECT_EQ(b.ui.Shown[0].Flags, c.Flags);
    EXPECT_TRUE(b.progress.Paired());
    EXPECT_EQ(b.progress.Events.front(), std::string("show ") + kWatchDogCaption + " 0/5/0");
  }
}

// ------------------------------------------------------------ analysis program

struct TPaasBench : TServiceBench {
  // Describes a 10-byte program at Flash address 0x20000, well inside the 1024 KB of Flash; its
  // text is 20 hex digits, two for each byte. Both file dialogs answer with the same path, so
  // reading and writing use one file and no window opens.
  TPaasBench() {
    TOkv33042LKXEprom& e = *device.Eprom();
    e.FlashSizeKB = 1024;
    e.EpromSizeKB = 64;
    e.ProgramDesc.MemoryKind = kMemFlash;
    e.ProgramDesc.ProgramAddress = 0x20000;
    e.ProgramDesc.ProgramSize = 10;
    e.ProgramDesc.ProgramText = "00112233445566778899";
    windows.OpenPAASDialog = [this] { return codFile; };
    windows.SavePAASDialog = [this] { return codFile; };
  }
  std::string codFile = dir.File("program.cod");
};

// The area check compares address plus size with the memory's size. In Flash 1048276 + 300 is
// exactly 1048576 and fits, while 305 bytes end 5 past it. In EPROM, 64 KB is 65536: 60000 + 500
// fits, 65000 + 540 = 65540 is 4 too many, and 70000 already starts outside.
TEST(AnalysisProgram, WriteChecksTheAreaBeforeAnythingIsWritten) {
  struct TCase {
    const char* Name;
    int Kind;
    int Address;
    size_t Size;
    bool Fits;
  };
  const TCase cases[] = {
      {"Flash, ends at the memory's end", kMemFlash, 1024 * 1024 - 300, 300, true},
      {"Flash, one unit over", kMemFlash, 1024 * 1024 - 300, 305, false},
      {"EPROM, fits", kMemEprom, 60000, 500, true},
      {"EPROM, over the 64 KiB", kMemEprom, 65000, 540, false},
      {"address beyond the memory", kMemEprom, 70000, 5, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPaasBench b;
    TProgrammDesc& program = b.device.Eprom()->ProgramDesc;
    program.MemoryKind = c.Kind;
    program.ProgramAddress = c.Address;
    // A copy, while program is a reference into the image, so the comparison at the end sees any
    // change the action made.
    const TProgrammDesc before = program;
    std::string code(c.Size, '\0');
    // The pattern runs through all 256 byte values before it repeats, so a block that is lost,
    // swapped or written a little off its address spoils the comparison.
    for (size_t k = 0; k < code.size(); ++k) code[k] = static_cast<char>(k * 7 + 1);
    ASSERT_TRUE(WriteFileAtomic(b.codFile, code));
    b.sim.ClearRequests();

    WritePAAS(b.context, b.windows);
    // Each memory has its own write command, EC for Flash and 08 for EPROM; the simulator keeps
    // the EPROM contents in its Config memory.
    const uint8_t writeCode = c.Kind == kMemFlash ? 0xEC : 0x08;
    if (c.Fits) {
      EXPECT_TRUE(b.ui.Shown.empty()) << (b.ui.Shown.empty() ? "" : b.ui.Shown[0].Text);
      const sim::TSimMemory memory = c.Kind == kMemFlash ? sim::TSimMemory::Flash : sim::TSimMemory::Config;
      EXPECT_EQ(b.sim.ReadMemory(memory, static_cast<uint32_t>(c.Address), c.Size), code);
      // After a successful write the descriptor takes its size and text from the file, replacing
      // the 10 bytes set up by the bench.
      EXPECT_EQ(program.ProgramSize, static_cast<int>(c.Size));
      EXPECT_EQ(program.ProgramText, hex::FromBytes(code));
      EXPECT_TRUE(b.progress.Paired());
    } else {
      ASSERT_EQ(b.ui.Shown.size(), 1u);
      EXPECT_NE(b.ui.Shown[0].Text.find("превышает область программы"), std::string::npos);
      EXPECT_TRUE(b.Requests(writeCode).empty()) << "nothing written";
      // Stronger than the line above: the area is checked before anything at all is asked of the
      // controller, identification included.
      EXPECT_TRUE(b.sim.Requests().empty());
      EXPECT_EQ(program, before) << "descriptor unchanged";
    }
  }
}

// The descriptor may change only once the controller has taken the program. An empty file is
// turned away before any request, whereas a refused write fails after the exchange has begun, so
// there the progress window must also be closed again.
TEST(AnalysisProgram, EmptyFileOrFailedWriteLeavesDescriptor) {
  {
    TPaasBench b;
    ASSERT_TRUE(WriteFileAtomic(b.codFile, ""));
    const TProgrammDesc before = b.device.Eprom()->ProgramDesc;
    WritePAAS(b.context, b.windows);
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"Файл нулевой длинны"});
    EXPECT_EQ(b.device.Eprom()->ProgramDesc, before);
    EXPECT_TRUE(b.sim.Requests().empty());
  }
  {
    TPaasBench b;
    ASSERT_TRUE(WriteFileAtomic(b.codFile, std::string(40, 'x')));
    // The bench's program lies in Flash, so it is the Flash write command that is made to fail.
    b.Answer(0xEC, 3);
    const TProgrammDesc before = b.device.Eprom()->ProgramDesc;
    WritePAAS(b.context, b.windows);
    ASSERT_EQ(b.ui.Shown.size(), 1u);
    EXPECT_EQ(b.ui.Shown[0].Caption, "Ошибка записи ПАС");
    EXPECT_EQ(b.device.Eprom()->ProgramDesc, before) << "the controller did not take it";
    EXPECT_TRUE(b.progress.Paired());
  }
}

TEST(AnalysisProgram, ReadIntoImageAndCodFile) {
  TPaasBench b;
  // The code contains a zero byte, so its length is given explicitly; 10 also matches the
  // ProgramSize in the descriptor, which says how much is read.
  const std::string code("\x12\x34\x00\xFF\x10\x20\x30\x40\x50\x60", 10);
  b.sim.WriteMemory(sim::TSimMemory::Flash, 0x20000, code);
  ReadPAAS(b.context, b.windows);
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_EQ(b.device.Eprom()->ProgramDesc.ProgramText, hex::FromBytes(code));
  EXPECT_EQ(apptest::Read(b.codFile), code);
  EXPECT_TRUE(b.progress.Paired());
  ASSERT_FALSE(b.Requests(0xED).empty()) << "read from Flash";

  // Without a program in the image nothing is asked of the controller.
  b.device.Eprom()->ProgramDesc = TProgrammDesc{};
  b.sim.ClearRequests();
  ReadPAAS(b.context, b.windows);
  WritePAAS(b.context, b.windows);
  EXPECT_EQ(b.Texts().back(), kNoAnalysisProgram);
  // One message from the read and one from the write, as the successful read before them showed
  // none.
  EXPECT_EQ(b.ui.Shown.size(), 2u);
  EXPECT_TRUE(b.sim.Requests().empty());
}

// ------------------------------------------------------------ password

TEST(Password, ImageChangesOnlyAfterTheControllerAccepted) {
  // Both runs start from the same stored password and enter the same new one; only the reply to
  // write command 08 differs. The controller keeps the password scrambled, while the image holds
  // it as plain hex digits.
  for (bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "accepted" : "refused");
    TServiceBench b;
    b.sim.WriteMemory(sim::TSimMemory::Config, kPasswordAddress, ScramblePassword("1234567"));
    b.device.Eprom()->DevicePassword = "31323334353637";
    if (!accepted) b.Answer(0x08, 3);
    std::string shown;
    // The entry is passed in and out by reference: it arrives holding the password read from the
    // controller and leaves holding the new one. Characters 1 to 7 arrive as 31 to 37.
    b.windows.EditPassword = [&](std::string& entry) {
      shown = entry;
      entry = "a1b2c3d4e5f607";
      return true;
    };
    PasswordsAction(b.context, b.windows);
    EXPECT_EQ(shown, "31323334353637") << "the controller's password as 14 hex digits";
    const std::string stored = b.sim.ReadMemory(sim::TSimMemory::Config, kPasswordAddress, kPasswordBytes);
    ASSERT_EQ(b.ui.Shown.size(), 1u);
    if (accepted) {
      EXPECT_EQ(b.ui.Shown[0].Text, "Пароль обновлен");
      EXPECT_EQ(stored, ScramblePassword(std::string("\xA1\xB2\xC3\xD4\xE5\xF6\x07", 7)));
      // The entry was typed in lower case and the image stores it in upper case, so the 14 digits
      // are normalized on the way.
      EXPECT_EQ(b.device.Eprom()->DevicePassword, "A1B2C3D4E5F607");
    } else {
      EXPECT_EQ(b.ui.Shown[0].Text, "Ошибка при записи пароля: невозможно выполнить команду в данном режиме");
      EXPECT_EQ(stored, ScramblePassword("1234567"));
      EXPECT_EQ(b.device.Eprom()->DevicePassword, "31323334353637") << "image unchanged";
    }
    EXPECT_TRUE(b.progress.Paired());
  }
}

// The empty entry stands for a cancelled dialog, since the callback then returns false. The other
// two are confirmed but unusable: one is too short, and the other has the right 14 characters, of
// which two are not hex digits. None of them brings a message or a write.
TEST(Password, CancelOrMalformedEntryWritesNothing) {
  for (const char* entry : {"", "12345", "zz323334353637"}) {
    SCOPED_TRACE(entry);
    TServiceBench b;
    b.windows.EditPassword = [&](std::string& text) {
      text = entry;
      return std::string(entry).size() > 0;
    };
    const std::string before = b.device.Eprom()->DevicePassword;
    PasswordsAction(b.context, b.windows);
    EXPECT_TRUE(b.Requests(0x08).empty());
    EXPECT_EQ(b.device.Eprom()->DevicePassword, before);
    EXPECT_TRUE(b.ui.Shown.empty());
  }
}

// ------------------------------------------------------------ clock

TEST(Clock, TimeShownAlsoAfterAFailure) {
  // The clock bytes hold decimal digits, seconds first and year last: 05 is second 5, 12 is hour
  // 12 and not 18, and 24 is the year 2024.
  struct TCase {
    const char* Name;
    std::string Clock;
    bool Silent;
    bool ErrorShown;
  };
  const TCase cases[] = {
      {"read", std::string("\x05\x30\x12\x15\x06\x24", 6), false, false},
      {"clock not set: no error, the window sets it", std::string("\x99\x99\x99\x99\x99\x99", 6), false, false},
      {"no answer", std::string(), true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServiceBench b;
    if (c.Silent) {
      b.Answer(0x01, 0, true);
      b.device.SetTimeOutMs(300);  // the silence is waited out briefly
    }
    {
      std::lock_guard lock(b.base->Mutex);
      b.base->Clock = c.Clock;
    }
    int shown = 0;
    // A starting value that differs from a real reading, replaced when the clock window is opened.
    TDateTime time = -1;
    b.windows.ShowClock = [&](TDateTime t) {
      ++shown;
      time = t;
    };
    TimeAction(b.context, b.windows);
    // The window opens exactly once in every case, after a failed read too, because it is also the
    // place where the clock is set.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(b.ui.Shown.size(), c.ErrorShown ? 1u : 0u) << (b.ui.Shown.empty() ? "" : b.ui.Shown[0].Text);
    if (!c.Silent && !c.ErrorShown && c.Clock[0] == '\x05') {
      const TDateParts p = DecodeDateTime(time);
      EXPECT_EQ(p.Year, 2024);
      EXPECT_EQ(p.Hour, 12);
      EXPECT_EQ(p.Second, 5);
    }
    ASSERT_FALSE(b.progress.Events.empty());
    // The controller named first, as the base viewer names it, then the clock read.
    ASSERT_GE(b.progress.Events.size(), 4u);
    EXPECT_EQ(b.progress.Events[0], "show Работа с регистратором 0/2/0");
    EXPECT_EQ(b.progress.Events[2], "show Чтение таймера регистратора 0/1/24");
    EXPECT_TRUE(b.progress.Paired());
  }
}

// A wrong checksum is reported once but does not stop the work: the editor still opens with the
// values that were read, and saving writes a record whose checksum is right again.
TEST(Clock, YearTransitionsWithBadChecksumEditedAndWrittenBack) {
  TServiceBench b;
  const TDateTime summer = *TryEncodeDate(2024, 3, 31) + *TryEncodeTime(2, 0, 0, 0);
  const TDateTime winter = *TryEncodeDate(2024, 10, 27) + *TryEncodeTime(3, 0, 0, 0);
  std::string record = HexToBytes(BuildYearTransitions(true, true, summer, winter, 2024));
  // Flipping the lowest bit of the last byte breaks the checksum and leaves the dates as they
  // were, so the editor can still be checked against them.
  record.back() = static_cast<char>(record.back() ^ 1);
  b.sim.WriteMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, record);
  TDateTime seenSummer = 0;
  const TDateTime newWinter = *TryEncodeDate(2024, 10, 20) + *TryEncodeTime(3, 0, 0, 0);
  // The flags and both times are references that carry the edited values back. Only the winter
  // time is changed here, so the record written must keep the summer time it was read with.
  b.windows.EditYearTransitions = [&](bool& summerOn, bool& winterOn, TDateTime& s, TDateTime& w, const std::string&) {
    EXPECT_TRUE(summerOn);
    EXPECT_TRUE(winterOn);
    seenSummer = s;
    w = newWinter;
    return true;
  };
  SummerWinterAction(b.context, b.windows);
  EXPECT_NEAR(seenSummer, summer, 1e-6);
  ASSERT_FALSE(b.ui.Shown.empty());
  EXPECT_EQ(b.ui.Shown[0].Text, "Ошибка контрольной суммы блока настройки переходов времени на текущий год");
  EXPECT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.sim.ReadMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, kYearTransitionsSize),
            HexToBytes(BuildYearTransitions(true, true, summer, newWinter, 2024)));
  EXPECT_TRUE(b.progress.Paired());
  EXPECT_EQ(b.progress.Events.front(), "show Чтение переходов на зимнее/летнее время 1/5/0");
  EXPECT_EQ(b.progress.Events[2], "show Запись переходов на зимнее/летнее время 1/5/0");
}

// ------------------------------------------------------------ sender record number

TEST(SenderRecord, InputAskedAgainUntilAWholeNumberFromOneToM) {
  TServiceWindows windows;
  apptest::TRecordingUi ui;
  const int m = 500;
  // Six entries are refused and the seventh is accepted, with the spaces around it ignored. The
  // last entry must stay a valid one, because the callback takes the next element at each call and
  // the questions stop only at an accepted number.
  const std::vector<std::string> entries = {"0", "-1", "abc", "501", "12.5", "", " 500 "};
  std::vector<std::string> offered;
  size_t next = 0;
  windows.InputQuery = [&](const std::string& caption, const std::string& prompt, std::string& value) {
    EXPECT_EQ(caption, "Для рассылки базы № 3");
    EXPECT_EQ(prompt, "Введите номер записи (от 1 до 500)");
    offered.push_back(value);
    value = entries[next++];
    return true;
  };
  int value = 0;
  ASSERT_TRUE(AskSenderRecordNumber(windows, 3, m, value));
  EXPECT_EQ(value, 500) << "M itself is accepted";
  EXPECT_EQ(ui.Shown.size(), entries.size() - 1);
  for (const auto& shown : ui.Shown) EXPECT_EQ(shown.Text, "Недопустимый ввод");
  // Each question offers the previous entry, so this list runs one step behind the entries: the
  // first "0" is the initial value and the second is the user's own.
  const std::vector<std::string> expectedOffered = {"0", "0", "-1", "abc", "501", "12.5", ""};
  EXPECT_EQ(offered, expectedOffered) << "the box starts at 0 and keeps the last entry";

  // Cancelling the box ends the questions at once with false.
  windows.InputQuery = [](const std::string&, const std::string&, std::string&) { return false; };
  EXPECT_FALSE(AskSenderRecordNumber(windows, 3, m, value));
  // A maximum beyond what the command carries does not let a number wrap.
  windows.InputQuery = [n = 0](const std::string&, const std::string&, std::string& v) mutable {
    // The counter n lives in the lambda, so the first call gives 70000 and the next 65535. Cut to
    // 16 bits, 70000 would become 4464 and pass as a valid number; the test shows that it is
    // refused and asked again.
    v = n++ == 0 ? "70000" : "65535";
    return true;
  };
  ASSERT_TRUE(AskSenderRecordNumber(windows, 1, 100000, value));
  EXPECT_EQ(value, 65535);
}

TEST(SenderRecord, CommandCarriesBaseAndNumber) {
  TServiceBench b;
  for (TDatabaseDesc& d : b.device.Eprom()->Bases) {
    d.DatabaseType = kBaseJournal;
    d.DateFieldCount = 6;
    d.RecordLength = 16;
  }
  b.device.Eprom()->Bases[4].MaxRecords = 2000;
  // The image is stored after the bases have been filled in, so that the controller's
  // configuration agrees with the device's.
  b.Hold();
  b.sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x01", 3));  // the configuration's controller
  b.windows.InputQuery = [](const std::string&, const std::string& prompt, std::string& value) {
    EXPECT_EQ(prompt, "Введите номер записи (от 1 до 2000)");
    value = "1234";
    return true;
  };
  // Base 5 is entry 4 of Bases, whose 2000 records give the upper limit in the prompt. The command
  // carries the zero-based index 04 and then 1234, which is 0x04D2, low byte first as D2 04.
  SenderRecordAction(b.context, b.windows, 5);
  ASSERT_EQ(b.Requests(0x17).size(), 1u);
  EXPECT_EQ(b.Requests(0x17)[0], std::string("\x04\xD2\x04", 3));
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_TRUE(b.progress.Paired());
}

// ------------------------------------------------------------ tasks, echo, transparent mode, channels

TEST(Tasks, SenderAndModemTasksWithoutMask) {
  // Each task goes out as its number followed by a zero byte, in the order started: 01 00 for the
  // sender and 02 00 for the modem.
  TServiceBench b;
  StartTaskAction(b.context, kSenderTask);
  StartTaskAction(b.context, kModemInitTask);
  const auto tasks = b.Requests(0x16);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0], std::string("\x01\x00", 2));
  EXPECT_EQ(tasks[1], std::string("\x02\x00", 2));
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_TRUE(b.progress.Paired());
}

// A success is returned as "OK" without a message box. With status 5 the same text is both
// returned and used as the box's caption.
TEST(EchoMode, OffReportsTheControllersAnswer) {
  TServiceBench b;
  EXPECT_EQ(EchoOffItemClick(b.context), "OK");
  EXPECT_TRUE(b.ui.Shown.empty());
  {
    std::lock_guard lock(b.controller.Service->Mutex);
    b.controller.Service->EchoStatus = 5;
  }
  const std::string text = EchoOffItemClick(b.context);
  EXPECT_EQ(text, "режим \"эхо\" включен с другого канала");
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.ui.Shown[0].Caption, text);

  int dialogs = 0;
  // The replacement dialog only counts its calls and sends no command, so the text returned next
  // is still the one left by the failed switch-off.
  b.windows.ShowEchoModeOn = [&] { ++dialogs; };
  EXPECT_EQ(EchoOnItemClick(b.context, b.windows), text) << "the last mode command's text";
  EXPECT_EQ(dialogs, 1);
}

TEST(TransparentMode, ExitAndStateQueryGoOutRaw) {
  TServiceBench b;
  std::vector<std::string> sent;
  // A second link on the same port that listens to outgoing data. It shows the exact characters
  // sent, which the simulator's list of decoded requests would not.
  TPortLink watch;
  watch.OnSendData = [&](const std::string& data) { sent.push_back(data); };
  watch.SetPort(&b.port);
  TransparentOffItemClick(b.context);
  ASSERT_EQ(sent, std::vector<std::string>{"*****"});

  TTransparentStateQuery query;
  std::vector<std::string> answers;
  ASSERT_TRUE(query.Start(&b.port, [&](const std::string& data) { answers.push_back(data); }));
  EXPECT_EQ(sent.back(), "?????");
  // Hands data to the port's receivers directly, as if it had come over the line, so the test
  // needs no controller that is really in transparent mode.
  b.port.DoReceive("ECHO OFF");
  b.port.DoReceive("more");
  EXPECT_EQ(answers, std::vector<std::string>{"ECHO OFF"}) << "only the first data, once";
  EXPECT_TRUE(query.Answered());
  watch.SetPort(nullptr);

  // Without a port the query cannot start and says so by returning false.
  TTransparentStateQuery closed;
  EXPECT_FALSE(closed.Start(nullptr, [](const std::string&) {}));
}

TEST(TransparentMode, StateQueryUnansweredTakesNoLaterReply) {
  // A controller outside transparent mode leaves "?????" unanswered; the reply
  // to the next command is that command's, never the mode's state.
  TServiceBench b;
  TTransparentStateQuery query;
  std::vector<std::string> answers;
  ASSERT_TRUE(query.Start(&b.port, [&](const std::string& data) { answers.push_back(data); }));
  // An ordinary command sent while the query is still waiting. Its reply, and the data handed in
  // after it, must both pass the query by, so the query has to stop listening once another command
  // goes out.
  EXPECT_TRUE(b.device.ReadChannelStates());
  b.port.DoReceive("/000101!02\r\n");
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(query.Answered());
}

TEST(ChannelStates, ShownWhateverTheResult) {
  // The box opens under the same caption in both runs. On success it describes the channels, and
  // on failure the command's result text takes the place of the description.
  for (bool fails : {false, true}) {
    TServiceBench b;
    {
      std::lock_guard lock(b.controller.Service->Mutex);
      b.controller.Service->ChannelStates = std::string("\x01\x01\x00", 3);
    }
    // Status 1 overrides the prepared channel states, so the text shown can come only from the
    // result of the command.
    if (fails) b.Answer(0x1E, 1);
    ReadChannelStatesAction(b.context);
    ASSERT_EQ(b.ui.Shown.size(), 1u);
    EXPECT_EQ(b.ui.Shown[0].Caption, "Состояние каналов");
    if (fails)
      EXPECT_EQ(b.ui.Shown[0].Text, "неизвестная команда или неверный формат команды") << "the result text as it is";
    else
      EXPECT_NE(b.ui.Shown[0].Text.find("режим эхо"), std::string::npos) << b.ui.Shown[0].Text;
    EXPECT_TRUE(b.progress.Paired());
  }
}

}  // namespace
