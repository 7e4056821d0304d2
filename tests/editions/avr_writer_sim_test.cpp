// The coprocessor writer against the simulated controller and its AVR over a
// pseudo-terminal: whole writes page by page with fuses and lock, the files
// and processors refused before anything is erased, a failing page, the
// controller outside technological mode, the binary framing's lock, the
// signature and the version text.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "editions/avr_writer.h"
#include "editions/okv33042_lkx.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_lkx_commands.h"

namespace {

// Signature bytes in the order the chip reports them. The writer reads them as one number, low
// byte first: 1E 94 03 becomes 0x03941E = 234526, the key ProcessorTable looks up. The explicit
// length of 3 keeps the strings binary.
const std::string kATmega16("\x1E\x94\x03", 3);
const std::string kATMega48("\x1E\x92\x05", 3);
const std::string kATMega8("\x1E\x93\x07", 3);

// One simulated controller, its AVR and a client device joined by a pseudo-terminal. Binary
// switches the framing on both ends, which have to agree. Technological = false leaves out
// EnterServiceMode, so the controller refuses programming.
struct TAvrBench {
  explicit TAvrBench(bool Binary = false, bool Technological = true) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/td-avr-XXXXXX";
    dir = ::mkdtemp(pattern);
    avr = sim::RegisterLKXController(sim).Avr;
    if (Binary) sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    port = testsim::OpenSimChannel(sim, testsim::TLink::Pty);
    device.SetPort(port.get());
    device.SetDeviceId(1);
    device.SetBinaryProtocol(Binary);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    device.GetEprom()->SerialNumber = sim.SerialNumber();
    if (Technological) {
      EXPECT_TRUE(device.EnterServiceMode());
    }
    // Entering service mode sends requests of its own; dropping them lets a test compare the log
    // from its first command on.
    sim.ClearRequests();
  }
  ~TAvrBench() {
    // The device lets go of the port while both still exist. The error_code overload of remove_all
    // keeps a failed cleanup from throwing out of the destructor.
    device.SetPort(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A file of Size bytes that are not all alike.
  std::string File(size_t Size, const std::string& Name = "avr.bin") {
    program.resize(Size);
    // Seeded with the size, so a given size yields the same bytes on every run. The content stays
    // in program, where tests compare it with the flash; a second call replaces it.
    std::mt19937 random(static_cast<unsigned>(Size));
    for (auto& c : program) c = static_cast<char>(random());
    const std::string path = dir + "/" + Name;
    EXPECT_TRUE(WriteFileAtomic(path, program));
    return path;
  }
  // The coprocessor's commands received, as hex ("J9ME" as it stands).
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    // Only codes C0 to C8 and text requests pass, so any other traffic of the device doesn't
    // disturb the exact comparisons.
    for (const auto& r : sim.Requests())
      if ((r.Code() >= 0xC0 && r.Code() <= 0xC8) || r.Text) out.push_back(r.CommandHex);
    return out;
  }
  std::string Flash() const {
    // The flash is copied under the mutex that guards the simulated AVR's state, so callers
    // compare a stable snapshot and hold no lock afterwards.
    std::lock_guard lock(avr->Mutex);
    return avr->Flash;
  }
  void SetProcessor(const std::string& Signature, size_t FlashBytes) {
    std::lock_guard lock(avr->Mutex);
    avr->SetProcessor(Signature, FlashBytes);
  }

  // Members are destroyed in reverse order: device first, then the port, then the simulator behind
  // it. Keep sim above port and port above device.
  std::string dir;
  std::string program;
  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimAvrState> avr;
  std::unique_ptr<TPort> port;
  TOkv33042LKX device;
};

// The page commands a program is sent as: "C3", address low byte first, length.
std::vector<std::string> PageCommands(const std::string& Program, size_t PageSize) {
  std::vector<std::string> out;
  for (size_t a = 0; a < Program.size(); a += PageSize) {
    const std::string page = Program.substr(a, PageSize);
    // The length byte is the real size of the page, so a short last page is not padded: 100 bytes
    // in pages of 64 give C3 00 00 40 and then C3 40 00 24. Two address bytes reach up to 65535.
    out.push_back(hex::FromBytes(std::string{'\xC3', static_cast<char>(a & 0xFF), static_cast<char>(a >> 8),
                                             static_cast<char>(page.size())} +
                                 page));
  }
  return out;
}

TEST(AVRWriter, ProcessorTable) {
  struct TCase {
    uint32_t Signature;
    const char* Name;
    int Page, Flash;
  };
  for (const TCase& c : {TCase{234526, "ATmega16", 128, 16384}, TCase{365086, "ATMega48", 64, 4096},
                         TCase{496414, "ATMega8", 64, 8192}}) {
    const TAVRProcessor* p = FindAVRProcessor(c.Signature);
    ASSERT_NE(p, nullptr) << c.Name;
    EXPECT_STREQ(p->Name, c.Name);
    EXPECT_EQ(p->PageSize, c.Page);
    EXPECT_EQ(p->FlashSize, c.Flash);
  }
  // The low-first reading of 1E 95 02, the signature RefusedBeforeErasing uses as its unknown
  // processor.
  EXPECT_EQ(FindAVRProcessor(0x02951E), nullptr);
  // Address 64 is 40 00 with the low byte first, followed by length 02 and the two data bytes.
  EXPECT_EQ(AVRPageCommand(64, std::string(2, '\xAB')), "C3400002ABAB");
}

TEST(AVRWriter, WritesTheWholeProgramThenFusesAndLock) {
  struct TCase {
    std::string Signature;
    size_t FlashBytes, FileBytes, PageSize;
    std::string Fuses;
  };
  // The sizes cover a file that fills the flash exactly, one of two pages with a short second (64
  // + 36), and one a byte short of full, whose 64th page has 63 bytes.
  for (const TCase& c : {TCase{kATmega16, 16384, 16384, 128, "C79D87"}, TCase{kATMega8, 8192, 100, 64, "C7EFC1"},
                         TCase{kATMega48, 4096, 4095, 64, "C7E7DD"}}) {
    TAvrBench bench;
    bench.SetProcessor(c.Signature, c.FlashBytes);
    TAVRWriter writer(bench.device);
    const std::string file = bench.File(c.FileBytes);
    ASSERT_TRUE(writer.WriteProgram(file)) << bench.device.LastResult().Text;
    EXPECT_EQ(bench.device.LastResult().Code, 0);
    EXPECT_TRUE(writer.Refusal().empty());

    // The order matters: C0 switches programming on, C1 reads the signature that decides page size
    // and fuses, C2 erases. After the pages come the fuses, the lock "J9ME", and C5 to switch
    // programming off.
    std::vector<std::string> expected = {"C0", "C1", "C2"};
    for (const auto& page : PageCommands(bench.program, c.PageSize)) expected.push_back(page);
    expected.insert(expected.end(), {c.Fuses, "J9ME", "C5"});
    EXPECT_EQ(bench.Commands(), expected) << c.FileBytes;
    const std::string flash = bench.Flash();
    EXPECT_EQ(flash.substr(0, c.FileBytes), bench.program);
    // Whatever the file doesn't cover must still be in the erased state, FF. For the full-size
    // file both sides are empty strings, as substr accepts a position equal to the size.
    EXPECT_EQ(flash.substr(c.FileBytes), std::string(c.FlashBytes - c.FileBytes, '\xFF'));
    // Flash() takes this mutex itself, so it is locked here only after that call has returned.
    std::lock_guard lock(bench.avr->Mutex);
    EXPECT_TRUE(bench.avr->Locked);
    EXPECT_FALSE(bench.avr->Programming);
  }
}

TEST(AVRWriter, PagesAsTheControllerExpectsThem) {
  // 16384 bytes on an ATmega16: 128 pages of 128 bytes at 0000, 8000, 0001, ...
  TAvrBench big;
  TAVRWriter writer(big.device);
  ASSERT_TRUE(writer.WriteProgram(big.File(16384)));
  const auto commands = big.Commands();
  ASSERT_EQ(commands.size(), 3u + 128u + 3u);
  EXPECT_EQ(commands[3].substr(0, 8), "C3000080");
  EXPECT_EQ(commands[4].substr(0, 8), "C3800080");
  EXPECT_EQ(commands[5].substr(0, 8), "C3000180");
  // Index 130 is the last page: three commands come first, and page 127 starts at 127 * 128 =
  // 16256 = 0x3F80.
  EXPECT_EQ(commands[130].substr(0, 8), "C3803F80");

  // 100 bytes on an ATMega8: 64 bytes at 0, 36 at 64.
  TAvrBench small;
  small.SetProcessor(kATMega8, 8192);
  TAVRWriter eight(small.device);
  ASSERT_TRUE(eight.WriteProgram(small.File(100)));
  const auto sent = small.Commands();
  // Three commands before the pages, two pages, three after.
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[3], "C3000040" + hex::FromBytes(small.program.substr(0, 64)));
  EXPECT_EQ(sent[4], "C3400024" + hex::FromBytes(small.program.substr(64)));
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 5, sent.end()),
            (std::vector<std::string>{"C7EFC1", "J9ME", "C5"}));
  EXPECT_EQ(eight.ProcessorName(), "ATMega8");
}

TEST(AVRWriter, RefusedBeforeErasing) {
  struct TCase {
    const char* What;
    std::string Signature;
    size_t FileBytes;
    bool MakeFile;
    std::vector<std::string> Sent;
    const char* RefusalHas;  // nullptr: no refusal text
    const char* Processor;
  };
  // Problems with the file itself are found before anything is sent, so no command goes out and
  // the processor name stays empty. Size and type can be judged only after the signature is read,
  // hence C0 and C1, then C5 to leave programming mode. 16385 is one byte over the ATmega16's
  // flash.
  const std::vector<TCase> cases = {
      {"too large", kATmega16, 16385, true, {"C0", "C1", "C5"}, "(16385 байт) больше памяти программ ATmega16 (16384 байта)",
       "ATmega16"},
      {"unknown processor", std::string("\x1E\x95\x02", 3), 100, true, {"C0", "C1", "C5"}, nullptr,
       "Неизвестный процессор"},
      {"empty file", kATmega16, 0, true, {}, "пуст", ""},
      {"missing file", kATmega16, 0, false, {}, "не найден", ""},
  };
  for (const TCase& c : cases) {
    TAvrBench bench;
    bench.SetProcessor(c.Signature, 16384);
    TAVRWriter writer(bench.device);
    const std::string file = c.MakeFile ? bench.File(c.FileBytes) : bench.dir + "/none.bin";
    EXPECT_FALSE(writer.WriteProgram(file)) << c.What;
    EXPECT_EQ(bench.Commands(), c.Sent) << c.What;
    // A refusal is the writer's own decision and not a failed command, so the device's result
    // stays 0. The reason is in Refusal(), or, for an unknown processor, only in ProcessorName().
    EXPECT_EQ(bench.device.LastResult().Code, 0) << c.What;
    if (c.RefusalHas != nullptr) {
      EXPECT_NE(writer.Refusal().find(c.RefusalHas), std::string::npos) << c.What << ": " << writer.Refusal();
      EXPECT_NE(writer.Refusal().find(file), std::string::npos) << c.What;
    } else {
      EXPECT_EQ(writer.Refusal(), "") << c.What;
    }
    EXPECT_EQ(writer.ProcessorName(), c.Processor) << c.What;
    std::lock_guard lock(bench.avr->Mutex);
    EXPECT_EQ(bench.avr->Erases, 0) << c.What;
    EXPECT_FALSE(bench.avr->Programming) << c.What;
  }
}

TEST(AVRWriter, FailingPageStopsBeforeFusesAndLock) {
  TAvrBench bench;
  {
    std::lock_guard lock(bench.avr->Mutex);
    // 256 is the start of the third 128-byte page, so two pages are accepted before the failure.
    // 1000 bytes would need eight.
    bench.avr->RefusePageAt = 256;
  }
  TAVRWriter writer(bench.device);
  EXPECT_FALSE(writer.WriteProgram(bench.File(1000)));
  const auto sent = bench.Commands();
  ASSERT_EQ(sent.size(), 3u + 3u + 1u);  // C0 C1 C2, pages 0, 128, 256, C5
  EXPECT_EQ(sent[5].substr(0, 8), "C3000180");
  EXPECT_EQ(sent.back(), "C5");
  // The page's refusal stays what the window shows, though "C5" succeeded.
  EXPECT_EQ(bench.device.LastResult().Code, 102);
  std::lock_guard lock(bench.avr->Mutex);
  EXPECT_FALSE(bench.avr->Locked);
  EXPECT_TRUE(bench.avr->Fuses.empty());
  EXPECT_FALSE(bench.avr->Programming);
}

TEST(AVRWriter, StopDuringThePagesStillSwitchesProgrammingOff) {
  TAvrBench bench;
  int pages = 0;
  // Called before a command is executed; returning false keeps it off the line. The short-circuit
  // means only C3 commands are counted, so C0, C1 and C2 pass without moving pages.
  bench.device.OnBeforeExecute = [&](TCustomDevice*, uint8_t) {
    if (bench.device.LastCommand() != 0xC3 || ++pages != 3) return true;
    bench.device.Abort();  // "Прервать" pressed while the third page waits
    return false;
  };
  TAVRWriter writer(bench.device);
  EXPECT_FALSE(writer.WriteProgram(bench.File(1000)));
  const auto sent = bench.Commands();
  // Only two pages arrive, since the third was held back. C5 still has to get through after the
  // abort, or the AVR would be left in programming mode.
  ASSERT_EQ(sent.size(), 3u + 2u + 1u);
  EXPECT_EQ(sent.back(), "C5");
  EXPECT_EQ(bench.device.LastResult().Code, 6);  // the window shows no box for it
  std::lock_guard lock(bench.avr->Mutex);
  EXPECT_FALSE(bench.avr->Locked);
  EXPECT_FALSE(bench.avr->Programming);
}

TEST(AVRWriter, OutsideTechnologicalModeOnlyProgrammingIsAsked) {
  TAvrBench bench(false, false);
  TAVRWriter writer(bench.device);
  EXPECT_FALSE(writer.WriteProgram(bench.File(100)));
  // A refused C0 ends WriteProgram at once: no signature, no erase, and no C5 either, unlike
  // DetectType below.
  EXPECT_EQ(bench.Commands(), std::vector<std::string>{"C0"});
  EXPECT_EQ(bench.device.LastResult().Code, 103);

  // Identifying the type switches programming off even so; the refusal stays.
  bench.sim.ClearRequests();
  EXPECT_FALSE(writer.DetectType());
  EXPECT_EQ(bench.Commands(), (std::vector<std::string>{"C0", "C5"}));
  EXPECT_EQ(bench.device.LastResult().Code, 103);
}

TEST(AVRWriter, BinaryFramingWritesButCannotLock) {
  TAvrBench bench(true);
  TAVRWriter writer(bench.device);
  EXPECT_FALSE(writer.WriteProgram(bench.File(300)));
  const auto sent = bench.Commands();
  ASSERT_FALSE(sent.empty());
  // The fuses stand directly before C5, which shows that no "J9ME" was sent: the lock is refused
  // on the client's side, with code 10.
  EXPECT_EQ(sent[sent.size() - 2], "C79D87");
  EXPECT_EQ(sent.back(), "C5");
  EXPECT_EQ(bench.device.LastResult().Code, 10);
  // The user learns that the program and the fuses are in, and only the lock is not.
  EXPECT_EQ(bench.device.LastResult().Text,
            "Программа и FUSE-биты сопроцессора записаны, защита не установлена: Установка защиты AVR возможна "
            "только в протоколе ASCII");
  EXPECT_EQ(bench.Flash().substr(0, 300), bench.program);
  std::lock_guard lock(bench.avr->Mutex);
  EXPECT_FALSE(bench.avr->Locked);
}

TEST(AVRWriter, SignatureAndVersion) {
  TAvrBench bench;
  TAVRWriter writer(bench.device);
  ASSERT_TRUE(writer.DetectType());
  EXPECT_EQ(writer.Signature(), 234526u);
  EXPECT_EQ(writer.ProcessorName(), "ATmega16");
  EXPECT_EQ(bench.Commands(), (std::vector<std::string>{"C0", "C1", "C5"}));

  struct TCase {
    std::string Reply;  // after the status byte
    bool Ok;
    std::string Version;
    int Code;
  };
  // The reply is a length byte and then that many characters. Length 0 is a valid empty version; a
  // length of 5 with four characters, or no length byte at all, gives code 25. "\x04" is a
  // separate literal because the escape would otherwise swallow the digit 2.
  for (const TCase& c : {TCase{std::string("\x04" "2.07", 5), true, "2.07", 0},
                         TCase{std::string("\x00", 1), true, "", 0},
                         TCase{std::string("\x05" "2.07", 5), false, "", 25}, TCase{std::string(), false, "", 25}}) {
    // Each pass puts in a handler that answers with its own case. It holds c by reference, so it
    // may be called only within that pass.
    bench.sim.RegisterCommand(0xC8, [&c](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{0, c.Reply, false};
    });
    // A fresh writer per case, so a version read earlier cannot pass for the result of a failed
    // read.
    TAVRWriter reader(bench.device);
    EXPECT_EQ(reader.ReadVersion(), c.Ok) << hex::FromBytes(c.Reply);
    EXPECT_EQ(reader.Version(), c.Version);
    EXPECT_EQ(bench.device.LastResult().Code, c.Code);
  }
}

TEST(AVRWriter, ResultTextsAndUnknownFuses) {
  TAvrBench bench;
  TAVRWriter writer(bench.device);
  struct TCase {
    int Code;
    const char* Text;
    bool Ok;
  };
  // CheckResult replaces the text for codes 3 and 6 with the coprocessor's own wording and leaves
  // that of 103 alone.
  for (const TCase& c : {TCase{0, "OK", true}, TCase{3, "Нетехнологический режим или нет разрешения программирования", false},
                         TCase{6, "Аппаратная неисправность", false}, TCase{103, "как было", false}}) {
    // Codes 3 and 6 start with the text "OK", so the expected wording can come only from
    // CheckResult.
    bench.device.SetResult(c.Code, c.Code == 103 ? "как было" : "OK");
    EXPECT_EQ(writer.CheckResult(), c.Ok);
    EXPECT_EQ(bench.device.LastResult().Text, c.Text);
  }
  // No signature read: the fuses are refused without a command.
  EXPECT_FALSE(writer.WriteFuses());
  EXPECT_EQ(bench.device.LastResult().Code, 1);
  EXPECT_EQ(bench.device.LastResult().Text, "Неизвестный тип сопроцессора");
  EXPECT_TRUE(bench.Commands().empty());
}

}  // namespace
