/*
 * Serves the basic controller commands from one shared TSimBaseState: clock, records, polls,
 * self-test, search and transit. Handlers lock its Mutex, answer mostly with values set
 * beforehand, and store what they received so that a test can check it. Malformed requests, where
 * checked, are refused before the state is touched. The clock is kept as a BCD time plus the
 * steady-clock instant at which it was set, and a read works out the present time from the two.
 */
#include "sim/sim_base_commands.h"

#include <ctime>

namespace sim {

namespace {

// Low byte first: 0x0102 is sent as 02 01.
std::string Word(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Reads a little-endian number of at most four bytes, stopping early where the text ends: 10 27
// gives 10000.
uint32_t Le(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

// Tens sit in the high half of the byte and units in the low half, so 0x59 stands for 59.
int FromBcd(char c) { return (static_cast<uint8_t>(c) >> 4) * 10 + (static_cast<uint8_t>(c) & 15); }
char ToBcd(int v) { return static_cast<char>((v / 10 % 10) << 4 | v % 10); }

// The BCD clock (second, minute, hour, day, month, year) Seconds later; a
// clock that holds no valid time stays as it is.
std::string AdvanceClock(const std::string& clock, long long seconds) {
  if (clock.size() != 6) return clock;
  std::tm t{};
  t.tm_sec = FromBcd(clock[0]);
  t.tm_min = FromBcd(clock[1]);
  t.tm_hour = FromBcd(clock[2]);
  t.tm_mday = FromBcd(clock[3]);
  // std::tm counts months from 0 and years from 1900, so the two-digit year 24 becomes 124, that
  // is 2024.
  t.tm_mon = FromBcd(clock[4]) - 1;
  t.tm_year = FromBcd(clock[5]) + 100;
  // timegm and gmtime_r both work in UTC, so no time zone or daylight shift slips in. One second
  // after 23:59:59 on 31.12.24 comes out as 00:00:00 on 01.01.25.
  const time_t base = timegm(&t);
  if (base == static_cast<time_t>(-1)) return clock;
  const time_t now = base + static_cast<time_t>(seconds);
  std::tm n{};
  gmtime_r(&now, &n);
  return std::string{ToBcd(n.tm_sec), ToBcd(n.tm_min), ToBcd(n.tm_hour),
                     ToBcd(n.tm_mday), ToBcd(n.tm_mon + 1), ToBcd(n.tm_year % 100)};
}

TSimReply Ok(std::string data = {}) { return TSimReply{0, std::move(data), false}; }
TSimReply BadFormat() { return TSimReply{1, {}, false}; }
TSimReply NoData() { return TSimReply{4, {}, false}; }

}  // namespace

std::shared_ptr<TSimBaseState> RegisterBaseCommands(TOkvSimulator& sim) {
  auto state = std::make_shared<TSimBaseState>();
  using R = const TSimRequest&;
  sim.RegisterCommand(0x01, [state](TOkvSimulator&, R) {
    std::lock_guard lock(state->Mutex);
    if (!state->ClockRuns) return Ok(state->Clock);
    // The stored time is not moved forward by a read, so the dropped fractions of a second do not
    // add up over many reads. A steady clock also ignores changes of the PC's time.
    const auto elapsed = std::chrono::steady_clock::now() - state->ClockSetAt;
    return Ok(AdvanceClock(state->Clock, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
  });
  sim.RegisterCommand(0x02, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 7) return BadFormat();
    std::lock_guard lock(state->Mutex);
    state->Clock = r.Command.substr(1);
    // Must change together with Clock; otherwise the time elapsed since the previous setting would
    // be added to the new one.
    state->ClockSetAt = std::chrono::steady_clock::now();
    return Ok();
  });
  sim.RegisterCommand(0x03, [state](TOkvSimulator&, R) {
    std::lock_guard lock(state->Mutex);
    return Ok(Word(state->CurrentRecord));
  });
  sim.RegisterCommand(0x04, [state](TOkvSimulator&, R) {
    std::lock_guard lock(state->Mutex);
    return Ok(Word(state->MaxRecords));
  });
  // Record number (2), offset (2), length (1): the length, then the bytes.
  sim.RegisterCommand(0x05, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 6) return BadFormat();
    std::lock_guard lock(state->Mutex);
    const auto record = state->Records.find(static_cast<int>(Le(r.Command, 1, 2)));
    if (record == state->Records.end()) return NoData();
    const size_t offset = Le(r.Command, 3, 2);
    const size_t length = static_cast<uint8_t>(r.Command[5]);
    // The range must lie wholly inside the record: for 20 bytes, offset 16 with length 4 passes
    // and length 5 gets status 2.
    if (offset + length > record->second.size()) return TSimReply{2, {}, false};
    return Ok(std::string(1, static_cast<char>(length)) + record->second.substr(offset, length));
  });
  sim.RegisterCommand(0x06, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 2) return BadFormat();
    std::lock_guard lock(state->Mutex);
    const auto answer = state->PollAnswers.find(static_cast<uint8_t>(r.Command[1]));
    // A number without a prepared answer gets status 4, which differs from an answer that is
    // present but empty.
    return answer == state->PollAnswers.end() ? NoData() : Ok(answer->second);
  });
  sim.RegisterCommand(0x2A, [state](TOkvSimulator&, R r) {
    if (r.Command.size() < 2) return BadFormat();
    std::lock_guard lock(state->Mutex);
    // Stored before the lookup, so the selection is kept even when the reply is status 4. The
    // answers are the same ones that 06 uses.
    state->LastSelection = r.Command.substr(2);
    const auto answer = state->PollAnswers.find(static_cast<uint8_t>(r.Command[1]));
    return answer == state->PollAnswers.end() ? NoData() : Ok(answer->second);
  });
  sim.RegisterCommand(0x2C, [state](TOkvSimulator&, R r) {
    std::lock_guard lock(state->Mutex);
    state->LastRawPoll = r.Command.substr(1);
    return Ok(state->RawPollAnswer);
  });
  sim.RegisterCommand(0x0B, [state](TOkvSimulator&, R) {
    std::lock_guard lock(state->Mutex);
    // Starting only counts; the result read through 0C is SelfTestByte, whatever the count.
    ++state->SelfTestsStarted;
    return Ok();
  });
  sim.RegisterCommand(0x0C, [state](TOkvSimulator&, R) {
    std::lock_guard lock(state->Mutex);
    return Ok(std::string(1, static_cast<char>(state->SelfTestByte)));
  });
  sim.RegisterCommand(0x0D, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 8 || r.Command[1] != '\x06') return BadFormat();
    std::lock_guard lock(state->Mutex);
    // No search takes place: the criteria are kept and FoundRecord is returned.
    state->LastSearch = r.Command.substr(1);
    return Ok(Word(state->FoundRecord));
  });
  // Channel, two speed codes, parity, time-out, separator, buffer size, length, bytes.
  sim.RegisterCommand(0x19, [state](TOkvSimulator&, R r) {
    // The size is tested first so that byte 8, the length, can be read. Three bytes to send make a
    // command of 12.
    if (r.Command.size() < 9 || r.Command.size() != 9u + static_cast<uint8_t>(r.Command[8])) return BadFormat();
    std::lock_guard lock(state->Mutex);
    state->LastTransit = r.Command.substr(1);
    // The transit's own status travels in the data, so the command itself succeeds with 0 even
    // when the transit reports a failure. The answer's length takes one byte, so keep it within
    // 255 bytes.
    return Ok(std::string(1, static_cast<char>(state->TransitStatus)) +
              std::string(1, static_cast<char>(state->TransitAnswer.size())) + state->TransitAnswer);
  });
  sim.RegisterCommand(0xFE, [state](TOkvSimulator&, R) {
    std::lock_guard lock(state->Mutex);
    ++state->FeCount;
    return TSimReply{0, {}, true};
  });
  return state;
}

}  // namespace sim
