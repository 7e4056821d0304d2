/*
 * Turns a state reported by the controller into the texts and check marks of the monitor window,
 * and reads that state from the device. DescribeRegState works on the state and the image alone;
 * for the frames being run it appends request texts found by the three frame helpers, which return
 * an empty string when the image or an index leads to no frame. The ReadRegState that takes the
 * context connects first, then hands over to the one that takes the device, which reads and
 * reports a failure. Adapter, route, variant and frame numbers count from zero in the state and
 * are shown from one.
 */
#include "service/reg_state.h"

#include <algorithm>
#include <cstdio>

#include "app/app_context.h"
#include "app/connect_controller.h"
#include "app/port_advice.h"
#include "controller/failure_text.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

// Text beyond 511 bytes is cut off. The values travel as C variadic arguments, so a string must be
// passed as a char pointer, not as std::string.
std::string Format(const char* Pattern, auto... Values) {
  char text[512];
  std::snprintf(text, sizeof text, Pattern, Values...);
  return text;
}

// Null for an index outside the list; otherwise a pointer into the list itself, good only while
// that list lives and is not resized.
template <class TList>
const auto* At(const TList& List, int I) {
  return I >= 0 && static_cast<size_t>(I) < List.size() ? &List[static_cast<size_t>(I)] : nullptr;
}

}  // namespace

std::string DescribeRouteFrame(const TOkv33042LKEprom* Image, int Route, int Variant, int Frame) {
  if (Image == nullptr || Route < 0 || !Image->HasRoutes()) return {};
  const TOkvRoutes& routes = *Image->Routes;
  const TOkvRouteWithVariants* route = At(routes.Routes, Route);
  if (route == nullptr) return {};
  const TOkvRoute* variant = At(route->Variants, Variant);
  if (variant == nullptr) return {};
  // The frame number counts through every variant of the route.
  int k = Frame;
  // If variant 0 has 5 frames, frame 6 of variant 1 becomes k = 1, its second frame. Variant was
  // checked against the list above, so indexing here stays in range.
  for (int v = 0; v < Variant; ++v) k -= VariantFrameCount(route->Variants[static_cast<size_t>(v)]);
  // A frame number that belongs to an earlier variant ends here; a negative k would pass the size
  // test below and index before the list.
  if (k < 0) return {};
  std::string kind;
  int reference = -1;
  // The order of the lists is the order in which frames are numbered. With one CONNECT frame and
  // three DISCONNECT frames, k = 1 skips the first list, becomes 0 and gives "DISCONNECT 1".
  for (const auto& [list, name] : {std::pair{&variant->Connect, "CONNECT "}, std::pair{&variant->Disconnect, "DISCONNECT "},
                                   std::pair{&variant->Break, "BREAK "}}) {
    if (k < static_cast<int>(list->size())) {
      kind = name + std::to_string(k + 1);
      reference = (*list)[static_cast<size_t>(k)];
      break;
    }
    k -= static_cast<int>(list->size());
  }
  // Still -1 when k ran past all three lists.
  if (reference < 0) return {};
  const TFrameStore* store = routes.Frames.GetFrame(reference);
  if (store == nullptr) return {};
  return ": " + kind + " [" + HexToDisplayText(store->Request) + "]";
}

std::string DescribeSenderFrame(const TOkv33042LKEprom* Image, int Section, int Frame) {
  if (Image == nullptr || !Image->HasSender()) return {};
  const TOkvSender& s = Image->Sender;
  const TOkvSenderFrames* list = Section == 0 ? &s.ConnectFrames : Section == 1 ? &s.SendFrames : Section == 2 ? &s.DisconnectFrames : nullptr;
  if (list == nullptr) return {};
  const TOkvSenderFrame* frame = At(*list, Frame);
  return frame != nullptr ? "; (" + HexToDisplayText(frame->Request) + ")" : std::string();
}

std::string DescribeModemInitFrame(const TOkv33042LKEprom* Image, int Frame) {
  if (Image == nullptr || !Image->ExtendedModemInit || !Image->ModemInitArea) return {};
  const TModemInitFrameStore* frame = Frame >= 0 ? Image->ModemInitArea->Frames.GetFrame(Frame) : nullptr;
  return frame != nullptr ? "; (" + HexToDisplayText(frame->Request) + ")" : std::string();
}

// A width of 500 with columns of 120 gives 4; a width of 200 gives 1. A column width of zero or
// less skips the division and also gives 1.
int FitAdapterColumns(int ClientWidth, int ColumnWidth) {
  const int columns = ColumnWidth > 0 ? ClientWidth / ColumnWidth : 0;
  return columns < 2 ? 1 : columns;
}

// Image may be null: the adapter marks are then limited only by the list and the flags, and the
// frame texts are left out.
TRegStateView DescribeRegState(const TRegCurrentState& State, const TOkv33042LKEprom* Image, int AdapterItems) {
  TRegStateView view;
  switch (State.CurrentMode) {
    case 0:
      view.WorkMode = "рабочий";
      break;
    case 1:
      view.WorkMode = "технологический";
      view.Cleared = true;
      return view;
    case 2:
      view.WorkMode = "аварийный";
      view.Cleared = true;
      return view;
    // An unknown mode leaves WorkMode without a value, yet the rest is filled as in mode 0.
    default:
      break;
  }
  view.Bases = State.BaseFlags;
  // The smallest of the list's items, the reported flags and the image's adapter count wins, so no
  // mark is made for an item the list lacks.
  int limit = std::min<int>(AdapterItems, static_cast<int>(State.AdapterFlags.size()));
  if (Image != nullptr) limit = std::min(limit, Image->GetMaxAdapterCount());
  for (int i = 0; i < limit; ++i) view.Adapters.push_back(State.AdapterFlags[static_cast<size_t>(i)]);

  // Route -1 means that no route is being run, so only the adapter is named.
  if (State.CurrentRoute == -1) {
    view.Device = "устройство №" + std::to_string(State.CurrentAdapter + 1);
  } else {
    // Only the lowest bit of RouteAction picks the name, which keeps the index inside the two
    // names.
    view.Device = Format("устройство №%d; маршрут №%d(%s); вариант №%d; фрейм №%d", State.CurrentAdapter + 1,
                         State.CurrentRoute + 1, kRouteStateNames[static_cast<size_t>(State.RouteAction & 1)],
                         State.RouteVariant + 1, State.RouteFrame + 1) +
                  DescribeRouteFrame(Image, State.CurrentRoute, State.RouteVariant, State.RouteFrame);
  }
  view.SelectedAdapter = State.CurrentAdapter;

  for (size_t i = 0; i < 8; ++i) {
    const TBaseState& b = State.BaseStates[i];
    view.SenderItems[i] = Format("База %d: блок %d (%d); запись %d", static_cast<int>(i) + 1, b.Second, b.First, b.Record);
    // At most one box is checked, and none while the sender is inactive, whatever SenderBase
    // holds.
    view.SenderChecks[i] = State.SenderActive > 0 && State.SenderBase == static_cast<int>(i);
  }
  // Section 1, frame 0, phase 2 and base 3 read as "секция: отправка; фрейм: 1; фаза фрейма: прием
  // ответа; рассылаемая база: 4", followed by the request text if the image has that frame.
  if (State.SenderActive <= 0)
    view.SenderState = "рассылка не активна";
  else
    view.SenderState = Format("секция: %s; фрейм: %d; фаза фрейма: %s; рассылаемая база: %d",
                              kSenderSectionNames[static_cast<size_t>(State.SenderSection % 3)], State.SenderFrame + 1,
                              kSenderPhaseNames[static_cast<size_t>(State.SenderPhase % 4)], State.SenderBase + 1) +
                       DescribeSenderFrame(Image, State.SenderSection, State.SenderFrame);
  if (State.ModemInitActive <= 0)
    view.ModemInitState = "не активна";
  else
    view.ModemInitState = Format("вариант №%d; фрейм №%d; фаза:%s", State.ModemInitVariant + 1, State.ModemInitFrame + 1,
                                 kModemInitPhaseNames[static_cast<size_t>(State.ModemInitPhase % 5)]) +
                          DescribeModemInitFrame(Image, State.ModemInitFrame);
  return view;
}

// The closed port is tested before code 101, so its advice wins when both hold. Code 6 is kept out
// of that branch and reaches ShowLedError, which is told to pass over it.
bool ReadRegState(TOkv33042LKX& Device, TRegCurrentState& State) {
  if (Device.ReadCurrentState(State)) return true;
  // A line that hung up closed the port: nothing reaches the controller until it is opened again.
  if (!Device.PortOpen() && Device.LastResult().Code != 6)
    UserInterface().MessageBox(std::string("Состояние регистратора не прочитано: порт закрыт, связи с регистратором "
                                           "нет. Откройте порт: ") +
                                   kOpenPortAdvice + ".",
                               "Состояние регистратора", mb::Ok | mb::IconWarning);
  else if (Device.LastResult().Code == 101)
    UserInterface().MessageBox("Команда не поддерживается данной версией устройства", "", mb::Ok);
  else
    ShowLedError(Device, "Состояние регистратора не прочитано: ", "Состояние регистратора", "", 0, {0, 6});
  return false;
}

bool ReadRegState(TAppContext& Context, TRegCurrentState& State, bool Repeat) {
  TOkv33042LKX* device = Context.CurrentDevice();
  // Without a device the refresh fails with no message from here.
  if (device == nullptr) return false;
  // A closed port is said by the read itself, with how to open it.
  if (device->PortOpen() &&
      ConnectController(Context, false, Repeat ? TConnectPurpose::Repeat : TConnectPurpose::UseOpenConfiguration,
                        false) != 0)
    return false;
  return ReadRegState(*device, State);
}
