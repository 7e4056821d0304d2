#include "sim/sim_lk_archive.h"

#include <chrono>
#include <thread>

namespace sim {

namespace {

std::string Word(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

uint32_t Le(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

uint8_t At(const std::string& bytes, size_t k) { return k < bytes.size() ? static_cast<uint8_t>(bytes[k]) : 0; }

TSimReply Ok(std::string data = {}) { return TSimReply{0, std::move(data), false}; }
TSimReply BadFormat() { return TSimReply{1, {}, false}; }
TSimReply BadParameters() { return TSimReply{2, {}, false}; }
TSimReply NoData() { return TSimReply{4, {}, false}; }

// Bytes `count` from `offset` of record `n`, behind the count byte.
TSimReply RecordPiece(const TSimArchive* archive, size_t n, size_t offset, size_t count) {
  if (archive == nullptr || n >= archive->Records.size()) return NoData();
  const std::string& record = archive->Records[n];
  if (offset + count > record.size()) return BadParameters();
  return Ok(std::string(1, static_cast<char>(count)) + record.substr(offset, count));
}

// The first record whose date bytes are `date`.
TSimReply Search(const TSimArchive* archive, const std::string& date) {
  if (archive == nullptr) return NoData();
  for (size_t n = 0; n < archive->Records.size(); ++n)
    if (archive->Records[n].compare(0, date.size(), date) == 0) return Ok(Word(static_cast<uint32_t>(n)));
  return NoData();
}

}  // namespace

std::shared_ptr<TSimArchiveState> RegisterLKArchiveCommands(TOkvSimulator& sim) {
  auto state = std::make_shared<TSimArchiveState>();
  using THandlerBody = std::function<TSimReply(TSimArchiveState&, const std::string&)>;
  // Every command records its parameters and may have its reply cut short.
  const auto add = [&sim, state](uint8_t code, THandlerBody body) {
    sim.RegisterCommand(code, [state, code, body](TOkvSimulator&, const TSimRequest& r) {
      std::unique_lock lock(state->Mutex);
      const std::string p = r.Command.substr(1);
      state->Received[code].push_back(p);
      TSimReply reply = body(*state, p);
      const auto cut = state->CutReplies.find(code);
      if (cut != state->CutReplies.end() && reply.Data.size() > cut->second) reply.Data.resize(cut->second);
      if (code == 0xB2 || code == 0xB3) {
        const int delay = state->ClearDelayMs;
        lock.unlock();
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      }
      return reply;
    });
  };
  const auto base = [](TSimArchiveState& s, int b) -> TSimArchive* {
    const auto it = s.Bases.find(b);
    return it == s.Bases.end() ? nullptr : &it->second;
  };
  const auto area = [](TSimArchiveState& s, int b, int a) -> TSimArchive* {
    const auto it = s.Adapters.find({b, a});
    return it == s.Adapters.end() ? nullptr : &it->second;
  };

  // "83" base: current record. "93" base adapter: the adapter's.
  add(0x83, [base](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 1) return BadFormat();
    const TSimArchive* a = base(s, At(p, 0));
    return a ? Ok(Word(a->CurrentRecord)) : NoData();
  });
  add(0x93, [area](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 2) return BadFormat();
    const TSimArchive* a = area(s, At(p, 0), At(p, 1));
    return a ? Ok(Word(a->CurrentRecord)) : NoData();
  });
  // "84" base: the number of records the base holds.
  add(0x84, [base](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 1) return BadFormat();
    const TSimArchive* a = base(s, At(p, 0));
    return a ? Ok(Word(a->MaxRecords)) : NoData();
  });
  // "85" base, record (2), offset (2), count.
  add(0x85, [base](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 6) return BadFormat();
    return RecordPiece(base(s, At(p, 0)), Le(p, 1, 2), Le(p, 3, 2), At(p, 5));
  });
  // "95" base, adapter, record (2), offset (1), count.
  add(0x95, [area](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 6) return BadFormat();
    return RecordPiece(area(s, At(p, 0), At(p, 1)), Le(p, 2, 2), At(p, 4), At(p, 5));
  });
  // "8D" base, length, date bytes (length - 1 of them) and a zero byte.
  add(0x8D, [base](TSimArchiveState& s, const std::string& p) {
    if (p.size() < 3 || p.size() != 2u + At(p, 1)) return BadFormat();
    return Search(base(s, At(p, 0)), p.substr(2, p.size() - 3));
  });
  // "9D" base, adapter, length, date bytes and a zero byte.
  add(0x9D, [area](TSimArchiveState& s, const std::string& p) {
    if (p.size() < 4 || p.size() != 3u + At(p, 2)) return BadFormat();
    return Search(area(s, At(p, 0), At(p, 1)), p.substr(3, p.size() - 4));
  });
  // "9B" base, adapter: size, kind, start (3), count (2), current (2).
  add(0x9B, [area](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 2) return BadFormat();
    const TSimArchive* a = area(s, At(p, 0), At(p, 1));
    if (a == nullptr) return NoData();
    std::string data;
    data += static_cast<char>(a->RecordSize);
    data += static_cast<char>(a->MemoryKind);
    data += Word(a->StartAddress) + static_cast<char>(a->StartAddress >> 16 & 0xFF);
    data += Word(a->RecordCount) + Word(a->CurrentRecord);
    return Ok(data);
  });
  // "9C" base, count, adapters: the group's memory kind, then 8 bytes each
  // (zeros for an adapter outside the base).
  add(0x9C, [area](TSimArchiveState& s, const std::string& p) {
    if (p.size() < 2 || p.size() != 2u + At(p, 1)) return BadFormat();
    std::string data(1, static_cast<char>(s.GroupMemoryKind));
    for (size_t j = 0; j < At(p, 1); ++j) {
      const TSimArchive* a = area(s, At(p, 0), At(p, 2 + j));
      TSimArchive none;
      if (a == nullptr) a = &none;
      data += static_cast<char>(a->RecordSize);
      data += Word(a->StartAddress) + static_cast<char>(a->StartAddress >> 16 & 0xFF);
      data += Word(a->RecordCount) + Word(a->CurrentRecord);
    }
    return Ok(data);
  });
  // "92" base, first (2), adapter (2), count (2): the count of bitmap bytes, then the bits.
  add(0x92, [base, area](TSimArchiveState& s, const std::string& p) {
    if (p.size() != 7) return BadFormat();
    const int b = At(p, 0);
    const size_t first = Le(p, 1, 2);
    const TSimArchive* a = area(s, b, static_cast<int>(Le(p, 3, 2)));
    if (a == nullptr) a = base(s, b);
    if (a == nullptr) return NoData();
    const size_t count = Le(p, 5, 2);
    std::string bits((count + 7) / 8, '\0');
    for (size_t k = 0; k < count; ++k)
      if (first + k < a->Present.size() && a->Present[first + k]) bits[k / 8] = static_cast<char>(bits[k / 8] | 1 << (k % 8));
    return Ok(std::string(1, static_cast<char>(bits.size())) + bits);
  });
  // "9F" base, count (2), mask; "15" base, mask length, mask: taken as they come.
  add(0x9F, [](TSimArchiveState&, const std::string& p) { return p.size() >= 3 ? Ok() : BadFormat(); });
  add(0x15, [](TSimArchiveState&, const std::string& p) {
    return p.size() >= 2 && p.size() == 2u + At(p, 1) ? Ok() : BadFormat();
  });
  // "B2" key, base as two decimal digits (one byte of hex text); "B3" adds the mask.
  add(0xB2, [](TSimArchiveState&, const std::string& p) { return p.size() == 2 ? Ok() : BadFormat(); });
  add(0xB3, [](TSimArchiveState&, const std::string& p) {
    return p.size() >= 3 && p.size() == 3u + At(p, 2) ? Ok() : BadFormat();
  });
  // "19" channel, rates, mode, time-out, separator, max, length, data.
  add(0x19, [](TSimArchiveState& s, const std::string& p) {
    if (p.size() < 8 || p.size() != 8u + At(p, 7)) return BadFormat();
    const std::string answer = s.TransitDevice ? s.TransitDevice(p.substr(8)) : s.TransitAnswer;
    std::string data(1, static_cast<char>(s.TransitStatus));
    data += static_cast<char>(answer.size());
    return Ok(data + answer);
  });
  // "1A" adapter, value, length, data: length and the answer.
  add(0x1A, [](TSimArchiveState& s, const std::string& p) {
    if (p.size() < 3 || p.size() != 3u + At(p, 2)) return BadFormat();
    const std::string answer = s.TransitDevice ? s.TransitDevice(p.substr(3)) : s.TransitAnswer;
    return Ok(std::string(1, static_cast<char>(answer.size())) + answer);
  });
  // "F9": the sender's live state.
  add(0xF9, [](TSimArchiveState& s, const std::string&) {
    return s.RefuseSenderState ? BadFormat() : Ok(s.SenderState);
  });
  // "25" route, variant, action, coprocessor.
  add(0x25, [](TSimArchiveState& s, const std::string& p) { return p.size() == 4 ? Ok(s.RouteReply) : BadFormat(); });
  // "2D" the adapter record of the poll.
  add(0x2D, [](TSimArchiveState& s, const std::string&) { return Ok(s.PollAnswer); });
  return state;
}

}  // namespace sim
