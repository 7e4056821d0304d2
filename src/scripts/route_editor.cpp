/*
 * Edits a route's variants and frames in place and patches the addresses, channels and IP numbers
 * inside frame commands. Operations that shift existing frames measure offsets and counts on the
 * old layout first, then change the variants and pass a mapping from old to new numbers to
 * RemapRouteBreakNumbers. The command editors work on hex text: they cut off the old checksum,
 * change bytes and append a new CRC-8, and an empty string means the command could not be changed.
 * The rest converts between stored values and what the dialog shows or asks.
 */
#include "scripts/route_editor.h"

#include <algorithm>
#include <charconv>

#include "app/frame_helpers.h"
#include "common/column_widths.h"
#include "common/hex_text.h"
#include "controller/route_description.h"

namespace {

// The index is the list position and the value the channel code: position 3 gives code 7, and code
// 6 is found at position 4.
constexpr int kChannelCodes[5] = {0, 1, 2, 7, 6};

bool ValidVariant(const TOkvRouteArray& Variants, int Variant) {
  return Variant >= 0 && Variant < static_cast<int>(Variants.size());
}

// Compares the value of the first two hex digits, not their characters; head must hold at least
// two characters.
bool StartsWithByte(std::string_view hexText, std::string_view head) {
  return hexText.size() >= 2 && hex::DigitValue(hexText[0]) * 16 + hex::DigitValue(hexText[1]) ==
                                    hex::DigitValue(head[0]) * 16 + hex::DigitValue(head[1]);
}

}  // namespace

void DeleteRouteFrames(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, std::vector<TRouteFramePlace> Places) {
  // From the last place back, so the places not yet removed keep their indexes.
  std::sort(Places.begin(), Places.end(), [&](const TRouteFramePlace& a, const TRouteFramePlace& b) {
    return RouteFrameNumber(Variants, a) > RouteFrameNumber(Variants, b);
  });
  // Sorting put equal places side by side; a place left in twice would be deleted twice, the
  // second time with another frame in it.
  Places.erase(std::unique(Places.begin(), Places.end()), Places.end());
  for (const TRouteFramePlace& place : Places) DeleteRouteFrame(Variants, Frames, place);
}

int VariantFrameOffset(const TOkvRouteArray& Variants, int Variant) {
  return RouteFrameNumber(Variants, {Variant, rsConnect, 0});
}

int AddRouteVariant(TOkvRouteArray& Variants, int After) {
  TOkvRoute variant;
  if (!Variants.empty()) variant.Channel = Variants.front().Channel;
  // After -1 inserts at the front, and an index past the end appends. The new variant has no
  // frames, so break numbers need no change.
  const int at = std::clamp(After + 1, 0, static_cast<int>(Variants.size()));
  Variants.insert(Variants.begin() + at, std::move(variant));
  return at;
}

void DeleteRouteVariant(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant) {
  if (!ValidVariant(Variants, Variant)) return;
  // Both numbers are taken while the variant is still in the array. With first 4 and count 3, a
  // break to 2 stays, 5 becomes 255 and 9 becomes 6.
  const int first = VariantFrameOffset(Variants, Variant);
  const int count = VariantFrameCount(Variants[static_cast<size_t>(Variant)]);
  MarkVariantFramesDeleted(Variant, Frames, Variants);
  Variants.erase(Variants.begin() + Variant);
  RemapRouteBreakNumbers(Variants, Frames, [&](int b) {
    if (b < first) return b;
    return b < first + count ? 255 : b - count;
  });
}

int MoveRouteVariant(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant, int Delta) {
  // Only the sign of Delta counts, and 0 moves right like +1.
  const int other = Variant + (Delta < 0 ? -1 : 1);
  if (!ValidVariant(Variants, Variant) || !ValidVariant(Variants, other)) return Variant;
  const int left = std::min(Variant, other);
  // Offset and counts are read before the swap. With o 2, a 3 and b 2, frame 3 of the left variant
  // becomes 5 and frame 5, the first of the right one, becomes 2.
  const int o = VariantFrameOffset(Variants, left);
  const int a = VariantFrameCount(Variants[static_cast<size_t>(left)]);
  const int b = VariantFrameCount(Variants[static_cast<size_t>(left + 1)]);
  std::swap(Variants[static_cast<size_t>(left)], Variants[static_cast<size_t>(left + 1)]);
  RemapRouteBreakNumbers(Variants, Frames, [&](int n) {
    if (n >= o && n < o + a) return n + b;
    if (n >= o + a && n < o + a + b) return n - a;
    return n;
  });
  return other;
}

void AddTemplateFrames(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant,
                       const TTemplateFrames& Template) {
  if (!ValidVariant(Variants, Variant) || Template.Frames.empty()) return;
  TOkvRoute& v = Variants[static_cast<size_t>(Variant)];
  // The old lengths are fixed here because both mappings below count from them, while the loop at
  // the end makes the lists grow.
  const int o = VariantFrameOffset(Variants, Variant);
  const int lc = static_cast<int>(v.Connect.size());
  const int ld = static_cast<int>(v.Disconnect.size());
  int nc = 0, nd = 0, nb = 0;
  for (const TTemplateFrame& f : Template.Frames) (f.Section == 0 ? nc : f.Section == 1 ? nd : nb)++;
  const int e = nc + nd;
  // Old frames keep their targets: the new Connect and Disconnect frames go in
  // before the first old Disconnect frame (when appended, before the first
  // old Break frame), the new Break frames before the first old Break frame.
  const int cdAt = o + lc;
  // With o 0, lc 2, ld 1 and one new Connect and one new Disconnect frame, the old Disconnect
  // frame 2 becomes 4 when the new one goes in front and 3 when it is appended.
  const int appendedDisconnect = Template.AppendDisconnect ? nd : 0;
  RemapRouteBreakNumbers(Variants, Frames, [&](int n) {
    if (n >= o + lc + ld) return n + e + nb;
    if (n >= cdAt) return n + nc + (nd - appendedDisconnect);
    return n;
  });
  // A template number: its Connect frames, its Disconnect frames, then (at e
  // and beyond) its Break frames and the frames after them.
  const auto routeNumber = [&](int t) {
    if (t < nc) return o + lc + t;
    if (t < e) return Template.AppendDisconnect ? o + lc + nc + ld + (t - nc) : o + lc + t;
    if (nb > 0) return o + lc + e + ld + (t - e);
    // Without Break frames, number e means the first frame after the template's last: an old
    // Disconnect frame, or with AppendDisconnect the first old Break frame.
    return Template.AppendDisconnect ? o + lc + nc + ld + nd + (t - e) : o + lc + t;
  };
  for (const TTemplateFrame& f : Template.Frames) {
    TOkvRouteFrame frame = f.Frame;
    const int n = routeNumber(frame.BreakFrame);
    // 255 means no jump, so a target beyond 254 cannot be stored and becomes no jump.
    frame.BreakFrame = n > 254 ? 255 : n;
    const int index = Frames.AddFrame(frame);
    if (f.Section == 0)
      AddConnectFrame(v, index);
    else if (f.Section == 1 && Template.AppendDisconnect)
      v.Disconnect.push_back(index);
    else if (f.Section == 1)
      PrependDisconnectFrame(v, index);
    else
      PrependBreakFrame(v, index);
  }
}

int ChannelCodeOfPosition(int Position) { return Position >= 0 && Position < 5 ? kChannelCodes[Position] : 0; }

int ChannelPositionOfCode(int Code) {
  for (int i = 0; i < 5; ++i)
    if (kChannelCodes[i] == Code) return i;
  return 0;
}

TInt64Array SaimanRelays(const std::array<int64_t, 4>& Fields) {
  // Zeros between set fields stay: 5, 0, 7, 0 gives 5, 0, 7, and four zeros give an empty list.
  size_t length = 0;
  for (size_t i = 0; i < Fields.size(); ++i)
    if (Fields[i] > 0) length = i + 1;
  return TInt64Array(Fields.begin(), Fields.begin() + static_cast<std::ptrdiff_t>(length));
}

// The mask keeps the low 16 bits, so -1 is shown as FFFF.
std::string ConcentratorAddressText(int Address) { return hex::Number(static_cast<uint64_t>(Address & 0xFFFF), 4); }

std::optional<int> ConcentratorAddressValue(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  if (Text.size() > 4 || !hex::IsHex(Text)) return std::nullopt;
  int value = 0;
  for (char c : Text) value = value * 16 + hex::DigitValue(c);
  return value;
}

std::vector<std::string> ConcentratorAddressTexts(std::string_view Stored) {
  std::vector<std::string> items = Stored.empty() ? std::vector<std::string>() : SplitDelimitedText(Stored);
  if (items.size() > 6) items.resize(6);
  return items;
}

int FrameAddressBound(const TFrameStore& Frame) {
  // The bound hangs on words in the text DescribeFrame returns; rewording that description changes
  // it.
  const std::string text = DescribeFrame(Frame, 0);
  return text.find("ZTKv3") != std::string::npos || text.find("YQ2") != std::string::npos ? 65535 : 255;
}

bool SetFramesAddress(const std::vector<TFrameStore*>& Frames, int Address, bool TwoBytes) {
  for (TFrameStore* s : Frames) {
    if (!s) continue;
    // Both new texts are made before either is stored. Frames earlier in the list keep their new
    // address when a later one returns false.
    const std::string command = s->Request.empty() ? std::string() : SetFrameAddress(s->Request, Address, 0, TwoBytes);
    const std::string answer = s->Answer.empty() ? std::string() : SetFrameAddress(s->Answer, Address, 1, TwoBytes);
    // A frame is changed whole or not at all.
    if ((!s->Request.empty() && command.empty()) || (!s->Answer.empty() && answer.empty())) return false;
    if (!s->Request.empty()) s->Request = command;
    if (!s->Answer.empty()) s->Answer = answer;
  }
  return true;
}

std::optional<int> AskFramesAddress(int Bound, std::string& Text, const std::function<bool(std::string& Text)>& Ask,
                                    const std::function<void(const std::string& Message)>& Warn) {
  for (;;) {
    // Ask edits a copy, so a cancel or an unreadable text leaves the remembered Text alone.
    std::string typed = Text;
    if (!Ask(typed)) return std::nullopt;
    const size_t first = typed.find_first_not_of(" \t");
    const size_t last = typed.find_last_not_of(" \t");
    const std::string_view number =
        first == std::string::npos ? std::string_view() : std::string_view(typed).substr(first, last - first + 1);
    if (number.empty()) return std::nullopt;
    int value = 0;
    // std::from_chars takes no leading plus, so it is skipped here; a number too large for int
    // comes back as an error and ends the prompt.
    const char* begin = number.data() + (number.size() > 1 && number[0] == '+' ? 1 : 0);
    const char* end = number.data() + number.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    Text = typed;
    if (value > Bound)
      Warn("Адрес должен быть не больше " + std::to_string(Bound));
    else if (value >= 0)
      return value;
  }
}

std::string VbChannelText(std::string_view CommandHex) {
  if (CommandHex.size() != 20 || !StartsWithByte(CommandHex, "01")) return {};
  const auto b = hex::ByteAt(CommandHex, 6);
  return b ? std::to_string(*b) : std::string();
}

std::string SetVbChannel(std::string_view CommandHex, int Channel) {
  // 18 digits are the first 9 bytes, which leaves out the CRC of a 10-byte command; at least 7
  // bytes must remain for byte 6 to exist.
  auto bytes = hex::ToBytes(CommandHex.substr(0, std::min<size_t>(CommandHex.size(), 18)));
  if (!bytes || bytes->size() < 7) return {};
  (*bytes)[6] = static_cast<char>(Channel & 0xFF);
  return AppendCrc8Hex(*bytes);
}

std::string FrameIpText(std::string_view CommandHex) {
  if (CommandHex.size() != 32 || !StartsWithByte(CommandHex, "04")) return {};
  std::string text;
  // The address is stored last number first, so byte 12 is written first. The unsigned k stops at
  // 9 and cannot wrap below 0.
  for (size_t k = 12; k >= 9; --k) {
    const auto b = hex::ByteAt(CommandHex, k);
    if (!b) return {};
    text += std::to_string(*b);
    if (k > 9) text += '.';
  }
  return text;
}

std::string SetFrameIp(std::string_view CommandHex, std::string_view IpText) {
  const std::string ip = ParseIPv4(IpText);
  // 30 digits are the first 15 bytes, without the CRC. The ParseIPv4 bytes go in unreversed, in
  // the order FrameIpText reads from byte 12 down.
  auto bytes = hex::ToBytes(CommandHex.substr(0, std::min<size_t>(CommandHex.size(), 30)));
  if (ip.size() != 4 || !bytes || bytes->size() < 13) return {};
  bytes->replace(9, 4, ip);
  return AppendCrc8Hex(*bytes);
}

TRoutePopupState RoutePopupState(const std::vector<const TFrameStore*>& Selected, bool AnyRow) {
  TRoutePopupState st;
  st.Add = AnyRow || !Selected.empty();
  const TFrameStore* first = Selected.empty() ? nullptr : Selected.front();
  st.Delete = first != nullptr;
  st.Copy = first != nullptr;
  const int kind = first ? ClassifyRouteFrame(first->Request, first->Answer) : 0;
  st.Address = kind >= 1 && kind <= 3;
  st.Channel = kind == 3 && first->Request.size() == 20;
  st.Ip = kind == 5 && first->Request.size() == 32;
  // Two or more rows allow Address and Delete even when the first is a section row; Copy, Channel
  // and Ip still follow the first row.
  if (Selected.size() >= 2) {
    st.Address = true;
    st.Delete = true;
  }
  return st;
}
