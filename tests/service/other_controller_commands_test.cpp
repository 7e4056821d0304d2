// The commands of the main window and of the service tools against the
// simulated LKX controller when another controller than the open
// configuration's answers behind the link: a 3304.2LK with the same serial
// number and bases, or a 3304.2LKX of another serial number holding the same
// image. What changes the controller or takes what it holds into the
// configuration is refused by its name before anything that changes it goes
// out; what only reads names the controller that answered first, as the base
// viewer does, and a 3304.2LK is refused before anything of its edition's
// own is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/base_service.h"
#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
#include "app/service_commands.h"
#include "common/file_io.h"
#include "controller/moment.h"
#include "service/pass_through_modes.h"
#include "service/reg_state.h"
#include "service/timer_core.h"
#include "service/transitions.h"

namespace {

using configtest::TConfigBench;

constexpr int kArchiveBase = 1;

// Controller 4660 with its own configuration open, an analysis program kept
// in its EPROM at 2304.
struct TOtherControllerBench : TConfigBench {
  TOtherControllerBench() {
    configtest::FillCleanImage(*device.Eprom());
    TProgrammDesc& program = device.Eprom()->ProgramDesc;
    program.MemoryKind = kMemEprom;
    program.ProgramAddress = 2304;
    program.ProgramSize = 10;
    program.ProgramText = "00112233445566778899";
    Install(device);
    WriteFileAtomic(codFile, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
  }
  // A 3304.2LK of the same serial number, bases and image.
  void LK() {
    {
      std::lock_guard lock(controller.Service->Mutex);
      controller.Service->Version = "24.16";
    }
    sim.SetVersionText("24.16");
  }
  // A 3304.2LKX of serial number 777 that holds the same image.
  void Other() {
    sim.ReplaceController(777, sim.ReadMemory(sim::TSimMemory::Config, 0, sim.MemorySize(sim::TSimMemory::Config)));
  }
  std::string Memory(sim::TSimMemory Kind) const { return sim.ReadMemory(Kind, 0, sim.MemorySize(Kind)); }
  // Every request the controller has taken so far, after one more whose
  // answer comes after theirs (a serial line keeps the order): a command
  // sent without waiting for its answer is there too.
  std::vector<uint8_t> AllRequests() {
    TVersion version;
    device.ReadVersion(version);
    return RequestCodes();
  }

  // Base 2 an archive base of two archive adapters, held by the controller.
  void WithArchiveBase() {
    TOkv33042LKXEprom& image = *device.Eprom();
    for (int a = 0; a < 2; ++a) image.Adapters.push_back(CreateAdapterOfType(57, &image));
    TDatabaseDesc& desc = image.Bases[kArchiveBase];
    desc.DatabaseType = kBaseArchive;
    desc.MemoryKind = kMemRam;
    desc.MaxAdapters = 2;
    desc.AdapterMask = {0x0C};
    Install(device);
  }
  // The user is answering: controller 777, holding the same image, comes
  // behind the link; what it holds then is what it must keep.
  void WhileAsked() {
    opened = true;
    Other();
    eprom = Memory(sim::TSimMemory::Config);
    ram = Memory(sim::TSimMemory::Ram);
  }

  std::string codFile = dir.File("program.cod");
  TServiceWindows windows;
  TServiceModeState state;
  bool opened = false;  // a window of the command opened
  std::string eprom, ram;  // what controller 777 held when it came
};

// The clock window as the user works it: opened by «Часы» on the time read,
// polling stopped, then Act.
void InClockWindow(TOtherControllerBench& B, const std::function<void(TTimerFormCore&)>& Act) {
  B.windows.ShowClock = [&B, Act](TDateTime Time) {
    B.opened = true;
    TTimerFormCore core(B.context, [] { return Moment(2024, 6, 15, 12, 0); });
    core.Init(Time);
    core.CancelTimerButtonClick();
    Act(core);
  };
  TimeAction(B.context, B.windows);
}

// Nothing that changes a controller was sent (no request of Changing), its
// memories are as they were, it stays in work mode, and neither the open
// configuration nor the journal took anything.
void ExpectNothingChanged(TOtherControllerBench& b, const std::vector<uint8_t>& Changing, const std::string& Eprom,
                          const std::string& Ram, uint32_t Crc) {
  const std::vector<uint8_t> sent = b.AllRequests();
  for (const uint8_t code : Changing)
    EXPECT_EQ(std::count(sent.begin(), sent.end(), code), 0) << hex::Byte(code);
  EXPECT_TRUE(b.Memory(sim::TSimMemory::Config) == Eprom);
  EXPECT_TRUE(b.Memory(sim::TSimMemory::Ram) == Ram);
  EXPECT_FALSE(b.sim.ServiceMode());
  EXPECT_EQ(UsedImageCrc(*b.device.Eprom()), Crc);
  EXPECT_TRUE(b.suite.Journal.empty());
}

// Every command that changes what the controller holds or how it runs, and
// those that take what it holds into the open configuration.
struct TChangingCommand {
  const char* Name;
  const char* Refused;  // how the refusal begins
  std::function<void(TOtherControllerBench&)> Run;
  bool InClockWindow = false;
  // Allowed under a configuration of no controller yet (number 0), going
  // under the number the controller answered with.
  bool UnderNoController = false;
};
const std::vector<TChangingCommand>& ChangingCommands() {
  static const std::vector<TChangingCommand> commands = {
    {"daily correction", "Ошибка при записи суточной коррекции: ",
     [](TOtherControllerBench& b) {
       InClockWindow(b, [](TTimerFormCore& core) {
         core.SpinEdit1Change(10);
         core.Button1Click();
       });
     },
     true, true},
    {"time setting", "Таймер не установлен: ",
     [](TOtherControllerBench& b) { InClockWindow(b, [](TTimerFormCore& core) { core.SetCurrentButtonClick(); }); },
     true, true},
    {"Пароли", "Ошибка при записи пароля: ",
     [](TOtherControllerBench& b) {
       b.windows.EditPassword = [&b](std::string& Password) {
         b.opened = true;
         Password = "0123456789ABCD";
         return true;
       };
       PasswordsAction(b.context, b.windows);
     }, false, true},
    {"ПАС → Записать программу", "Программа ПАС не записана: ",
     [](TOtherControllerBench& b) {
       b.windows.OpenPAASDialog = [&b] { return b.codFile; };
       WritePAAS(b.context, b.windows);
     }},
    {"ПАС → Прочитать программу", "Программа ПАС не прочитана: ",
     [](TOtherControllerBench& b) {
       b.windows.SavePAASDialog = [&b] {
         b.opened = true;
         return std::string();
       };
       ReadPAAS(b.context, b.windows);
     }},
    {"summer/winter transitions of this year", "Переходы на зимнее/летнее время не записаны: ",
     [](TOtherControllerBench& b) {
       b.windows.EditYearTransitions = [&b](bool&, bool&, TDateTime&, TDateTime&, const std::string&) {
         b.opened = true;
         return true;
       };
       SummerWinterAction(b.context, b.windows);
     }, false, true},
    {"early transition dates, Записать", "Ранние даты переходов не записаны: ",
     [](TOtherControllerBench& b) { WriteEarlyTransitionTable(b.context); }},
    {"early transition dates, Прочитать", "Ранние даты переходов не прочитаны: ",
     [](TOtherControllerBench& b) { ReadEarlyTransitionTable(b.context); }},
    {"Технологический режим", "Ошибка при переключении в технологический режим: ",
     [](TOtherControllerBench& b) { TehnoModeAction(b.context, b.suite, b.state); }, false, true},
    {"Рабочий режим", "Ошибка при переключении в рабочий режим: ",
     [](TOtherControllerBench& b) {
       b.state = {true, configtest::kSerial};
       WorkModeAction(b.context, b.suite, b.state);
     }, false, true},
    {"restart", "Регистратор не выведен из технологического режима: ",
     [](TOtherControllerBench& b) { RestartAction(b.context, b.state); }},
    {"regeneration", "Регенерация не выполнена: ",
     [](TOtherControllerBench& b) { RegenerateController(b.context); }, false, true},
    {"Запустить рассылку", "Рассылка не запущена: ",
     [](TOtherControllerBench& b) { StartTaskAction(b.context, kSenderTask); }, false, true},
    {"Запустить инициализацию модема", "Инициализация модема не запущена: ",
     [](TOtherControllerBench& b) { StartTaskAction(b.context, kModemInitTask); }, false, true},
    {"watchdog test", "Тест сторожевого таймера не выполнен: ",
     [](TOtherControllerBench& b) { TestWatchDogAction(b.context); }, false, true},
    {"echo on", "Режим \"эхо\" не включён: ",
     [](TOtherControllerBench& b) { SwitchEchoModeOn(b.context, TEchoChoice{}); }, false, true},
    {"echo off", "Режим \"эхо\" не выключен: ",
     [](TOtherControllerBench& b) { EchoOffItemClick(b.context); }, false, true},
    {"transparent mode", "Прозрачный режим не включён: ",
     [](TOtherControllerBench& b) { EnterTransparentMode(b.context, TTransparentChoice{}); }, false, true},
  };
  return commands;
}

// Every command that changes what the controller holds or how it runs, and
// those that take what it holds into the open configuration, for a 3304.2LK
// with the same serial number and for controller 777 holding the same image:
// refused by the command's name, nothing that changes a controller sent, the
// controller's memories and modes as they were, the open configuration's
// checksum unchanged. The clock's two are refused in its window, which opens
// only for controller 777 (its reads are named, the 3304.2LK refused).
TEST(OtherController, EveryCommandThatChangesItIsRefusedByNameBeforeAnythingIsSent) {
  struct Controller {
    const char* Name;
    std::function<void(TOtherControllerBench&)> Set;
    std::string Said;  // in the refusal
  };
  const Controller controllers[] = {
      {"3304.2LK 24.16 with the same serial number", [](TOtherControllerBench& b) { b.LK(); },
       "К порту подключён регистратор 3304.2LK (версия 24.16)"},
      {"3304.2LKX 777 with the same image", [](TOtherControllerBench& b) { b.Other(); },
       "к порту подключён регистратор N 777, а открыта конфигурация регистратора N 4660"},
  };
  // What changes a controller: memory writes, modes, restarts, tasks, the clock, passwords.
  const std::vector<uint8_t> changing = {0x08, 0x02, 0xEB, 0xEC, 0x1B, 0x1C, 0x99, 0x16,
                                         0x30, 0x1F, 0xFD, 0xFA, 0x17};
  for (const Controller& controller : controllers) {
    for (const TChangingCommand& command : ChangingCommands()) {
      SCOPED_TRACE(std::string(controller.Name) + ", " + command.Name);
      TOtherControllerBench b;
      controller.Set(b);
      const std::string eprom = b.Memory(sim::TSimMemory::Config);
      const std::string ram = b.Memory(sim::TSimMemory::Ram);
      const uint32_t crc = UsedImageCrc(*b.device.Eprom());
      b.sim.ClearRequests();
      command.Run(b);
      ExpectNothingChanged(b, changing, eprom, ram, crc);
      if (b.ui.Shown.empty()) {
        ADD_FAILURE() << "nothing said";
        continue;
      }
      const apptest::TShownMessage& refusal = b.ui.Shown.back();
      EXPECT_NE(refusal.Text.find(controller.Said), std::string::npos) << refusal.Text;
      // Writing the whole configuration into the other controller is no way to any of these.
      EXPECT_EQ(refusal.Text.find("Запись в регистратор"), std::string::npos) << refusal.Text;
      const bool lk = controller.Said.find("3304.2LK") != std::string::npos;
      if (command.InClockWindow && lk) {
        // Named as the viewer names it; the window is not opened on it.
        EXPECT_FALSE(b.opened);
      } else {
        EXPECT_EQ(refusal.Text.rfind(command.Refused, 0), 0u) << refusal.Text;
        EXPECT_EQ(refusal.Text.find(command.Refused, 1), std::string::npos) << "named once: " << refusal.Text;
        EXPECT_EQ(refusal.Caption, "Ошибка");
        if (!command.InClockWindow) EXPECT_FALSE(b.opened) << "refused before its window";
      }
      // The panel names the controller that answered.
      EXPECT_TRUE(b.context.Connected.Known);
      EXPECT_EQ(b.context.Connected.Serial, lk ? configtest::kSerial : 777);
      EXPECT_TRUE(b.progress.Events.empty() || b.progress.Paired());
    }
  }
}

// The commands that wait for the user between their first questions to the
// controller and the first byte that changes it (a dialog, a question, the
// clock window, a file chooser), with controller 4660 behind the link when
// they start and controller 777, holding the same image, coming while the
// user answers: refused by the command's name right before that byte, in
// words that advise only what fits a command that is no write, nothing that
// changes a controller sent, 777's memories as they were, the open
// configuration's checksum unchanged, and the panel naming 777.
TEST(OtherController, AControllerThatCameWhileTheUserAnsweredIsRefusedBeforeTheSend) {
  // The user's answers of the base commands' dialogs; each comes with 777.
  struct TAnsweringUi : TBaseCommandsUi {
    TOtherControllerBench& B;
    TAdapterChoice Clear = TAdapterChoice::Chosen;
    explicit TAnsweringUi(TOtherControllerBench& Bench) : B(Bench) {}
    void Beep() override {}
    TAdapterChoice ChooseAdaptersToClear(int, std::string& Mask) override {
      B.WhileAsked();
      Mask = std::string("\x01", 1);
      return Clear;
    }
    bool ChooseAdaptersToCollect(int, std::string& Mask) override {
      B.WhileAsked();
      Mask = std::string("\x03", 1);
      return true;
    }
  };
  struct Command {
    const char* Name;
    const char* Refused;  // how the refusal begins
    std::function<void(TOtherControllerBench&)> Run;
  };
  const Command commands[] = {
      {"Инициализация выборочного сбора данных по архивной базе", "Выборочный сбор данных не запущен: ",
       [](TOtherControllerBench& b) {
         TAnsweringUi ui(b);
         StartSelectiveCollection(b.context, kArchiveBase, ui);
       }},
      {"Установка номера отправленной записи", "Номер отправленной записи не установлен: ",
       [](TOtherControllerBench& b) {
         b.windows.InputQuery = [&b](const std::string&, const std::string&, std::string& Value) {
           if (b.opened) return false;  // asked again: the number was not taken
           b.WhileAsked();
           Value = "3";
           return true;
         };
         SenderRecordAction(b.context, b.windows, 1);
       }},
      {"Обнуление баз данных, chosen adapters", "Обнуление баз данных не выполнено: ",
       [](TOtherControllerBench& b) {
         TAnsweringUi ui(b);
         ClearDatabases(b.context, kArchiveBase + 1, ui);
       }},
      {"Обнуление баз данных, all adapters", "Обнуление баз данных не выполнено: ",
       [](TOtherControllerBench& b) {
         TAnsweringUi ui(b);
         ui.Clear = TAdapterChoice::All;
         ClearDatabases(b.context, kArchiveBase + 1, ui);
       }},
      {"Обнуление баз данных → Все", "Обнуление баз данных не выполнено: ",
       [](TOtherControllerBench& b) {
         b.ui.Respond = [&b](const apptest::TShownMessage&) {
           if (!b.opened) b.WhileAsked();
           return mb::IdYes;
         };
         TAnsweringUi ui(b);
         ClearDatabases(b.context, 0, ui);
       }},
      {"Сформировать записи в базах данных", kRecordsRefused,
       [](TOtherControllerBench& b) {
         // The window's own gate, then its OK.
         ASSERT_TRUE(PassControllerGate(b.context, kRecordsRefused));
         b.WhileAsked();
         MakeNewRecords(b.context, 0x01);
       }},
      {"Установить ограничение архивных баз", kLimitsRefused,
       [](TOtherControllerBench& b) {
         ASSERT_TRUE(PassControllerGate(b.context, kLimitsRefused));
         b.WhileAsked();
         TArchBaseLimits limits;
         limits.Fill(*b.device.Eprom());
         ApplyArchBaseLimits(b.context, limits, 5, true, true);
       }},
      {"Пароли", kPasswordRefused,
       [](TOtherControllerBench& b) {
         b.windows.EditPassword = [&b](std::string& Password) {
           b.WhileAsked();
           Password = "0123456789ABCD";
           return true;
         };
         PasswordsAction(b.context, b.windows);
       }},
      {"Летнее/зимнее время", kYearTransitionsRefused,
       [](TOtherControllerBench& b) {
         b.windows.EditYearTransitions = [&b](bool&, bool&, TDateTime&, TDateTime&, const std::string&) {
           b.WhileAsked();
           return true;
         };
         SummerWinterAction(b.context, b.windows);
       }},
      {"ПАС → Записать программу", kPaasWriteRefused,
       [](TOtherControllerBench& b) {
         b.windows.OpenPAASDialog = [&b] {
           b.WhileAsked();
           return b.codFile;
         };
         WritePAAS(b.context, b.windows);
       }},
      {"«Часы», time setting", kTimeRefused,
       [](TOtherControllerBench& b) {
         InClockWindow(b, [&b](TTimerFormCore& core) {
           b.WhileAsked();
           core.SetCurrentButtonClick();
         });
       }},
      {"«Часы», daily correction", kCorrectionRefused,
       [](TOtherControllerBench& b) {
         InClockWindow(b, [&b](TTimerFormCore& core) {
           b.WhileAsked();
           core.SpinEdit1Change(10);
           core.Button1Click();
         });
       }},
  };
  const std::vector<uint8_t> changing = {0x08, 0x02, 0xEB, 0xEC, 0x1B, 0x1C, 0x99, 0x16, 0x30,
                                         0x1F, 0xFD, 0xFA, 0x17, 0x15, 0xB2, 0xB3, 0x9F};
  for (const Command& command : commands) {
    SCOPED_TRACE(command.Name);
    TOtherControllerBench b;
    b.WithArchiveBase();
    const uint32_t crc = UsedImageCrc(*b.device.Eprom());
    b.sim.ClearRequests();
    command.Run(b);
    ASSERT_TRUE(b.opened) << "the user was asked";
    ExpectNothingChanged(b, changing, b.eprom, b.ram, crc);
    if (b.ui.Shown.empty()) {
      ADD_FAILURE() << "nothing said";
      continue;
    }
    const apptest::TShownMessage& refusal = b.ui.Shown.back();
    EXPECT_EQ(refusal.Text.rfind(command.Refused, 0), 0u) << refusal.Text;
    EXPECT_NE(refusal.Text.find("к порту подключён регистратор N 777, а открыта конфигурация регистратора N 4660"),
              std::string::npos)
        << refusal.Text;
    EXPECT_EQ(refusal.Text.find("Запись в регистратор"), std::string::npos) << "no write advised: " << refusal.Text;
    EXPECT_EQ(refusal.Caption, "Ошибка");
    EXPECT_EQ(b.context.Connected.Serial, 777);
  }
}

// Every command allowed under a configuration of no controller yet (number
// 0), its controller 4660 behind the link, which refuses a key byte or
// number not its own with status 2: every keyed command goes under 4660's
// own key, not the empty configuration's 00, and none is refused. The panel
// names 4660; the configuration stays of no controller.
TEST(OtherController, UnderAConfigurationOfNoControllerEveryCommandGoesUnderTheControllersOwnKey) {
  const uint8_t key = static_cast<uint8_t>((configtest::kSerial >> 8) ^ (configtest::kSerial & 0xFF));
  for (const TChangingCommand& command : ChangingCommands()) {
    if (!command.UnderNoController) continue;
    SCOPED_TRACE(command.Name);
    TOtherControllerBench b;
    b.device.Eprom()->SerialNumber = 0;
    // The commands that need technological mode find the controller in it.
    ASSERT_TRUE(b.device.EnterServiceMode(configtest::kSerial));
    b.sim.ClearRequests();
    command.Run(b);
    int keyed = 0;
    for (const sim::TSimRequest& r : b.sim.Requests()) {
      const uint8_t code = r.Code();
      if (r.Text || r.Command.size() < 3) continue;
      if (code == 0xEB || code == 0xEC || code == 0x99 || code == 0xB2 || code == 0xB3) {
        ++keyed;
        EXPECT_EQ(static_cast<uint8_t>(r.Command[1]), key) << r.CommandHex;
      } else if (code == 0x1B || code == 0x1C) {
        ++keyed;
        EXPECT_EQ(static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8, configtest::kSerial)
            << r.CommandHex;
      }
    }
    for (const apptest::TShownMessage& m : b.ui.Shown) {
      EXPECT_EQ(m.Text.find("некорректные параметры"), std::string::npos) << m.Text;
      EXPECT_EQ(m.Text.rfind(command.Refused, 0), std::string::npos) << m.Text;
    }
    // What goes under a key went; what has none goes all the same.
    const std::string name = command.Name;
    if (name == "summer/winter transitions of this year" || name == "Технологический режим" ||
        name == "Рабочий режим" || name == "regeneration")
      EXPECT_GT(keyed, 0);
    EXPECT_EQ(b.device.Eprom()->SerialNumber, 0);
    EXPECT_EQ(b.context.Connected.Serial, configtest::kSerial);
  }
}

// Under a configuration of no controller yet (number 0) the restart, whose
// command goes under the configuration's number, is refused and names what
// works: «Рабочий режим», which goes under the number the controller
// answered with.
TEST(OtherController, RestartUnderAConfigurationOfNoControllerNamesWhatWorks) {
  TOtherControllerBench b;
  b.device.Eprom()->SerialNumber = 0;
  b.state = {true, configtest::kSerial};
  b.sim.ClearRequests();
  EXPECT_EQ(RestartAction(b.context, b.state), "");
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.ui.Shown[0].Text, std::string(kRestartRefused) +
                                    "к порту подключён регистратор N 4660, а открыта конфигурация регистратора N 0. " +
                                    kRestartWithoutOwnerAdvice);
  EXPECT_TRUE(b.state.InServiceMode);
  WorkModeAction(b.context, b.suite, b.state);
  EXPECT_FALSE(b.state.InServiceMode);
  const std::vector<uint8_t> sent = b.AllRequests();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x1C), 0);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x99), 1);
  EXPECT_EQ(b.suite.Journal, (std::vector<std::string>{"Регистратор N 4660 переведен в рабочий режим"}));
}

// What only reads names the controller that answered first, as the base
// viewer names it: controller 777 is said and its read goes on (the state
// monitor's later refreshes do not say it again); a 3304.2LK is refused
// before its read is sent. The panel names the controller either way.
TEST(OtherController, ReadsNameTheControllerThatAnsweredFirst) {
  struct Read {
    const char* Name;
    uint8_t Code;  // the read's own command
    std::function<void(TOtherControllerBench&)> Run;
  };
  const Read reads[] = {
      {"«Часы»", 0x01,
       [](TOtherControllerBench& b) {
         b.windows.ShowClock = [&b](TDateTime) { b.opened = true; };
         TimeAction(b.context, b.windows);
       }},
      {"state monitor", 0xE0,
       [](TOtherControllerBench& b) {
         TRegCurrentState state;
         b.opened = ReadRegState(b.context, state, false);
       }},
  };
  for (const bool lk : {false, true}) {
    for (const Read& read : reads) {
      SCOPED_TRACE(std::string(lk ? "3304.2LK, " : "777, ") + read.Name);
      TOtherControllerBench b;
      if (lk)
        b.LK();
      else
        b.Other();
      b.sim.ClearRequests();
      read.Run(b);
      const std::vector<uint8_t> sent = b.AllRequests();
      ASSERT_FALSE(b.ui.Shown.empty());
      EXPECT_TRUE(b.context.Connected.Known);
      if (lk) {
        EXPECT_NE(b.ui.Shown.back().Text.find("К порту подключён регистратор 3304.2LK (версия 24.16)"),
                  std::string::npos)
            << b.ui.Shown.back().Text;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), read.Code), 0);
        EXPECT_FALSE(b.opened);
        EXPECT_EQ(b.context.Connected.Serial, configtest::kSerial);
      } else {
        EXPECT_EQ(b.ui.Shown.front().Text, OtherControllerNotice(777, configtest::kSerial));
        // Only the read's advice fits a command that reads.
        EXPECT_EQ(b.ui.Shown.front().Text.find("Запись в регистратор"), std::string::npos);
        EXPECT_EQ(b.ui.Shown.front().Caption, "Внимание");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), read.Code), 1);
        EXPECT_TRUE(b.opened);
        EXPECT_EQ(b.context.Connected.Serial, 777);
      }
    }
  }
  // The monitor names controller 777 on every refresh, says it once a showing.
  TOtherControllerBench b;
  b.Other();
  TRegCurrentState state;
  ASSERT_TRUE(ReadRegState(b.context, state, false));
  ASSERT_TRUE(ReadRegState(b.context, state, true));
  EXPECT_EQ(b.ui.Shown.size(), 1u);
  // Another controller coming between two refreshes of the chain is said.
  b.sim.ReplaceController(4660, b.Memory(sim::TSimMemory::Config));
  ASSERT_TRUE(ReadRegState(b.context, state, true));
  b.sim.ReplaceController(778, b.Memory(sim::TSimMemory::Config));
  ASSERT_TRUE(ReadRegState(b.context, state, true));
  ASSERT_EQ(b.ui.Shown.size(), 2u);
  EXPECT_EQ(b.ui.Shown.back().Text, OtherControllerNotice(778, configtest::kSerial));
}

}  // namespace
