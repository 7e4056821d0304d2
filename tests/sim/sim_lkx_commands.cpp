/*
 * Simulates the LKX edition's own commands on top of the LK memory commands, mostly by answering
 * from tables that a test fills in. A handler checks the request's length, notes its parameters
 * where tests want them, then locks the state and builds the reply. The poll commands share one
 * routine that picks the answer and leaves the record date in RAM. Registration order matters for
 * "2D", which falls back on the handler that was there before.
 */
#include "sim/sim_lkx_commands.h"

#include <ctime>

#include "common/hex_text.h"

namespace sim {

namespace {

uint32_t Le(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  // Low byte first, with bytes past the end read as zero: 34 12 gives 0x1234. Size must stay at 4
  // or below to keep the shift within 32 bits.
  for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

std::string Word(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

TSimReply Ok(std::string data) { return TSimReply{0, std::move(data), false}; }
TSimReply Bad() { return TSimReply{1, {}, false}; }

int Bcd(int v) { return (v / 10 % 10) << 4 | v % 10; }

// Call with the state locked. An answered poll leaves its record date in RAM.
TSimReply PollReply(TOkvSimulator& sim, const TSimLKXState& state, int adapter, const std::string& record = {}) {
  // A refusal returns before the date is written, so a refused poll leaves RAM as it was.
  const auto status = state.PollStatus.find(adapter);
  if (status != state.PollStatus.end() && status->second != 0) return TSimReply{status->second, {}, false};
  // A fixed answer for the adapter wins over the device; with neither, the reply has status 0 and
  // no data. Polls by record come in as adapter -1 and so can be given a fixed answer under that
  // key.
  const auto it = state.PollAnswers.find(adapter);
  std::string answer;
  if (it != state.PollAnswers.end())
    answer = it->second;
  else if (state.PollDevice)
    answer = state.PollDevice(adapter, record);
  // The clock takes precedence over a fixed RecordDate; with neither set, RAM is left alone.
  if (state.RecordDateNow) {
    const time_t now = time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the remainder and the added 1; minute 59
    // is stored as 0x59.
    const int fields[] = {t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    std::string date;
    for (int f : fields) date += static_cast<char>(Bcd(f));
    sim.WriteMemory(TSimMemory::Ram, 1008, date);
  } else if (!state.RecordDate.empty()) {
    sim.WriteMemory(TSimMemory::Ram, 1008, state.RecordDate);
  }
  return Ok(answer);
}

}  // namespace

std::shared_ptr<TSimLKXState> RegisterLKXCommands(TOkvSimulator& sim) {
  auto state = std::make_shared<TSimLKXState>();
  state->LK = RegisterLKCommands(sim);
  using R = const TSimRequest&;
  // Keeps the parameters of a command for the tests.
  auto note = [state](R r) {
    // The lock ends with this call. Handlers must call note before they lock the state themselves,
    // because the mutex is not recursive.
    std::lock_guard lock(state->Mutex);
    state->Commands.push_back(r.CommandHex);
  };

  // "08" address (2) count data: the configuration memory, every write noted.
  sim.RegisterCommand(0x08, [state](TOkvSimulator& s, R r) {
    const std::string& p = r.Command;
    if (p.size() < 4) return Bad();
    const uint32_t address = Le(p, 1, 2);
    const size_t count = static_cast<uint8_t>(p[3]);
    // A write may end exactly at the top: in 65536 bytes, address 0xFFF0 takes 16 bytes, while 17
    // get status 2. A count that does not match the data gets the same status.
    if (p.size() != 4 + count || address + count > s.MemorySize(TSimMemory::Config)) return TSimReply{2, {}, false};
    s.WriteMemory(TSimMemory::Config, address, p.substr(4));
    // Reached by accepted writes alone, so refused ones do not show up in ConfigWrites.
    std::lock_guard lock(state->Mutex);
    state->ConfigWrites.push_back({address, static_cast<uint32_t>(count)});
    return Ok({});
  });

  sim.RegisterCommand(0xE0, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 1) return Bad();
    std::lock_guard lock(state->Mutex);
    return Ok(std::string(1, static_cast<char>(state->StateBlock.size())) + state->StateBlock);
  });

  // "06" A (2): the adapter's answer.
  sim.RegisterCommand(0x06, [state, note](TOkvSimulator& s, R r) {
    if (r.Command.size() != 3) return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    return PollReply(s, *state, static_cast<int>(Le(r.Command, 1, 2)));
  });
  // "2A" A (2) selection: the adapter's answer.
  sim.RegisterCommand(0x2A, [state, note](TOkvSimulator& s, R r) {
    if (r.Command.size() < 3) return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    return PollReply(s, *state, static_cast<int>(Le(r.Command, 1, 2)));
  });
  // "2C" record (22): a poll by the record sent, not the stored one.
  sim.RegisterCommand(0x2C, [state, note](TOkvSimulator& s, R r) {
    if (r.Command.size() != 23) return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    // The two zero bytes go along with a refusal as well as with status 0 when no device is set.
    if (state->RawPollStatus != 0 || !state->PollDevice) return TSimReply{state->RawPollStatus, std::string(2, '\0'), false};
    return PollReply(s, *state, -1, r.Command.substr(1));
  });
  // "2D" record (32): a poll by the whole record sent; without a device of
  // its own the archive commands' answer.
  TOkvSimulator::THandler archivePoll = sim.Handler(0x2D);
  // The earlier handler was fetched before this call replaces it, so the archive commands must be
  // registered first to serve as the fallback.
  sim.RegisterCommand(0x2D, [state, note, archivePoll](TOkvSimulator& s, R r) {
    bool own = false;
    {
      // Decided in a scope of its own: the lock must be gone before note takes it again, and the
      // fallback runs without it.
      std::lock_guard lock(state->Mutex);
      if (state->RefuseExternalPoll) return TSimReply{1, {}, false};
      own = state->PollDevice && r.Command.size() == 33;
    }
    if (!own) return archivePoll ? archivePoll(s, r) : TSimReply{1, {}, false};
    note(r);
    std::lock_guard lock(state->Mutex);
    return PollReply(s, *state, -1, r.Command.substr(1));
  });
  // "93" base A (2): the adapter's current record.
  sim.RegisterCommand(0x93, [state, note](TOkvSimulator&, R r) {
    if (r.Command.size() != 4) return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    // An adapter not in the map reads as 0, and the lookup adds it, so this needs the lock even
    // though it looks like a read.
    return Ok(Word(state->CurrentRecords[static_cast<int>(Le(r.Command, 2, 2))]));
  });
  // "95" base A (2) N (2) offset length: a piece of the adapter's record N.
  sim.RegisterCommand(0x95, [state, note](TOkvSimulator&, R r) {
    if (r.Command.size() != 8) return Bad();
    note(r);
    const int a = static_cast<int>(Le(r.Command, 2, 2)), n = static_cast<int>(Le(r.Command, 4, 2));
    const size_t offset = static_cast<uint8_t>(r.Command[6]), length = static_cast<uint8_t>(r.Command[7]);
    std::lock_guard lock(state->Mutex);
    // An unknown pair becomes an empty record, from which any piece longer than 0 is refused with
    // status 2.
    const std::string& record = state->Records[{a, n}];
    if (offset + length > record.size()) return TSimReply{2, {}, false};
    return Ok(std::string(1, static_cast<char>(length)) + record.substr(offset, length));
  });
  // "9C" base count A (2) ...: memory kind, then per adapter its record size,
  // start (3), record count and current record.
  sim.RegisterCommand(0x9C, [state, note](TOkvSimulator&, R r) {
    // Two bytes per adapter after the count: two adapters make a command of 7 bytes.
    if (r.Command.size() < 3 || r.Command.size() != 3 + 2 * static_cast<size_t>(static_cast<uint8_t>(r.Command[2])))
      return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    std::string data(1, static_cast<char>(state->InfoMemoryKind));
    for (size_t j = 3; j < r.Command.size(); j += 2) {
      const uint32_t a = Le(r.Command, j, 2);
      data += static_cast<char>(16);
      // Made up from the adapter number so that entries differ: adapter 5 gets start 00 05 00 and
      // record count 6.
      const uint32_t start = a * 256;
      data += Word(start) + std::string(1, static_cast<char>(start >> 16 & 0xFF));
      data += Word(a + 1) + Word(state->CurrentRecords[static_cast<int>(a)]);
    }
    return Ok(data);
  });
  // "9D" base A (2) D dates "00": the record found.
  sim.RegisterCommand(0x9D, [state, note](TOkvSimulator&, R r) {
    // Base, adapter and dates are not looked at; FoundRecord answers any request that is long
    // enough.
    if (r.Command.size() < 6) return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    return Ok(Word(state->FoundRecord));
  });
  // "25" route (2) variant action coprocessor.
  sim.RegisterCommand(0x25, [state, note](TOkvSimulator&, R r) {
    if (r.Command.size() != 6) return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    const int route = static_cast<int>(Le(r.Command, 1, 2));
    // A nonzero status goes first, then the route's own answer, then the common RouteAnswer.
    if (const auto status = state->RouteStatus.find(route); status != state->RouteStatus.end() && status->second != 0)
      return TSimReply{status->second, {}, false};
    const auto it = state->RouteAnswers.find(route);
    return Ok(it != state->RouteAnswers.end() ? it->second : state->RouteAnswer);
  });
  // "1A" A (2) value length data: the meter's answer.
  sim.RegisterCommand(0x1A, [state, note](TOkvSimulator&, R r) {
    if (r.Command.size() < 5 || r.Command.size() != 5 + static_cast<size_t>(static_cast<uint8_t>(r.Command[4])))
      return Bad();
    note(r);
    std::lock_guard lock(state->Mutex);
    return Ok(std::string(1, static_cast<char>(state->TransitAnswer.size())) + state->TransitAnswer);
  });
  return state;
}

TSimLKXController RegisterLKXController(TOkvSimulator& sim) {
  TSimLKXController controller;
  controller.Service = RegisterLKServiceCommands(sim);
  // Must come before RegisterLKXCommands, which keeps the "2D" handler it finds as its fallback.
  controller.Archive = RegisterLKArchiveCommands(sim);
  controller.LKX = RegisterLKXCommands(sim);
  controller.Transit = RegisterTransitLines(sim);
  controller.Avr = RegisterAvr(sim);
  return controller;
}

}  // namespace sim
