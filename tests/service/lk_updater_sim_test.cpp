// Whole firmware updates against the simulated controller and its boot loader
// over a pseudo-terminal, the controller speaking the binary framing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "app/app_test_support.h"
#include "app/port_advice.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/date_time.h"
#include "controller/sim_fixture.h"
#include "link/socket_port.h"
#include "link/wait_pump.h"
#include "service/lk_updater.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lk_service.h"

namespace {

using testsim::TLink;

// What a box tells the user to resume with: the file to choose and the block
// to tick "продолжить с блока №" at; nothing when it does not say.
struct TResumeAdvice {
  std::string File;
  int Block = -1;
};
std::optional<TResumeAdvice> ResumeAdviceOf(const std::string& Text) {
  const std::string fileSaid = "выберите файл \"";
  const std::string blockSaid = "отметьте \"продолжить с блока №\" (";
  const size_t at = Text.find(fileSaid);
  const size_t blockAt = Text.find(blockSaid);
  if (at == std::string::npos || blockAt == std::string::npos) return std::nullopt;
  const size_t from = at + fileSaid.size();
  return TResumeAdvice{Text.substr(from, Text.find('"', from) - from), std::stoi(Text.substr(blockAt + blockSaid.size()))};
}

// The current controller on a channel to the simulated one, and the updater
// that copies its link.
class Updater : public ::testing::TestWithParam<TLink> {
 protected:
  Updater() {
    sim.SetVersionText("24.L05");
    sim::RegisterLKServiceCommands(sim);
    loader = std::make_shared<sim::TSimBootLoaderState>();
    loader->FirmwareBinary = true;
    sim::RegisterBootLoader(sim, loader);
    sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    port = testsim::OpenSimChannel(sim, GetParam());
    device.SetPort(port.get());
    device.SetDeviceId(1);
    device.SetBinaryProtocol(true);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    if (GetParam() == TLink::Tcp) WaitForLink([this] { int mode = 0; return device.ReadWorkMode(mode); });
    updater = std::make_unique<TLKUpdater>(device);
    updater->NowFunc = [] { return *TryEncodeDate(2026, 3, 7) + *TryEncodeTime(9, 5, 1, 0); };
    updater->Pause = [](int) {};  // the simulated controller restarts at once
    image.resize(kFirmwareImageSize);
    std::mt19937 random(7);
    for (auto& c : image) c = static_cast<char>(random());
    file = dir.File("lk.fw");
    EXPECT_TRUE(WriteFileAtomic(file, image + "24AB"));
    sim.ClearRequests();
  }
  ~Updater() override {
    updater.reset();
    device.SetPort(nullptr);
  }

  // The socket reader is up once a first exchange has gone through.
  static void WaitForLink(const std::function<bool()>& exchange) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exchange() && std::chrono::steady_clock::now() < end) {
    }
  }

  // Waits of U on a clock that runs with the steady one until the simulated
  // controller has taken the switch to its loader without an answer (its
  // loader need not answer it): then the clock moves on by the whole time-out,
  // and the wait for that answer ends as it would once the time was up.
  void EndTheWaitForTheUnansweredSwitch(TLKUpdater& U) {
    auto ahead = std::make_shared<std::atomic<int>>(0);
    const int switches = Count(0xF8);
    U.WaitClock = [ahead] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ahead->load()); };
    U.ExternalWaitProc2 = [this, ahead, switches, moved = false](TCustomDevice*, const TExtWaitProcParams& P) mutable {
      if (moved || Count(0xF8) <= switches) return;
      moved = true;
      *ahead += P.WaitTime;
    };
  }

  // The codes of the requests the controller received, in order.
  std::vector<uint8_t> Codes() const {
    std::vector<uint8_t> codes;
    for (const auto& r : sim.Requests()) codes.push_back(r.Code());
    return codes;
  }
  // A command sent just before a run ended is seen by the controller a moment later.
  void WaitForRequest(uint8_t code, int Times = 1) const {
    for (int k = 0; k < 2000 && Count(code) < Times; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int Count(uint8_t code) const {
    const auto codes = Codes();
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
  std::string Firmware() const {
    std::lock_guard lock(loader->Mutex);
    return loader->Firmware;
  }
  std::vector<int> BlocksSent() const {
    std::vector<int> blocks;
    for (const auto& r : sim.Requests())
      if (r.Code() == 0xE1) blocks.push_back(static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8);
    return blocks;
  }

  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  sim::TOkvSimulator sim;
  std::unique_ptr<TPort> port;
  TOkv33042LK device;
  std::shared_ptr<sim::TSimBootLoaderState> loader;
  std::unique_ptr<TLKUpdater> updater;
  std::string image;
  std::string file;
};

TEST_P(Updater, FullUpdateLeavesTheFlashEqualToTheFile) {
  updater->Pause = nullptr;  // the real restart pause, with the wait pump
  // The number the controller goes by, where it keeps it.
  sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x2A\x03", 2));  // 810
  ASSERT_TRUE(updater->UpdateFromFile(file, 0x1234, false, 0));
  // The end is confirmed.
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, kUpdateDoneText);
  EXPECT_EQ(Firmware(), image);
  EXPECT_EQ(updater->LastWrittenBlock, 511);
  EXPECT_EQ(updater->LoaderVersion, "BL-2.01");
  EXPECT_EQ(updater->ControllerVersion.Major, 24);
  std::lock_guard lock(loader->Mutex);
  EXPECT_EQ(loader->Trailer, "24AB");
  EXPECT_EQ(loader->Stamp, "070326090501");
  EXPECT_EQ(loader->Finished, 1);
  EXPECT_EQ(loader->Exits, 1);
  EXPECT_FALSE(loader->Active);
  const auto codes = Codes();
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes[0], 0x0A);
  // The number of the controller updated is read afresh before the switch.
  EXPECT_EQ(sim.Requests()[1].CommandHex, "0900050003");
  EXPECT_EQ(updater->ControllerSerial, 810);
  EXPECT_EQ(codes[2], 0xF8);
  EXPECT_EQ(sim.Requests()[2].CommandHex, "F81234");
  EXPECT_EQ(codes.back(), 0x2B);  // the firmware answers again, in its own framing
  EXPECT_TRUE(device.BinaryProtocol());
  EXPECT_TRUE(updater->BinaryProtocol());
}

TEST_P(Updater, RefusedBlockStopsTheRunAndOffersThatBlock) {
  loader->RefuseBlock = 37;
  EXPECT_FALSE(updater->UpdateFromFile(file, 0x1234, false, 0));
  EXPECT_EQ(updater->LastWrittenBlock, 36);
  EXPECT_EQ(Count(0xE5) + Count(0xE2) + Count(0xE3), 0);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Ошибка при обновлении ПО");
  // The box opens with the block reached, then says how to finish the update.
  EXPECT_EQ(ui.Shown[0].Text.rfind("Обновление прервано на блоке №37 (записаны блоки до №36)", 0), 0u)
      << ui.Shown[0].Text;
  EXPECT_NE(ui.Shown[0].Text.find("отметьте \"продолжить с блока №\" (37) и нажмите \"Записать\""), std::string::npos)
      << ui.Shown[0].Text;
  EXPECT_TRUE(updater->Interrupted());
  // Resumed from the offered block once the block goes through.
  loader->RefuseBlock = -1;
  sim.ClearRequests();
  ASSERT_TRUE(updater->UpdateFromFile(file, 0, true, 37));
  EXPECT_EQ(Count(0xF8), 0);
  EXPECT_EQ(BlocksSent().front(), 37);
  EXPECT_EQ(Firmware(), image);
}

TEST_P(Updater, ResumeWithNoBlockWrittenPointsToBlockZero) {
  loader->RefuseBlock = 0;
  EXPECT_FALSE(updater->UpdateFromFile(file, 0x1234, false, 0));
  ASSERT_TRUE(updater->Interrupted());
  ASSERT_EQ(updater->Interruption()->NextBlock, 0);
  loader->RefuseBlock = -1;
  ui.Shown.clear();
  sim.ClearRequests();
  EXPECT_FALSE(updater->UpdateFromFile(file, 0, true, 5));
  EXPECT_TRUE(sim.Requests().empty());
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text,
            "Продолжить обновление с блока №5 нельзя: ни один блок не был записан. Обновление можно начать с блока №0.");
}

TEST_P(Updater, LinkClosedThenResumedFromTheNextBlock) {
  if (GetParam() == TLink::Pty) GTEST_SKIP() << "a closed pseudo-terminal does not come back";
  loader->CloseAtBlock = 300;
  EXPECT_FALSE(updater->UpdateFromFile(file, 0x1234, false, 0));
  EXPECT_EQ(updater->LastWrittenBlock, 299);
  EXPECT_TRUE(updater->Interrupted());
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_NE(ui.Shown[0].Text.find("прервано на блоке №300"), std::string::npos) << ui.Shown[0].Text;
  EXPECT_NE(ui.Shown[0].Text.find("(300) и нажмите"), std::string::npos) << ui.Shown[0].Text;

  // Reconnect: the loader is still waiting for its blocks, in its own framing.
  port->SetActive(false);
  port->SetActive(true);
  updater->SetBinaryProtocol(false);
  WaitForLink([this] { return updater->ReadLoaderVersion(); });
  sim.ClearRequests();
  ui.Shown.clear();

  // Another file is refused before anything is sent.
  const std::string other = dir.File("other.fw");
  std::string changed = image;
  changed[5] ^= 1;
  ASSERT_TRUE(WriteFileAtomic(other, changed + "24AB"));
  EXPECT_FALSE(updater->UpdateFromFile(other, 0, true, 300));
  EXPECT_TRUE(sim.Requests().empty());
  ASSERT_EQ(ui.Shown.size(), 1u);
  // It names the file whose update was interrupted.
  EXPECT_NE(ui.Shown[0].Text.find(updater->Interruption()->File), std::string::npos) << ui.Shown[0].Text;
  // Nor may a resume skip blocks that were never written.
  EXPECT_FALSE(updater->UpdateFromFile(file, 0, true, 301));
  EXPECT_TRUE(sim.Requests().empty());
  EXPECT_EQ(ui.Shown.size(), 2u);

  ASSERT_TRUE(updater->UpdateFromFile(file, 0, true, 300));
  const auto blocks = BlocksSent();
  ASSERT_EQ(blocks.size(), 212u);
  EXPECT_EQ(blocks.front(), 300);
  EXPECT_EQ(blocks.back(), 511);
  EXPECT_EQ(Firmware(), image);
  EXPECT_FALSE(updater->Interrupted());
}

TEST_P(Updater, RefusedStartIsShownAndNeverASuccess) {
  loader->RefuseStart = true;
  EXPECT_FALSE(updater->UpdateFromFile(file, 0x1234, false, 0));
  EXPECT_EQ(Count(0xE1), 0);
  EXPECT_EQ(Count(0xE3), 1);  // the loader is left all the same
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Ошибка при обновлении ПО");
  EXPECT_EQ(Firmware(), std::string(kFirmwareImageSize, '\xFF'));
  EXPECT_FALSE(updater->Interrupted());
}

TEST_P(Updater, WrongWriteCodeLeavesTheFirmwareUntouched) {
  EXPECT_FALSE(updater->UpdateFromFile(file, 0x4321, false, 0));
  EXPECT_EQ(Count(0xE1), 0);
  ASSERT_EQ(ui.Shown.size(), 1u);
  // Said as what it is, not as the loader command's refusal that follows it.
  EXPECT_EQ(ui.Shown[0].Text.rfind("Регистратор не принял код записи", 0), 0u) << ui.Shown[0].Text;
  EXPECT_EQ(ui.Shown[0].Text.find("неизвестная команда"), std::string::npos) << ui.Shown[0].Text;
  std::lock_guard lock(loader->Mutex);
  EXPECT_FALSE(loader->Active);
  EXPECT_EQ(loader->Firmware, std::string(kFirmwareImageSize, '\xFF'));
}

TEST_P(Updater, FileChecksSendNothing) {
  struct {
    std::string Contents;
    int Major;  // of the controller
    const char* Message;
  } cases[] = {
      {std::string(kFirmwareImageSize, 'x'), 24, "Ошибка при доступе к файлу"},
      {std::string(kFirmwareImageSize, 'x') + "24", 23, "Непоходящая версия файла"},
      {std::string(kFirmwareImageSize, 'x') + "x4", 24, "Ошибка при доступе к файлу"},
  };
  for (const auto& c : cases) {
    sim.SetVersionText(std::to_string(c.Major) + ".L05");
    ASSERT_TRUE(WriteFileAtomic(file, c.Contents));
    sim.ClearRequests();
    ui.Shown.clear();
    EXPECT_FALSE(updater->UpdateFromFile(file, 0x1234, false, 0));
    // Only the version and the controller's number are read.
    for (const auto& r : sim.Requests()) EXPECT_TRUE(r.Code() == 0x0A || r.Code() == 0x09) << r.CommandHex;
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text.rfind(c.Message, 0), 0u) << ui.Shown[0].Text;
  }
  ui.Shown.clear();
  EXPECT_FALSE(updater->UpdateFromFile(dir.File("none.fw"), 0x1234, false, 0));
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Файл \"" + dir.File("none.fw") + "\" не найден.");
}

TEST_P(Updater, StopDuringABlockSaysTheLoaderWaitsAndCanBeResumed) {
  TLKUpdater* u = updater.get();
  SetWaitPumpHook([u] {
    if (u->LastWrittenBlock >= 100) u->Abort();
  });
  EXPECT_FALSE(updater->UpdateFromFile(file, 0x1234, false, 0));
  SetWaitPumpHook(nullptr);
  EXPECT_EQ(updater->LastResult().Code, 6);
  EXPECT_TRUE(updater->Interrupted());
  const int next = updater->LastWrittenBlock + 1;
  // No error box, but the controller is left in its loader: the user learns
  // that, and how to finish.
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text.rfind("Обновление прервано на блоке №" + std::to_string(next), 0), 0u) << ui.Shown[0].Text;
  EXPECT_NE(ui.Shown[0].Text.find("загрузчик"), std::string::npos);
  EXPECT_NE(ui.Shown[0].Text.find("(" + std::to_string(next) + ") и нажмите"), std::string::npos);
  EXPECT_GT(next, 100);
  EXPECT_LT(next, 512);
  EXPECT_EQ(Count(0xE5) + Count(0xE2) + Count(0xE3), 0);
  ASSERT_TRUE(updater->UpdateFromFile(file, 0, true, next));
  EXPECT_EQ(Firmware(), image);
}

// A run cut near block 100 in each way a user or a controller cuts it: the
// user's Stop, the controller closing the link, the controller restarting in
// its loader. The box claims only what is so: the port closed when it says
// so (and then how to open it), the loader answering when it says so (asked
// after the cut), the blocks written that it names. Its advice, done step
// by step as written, finishes the update: the flash equals the file. The
// runs start with the loader waiting (from block 0), which spares each the
// firmware's silence after "F8"; what follows the loader's first answer is
// the same.
TEST_P(Updater, CutsSayWhatIsSoAndTheirAdviceFinishesTheUpdate) {
  enum class TCutBy { Stop, LinkClosed, LoaderRestart };
  const struct {
    const char* Name;
    TCutBy By;
  } cases[] = {{"Stop", TCutBy::Stop}, {"link closed by the controller", TCutBy::LinkClosed},
               {"controller restarting in its loader", TCutBy::LoaderRestart}};
  const bool socket = GetParam() == TLink::Tcp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.By == TCutBy::LinkClosed && !socket) continue;  // a closed pseudo-terminal does not come back
    {
      std::lock_guard lock(loader->Mutex);
      loader->Active = true;
      loader->Written.reset();
      loader->Firmware = std::string(kFirmwareImageSize, '\xFF');
      loader->CloseAtBlock = c.By == TCutBy::LinkClosed ? 100 : -1;
      loader->RestartAtBlock = c.By == TCutBy::LoaderRestart ? 100 : -1;
      loader->RestartDropsLink = socket;
    }
    updater = std::make_unique<TLKUpdater>(device);
    updater->Pause = [](int) {};
    TLKUpdater* u = updater.get();
    if (c.By == TCutBy::Stop)
      SetWaitPumpHook([u] {
        if (u->LastWrittenBlock >= 99) u->Abort();
      });
    sim.SetFraming(std::make_unique<sim::TSimAsciiFraming>());
    ui.Shown.clear();
    sim.ClearRequests();
    EXPECT_FALSE(updater->UpdateFromFile(file, 0, true, 0));
    SetWaitPumpHook(nullptr);
    ASSERT_EQ(ui.Shown.size(), 1u);
    const std::string text = ui.Shown[0].Text;
    SCOPED_TRACE(text);
    const int next = updater->LastWrittenBlock + 1;
    // What happened leads the box, before any words of the controller's.
    EXPECT_EQ(text.rfind("Обновление прервано на блоке №" + std::to_string(next) + " (записаны блоки до №" +
                             std::to_string(next - 1) + ")",
                         0),
              0u);
    EXPECT_EQ(Firmware().substr(0, static_cast<size_t>(next) * 128), image.substr(0, static_cast<size_t>(next) * 128));
    {
      std::lock_guard lock(loader->Mutex);
      EXPECT_TRUE(loader->Active) << "the controller waits in its loader";
    }
    // The claims.
    const bool saysClosed = text.find("порт закрыт") != std::string::npos;
    EXPECT_EQ(saysClosed, !port->Active());
    if (!port->Active()) EXPECT_NE(text.find(kOpenPortAdvice), std::string::npos) << "how to open the port";
    if (text.find("отвечает его загрузчик") != std::string::npos) {
      EXPECT_TRUE(port->Active());
      EXPECT_EQ(Codes().back(), 0xE4) << "the loader was asked after the cut";
      EXPECT_NE(text.find("(код: BL-2.01)"), std::string::npos);
    }
    switch (c.By) {
      case TCutBy::Stop:
        EXPECT_NE(text.find("до остановки отвечал его загрузчик (код: BL-2.01)"), std::string::npos);
        break;
      case TCutBy::LinkClosed:
        EXPECT_TRUE(saysClosed);
        break;
      case TCutBy::LoaderRestart:
        EXPECT_TRUE(socket ? saysClosed : text.find("отвечает его загрузчик") != std::string::npos);
        break;
    }
    EXPECT_EQ(text.find("Тест связи"), std::string::npos);

    // The advice, as written: the port first when it says so, then the file
    // and the block it names, and "Записать".
    if (text.find("сначала откройте порт") != std::string::npos) port->SetActive(true);
    const auto advice = ResumeAdviceOf(text);
    ASSERT_TRUE(advice.has_value());
    EXPECT_EQ(advice->Block, next);
    ui.Shown.clear();
    ASSERT_TRUE(updater->UpdateFromFile(advice->File, 0, true, advice->Block)) << (ui.Shown.empty() ? "" : ui.Shown[0].Text);
    EXPECT_EQ(Firmware(), image);
    EXPECT_FALSE(updater->Interrupted());
  }
}

// A Stop before the first block: while the controller is sent to its loader
// ("F8", which it does not answer), while the loader is first asked ("E4",
// its answer coming after the Stop), and during the start ("E0"). The Stop
// is obeyed: the command it came on is the last the controller gets. The box
// says the controller waits in its loader with its program untouched, and
// its advice, done as written (the loader test first when the box asks for
// it), finishes the update: the flash equals the file.
TEST_P(Updater, AStopBeforeTheFirstBlockIsObeyedAndItsAdviceFinishesTheUpdate) {
  const struct {
    const char* Name;
    uint8_t StoppedOn;
    bool AnswerSwitch;
    const char* Claim;
  } cases[] = {
      {"during the switch to the loader", 0xF8, false, "Команда переключения в режим обновления отправлена до остановки"},
      {"on the loader's first question", 0xE4, false, "Команда переключения в режим обновления отправлена до остановки"},
      {"on the loader's first question, the switch answered", 0xE4, true,
       "Регистратор принял команду переключения в режим обновления и по ней переходит в свой загрузчик; загрузчик до "
       "остановки не ответил."},
      {"during the start", 0xE0, false, "до остановки отвечал его загрузчик (код: BL-2.01)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      std::lock_guard lock(loader->Mutex);
      loader->Active = false;
      loader->AnswerSwitch = c.AnswerSwitch;
      loader->Firmware = std::string(kFirmwareImageSize, '\xFF');
    }
    sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    updater = std::make_unique<TLKUpdater>(device);
    updater->Pause = [](int) {};
    TLKUpdater* u = updater.get();
    // The unanswered "F8" is waited for briefly when the Stop comes later.
    if (c.StoppedOn != 0xF8) u->SetTimeOutMs(300);
    u->OnSendPacket = [u, &c](TCustomDevice*, const std::string&, const std::string& Command) {
      const std::string code = hex::Byte(c.StoppedOn);
      if (Command.rfind("F8", 0) == 0) u->SetTimeOutMs(sim::kReplyTimeOutMs);
      // "Прервать" while the command waits for its answer.
      if (Command.rfind(code, 0) == 0) u->Abort();
    };
    ui.Shown.clear();
    sim.ClearRequests();
    EXPECT_FALSE(u->UpdateFromFile(file, 0x1234, false, 0));
    u->OnSendPacket = nullptr;
    // The command the Stop came on reached the controller before the run ended.
    WaitForRequest(c.StoppedOn);
    const auto codes = Codes();
    EXPECT_EQ(codes.back(), c.StoppedOn) << "nothing sent after the Stop";
    EXPECT_EQ(Count(c.StoppedOn), 1);
    EXPECT_EQ(Count(0xE1), 0);
    ASSERT_EQ(ui.Shown.size(), 1u);
    const std::string text = ui.Shown[0].Text;
    SCOPED_TRACE(text);
    EXPECT_EQ(ui.Shown[0].Caption, "Обновление ПО регистратора");
    EXPECT_NE(text.find("Обновление прервано на блоке №0 (ни один блок не записан)"), std::string::npos);
    EXPECT_NE(text.find(c.Claim), std::string::npos);
    // The loader has not answered in this run.
    if (c.StoppedOn != 0xE0) EXPECT_EQ(text.find("отвечает его загрузчик"), std::string::npos);
    {
      std::lock_guard lock(loader->Mutex);
      EXPECT_TRUE(loader->Active) << "the controller waits in its loader";
      EXPECT_EQ(loader->Firmware, std::string(kFirmwareImageSize, '\xFF')) << "its program untouched";
    }
    EXPECT_TRUE(u->Interrupted()) << "the run is known to the program";

    // The advice, as written.
    if (text.find("нажмите \"Тест связи\"") != std::string::npos) {
      u->SetBinaryProtocol(false);
      ASSERT_TRUE(u->ReadLoaderVersion());
      EXPECT_EQ(u->LoaderVersion, "BL-2.01");
    }
    const auto advice = ResumeAdviceOf(text);
    ASSERT_TRUE(advice.has_value());
    EXPECT_EQ(advice->Block, 0);
    ui.Shown.clear();
    ASSERT_TRUE(u->UpdateFromFile(advice->File, 0, true, advice->Block)) << (ui.Shown.empty() ? "" : ui.Shown[0].Text);
    EXPECT_EQ(Firmware(), image);
    EXPECT_FALSE(u->Interrupted());
  }
}

// A Stop at the end of an update, the firmware speaking either framing: on
// the date stamp ("E5"), on the finish ("E2"), in the pause while the
// controller restarts after "E3", and on the first question to the restarted
// firmware ("2B"). The Stop is obeyed: the command it came on (or "E3", for
// the pause) is the last the controller gets. One box says what is so: all
// blocks written, the loader waiting for the finish, or the program written
// and the controller told to run it; its advice, done as written, ends with
// the flash equal to the file and the controller running it. Each run
// resumes an update whose blocks up to 509 the loader holds already.
TEST_P(Updater, AStopAtTheEndIsObeyedAndItsBoxSaysWhatIsSo) {
  enum class TStop { Stamp, Finish, Pause, WorkMode };
  const struct {
    const char* Name;
    TStop On;
    uint8_t LastSent;
  } cases[] = {{"on the date stamp", TStop::Stamp, 0xE5},
               {"on the finish", TStop::Finish, 0xE2},
               {"in the pause after the exit", TStop::Pause, 0xE3},
               {"on the firmware's first answer after the exit", TStop::WorkMode, 0x2B}};
  for (const bool binary : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (binary ? ", binary firmware" : ", ASCII firmware"));
      constexpr int kFirst = 510;
      {
        std::lock_guard lock(loader->Mutex);
        loader->Active = true;
        loader->FirmwareBinary = binary;
        loader->Firmware = image.substr(0, kFirst * 128) + std::string(kFirmwareImageSize - kFirst * 128, '\xFF');
        loader->Written.reset();
        for (size_t k = 0; k < kFirst; ++k) loader->Written.set(k);
      }
      sim.SetFraming(std::make_unique<sim::TSimAsciiFraming>());
      device.SetBinaryProtocol(binary);
      auto kept = FirmwareFileIdentity(file);
      ASSERT_TRUE(kept.has_value());
      kept->NextBlock = kFirst;
      kept->Major = 24;
      const std::string settings = dir.File("end.ini");
      ASSERT_TRUE(WriteInterruptedUpdate(settings, kept));
      updater = std::make_unique<TLKUpdater>(device);
      TLKUpdater* u = updater.get();
      u->SetSettingsFile(settings);
      bool exitSent = false;
      u->Pause = [u, &c](int) {
        // "Прервать" while the controller restarts.
        if (c.On == TStop::Pause) u->Abort();
      };
      u->OnSendPacket = [u, &c, &exitSent](TCustomDevice*, const std::string&, const std::string& Command) {
        if (Command.rfind("E3", 0) == 0) exitSent = true;
        const bool stop = (c.On == TStop::Stamp && Command.rfind("E5", 0) == 0) ||
                          (c.On == TStop::Finish && Command.rfind("E2", 0) == 0) ||
                          (c.On == TStop::WorkMode && exitSent && Command.rfind("2B", 0) == 0);
        if (stop) u->Abort();
      };
      ui.Shown.clear();
      sim.ClearRequests();
      EXPECT_FALSE(u->UpdateFromFile(file, 0, true, kFirst));
      u->OnSendPacket = nullptr;
      // The command the Stop came on reached the controller before the run ended.
      WaitForRequest(c.LastSent);
      const auto codes = Codes();
      ASSERT_FALSE(codes.empty());
      EXPECT_EQ(codes.back(), c.LastSent) << "nothing sent after the Stop";
      EXPECT_EQ(Count(c.LastSent), 1);
      ASSERT_EQ(ui.Shown.size(), 1u);
      const std::string text = ui.Shown[0].Text;
      SCOPED_TRACE(text);
      EXPECT_EQ(ui.Shown[0].Caption, "Обновление ПО регистратора");
      EXPECT_EQ(u->LastWrittenBlock, 511);
      EXPECT_EQ(Firmware(), image);
      bool loaderActive = false;
      {
        std::lock_guard lock(loader->Mutex);
        loaderActive = loader->Active;
      }
      if (c.On == TStop::Stamp || c.On == TStop::Finish) {
        EXPECT_TRUE(loaderActive) << "the controller waits in its loader";
        EXPECT_NE(text.find("Обновление прервано после записи всех блоков (до №511), до его окончания."),
                  std::string::npos);
        EXPECT_NE(text.find("до остановки отвечал его загрузчик (код: BL-2.01)"), std::string::npos);
        // The advice, as written: the last block again, then the finish.
        const auto advice = ResumeAdviceOf(text);
        ASSERT_TRUE(advice.has_value());
        EXPECT_EQ(advice->Block, 511);
        u->Pause = [](int) {};
        ui.Shown.clear();
        ASSERT_TRUE(u->UpdateFromFile(advice->File, 0, true, advice->Block)) << (ui.Shown.empty() ? "" : ui.Shown[0].Text);
      } else {
        EXPECT_FALSE(loaderActive) << "the controller runs its new program";
        EXPECT_EQ(text, UpdateStoppedAfterExitText());
        EXPECT_FALSE(u->Interrupted()) << "nothing left to resume";
        // The advice, as written: the version read.
        TVersion version;
        device.ReadVersion(version);
        EXPECT_EQ(device.LastResult().Code, 0);
        EXPECT_EQ(version.Major, 24);
      }
      EXPECT_EQ(Firmware(), image);
      std::lock_guard lock(loader->Mutex);
      EXPECT_FALSE(loader->Active);
    }
  }
}

// A Stop on a block, its advice followed, and a Stop on the resumed run's
// first question to the loader, answered late: nothing more is sent, and the
// box says only what this run did (it sent no switch) and where the
// controller is (in its loader, as the first run left it); its advice, done
// as written, finishes the update.
TEST_P(Updater, AStopOnTheResumedRunsFirstQuestionSaysTheLoaderStillWaits) {
  TLKUpdater* u = updater.get();
  // The unanswered "F8" is waited for briefly.
  u->SetTimeOutMs(300);
  u->OnSendPacket = [u](TCustomDevice*, const std::string&, const std::string& Command) {
    if (Command.rfind("F8", 0) == 0) u->SetTimeOutMs(sim::kReplyTimeOutMs);
    if (Command.rfind("E10100", 0) == 0) u->Abort();
  };
  EXPECT_FALSE(u->UpdateFromFile(file, 0x1234, false, 0));
  WaitForRequest(0xE1, 2);
  ASSERT_EQ(ui.Shown.size(), 1u);
  auto advice = ResumeAdviceOf(ui.Shown[0].Text);
  ASSERT_TRUE(advice.has_value());
  EXPECT_EQ(advice->Block, 1);

  // The loader's answer comes after the Stop.
  u->OnSendPacket = [u](TCustomDevice*, const std::string&, const std::string& Command) {
    if (Command.rfind("E4", 0) == 0) u->Abort();
  };
  ui.Shown.clear();
  sim.ClearRequests();
  EXPECT_FALSE(u->UpdateFromFile(advice->File, 0, true, advice->Block));
  u->OnSendPacket = nullptr;
  WaitForRequest(0xE4);
  EXPECT_EQ(Codes(), std::vector<uint8_t>{0xE4}) << "the question only";
  ASSERT_EQ(ui.Shown.size(), 1u);
  const std::string text = ui.Shown[0].Text;
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("Обновление прервано на блоке №1 (записаны блоки до №0)."), std::string::npos);
  EXPECT_NE(text.find("Остановлено до ответа загрузчика на запрос его версии"), std::string::npos);
  EXPECT_EQ(text.find("Команда переключения"), std::string::npos) << "no switch went out";
  EXPECT_EQ(text.find("снимите отметку"), std::string::npos);
  {
    std::lock_guard lock(loader->Mutex);
    EXPECT_TRUE(loader->Active);
    EXPECT_TRUE(loader->Written.test(0));
  }
  advice = ResumeAdviceOf(text);
  ASSERT_TRUE(advice.has_value());
  EXPECT_EQ(advice->Block, 1);
  ui.Shown.clear();
  ASSERT_TRUE(u->UpdateFromFile(advice->File, 0, true, advice->Block)) << (ui.Shown.empty() ? "" : ui.Shown[0].Text);
  EXPECT_EQ(Firmware(), image);
}

// The program dies at block 150 of an update (killed: it reports no failure
// and tidies nothing up) and is started again on the same settings, the
// controller still waiting in its boot loader: it resumes from the block it
// kept, and the flash equals the file. A program that knows of no such run
// says so, and that the update can start from block 0.
TEST_P(Updater, RunCutByTheProgramDyingResumesFromTheKeptBlock) {
  if (GetParam() != TLink::Pty) GTEST_SKIP() << "the dying program has the serial device to itself";
  const std::string settings = dir.File("tunedesk.ini");
  const std::string tty = static_cast<TPort*>(port.get())->Settings().PortName();
  port->SetActive(false);  // the other program takes the device
  std::vector<std::string> args = {TD_LK_UPDATE_CHILD, tty, settings, file, "150"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the update ran to its end: " << status;
  {
    std::lock_guard lock(loader->Mutex);
    ASSERT_TRUE(loader->Active);
    ASSERT_EQ(loader->BlocksReceived, 151);
  }
  port->SetActive(true);

  const auto kept = ReadInterruptedUpdate(settings);
  ASSERT_TRUE(kept.has_value()) << "the run left no record";
  EXPECT_EQ(kept->File, std::filesystem::absolute(file).lexically_normal().string());
  EXPECT_EQ(kept->Major, 24);
  // The record may lag behind the blocks written, never run ahead of them.
  EXPECT_LE(kept->NextBlock, 151);
  EXPECT_GT(kept->NextBlock, 100);
  const size_t written = static_cast<size_t>(kept->NextBlock) * kFirmwareBlockSize;
  EXPECT_EQ(Firmware().substr(0, written), image.substr(0, written));

  sim.ClearRequests();
  {
    TLKUpdater stranger(device);
    stranger.SetSettingsFile(dir.File("elsewhere.ini"));
    EXPECT_FALSE(stranger.UpdateFromFile(file, 0, true, kept->NextBlock));
    EXPECT_TRUE(sim.Requests().empty());
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text, "Продолжить обновление с блока №" + std::to_string(kept->NextBlock) +
                                    " нельзя: программе не известно прерванное обновление. Обновление можно начать "
                                    "с блока №0.");
  }

  TLKUpdater after(device);
  after.Pause = [](int) {};
  after.SetSettingsFile(settings);
  ASSERT_TRUE(after.Interrupted());
  EXPECT_EQ(after.Interruption()->NextBlock, kept->NextBlock);
  ASSERT_TRUE(after.UpdateFromFile(file, 0, true, kept->NextBlock));
  EXPECT_EQ(Count(0xF8), 0);
  EXPECT_EQ(BlocksSent().front(), kept->NextBlock);
  EXPECT_EQ(Firmware(), image);
  EXPECT_FALSE(ReadInterruptedUpdate(settings).has_value());
}

// The program is started again while the controller still waits in its boot
// loader after an update stopped at block 300; its settings keep that run.
// The controller speaks the ASCII framing, in which its loader answers too.
TEST_P(Updater, RestartedWithTheLoaderWaiting) {
  enum class TAct { ReadVersion, ShowError, Resume, ResumeBeyond, OtherFile, ChangedFile, UpdateAgain };
  struct {
    const char* Name;
    TAct Act;
  } cases[] = {
      {"version read", TAct::ReadVersion},
      {"a command's error box", TAct::ShowError},
      {"resume with the same file", TAct::Resume},
      {"resume past the blocks written", TAct::ResumeBeyond},
      {"another file", TAct::OtherFile},
      {"the same file changed since", TAct::ChangedFile},
      {"update without resume", TAct::UpdateAgain},
  };
  const std::string settings = dir.File("tunedesk.ini");
  // Read in the main window, it says where to go; in the update window, not.
  const std::string head =
      "Регистратор ждёт свою программу: отвечает его загрузчик (код: BL-2.01), обновление ПО не завершено.\r";
  const std::string finish = "выберите файл \"" + std::filesystem::absolute(file).lexically_normal().string() +
                             "\", отметьте \"продолжить с блока №\" (300) и нажмите \"Записать\".";
  const std::string mainText = head + "Чтобы завершить его, откройте \"Обновить ПО\", " + finish;
  const std::string windowText = head + "Чтобы завершить его, " + finish;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The run before the restart: the controller in its firmware, block 300 refused.
    {
      std::lock_guard lock(loader->Mutex);
      loader->Active = false;
      loader->FirmwareBinary = false;
      loader->Firmware = std::string(kFirmwareImageSize, '\xFF');
      loader->RefuseBlock = 300;
    }
    sim.SetFraming(std::make_unique<sim::TSimAsciiFraming>());
    device.SetBinaryProtocol(false);
    ASSERT_TRUE(WriteFileAtomic(file, image + "24AB"));
    {
      TLKUpdater before(device);
      before.SetSettingsFile(settings);
      EndTheWaitForTheUnansweredSwitch(before);
      EXPECT_FALSE(before.UpdateFromFile(file, 0x1234, false, 0));
      ASSERT_TRUE(before.Interrupted());
    }
    {
      std::lock_guard lock(loader->Mutex);
      ASSERT_TRUE(loader->Active);
      loader->RefuseBlock = -1;
    }
    ASSERT_EQ(ReadInterruptedUpdate(settings)->NextBlock, 300);
    ui.Shown.clear();
    sim.ClearRequests();

    // The program again: a new updater on the same settings.
    TLKUpdater after(device);
    after.SetSettingsFile(settings);
    after.Pause = [](int) {};
    ASSERT_TRUE(after.Interrupted());
    EXPECT_EQ(after.Interruption()->NextBlock, 300);
    switch (c.Act) {
      case TAct::ReadVersion: {
        TVersion version;
        device.ReadVersion(version);
        EXPECT_EQ(device.LastResult().Code, 101);
        EXPECT_TRUE(ExplainBootLoader(device, settings));
        EXPECT_EQ(device.LastResult().Text, mainText);
        break;
      }
      case TAct::ShowError: {
        device.OnShowError = [&](TCustomDevice&) { ExplainBootLoader(device, settings); };
        int mode = 0;
        device.ReadWorkMode(mode);
        device.ShowError("Ошибка", "", mb::IconError, {0, 6});
        device.OnShowError = nullptr;
        ASSERT_EQ(ui.Shown.size(), 1u);
        EXPECT_EQ(ui.Shown[0].Text, mainText + "\r");  // no extra text after it
        break;
      }
      case TAct::Resume:
        ASSERT_TRUE(after.UpdateFromFile(file, 0, true, 300));
        EXPECT_EQ(Firmware(), image);
        EXPECT_EQ(BlocksSent().front(), 300);
        EXPECT_FALSE(after.Interrupted());
        EXPECT_FALSE(ReadInterruptedUpdate(settings).has_value());
        break;
      case TAct::ResumeBeyond:
      case TAct::OtherFile:
      case TAct::ChangedFile: {
        std::string name = file;
        if (c.Act == TAct::OtherFile) {
          name = dir.File("copy.fw");  // the very bytes, but not the file that was written
          ASSERT_TRUE(WriteFileAtomic(name, image + "24AB"));
        } else if (c.Act == TAct::ChangedFile) {
          // Rewritten in place, as long as before; its time says so.
          const auto written = std::filesystem::last_write_time(name);
          std::string changed = image;
          changed[4464] ^= 1;
          ASSERT_TRUE(WriteFileAtomic(name, changed + "24AB"));
          std::filesystem::last_write_time(name, written + std::chrono::seconds(2));
        }
        EXPECT_FALSE(after.UpdateFromFile(name, 0, true, c.Act == TAct::ResumeBeyond ? 301 : 300));
        EXPECT_TRUE(sim.Requests().empty());
        ASSERT_EQ(ui.Shown.size(), 1u);
        EXPECT_EQ(ui.Shown[0].Text.rfind("Продолжить обновление с блока №", 0), 0u) << ui.Shown[0].Text;
        EXPECT_EQ(after.Interruption()->NextBlock, 300) << "the kept run stays";
        break;
      }
      case TAct::UpdateAgain:
        EXPECT_FALSE(after.UpdateFromFile(file, 0x1234, false, 0));
        EXPECT_EQ(Count(0xF8), 0);
        ASSERT_EQ(ui.Shown.size(), 1u);
        EXPECT_EQ(ui.Shown[0].Text, windowText + "\r");
        break;
    }
    if (c.Act != TAct::Resume) {
      // What the loader still has: the first 300 blocks.
      EXPECT_EQ(Firmware().substr(0, 300 * 128), image.substr(0, 300 * 128));
      EXPECT_EQ(Firmware().substr(300 * 128), std::string(kFirmwareImageSize - 300 * 128, '\xFF'));
    }
  }
}

TEST(InterruptedUpdate, KeptInTheSettingsBesideOtherSections) {
  apptest::TTempDir dir;
  const std::string settings = dir.File("tunedesk.ini");
  ASSERT_TRUE(WriteFileAtomic(settings, "[Config]\r\nPort=COM1\r\n"));
  const TInterruptedUpdate kept{"/home/a/lk.fw", 65538, 1234567890123456789, 37, 24};
  EXPECT_TRUE(WriteInterruptedUpdate(settings, kept));
  EXPECT_EQ(ReadInterruptedUpdate(settings), kept);
  EXPECT_NE(ReadWholeFile(settings)->find("Port=COM1"), std::string::npos);
  EXPECT_TRUE(WriteInterruptedUpdate(settings, std::nullopt));
  EXPECT_FALSE(ReadInterruptedUpdate(settings).has_value());
  EXPECT_NE(ReadWholeFile(settings)->find("Port=COM1"), std::string::npos);
  // Records that no run could have left are no records.
  for (const char* text : {"[LKUpdater]\nFile=/a.fw\nSize=65538\nNextBlock=512\n",
                           "[LKUpdater]\nFile=/a.fw\nSize=100\nNextBlock=3\n",
                           "[LKUpdater]\nSize=65538\nNextBlock=3\n"}) {
    ASSERT_TRUE(WriteFileAtomic(settings, text));
    EXPECT_FALSE(ReadInterruptedUpdate(settings).has_value()) << text;
  }
}

// The updater and the controller object talk over one port. The updater's
// requests are answered after it gave up on them (the controller keeps the
// answers back), and those answers come just in front of the answer to the
// controller object's next read: the read takes its own answer, never one of
// the updater's, whichever ids the two stand at (five rounds: every id).
TEST(UpdaterBesideTheController, TheControllersReadTakesItsOwnAnswer) {
  struct TRow {
    const char* Name;
    bool Binary;
  };
  // "Тест связи" of "Обновить ПО" asks the loader's version in the ASCII
  // framing, through the window's updater; the check whether a loader waits
  // asks the firmware's version in the controller's framing, through an
  // updater made for that one check.
  for (const TRow& row : {TRow{"Тест связи", false}, TRow{"the check for a waiting loader", true}}) {
    SCOPED_TRACE(row.Name);
    sim::TOkvSimulator sim;
    sim::RegisterLKServiceCommands(sim);
    if (row.Binary) sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    std::string bytes(0x500, '\0');
    std::mt19937 random(106);
    for (auto& c : bytes) c = static_cast<char>(random());
    sim.WriteMemory(sim::TSimMemory::Config, 0, bytes);
    const auto port = testsim::OpenSimChannel(sim, TLink::Pty);
    TOkv33042LK device;
    testsim::AttachToSim(device, port.get());
    device.SetBinaryProtocol(row.Binary);
    TLKUpdater updater(device);
    updater.SetTimeOutMs(100);  // its answers stay away while it waits
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      sim.SetHolding(true);
      if (row.Binary) {
        TLKUpdater probe(device);
        probe.SetTimeOutMs(100);
        TVersion version;
        probe.ReadVersion(version);
        EXPECT_EQ(probe.LastResult().Code, 2);
      } else {
        updater.SetBinaryProtocol(false);
        updater.ReadLoaderVersion();
        EXPECT_EQ(updater.LastResult().Code, 2);
      }
      sim.SetHolding(false);
      sim.ReleaseHeld();
      const int address = 0x100 * round;
      device.Execute("07" + testsim::Le(static_cast<uint32_t>(address), 2) + "10", MemoryReadReply(0x10), 1, 1);
      EXPECT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
      EXPECT_EQ(device.ReplyText(), "0010" + hex::FromBytes(bytes.substr(static_cast<size_t>(address), 0x10)));
      EXPECT_EQ(sim.HeldBytes(), 0u) << "the updater's answers went out";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Link, Updater, ::testing::Values(TLink::Pty, TLink::Tcp),
                         [](const auto& info) { return info.param == TLink::Pty ? "Pty" : "Tcp"; });

}  // namespace
