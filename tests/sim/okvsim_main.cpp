// okvsim: the simulated controller for manual trials.
//
//   okvsim [--tcp PORT] [--address N] [--serial N] [--password TEXT] [--version TEXT]
//          [--baud N] [--image FILE] [--silent] [--split] [--bad-check] [--status N]
//          [--late MS] [--busy MS] [--interim N] [--close] [--after N] [--silent-after N] [--binary]
//          [--udp PORT] [--relay PORT --relay-id N [--relay-greeting TEXT]]
//          [--link-password TEXT [--link-prompt TEXT]] [--lkx]
//          [--boot-loader CODE [--in-loader] [--loader-close-at N] [--loader-restart-at N]]
//          [--clock-offset S] [--gsm] [--radio ztk|kwpd|ztk3|ztk4]
//          [--route N=HEX] [--route-status N=S]
//          [--no-2d] [--no-f9] [--meter-status N] [--records B=N:LENGTH]
//
// Without --tcp, --udp or --relay it serves a pseudo-terminal and prints the
// path to open; with --tcp it listens on 127.0.0.1:PORT (0: any free port) and
// prints the port. --udp serves datagrams on 127.0.0.1:PORT. --relay listens
// like --tcp but plays a relay that connects "OPEN" requests for device N.
// --link-password makes every TCP connection answer a password prompt first.
// --image loads a raw configuration image (.map) into the configuration memory.
// --binary speaks the binary framing instead of the ASCII one.
// --busy MS plays a controller that takes MS for each request, one at a
// time, so that requests sent faster queue up at it. --silent-after N
// answers N requests under the other switches, then nothing at all.
// --close closes the channel instead of answering; --after N answers the
// first N requests normally before the fault switches (--silent, --close,
// --late ...) take effect: a controller that freezes or drops midway.
// Without --lkx it plays a 3304.2LK controller (version 24.16: its service,
// memory and archive commands); --lkx plays a 3304.2LKX controller (16-bit
// adapter numbers, "AA", "E0") with its communication coprocessor (an
// ATmega16 programmed through "C0".."C8"). Either holds a cleared
// configuration (no base, no adapter, its header and descriptor checksums
// sound) unless --image gives one.
// The controller's clock runs; it starts at the PC's local time plus S
// seconds (--clock-offset, default 0). --gsm (with --lkx) puts a GSM modem on
// the main port (registered: "+CREG: 0,1") and one on the extra port
// (roaming: "+CREG: 0,5", which the modem test reports as not in the network)
// for the transit command and prints their lines.
// --boot-loader CODE: F8 with this write code enters the boot loader (firmware update);
// with --in-loader the controller starts in its loader, as one whose update
// was interrupted. --loader-close-at N closes the channel instead of
// answering block N; --loader-restart-at N restarts the controller in its
// loader instead (the loader waits for a new start; over --tcp the restart
// drops the connection).
// --radio TYPE (with --lkx) puts a radio network of that modem type behind the
// extra port: modems 1 to 8, roots 1 and 2, links 1-3, 3-4, 3-5, 2-6, 6-7;
// 8 hears nobody.
// --route N=HEX (with --lkx) makes route N's open and close ("25") answer
// with these bytes after the status (default 000301: done, frame 3, variant 1;
// 010200: not done at frame 2, variant 0; 0001: too short); --route-status
// N=S refuses route N with status byte S instead (5: not now).
// With --lkx every adapter poll is answered by a meter whose values change
// from poll to poll (BCD digits), and leaves the record date (the clock's
// time) in RAM at 1008. --no-2d refuses the poll with the adapter record
// ("2D") as an unknown command, as older firmware does; --meter-status N puts
// N in the meter's status byte (2: its serial number differs). --no-f9
// refuses the sender's live state ("F9") as an unknown command.
// --records B=N:LENGTH (may repeat) stores N sound records of
// LENGTH bytes in base B (1 to 8): the date first (year to second in BCD, an
// hour apart from record to record), zeros, and the block checksum last; the
// last written is record N.
// It runs until interrupted, then prints the number of requests served.
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/hex_text.h"
#include "link/hayes_peer.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lk_controller.h"
#include "sim/sim_lkx_commands.h"
#include "sim/sim_radio_network.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::cerr << "usage: okvsim [--tcp PORT] [--address N] [--serial N] [--password TEXT] [--version TEXT]\n"
               "              [--baud N] [--image FILE] [--silent] [--split] [--bad-check] [--status N]\n"
               "              [--late MS] [--busy MS] [--interim N] [--close] [--after N] [--silent-after N] [--binary]\n"
               "              [--udp PORT] [--relay PORT --relay-id N [--relay-greeting TEXT]]\n"
               "              [--link-password TEXT [--link-prompt TEXT]] [--lkx]\n"
               "              [--boot-loader CODE [--in-loader] [--loader-close-at N] [--loader-restart-at N]]\n"
               "              [--clock-offset S] [--gsm] [--radio ztk|kwpd|ztk3|ztk4]\n"
               "              [--route N=HEX] [--route-status N=S]\n"
               "              [--no-2d] [--no-f9] [--meter-status N] [--records B=N:LENGTH]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sim::TOkvSimulator simulator;
  sim::TSimFaults faults;
  const auto baseCommands = sim::RegisterBaseCommands(simulator);
  int tcpPort = -1;
  int udpPort = -1;
  int relayPort = -1;
  int relayId = -1;
  std::string linkPrompt = "password: ";
  std::string linkPassword;
  sim::TSimLKXController lkx;
  std::string versionText;
  int serial = -1;
  int address = -1;
  bool imageLoaded = false;
  long clockOffset = 0;
  bool gsm = false;
  int bootCode = -1;
  bool inLoader = false;
  int loaderCloseAt = -1;
  int loaderRestartAt = -1;
  std::string radio;
  // "--route" and "--route-status": route number and value, applied once the controller exists.
  std::vector<std::pair<int, std::string>> routeAnswers;
  std::vector<std::pair<int, uint8_t>> routeStatus;
  bool refuse2D = false;
  bool refuseF9 = false;
  int meterStatus = 0;
  struct TRecords {
    int Base, Count, Length;
  };
  std::vector<TRecords> records;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&]() { return std::stoi(value(), nullptr, 0); };
    try {
      if (arg == "--tcp") tcpPort = number();
      else if (arg == "--udp") udpPort = number();
      else if (arg == "--relay") relayPort = number();
      else if (arg == "--relay-id") relayId = number();
      else if (arg == "--relay-greeting") simulator.SetRelayGreeting(value());
      else if (arg == "--link-password") linkPassword = value();
      else if (arg == "--link-prompt") linkPrompt = value();
      else if (arg == "--address") {
        address = number();
        simulator.SetAddress(static_cast<uint8_t>(address));
      } else if (arg == "--serial") {
        serial = number();
        simulator.SetSerialNumber(static_cast<uint16_t>(serial));
      }
      else if (arg == "--password") simulator.SetPassword(value());
      else if (arg == "--version") versionText = value();
      else if (arg == "--baud") faults.BaudRate = number();
      else if (arg == "--silent") faults.Silent = true;
      else if (arg == "--split") faults.SplitBytes = true;
      else if (arg == "--bad-check") faults.WrongChecksum = true;
      else if (arg == "--status") faults.Status = static_cast<uint8_t>(number());
      else if (arg == "--late") faults.LateReplyMs = number();
      else if (arg == "--busy") faults.BusyReplyMs = number();
      else if (arg == "--close") faults.CloseOnRequest = true;
      else if (arg == "--after") faults.HealthyRequests = number();
      else if (arg == "--silent-after") faults.SilentAfterRequests = number();
      else if (arg == "--binary") simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
      else if (arg == "--lkx") lkx = sim::RegisterLKXController(simulator);
      else if (arg == "--clock-offset") clockOffset = number();
      else if (arg == "--gsm") gsm = true;
      else if (arg == "--boot-loader") bootCode = number();
      else if (arg == "--in-loader") inLoader = true;
      else if (arg == "--loader-close-at") loaderCloseAt = number();
      else if (arg == "--loader-restart-at") loaderRestartAt = number();
      else if (arg == "--radio") radio = value();
      else if (arg == "--route" || arg == "--route-status") {
        const std::string v = value();
        const size_t eq = v.find('=');
        if (eq == std::string::npos) return Usage();
        const int route = std::stoi(v.substr(0, eq), nullptr, 0);
        const std::string rest = v.substr(eq + 1);
        if (arg == "--route-status") {
          routeStatus.emplace_back(route, static_cast<uint8_t>(std::stoi(rest, nullptr, 0)));
        } else {
          const auto bytes = hex::ToBytes(rest);
          if (!bytes) return Usage();
          routeAnswers.emplace_back(route, *bytes);
        }
      }
      else if (arg == "--records") {
        TRecords r{};
        char tail = 0;
        if (std::sscanf(value().c_str(), "%d=%d:%d%c", &r.Base, &r.Count, &r.Length, &tail) != 3 || r.Base < 1 ||
            r.Base > 8 || r.Count < 1 || r.Count > 65535 || r.Length < 7 || r.Length > 30208)
          return Usage();
        records.push_back(r);
      }
      else if (arg == "--no-2d") refuse2D = true;
      else if (arg == "--no-f9") refuseF9 = true;
      else if (arg == "--meter-status") meterStatus = number();
      else if (arg == "--interim") {
        faults.InterimReplies = number();
        faults.InterimGapMs = 500;
      } else if (arg == "--image") {
        std::ifstream file(value(), std::ios::binary);
        if (!file) {
          std::cerr << "okvsim: cannot read the image file\n";
          return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        simulator.WriteMemory(sim::TSimMemory::Config, 0, bytes);
        imageLoaded = true;
      } else {
        return Usage();
      }
    } catch (const std::exception&) {
      return Usage();
    }
  }
  // Without --lkx it is a 3304.2LK controller.
  sim::TSimLKController lk;
  if (!lkx.Service) lk = sim::RegisterLKController(simulator);
  if (bootCode >= 0) {
    // After the controller's own commands, so that its E0 stays its own outside the loader.
    auto loader = std::make_shared<sim::TSimBootLoaderState>();
    loader->WriteCode = static_cast<uint16_t>(bootCode);
    loader->FirmwareBinary = std::find(argv + 1, argv + argc, std::string("--binary")) != argv + argc;
    loader->CloseAtBlock = loaderCloseAt;
    loader->RestartAtBlock = loaderRestartAt;
    loader->RestartDropsLink = tcpPort >= 0 || relayPort >= 0;
    if (inLoader) {
      loader->Active = true;
      simulator.SetFraming(std::make_unique<sim::TSimAsciiFraming>());
    }
    sim::RegisterBootLoader(simulator, loader);
  }
  const std::shared_ptr<sim::TSimLKServiceState> service = lkx.Service ? lkx.Service : lk.Service;
  const std::shared_ptr<sim::TSimArchiveState> archive = lkx.Archive ? lkx.Archive : lk.Archive;
  {
    // A controller the program accepts as it is: a supported version, every
    // driver installed, memory sizes of the edition, its serial number and
    // address in RAM where the identification reads them, and a cleared
    // configuration unless an image was given.
    std::lock_guard lock(service->Mutex);
    if (versionText.empty()) versionText = lkx.Service ? "24.16X" : "24.16";
    service->Version = versionText;
    service->Drivers.clear();
    for (int code = 1; code <= 262; ++code) service->Drivers.push_back(code);
    if (lkx.Service) service->EpromKB = 64;
    sim::TSimIdentity identity;
    if (serial >= 0) identity.SerialNumber = static_cast<uint16_t>(serial);
    if (address >= 0) identity.Address = static_cast<uint8_t>(address);
    identity.RamKB = service->RamKB;
    identity.EpromKB = service->EpromKB;
    identity.FlashKB = service->FlashKB;
    const std::string id{static_cast<char>(identity.SerialNumber & 0xFF), static_cast<char>(identity.SerialNumber >> 8),
                         static_cast<char>(identity.Address)};
    simulator.WriteMemory(sim::TSimMemory::Ram, 0x500, id);
    if (!imageLoaded)
      simulator.WriteMemory(sim::TSimMemory::Config, 0, sim::ClearedConfiguration(lkx.Service != nullptr, identity));
  }
  {
    std::lock_guard archiveLock(archive->Mutex);
    archive->RefuseSenderState = refuseF9;
  }
  if (lkx.LKX) {
    // A meter behind every adapter: BCD digits that move on with each poll.
    std::lock_guard pollLock(lkx.LKX->Mutex);
    lkx.LKX->PollDevice = [polls = 0, meterStatus](int adapter, const std::string& record) mutable {
      const int seed = (adapter >= 0 ? adapter : record.empty() ? 0 : static_cast<uint8_t>(record[0])) + polls++;
      std::string data(1, '\0');
      for (int k = 0; k < 160; ++k) {
        const int v = (seed + 7 * k) % 100;
        data += static_cast<char>((v / 10) << 4 | v % 10);
      }
      return data + static_cast<char>(meterStatus);
    };
    lkx.LKX->RefuseExternalPoll = refuse2D;
    lkx.LKX->RecordDateNow = true;
  }
  {
    // The clock runs from the PC's local time (plus the offset asked for).
    const time_t now = time(nullptr) + clockOffset;
    std::tm t{};
    localtime_r(&now, &t);
    const auto bcd = [](int v) { return static_cast<char>((v / 10 % 10) << 4 | v % 10); };
    std::lock_guard lock(baseCommands->Mutex);
    baseCommands->Clock = std::string{bcd(t.tm_sec), bcd(t.tm_min), bcd(t.tm_hour),
                                      bcd(t.tm_mday), bcd(t.tm_mon + 1), bcd(t.tm_year % 100)};
    baseCommands->ClockSetAt = std::chrono::steady_clock::now();
    baseCommands->ClockRuns = true;
  }
  std::unique_ptr<HayesPeer> mainModem, extraModem;
  if (gsm && lkx.Transit) {
    mainModem = std::make_unique<HayesPeer>(lkx.Transit->OpenLine(7));
    mainModem->On("CREG", "\r\n+CREG: 0,1\r\n\r\nOK\r\n");
    mainModem->On("COPS", "\r\n+COPS: 0,0,\"MegaFon\"\r\n\r\nOK\r\n");
    mainModem->On("CSQ", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
    extraModem = std::make_unique<HayesPeer>(lkx.Transit->OpenLine(6));
    extraModem->On("CREG", "\r\n+CREG: 0,5\r\n\r\nOK\r\n");
    extraModem->On("COPS", "\r\n+COPS: 0,0,\"Beeline\"\r\n\r\nOK\r\n");
    extraModem->On("CSQ", "\r\n+CSQ: 9,99\r\n\r\nOK\r\n");
    std::cout << "okvsim: GSM modems on " << lkx.Transit->LinePath(7) << " (main) and "
              << lkx.Transit->LinePath(6) << " (extra)" << std::endl;
  }
  if (!radio.empty()) {
    const char* names[] = {"ztk", "kwpd", "ztk3", "ztk4"};
    const auto it = std::find(std::begin(names), std::end(names), radio);
    if (it == std::end(names) || !lkx.Service) return Usage();
    auto network = std::make_shared<sim::TSimRadioNetwork>(static_cast<sim::TSimModemType>(it - std::begin(names)));
    for (int m = 1; m <= 8; ++m) network->AddModem(m, m <= 2);
    for (auto [a, b] : {std::pair{1, 3}, {3, 4}, {3, 5}, {2, 6}, {6, 7}}) network->Link(a, b);
    sim::RegisterRadioNetwork(simulator, network);
    std::cout << "okvsim: " << radio << " radio network behind the extra port" << std::endl;
  }
  if (!routeAnswers.empty() || !routeStatus.empty()) {
    if (!lkx.LKX) return Usage();
    std::lock_guard lock(lkx.LKX->Mutex);
    for (const auto& [route, answer] : routeAnswers) lkx.LKX->RouteAnswers[route] = answer;
    for (const auto& [route, status] : routeStatus) lkx.LKX->RouteStatus[route] = status;
  }
  if (!records.empty()) {
    std::lock_guard lock(archive->Mutex);
    for (const TRecords& r : records) sim::FillArchiveRecords(archive->Bases[r.Base - 1], r.Count, r.Length);
  }
  if (!versionText.empty()) simulator.SetVersionText(versionText);
  simulator.SetFaults(faults);
  if ((tcpPort >= 0) + (udpPort >= 0) + (relayPort >= 0) > 1 || (relayPort >= 0) != (relayId >= 0)) return Usage();
  simulator.SetLinkGreeting(linkPrompt, linkPassword);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  try {
    if (tcpPort >= 0)
      std::cout << "okvsim: listening on 127.0.0.1:" << simulator.StartTcp(tcpPort) << std::endl;
    else if (udpPort >= 0)
      std::cout << "okvsim: serving datagrams on 127.0.0.1:" << simulator.StartUdp(udpPort) << std::endl;
    else if (relayPort >= 0)
      std::cout << "okvsim: relay for device " << relayId << " listening on 127.0.0.1:"
                << simulator.StartRelay(relayId, relayPort) << std::endl;
    else
      std::cout << "okvsim: serving " << simulator.StartPty() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "okvsim: " << e.what() << "\n";
    return 1;
  }
  while (!g_stop) pause();
  simulator.Stop();
  std::cout << "okvsim: " << simulator.Requests().size() << " requests" << std::endl;
  return 0;
}
