// The LK controller as a gateway to the meters behind it: the transit
// exchange on a serial channel ("19"), the extended transit through an
// adapter's own link settings ("1A"), opening and closing routes ("25") and
// the poll of one configured adapter ("2D").
#include "editions/okv33042_lk_transit.h"

#include <algorithm>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/command_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/time_out_guard.h"
#include "controller/routes.h"
#include "controller/value_codec.h"

namespace {

constexpr uint64_t kAllParameters = (uint64_t{1} << 56) - 1;

// The meter's bytes of a transit reply: a length byte at `at`, then that many
// bytes. A reply too short for its length byte is refused (25).
bool TakeTransitData(const std::string& bytes, size_t at, std::string& data) {
  data.clear();
  if (bytes.size() < 3 || at >= bytes.size()) return true;
  const size_t length = static_cast<uint8_t>(bytes[at]);
  if (bytes.size() < at + 1 + length) return false;
  data = bytes.substr(at + 1, length);
  return true;
}

}  // namespace

void TOkv33042LK::TransitExchange(uint8_t Channel, int TxRate, int RxRate, uint8_t Protocol, uint8_t Parity,
                                  uint8_t InterfaceType, int Timeout, uint8_t Separator, int MaxBufSize,
                                  const std::string& Data, TTransitCmdResult& Result) {
  Result = TTransitCmdResult{};
  // The length travels in one byte.
  if (Data.size() > 255) {
    SetLastResult(StandardResultOf(10));
    Result.Result = LastResult();
    return;
  }
  DoAction(0, "Транзитная команда", 32, 1);
  DetailStart();
  // The adapters' time-out byte: 50 ms units, whole seconds past 6.35 s. A
  // time between two of its steps waits the longer one, never a shorter.
  const int timeout = static_cast<int>(AdapterTimeoutSteps().AtLeast(std::max(0, Timeout)));
  const int timeoutByte = EncodeAdapterTimeout(timeout / 50);
  std::string bytes;
  bytes += static_cast<char>(Channel);
  bytes += static_cast<char>(LKBaudRateIndex(TxRate));
  bytes += static_cast<char>(LKBaudRateIndex(RxRate));
  bytes += static_cast<char>(InterfaceType * 64 + (Parity & 3) + Protocol * 4);
  bytes += static_cast<char>(std::min(timeoutByte, 255));
  bytes += static_cast<char>(Separator);
  bytes += static_cast<char>(std::clamp(MaxBufSize, kTransitReplyMin, kTransitReplyMax));
  bytes += static_cast<char>(Data.size());
  bytes += Data;
  {
    TTimeOutGuard longer(*this, std::max(0, timeout));
    Execute("19" + hex::FromBytes(bytes), kTransitReply, 1, Transactions);
  }
  if (LastResult().Code == 0) {
    // Status, transit status, length, the meter's bytes.
    const std::string reply = HexToBytes(ReplyText());
    if (reply.size() >= 2) Result.Status = static_cast<uint8_t>(reply[1]) & 127;
    if (!TakeTransitData(reply, 2, Result.Data)) SetLastResult(StandardResultOf(25));
  }
  Result.Result = LastResult();
  DetailDone();
}

void TOkv33042LK::ExtendedTransitExchange(int Adapter, uint8_t Value, TTransitCmdResult& Result,
                                          const std::string& Data) {
  Result = TTransitCmdResult{};
  if (Data.size() > 255 || Adapter < 0 || Adapter > 255) {
    SetLastResult(StandardResultOf(10));
    Result.Result = LastResult();
    return;
  }
  DoAction(0, "Расширенная транзитная команда", 32, 1);
  DetailStart();
  std::string bytes;
  bytes += static_cast<char>(Adapter);
  bytes += static_cast<char>(Value);
  bytes += static_cast<char>(Data.size());
  bytes += Data;
  // The adapter's time-out counts 50 ms units.
  int extra = 0;
  if (const TOkv33042LKEprom* eprom = Eprom()) {
    if (Adapter < static_cast<int>(eprom->Adapters.size()))
      if (const TOkv33042SeriesAdapter* adapter = eprom->GetSeriesAdapter(Adapter)) extra = adapter->Timeout * 50;
  }
  {
    TTimeOutGuard longer(*this, std::max(0, extra));
    Execute("1A" + hex::FromBytes(bytes), kTransitReply, 1, Transactions);
  }
  if (LastResult().Code == 0) {
    // Status, length, the meter's bytes.
    const std::string reply = HexToBytes(ReplyText());
    if (!reply.empty()) Result.Status = static_cast<uint8_t>(reply[0]) & 127;
    if (!TakeTransitData(reply, 1, Result.Data)) SetLastResult(StandardResultOf(25));
  }
  Result.Result = LastResult();
  DetailDone();
}

bool TOkv33042LK::ExecuteRoute(int Route, int Variant, int Action, int Coprocessor, int& Frame, int& VariantReached) {
  int extra = 0;
  if (const TOkv33042LKEprom* eprom = Eprom())
    if (eprom->Routes) extra = eprom->Routes->OpeningWaitTime(Route);
  {
    TTimeOutGuard longer(*this, std::max(0, extra));
    Execute("25" + hex::Byte(static_cast<uint8_t>(Route)) + hex::Byte(static_cast<uint8_t>(Variant)) +
                hex::Byte(static_cast<uint8_t>(Action)) + hex::Byte(static_cast<uint8_t>(Coprocessor * 64)),
            kRouteReply, 1, Transactions);
  }
  if (LastResult().Code != 0) return false;
  // Status, outcome, the frame and the variant the controller reached.
  const std::string reply = HexToBytes(ReplyText());
  if (reply.size() != 4) return false;
  Frame = static_cast<uint8_t>(reply[2]);
  VariantReached = static_cast<uint8_t>(reply[3]);
  return reply[1] == '\0';
}

std::unique_ptr<TOkvDataBlock> TOkv33042LK::PollExternalDevice(int Index, const std::string& RequestHex) {
  DoAction(0, "Опрос внешнего устройства", 0, 2);
  // The request becomes part of the command text: only hex digits may go out.
  if (RequestHex.size() % 2 != 0 || !hex::IsHex(RequestHex)) {
    SetLastResult(StandardResultOf(10));
    return nullptr;
  }
  const TOkv33042LKEprom* eprom = Eprom();
  TCustomAdapter* adapter = eprom != nullptr ? eprom->GetAdapter(Index) : nullptr;
  auto* series = dynamic_cast<TOkv33042SeriesAdapter*>(adapter);
  DetailStartText("Опрос прибора #" + std::to_string(Index) + " (" + (adapter ? adapter->Caption() : "") + ")");
  int extra = 0;
  uint16_t multiplier = 5;
  if (series != nullptr) {
    extra = series->PollTime(kAllParameters);
    multiplier = 1;
  }
  {
    TTimeOutGuard longer(*this, std::max(0, extra));
    Execute("2D" + RequestHex, kPollReply, multiplier, Transactions);
  }
  std::unique_ptr<TOkvDataBlock> block = TakePollAnswer(adapter);
  DetailDone();
  return block;
}
