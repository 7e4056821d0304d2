// The explorer's path tests through the controller: one path, a root modem,
// the replay that opens the way to a root, the adapter test behind a path,
// the many-node commands and the reset of a KWPD modem.
#include <algorithm>
#include <chrono>

#include "app/frame_helpers.h"
#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "controller/route_description.h"
#include "controller/routes.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "editions/transit_port.h"
#include "adapters/series_adapter.h"
#include "service/okv33049.h"
#include "service/ztk_explorer.h"
#include "service/ztk_frames.h"

namespace {

// An opened root counts as open for this long after its last use; OpenRoot renews the stamp on
// each hit, so steady testing through one root opens it once.
constexpr uint64_t kRootMemoryMs = 60000;

// What the transit settings and the recording take from the route entry and variant.
bool StopCode(int Code) { return Code != 0 && Code != 105; }

// Keeps the low eight bits, so 300 becomes 2C and -1 becomes FF.
char Byte(int Value) { return static_cast<char>(Value & 0xFF); }

// A steady clock, so a change of the wall clock can't age or refresh the memory of the opened
// root.
uint64_t SteadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

// Var and First are set together or both stay null, so a non-null Var is enough to read First.
// Both point into the device's own image and hold only as long as its routes stay unchanged.
struct TZTKExplorer::TResolved {
  // Zero is also the fallback, so look at HasEntry before taking this as the tested route's own.
  int ImageRoute = 0;
  int Variant = 0;
  const TOkvRoute* Var = nullptr;      // nullptr: no route, or a variant without Connect frames
  const TFrameStore* First = nullptr;  // its first Connect frame
  bool HasEntry = false;               // the route entry names an image route
  bool Record = false;                 // the result is recorded
};

// Looks up the image route and variant behind a path, falling back to number 0 for either one that
// doesn't resolve, so that an unknown path still gets usable line settings. With three image
// routes, an entry naming route 5 gives HasEntry false and ImageRoute 0.
TZTKExplorer::TResolved TZTKExplorer::Resolve(int RouteIndex, int VariantIndex) const {
  TResolved res;
  const TOkv33042LKXEprom* eprom = device_ != nullptr ? device_->Eprom() : nullptr;
  const TOkvRoutes* routes = eprom != nullptr && eprom->HasRoutes() ? eprom->Routes.get() : nullptr;
  const TZTKRoute* entry = Routes.Route(RouteIndex);
  res.HasEntry = entry != nullptr && entry->ImageRoute >= 0 && routes != nullptr && entry->ImageRoute < routes->Count();
  res.ImageRoute = res.HasEntry ? entry->ImageRoute : 0;
  // The fallback to route 0 still needs a route 0: an empty table ends here.
  if (routes == nullptr || res.ImageRoute >= routes->Count()) return res;
  const auto& variants = routes->Routes[static_cast<size_t>(res.ImageRoute)].Variants;
  const bool hasVariant = VariantIndex >= 0 && VariantIndex < static_cast<int>(variants.size());
  res.Variant = hasVariant ? VariantIndex : 0;
  // Both numbers must have resolved by themselves; a test run on fallback settings must not be
  // recorded under another variant.
  res.Record = res.HasEntry && hasVariant;
  // Guards the index below when the route has no variants and the fallback 0 points past the end.
  if (res.Variant >= static_cast<int>(variants.size())) return res;
  const TOkvRoute& variant = variants[static_cast<size_t>(res.Variant)];
  if (variant.Connect.empty()) return res;
  res.First = routes->Frames.GetFrame(variant.Connect.front());
  if (res.First != nullptr) res.Var = &variant;
  return res;
}

// A fixed part plus a part for each hop. Three hops take 250 * 3 + 1350 = 2100 for mtZTK, and 400
// * 3 + 1000 + 2000 = 4200 for mtKWPD in open-root mode.
int TZTKExplorer::PathTimeOut(int Hops) const {
  switch (ModemType) {
    case mtZTK: return 250 * Hops + 1350;
    case mtKWPD: return 400 * Hops + 1000 + (OpenRootMode ? 2000 : 0);
    case mtZTKv3: return 200 * Hops + 200;
    default: return 1000 * Hops + 1500;
  }
}

// Creates the port on first use and keeps it. The settings made here stay for its lifetime; those
// that depend on the path are rewritten by SetupTransit before each test.
void TZTKExplorer::EnsurePort() {
  if (transitPort_) return;
  transitPort_ = TTransitPort::CreateWithDevice(device_);
  transitPort_->DataBits = 8;
  transitPort_->Parity = 0;
  transitPort_->Settings.InterfaceType = 2;
}

// Writes the whole path-dependent set each time, because ModemReset leaves its short limits behind
// in the same settings object.
void TZTKExplorer::SetupTransit(const TResolved& Route, int Hops) {
  TTransitPortSettings& s = transitPort_->Settings;
  s.Channel = Route.Var != nullptr ? Route.Var->Channel : 6;
  // Only the low four bits of the speed code index the rate table. First may be read here since
  // Var is never set without it.
  s.SetBaudRate(Route.Var != nullptr ? kRouteRates[static_cast<size_t>(Route.First->SpeedCode & 15)] : 9600);
  s.Protocol = Route.Var != nullptr ? Route.First->Format : 0;
  s.TimeOut = PathTimeOut(Hops);
  s.Separator = ModemType == mtZTK ? 10 : 255;
  s.MaxBufSize = 255;
  s.UseLK = true;
  s.UseRoute = false;
  s.UseLKX = false;
  s.ExtRoute = false;
  s.DeviceTimeOut = device_->TimeOut();
  s.DeviceProtocol = device_->BinaryProtocol() ? 1 : 0;
}

// Returns false only when the transit itself failed. A silent modem gives true with an empty
// Reply, so callers must test for both. The failure flag stays set until a command clears it,
// which is how EndCommand learns of a loss deep inside a batch.
bool TZTKExplorer::Exchange(const std::string& Frame, std::string& Reply) {
  transitPort_->Send(Frame);
  Reply.clear();
  if (transitPort_->Result.Result.Code != 0) {
    linkFailed_ = true;
    return false;
  }
  Reply = transitPort_->Result.Data;
  return true;
}

// Supplies a separate device object used only to decode replies, so that checking a modem's answer
// doesn't overwrite the result held by device_. It is kept between calls and rebuilt when the
// modem type changes.
TOkv33042& TZTKExplorer::CheckDevice(int Root) {
  if (!checkDevice_ || checkType_ != ModemType) {
    checkType_ = ModemType;
    if (ModemType == mtZTKv3) {
      auto device = std::make_unique<TOkv33049_ZTK_3>();
      device->SetBinaryProtocol(true);
      device->SetModemAddress(kAnyModem);
      checkDevice_ = std::move(device);
    } else if (ModemType == mtZTK4) {
      checkDevice_ = std::make_unique<TOkv33049_ZTK_4>();
    } else {
      checkDevice_ = std::make_unique<TOkv33042>();
      checkDevice_->SetDeviceId(255);
      checkDevice_->SetCurrentSenderId(0);
      // Among the types that reach this branch, only mtZTK talks in text frames.
      checkDevice_->SetBinaryProtocol(ModemType != mtZTK);
    }
  }
  // A ZTK-4 reply names the root it comes through: the root of the path under test.
  if (auto* ztk4 = dynamic_cast<TOkv33049_ZTK_4*>(checkDevice_.get())) ztk4->SetModemAddress(Root);
  return *checkDevice_;
}

// Decodes a reply and reports its text and code. True means only that the check replaced the
// starting code; the caller still has to compare Code with 0 and Text with the answer it expects.
bool TZTKExplorer::CheckReply(const std::string& Reply, int Root, int Sender, std::string& Text, int& Code) {
  TOkv33042& device = CheckDevice(Root);
  device.SetCurrentSenderId(Sender);
  // Code 3 is planted before the check. If it is still there afterwards, the reply counts as not
  // valid.
  device.SetResult(3, "");
  std::string buffer = Reply;
  device.CheckReceivedData(buffer);
  Code = device.LastResult().Code;
  Text = device.ReplyText();
  return Code != 3;
}

// Tells a batch to end. Code 105 doesn't stop it: a path whose adapter gave that code is marked
// and the next one is tried.
bool TZTKExplorer::Stopped() const { return device_ == nullptr || StopCode(device_->LastResult().Code); }

// ------------------------------------------------------------------ frames

namespace {

// The frames of one path test and the answers they need. Expected is compared as a prefix of the
// decoded text, CloseExpected mostly as the whole text. For mtZTK4 the answers are raw bytes, for
// the other types hex digits.
struct TTestFrames {
  std::string Path;
  std::string Expected;
  std::string Close;          // empty: none
  std::string CloseExpected;
};

std::string Hex(const std::vector<int>& Path) { return hex::FromBytes(PathBytes(Path, false)); }

std::string Lo(int Number) { return std::string(1, Byte(Number)); }
// Low byte first: 300 is sent as 2C 01.
std::string Wide(int Number) { return std::string{Byte(Number), Byte(Number >> 8)}; }

// Builds the request that opens the path and, where the type has one, the request that closes it.
// Path must hold the root and at least one more modem; RunPathTest handles a lone root before it
// gets here.
TTestFrames PathFrames(int Type, const std::vector<int>& Path, int S, bool AdapterTest) {
  TTestFrames f;
  // The number of hops, one less than the number of modems. For the path 5, 7, 9 it is 2: the KWPD
  // frame sends n - 1 = 1, the other types send n + 1 = 3.
  const int n = static_cast<int>(Path.size()) - 1;
  const int p0 = Path.front();
  switch (Type) {
    case mtZTK:
      f.Path = ZtkTextFrame(hex::Byte(static_cast<uint8_t>(p0)) + hex::Byte(static_cast<uint8_t>(S)) + "8A010000" +
                            hex::Byte(static_cast<uint8_t>(n + 1)) + Hex(Path));
      f.Expected = "0081";
      break;
    case mtKWPD:
      f.Path = FrameBinaryRequest(Lo(p0) + Lo(S) + std::string("\x12\x03\x05\xA8\x61\x05", 6) + Lo(n - 1) +
                                  PathBytes(Path, false));
      f.Expected = "0004";
      // The explicit length keeps the zero bytes; built from the bare literal, the string would
      // end before the first of them.
      f.Close = FrameBinaryRequest(Lo(p0) + Lo(S) + std::string("\x12\x82\x00\x00", 4));
      f.CloseExpected = "0006";
      break;
    case mtZTKv3:
      // The literal begins with a zero byte, so without its length it would give an empty string.
      f.Path = FrameBinaryRequest(Wide(p0) + Lo(S) + std::string("\x00\x80\x05", 3) + Lo(n + 1) +
                                  PathBytes(Path, true));
      f.Expected = "00";
      f.Close = FrameBinaryRequest(Wide(p0) + Lo(S) + std::string("\x00\x85", 2));
      f.CloseExpected = "00";
      break;
    default: {
      // The adapter test uses another command byte, another expected answer and a close frame; the
      // plain test has nothing to close.
      const char b = AdapterTest ? '\x82' : '\xAA';
      // The length field counts the bytes from the sender on: sender, command, 05, 1E and the
      // count make five, and each modem adds two. Three modems give 2 * 3 + 5 = 11.
      f.Path = Ztk4Frame("\x02" + Wide(p0) + Wide(2 * (n + 1) + 5) + Lo(S) + b + std::string("\x05\x1E", 2) +
                         Lo(n + 1) + PathBytes(Path, true));
      // One real zero byte is expected for the adapter test, not an empty string, which would
      // match any text.
      f.Expected = std::string(1, AdapterTest ? '\x00' : '\xAB');
      if (AdapterTest) {
        f.Close = Ztk4Frame("\x02" + Wide(p0) + Wide(2) + Lo(S) + '\x85');
        f.CloseExpected = std::string(1, '\x00');
      }
      break;
    }
  }
  return f;
}

// The root test's frame and the start its reply text must have.
std::pair<std::string, std::string> RootFrame(int Type, int P0, int S) {
  // The default branch serves mtZTKv3; RunRootTest returns for mtZTK4 before it asks for a frame.
  switch (Type) {
    case mtZTK:
      return {ZtkTextFrame(hex::Byte(static_cast<uint8_t>(P0)) + hex::Byte(static_cast<uint8_t>(S)) + "0A01"), "0081"};
    case mtKWPD:
      return {FrameBinaryRequest(Lo(P0) + Lo(S) + "\x0A"), "00"};
    default:
      return {FrameBinaryRequest(Wide(P0) + Lo(S) + std::string("\x00\x0A", 2)), "00"};
  }
}

// A text shorter than Start compares unequal, so a cut-off reply doesn't match.
bool StartsWith(const std::string& Text, const std::string& Start) { return Text.compare(0, Start.size(), Start) == 0; }

}  // namespace

// ---------------------------------------------------------------- one path

int TZTKExplorer::TestPath(int RouteIndex, int VariantIndex, const std::vector<int>& Path) {
  // Callers outside a batch get an abort as a result code. The batch methods call RunPathTest
  // directly, so there the exception can end the whole walk.
  try {
    return RunPathTest(RouteIndex, VariantIndex, Path);
  } catch (const TAbort&) {
    return prAborted;
  }
}

// Runs one test in a fixed order: settings, opening of the root, then the path request, the
// adapter poll and the close, repeated as set. It returns a result code and throws TAbort on a
// user's abort or on a link lost during the root test.
int TZTKExplorer::RunPathTest(int RouteIndex, int VariantIndex, const std::vector<int>& Path) {
  if (device_ == nullptr || Path.empty()) return prNoAnswer;
  EnsurePort();
  // The sender number after the device's current one, wrapping from 255 to 0. The request and the
  // check of its reply must use the same number.
  const int s = (device_->CurrentSenderId() + 1) & 0xFF;
  const TResolved route = Resolve(RouteIndex, VariantIndex);
  const int hops = static_cast<int>(Path.size()) - 1;
  // Must come before OpenRoot, which sends through these settings and restores the timeout it
  // finds here.
  SetupTransit(route, hops);
  const int p0 = Path.front();
  // A root that can't be opened ends the test before anything is recorded for the variant.
  if (OpenRootMode && !OpenRoot(p0)) return prNoAnswer;
  if (hops == 0) return RunRootTest(p0);

  int adapter = -1;
  std::string record;
  // Without a real entry the image route is the fallback 0, and its adapter would say nothing
  // about this path. When preparation fails, the plain path test runs instead.
  const bool adapterTest = Settings.TestAdapter && route.HasEntry && PrepareAdapterTest(route, hops, adapter, record);
  const TTestFrames frames = PathFrames(ModemType, Path, s, adapterTest);
  const bool close = Settings.CloseRoute && !frames.Close.empty();
  // A setting of zero or less still gives one attempt.
  const int retries = std::max(1, Settings.Retries);

  int result = prPassed;
  // Attempts go on only while the result is a pass: with 3 set, the path has to answer three times
  // in a row, and the first failure ends the loop.
  for (int attempt = 0; attempt < retries && result == prPassed; ++attempt) {
    std::string reply;
    if (!Exchange(frames.Path, reply)) {
      result = prLinkFailed;
      break;
    }
    // Silence sets no device error here, so a batch marks the node and moves on.
    if (reply.empty()) {
      result = prNoAnswer;
      break;
    }
    std::string text;
    int code = 3;
    const bool valid = CheckReply(reply, p0, s, text, code);
    // A reply whose check failed (ZTK-4 CRC) proves nothing about the path.
    if (!valid || code != 0 || !StartsWith(text, frames.Expected)) {
      result = prNoAnswer;
      // A ZTK-4 modem answering 02 is busy, not lost: the batch goes on.
      if (ModemType == mtZTK4 && !(valid && text == std::string(1, '\x02'))) device_->SetResult(1, "ошибка");
      break;
    }
    if (adapterTest) {
      device_->PollExternalDevice(adapter, record);
      const int pollCode = device_->LastResult().Code;
      // The user's abort has to leave the whole batch, not just this path.
      if (pollCode == 6) throw TAbort{};
      if (pollCode != 0) {
        result = prAdapterFailed;
        // After 105 the opened route is still closed below; the changed result then ends the loop.
        // Other poll errors leave at once.
        if (pollCode != 105) break;
      }
    }
    if (close && (ModemType != mtZTK4 || adapterTest)) {
      if (!Exchange(frames.Close, reply)) {
        result = prLinkFailed;
        break;
      }
      if (reply.empty()) {
        result = prNoCloseAnswer;
        break;
      }
      // An unexpected close reply matters only for mtZTK4. There it sets a device error, which
      // stops a batch, while the path keeps the result it already has.
      const bool closeValid = CheckReply(reply, p0, s, text, code);
      if ((!closeValid || text != frames.CloseExpected) && ModemType == mtZTK4 &&
          !(closeValid && text == std::string(1, '\x02'))) {
        device_->SetResult(1, "ошибка");
        break;
      }
    }
  }
  if (route.Record) {
    // prNoAnswer is the one result stored as false. A path whose adapter failed did answer and is
    // stored as true; a TAbort has left before this point and stores nothing.
    Routes.SetVariantResult(RouteIndex, VariantIndex, result != prNoAnswer);
    if (OnResultsRecorded) OnResultsRecorded();
  }
  return result;
}

// Tests the root alone, with no hops behind it. An mtZTK4 root passes without an exchange.
int TZTKExplorer::RunRootTest(int Root) {
  if (ModemType == mtZTK4) return prPassed;
  const int s = (device_->CurrentSenderId() + 1) & 0xFF;
  const auto [frame, expected] = RootFrame(ModemType, Root, s);
  const int retries = std::max(1, Settings.Retries);
  for (int attempt = 0; attempt < retries; ++attempt) {
    std::string reply;
    // A lost link throws here, so a batch ends at once; the flag set by Exchange lets EndCommand
    // show the reason.
    if (!Exchange(frame, reply)) throw TAbort{};
    if (reply.empty()) return prNoAnswer;
    std::string text;
    int code = 3;
    if (!CheckReply(reply, Root, s, text, code) || code != 0 || !StartsWith(text, expected)) return prNoAnswer;
  }
  return prPassed;
}

// Replays the recorded Connect frames that lead to a root. True also covers the cases with nothing
// to replay, such as no root record or no matching variant in the image, so the test then goes
// ahead directly. Needs the port and its settings to be ready.
bool TZTKExplorer::OpenRoot(int Root) {
  // TickCount, when set, replaces the clock.
  const uint64_t now = TickCount ? TickCount() : SteadyMs();
  // The time slides with use: requests at 0, 50 and 100 seconds need a single opening, though the
  // last comes more than 60 seconds after the first.
  if (Root == openedRoot_ && now - openedAt_ < kRootMemoryMs) {
    openedAt_ = now;
    return true;
  }
  // Another root forgets the one opened before: the way to it is opened again.
  if (Root != openedRoot_) ForgetOpenedRoot();
  const int at = Roots.IndexOf(std::to_string(Root));
  if (at < 0 || Roots.Record(at).FrameCount < 1) return true;
  const TZTKRootRecord& root = Roots.Record(at);
  const TOkv33042LKXEprom* eprom = device_->Eprom();
  if (eprom == nullptr || !eprom->HasRoutes() || root.Route >= eprom->Routes->Count()) return true;
  const auto& variants = eprom->Routes->Routes[static_cast<size_t>(root.Route)].Variants;
  if (root.Variant < 0 || root.Variant >= static_cast<int>(variants.size())) return true;
  const TIntArray& connect = variants[static_cast<size_t>(root.Variant)].Connect;

  TTransitPortSettings& s = transitPort_->Settings;
  // The frames below bring their own timeouts; the path's timeout is put back afterwards, also
  // when the replay failed.
  const int savedTimeOut = s.TimeOut;
  bool ok = true;
  // Stops at the recorded count or at the end of the variant's list, whichever is shorter, and
  // after the first failure.
  for (int i = 0; i < root.FrameCount && i < static_cast<int>(connect.size()) && ok; ++i) {
    const TFrameStore* frame = eprom->Routes->Frames.GetFrame(connect[static_cast<size_t>(i)]);
    if (frame == nullptr) continue;
    const std::string expected = HexToBytes(frame->Answer);
    s.TimeOut = frame->Timeout * 50;
    // The limit is the exact length of the stored answer, or 255 when the frame has none and its
    // reply isn't compared.
    s.MaxBufSize = expected.empty() ? 255 : static_cast<int>(expected.size());
    std::string reply;
    if (!Exchange(HexToBytes(frame->Request), reply)) {
      // The controller's own error stays: it ends a batch and is shown.
      ok = false;
    } else if (!expected.empty() && reply != expected) {
      // A wrong answer sets a device error, so Stopped ends a batch instead of testing more paths
      // behind a closed root.
      device_->SetResult(1, "ошибка");
      ok = false;
    }
  }
  s.TimeOut = savedTimeOut;
  s.MaxBufSize = 255;
  // Only a complete replay is remembered. The stamp is the time taken on entry, so the memory runs
  // from the start of the opening.
  if (ok) {
    openedRoot_ = Root;
    openedAt_ = now;
  }
  return ok;
}

// Builds the 32-byte adapter record for polling through the tested path. On true, Adapter is its
// index and Record its 64 hex digits; on false the caller must use neither.
bool TZTKExplorer::PrepareAdapterTest(const TResolved& Route, int Hops, int& Adapter, std::string& Record) {
  const TOkv33042LKXEprom* eprom = device_->Eprom();
  if (eprom == nullptr) return false;
  Adapter = FindAdapterByRoute(*eprom, Route.ImageRoute);
  if (Adapter < 0) return false;
  // The changed record is built from a copy: the live adapter never changes.
  TOkv33042LKX copy;
  copy.SetEprom(*eprom);
  TOkv33042SeriesAdapter* adapter = copy.Eprom() != nullptr ? copy.Eprom()->GetSeriesAdapter(Adapter) : nullptr;
  if (adapter == nullptr) return false;
  adapter->Route = -1;
  adapter->Speed = static_cast<uint8_t>(Route.First != nullptr ? Route.First->SpeedCode : 5);
  static const int kPerHop[] = {5, 30, 4, 20};
  static const int kBase[] = {27, 40, 24, 30};
  // Types above 3 share the last column of the two tables.
  const int type = std::clamp(ModemType, 0, 3);
  // At index 1 with three hops this is 30 * 3 + 40 = 130.
  adapter->Timeout = kPerHop[type] * Hops + kBase[type];
  imageText_.clear();
  copy.BuildImage(imageText_);
  // Two hex digits stand for a byte and a record takes 32 bytes, so adapter 2 begins 128 digits
  // after the base address's own position.
  const size_t at = 2 * static_cast<size_t>(copy.AdapterBaseAddr() + 32 * Adapter);
  // An image too short to hold the full record gives no adapter test, rather than a cut record.
  if (imageText_.size() < at + 64) return false;
  Record = imageText_.substr(at, 64);
  return true;
}

// ------------------------------------------------------- many-node commands

void TZTKExplorer::BeginCommand() { linkFailed_ = false; }

// The callback, when set, takes the place of the message box.
void TZTKExplorer::Message(const std::string& Text) {
  if (ShowMessage)
    ShowMessage(Text);
  else
    UserInterface().MessageBox(Text, "", mb::Ok);
}

void TZTKExplorer::EndCommand() {
  // A lost controller link ends the command: its reason is shown once; a
  // user's abort (6) shows nothing.
  if (linkFailed_ && device_ != nullptr) device_->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
  linkFailed_ = false;
}

// Tests one node and sets its image. An abort is turned into a result here, so loops that call
// this must look at the device code or the progress to know when to end.
int TZTKExplorer::TestNodeInner(TZTKNode* Node) {
  const TZTKNodeData* data = Node->Data.get();
  // Nodes of non-zero origin keep the found image even when only their adapter failed.
  const int origin = data != nullptr ? data->Origin : 0;
  int result = prNoAnswer;
  try {
    result = RunPathTest(data != nullptr ? data->RouteIndex : -1, data != nullptr ? data->VariantIndex : -1,
                         NodePath(Node));
  } catch (const TAbort&) {
    result = prAborted;
  }
  if (result == prPassed)
    SetNodeImage(Node, origin != 0 ? kZTKImageFound : kZTKImageRead);
  else if (result == prAdapterFailed)
    SetNodeImage(Node, origin != 0 ? kZTKImageFound : kZTKImageAdapterFailed);
  else
    SetNodeImage(Node, kZTKImageFailed);
  return result;
}

int TZTKExplorer::TestNode(TZTKNode* Node, bool WithProgress) {
  if (Node == nullptr || device_ == nullptr) return prNoAnswer;
  BeginCommand();
  int result = prNoAnswer;
  {
    // The inner scope removes the progress display before EndCommand may show an error.
    TZTKProgressShown shown(WithProgress ? Progress : nullptr, 1, device_);
    result = TestNodeInner(Node);
  }
  EndCommand();
  return result;
}

// Walks the subtree depth first and tests each child, also below modems that failed. Path holds
// the numbers down to Node and is restored on a normal return. False means an abort through the
// progress; after a device error it returns true, and the level above ends by its own Stopped
// check.
bool TZTKExplorer::TestChildren(TZTKNode* Node, std::vector<int>& Path) {
  const size_t depth = Path.size();
  for (int k = 0; k < Node->Count(); ++k) {
    TZTKNode* child = Node->Child(k);
    // Drops the previous sibling: with 1 in Path and children 4 and 7, the tests run on 1, 4 and
    // then 1, 7.
    Path.resize(depth);
    Path.push_back(child->Number().value_or(-1));
    Tree.Selected = child;
    Changed(child);
    const TZTKNodeData* data = child->Data.get();
    const int result =
        RunPathTest(data != nullptr ? data->RouteIndex : -1, data != nullptr ? data->VariantIndex : -1, Path);
    Tree.Selected = nullptr;
    Changed(child);
    // Leaves before the image is set, so a child whose test was cut short keeps its earlier mark.
    if (result == prLinkFailed || Stopped()) break;
    if (Progress != nullptr && Progress->Aborted()) return false;
    if (Progress != nullptr) Progress->StepIt();
    if (result == prPassed)
      SetNodeImage(child, data != nullptr && data->Origin != 0 ? kZTKImageFound : kZTKImageRead);
    else if (result == prAdapterFailed)
      SetNodeImage(child, kZTKImageAdapterFailed);
    else
      SetNodeImage(child, kZTKImageFailed);
    if (!TestChildren(child, Path)) return false;
    if (Stopped()) break;
  }
  Path.resize(depth);
  return true;
}

// Tests what lies below Node, not Node itself; its path is only the start of the others.
void TZTKExplorer::TestFromNodeInner(TZTKNode* Node) {
  std::vector<int> path = NodePath(Node);
  try {
    TestChildren(Node, path);
  } catch (const TAbort&) {
    // Ends the whole test; the reason, if any, is shown by the command.
  }
}

void TZTKExplorer::TestFromNode(TZTKNode* Node) {
  if (Node == nullptr || device_ == nullptr) return;
  BeginCommand();
  TestFromNodeInner(Node);
  EndCommand();
}

void TZTKExplorer::TestBranch(TZTKNode* Node) {
  if (Node == nullptr || device_ == nullptr) return;
  BeginCommand();
  {
    TZTKProgressShown shown(Progress, Node->Count() + 1, device_);
    TestFromNodeInner(Node);
  }
  EndCommand();
}

void TZTKExplorer::TestAll() {
  if (device_ == nullptr) return;
  BeginCommand();
  {
    TZTKProgressShown shown(Progress, Tree.Count() + 1, device_);
    for (int k = 0; k < Tree.RootCount(); ++k) {
      TestFromNodeInner(Tree.Root(k));
      // TestFromNodeInner swallows both kinds of ending, so they are looked up again here before
      // the next root.
      if (Stopped() || (Progress != nullptr && Progress->Aborted())) break;
    }
  }
  EndCommand();
}

void TZTKExplorer::ContinueTest(TZTKNode* Node) {
  if (Node == nullptr || device_ == nullptr) return;
  BeginCommand();
  {
    TZTKProgressShown shown(Progress, Tree.Count(), device_);
    // Goes on in tree order past the end of Node's branch, into the later branches and roots.
    for (TZTKNode* node = Node; node != nullptr; node = Tree.GetNext(node)) {
      if (node->Level() < 1) continue;
      if (Progress != nullptr) Progress->SetPosition(Tree.AbsoluteIndex(node));
      Tree.Selected = node;
      Changed(node);
      TestNodeInner(node);
      // Stricter than Stopped: here 105 ends the run as well.
      if (device_->LastResult().Code != 0 || (Progress != nullptr && Progress->Aborted())) break;
    }
  }
  EndCommand();
}

void TZTKExplorer::TestAllPathsTo(int Number) {
  if (device_ == nullptr) return;
  BeginCommand();
  const std::string text = std::to_string(Number);
  for (TZTKNode* node = Tree.GetFirst(); node != nullptr; node = Tree.GetNext(node)) {
    // The same modem may hang in several places; each such node is another path to it. Roots are
    // left out.
    if (node->Level() == 0 || node->Text != text) continue;
    Tree.Selected = node;
    Changed(node);
    {
      TZTKProgressShown shown(Progress, 1, device_);
      TestNodeInner(node);
    }
    if (device_->LastResult().Code != 0) break;
  }
  EndCommand();
}

// ------------------------------------------------------------- KWPD reset

void TZTKExplorer::ModemReset(TZTKNode* Node) {
  // Opens the path to the modem and then sends it the reset; a root gets the reset directly.
  if (Node == nullptr || device_ == nullptr || ModemType != mtKWPD) return;
  const auto message = [this](const std::string& text) { Message(text); };
  const std::vector<int> path = NodePath(Node);
  const int n = static_cast<int>(path.size()) - 1;
  const TZTKNodeData* data = Node->Data.get();
  EnsurePort();
  SetupTransit(Resolve(data != nullptr ? data->RouteIndex : -1, data != nullptr ? data->VariantIndex : -1), n);
  const int s = device_->CurrentSenderId() & 0xFF;
  // For a root this frame is built but not sent, so its count of n - 1 matters only from one hop
  // up.
  const std::string open = FrameBinaryRequest(Lo(path.front()) + Lo(s) + std::string("\x12\x04\x05\x10\x27\x03", 6) +
                                              Lo(n - 1) + PathBytes(path, false));
  // Addressed to the last modem of the path, not to the root as the opening frame is.
  const std::string reset = FrameBinaryRequest(Lo(path.back()) + Lo(s) + "\xE3");
  TTransitPortSettings& settings = transitPort_->Settings;
  std::string reply;
  // Sends the reset without judging the reply, hence the one-byte limit and short timeout. The
  // failure flag is cleared so that a missing answer isn't taken for a lost link.
  const auto sendReset = [&] {
    settings.MaxBufSize = 1;
    settings.TimeOut = 50;
    Exchange(reset, reply);
    linkFailed_ = false;
  };
  if (n == 0) {
    sendReset();
    return;
  }
  const int retries = std::max(1, Settings.Retries);
  for (int attempt = 0; attempt < retries; ++attempt) {
    settings.MaxBufSize = 255;
    if (!Exchange(open, reply)) {
      linkFailed_ = false;
      // The error is shown here directly, as this method doesn't run between BeginCommand and
      // EndCommand.
      message("Ошибка связи с регистратором: " + transitPort_->Result.Result.Text);
      return;
    }
    if (reply.empty()) {
      message("Нет ответа от корневого модема");
      return;
    }
    std::string text;
    int code = 3;
    // Only a reply that fails its check leads to another attempt; a link error, silence or a
    // refusal ends the reset with a message.
    if (!CheckReply(reply, path.front(), s, text, code)) continue;
    if (!StartsWith(text, "000B")) {
      message("Маршрут не открыт");
      return;
    }
    sendReset();
    return;
  }
}
