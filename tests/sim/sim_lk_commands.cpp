#include "sim/sim_lk_commands.h"

#include <algorithm>

#include "common/hex_text.h"

namespace sim {

namespace {

uint32_t Le(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

// A memory read: address of `addressSize` bytes and a count; the reply is the
// count and the bytes. Inside a batch it is answered without faults.
TSimReply Read(TOkvSimulator& sim, const TSimRequest& r, TSimMemory kind, size_t addressSize, TSimLKState* faults) {
  const std::string& p = r.Command;
  if (p.size() != 1 + addressSize + 1) return TSimReply{1, {}, false};
  const uint32_t address = Le(p, 1, addressSize);
  const size_t count = static_cast<uint8_t>(p[1 + addressSize]);
  if (address + count > sim.MemorySize(kind)) return TSimReply{2, {}, false};
  std::string data = sim.ReadMemory(kind, address, count);
  uint8_t echoed = static_cast<uint8_t>(count);
  uint8_t status = 0;
  if (faults != nullptr) {
    std::lock_guard lock(faults->Mutex);
    if (faults->RefuseFrom >= 0 && static_cast<int64_t>(address + count) > faults->RefuseFrom) return TSimReply{2, {}, false};
    if (faults->ReadFaultCount != 0) {
      if (faults->ReadFaultCount > 0) --faults->ReadFaultCount;
      if (faults->ReadLengthDelta > 0) data.append(static_cast<size_t>(faults->ReadLengthDelta), '\x5A');
      if (faults->ReadLengthDelta < 0)
        data.resize(data.size() - std::min(data.size(), static_cast<size_t>(-faults->ReadLengthDelta)));
      echoed = static_cast<uint8_t>(echoed + faults->ReadCountDelta);
      status = faults->ReadStatus;
    }
  }
  return TSimReply{status, std::string(1, static_cast<char>(echoed)) + data, false};
}

}  // namespace

std::shared_ptr<TSimLKState> RegisterLKCommands(TOkvSimulator& sim) {
  auto state = std::make_shared<TSimLKState>();
  struct TKind {
    uint8_t Code;
    TSimMemory Memory;
    size_t AddressSize;
  };
  for (const TKind kind : {TKind{0x09, TSimMemory::Ram, 3}, TKind{0xED, TSimMemory::Flash, 3},
                           TKind{0x07, TSimMemory::Config, 2}, TKind{0xB0, TSimMemory::Iram, 1}}) {
    // On the wire the faults apply; inside a batch the same read runs without them.
    sim.RegisterCommand(kind.Code, [state, kind](TOkvSimulator& s, const TSimRequest& r) {
      return Read(s, r, kind.Memory, kind.AddressSize, state.get());
    });
  }

  // "AA", bytes of the rest (count, sequence, entries), command count,
  // sequence number, then per command its length byte and bytes. Every
  // command is answered by a frame of status 0 whose data are: the sequence
  // number, the reply index, the length of the command's reply, the reply
  // (its status and data).
  sim.RegisterCommand(0xAA, [state](TOkvSimulator& s, const TSimRequest& r) {
    const std::string& p = r.Command;
    std::vector<int> order;
    {
      std::lock_guard lock(state->Mutex);
      if (!state->BatchKnown) return TSimReply{1, {}, false};
      order = state->ReplyOrder;
    }
    if (p.size() < 4 || p.size() != 2u + static_cast<uint8_t>(p[1])) return TSimReply{1, {}, false};
    const size_t count = static_cast<uint8_t>(p[2]);
    TSimBatch batch;
    batch.Sequence = static_cast<uint8_t>(p[3]);
    size_t at = 4;
    for (size_t j = 0; j < count; ++j) {
      if (at >= p.size()) return TSimReply{2, {}, false};
      const size_t n = static_cast<uint8_t>(p[at]);
      if (n == 0 || at + 1 + n > p.size()) return TSimReply{2, {}, false};
      batch.Commands.push_back(hex::FromBytes(std::string_view(p).substr(at + 1, n)));
      at += 1 + n;
    }
    if (at != p.size()) return TSimReply{2, {}, false};

    std::vector<TSimReply> answers;
    for (const std::string& command : batch.Commands) {
      TSimRequest inner;
      inner.Address = r.Address;
      inner.Sender = r.Sender;
      inner.CommandHex = command;
      inner.Command = *hex::ToBytes(command);
      // The reads inside a batch are answered as they are.
      TSimReply answer;
      switch (inner.Code()) {
        case 0x09: answer = Read(s, inner, TSimMemory::Ram, 3, nullptr); break;
        case 0xED: answer = Read(s, inner, TSimMemory::Flash, 3, nullptr); break;
        case 0x07: answer = Read(s, inner, TSimMemory::Config, 2, nullptr); break;
        case 0xB0: answer = Read(s, inner, TSimMemory::Iram, 1, nullptr); break;
        default: answer = s.Dispatch(inner); break;
      }
      answers.push_back(std::move(answer));
    }
    if (order.size() != count) {
      order.resize(count);
      for (size_t j = 0; j < count; ++j) order[j] = static_cast<int>(j);
    }
    std::vector<std::pair<uint8_t, std::string>> frames;
    std::lock_guard lock(state->Mutex);
    state->Batches.push_back(batch);
    for (int index : order) {
      if (index < 0 || static_cast<size_t>(index) >= count) continue;
      const TSimReply& answer = answers[static_cast<size_t>(index)];
      if (answer.Silent) continue;
      const std::string own = std::string(1, static_cast<char>(answer.Status)) + answer.Data;
      std::string data;
      data += static_cast<char>(batch.Sequence);
      data += static_cast<char>(index);
      data += static_cast<char>(own.size());
      data += own;
      const auto drop = state->DropReplies.find(batch.Commands[static_cast<size_t>(index)]);
      if (drop != state->DropReplies.end() && drop->second != 0) {
        if (drop->second > 0) --drop->second;
        if (state->HoldDropped) s.HoldBack(s.FrameReply(r.Sender, s.Address(), 0, data));
        continue;
      }
      frames.emplace_back(0, std::move(data));
    }
    s.AnswerWithFrames(std::move(frames));
    return TSimReply{};
  });
  return state;
}

}  // namespace sim
