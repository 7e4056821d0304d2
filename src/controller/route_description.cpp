#include "controller/route_description.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/code_page.h"
#include "common/hex_text.h"
#include "controller/value_codec.h"

namespace {

constexpr const char* kLineBreak = "\n";
// Name under which the PLC modems of the YQ3 adapter and of the FCh service
// frames are shown.
constexpr const char* kPlcModemName = "PLC-модем";

// Thrown when a recognised format needs a byte the request lacks or holds a bad hex digit;
// DescribeFrame catches it.
struct TDescribeFault {};

// The request bytes. A request is held like a zero-terminated string: the
// byte just past its end reads as 0; anything further has no value.
class TRequestBytes {
 public:
  explicit TRequestBytes(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}
  int Size() const { return static_cast<int>(b_.size()); }
  // For conditions: -1 (matches no byte) beyond the implied zero.
  int At(int i) const {
    if (i >= 0 && i < Size()) return b_[i];
    return i == Size() ? 0 : -1;
  }
  // For values: a fault beyond the implied zero.
  unsigned V(int i) const {
    const int v = At(i);
    if (v < 0) throw TDescribeFault{};
    return static_cast<unsigned>(v);
  }
  // Least significant byte first, so 34 12 in hex gives 0x1234. Reads go through V, so a truncated
  // number faults instead of showing a wrong value.
  unsigned Le16(int i) const { return V(i) | V(i + 1) << 8; }
  uint32_t Le32(int i) const { return Le16(i) | uint32_t{Le16(i + 2)} << 16; }
  uint32_t Be32(int i) const { return V(i) << 24 | V(i + 1) << 16 | V(i + 2) << 8 | V(i + 3); }
  // Both ends are included; to below from gives an empty vector, which SwitchChannelText takes as
  // an opening without parameters.
  std::vector<uint8_t> Range(int from, int to) const {  // R[from..to]
    std::vector<uint8_t> out;
    for (int i = from; i <= to; ++i) out.push_back(static_cast<uint8_t>(V(i)));
    return out;
  }
  const std::vector<uint8_t>& Data() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

std::string Dec(int64_t v) { return std::to_string(v); }

std::string Hex4(unsigned v) { return hex::Number(v & 0xFFFF, 4); }

// high is the index of the first octet shown, and the others lie before it: Ip(r, 12) prints bytes
// 12, 11, 10 and 9.
std::string Ip(const TRequestBytes& r, int high) {
  return Dec(r.V(high)) + "." + Dec(r.V(high - 1)) + "." + Dec(r.V(high - 2)) + "." + Dec(r.V(high - 3));
}

// Little-endian words of R[from..to], decimal, joined by "-".
std::string Words(const TRequestBytes& r, int from, int to) {
  std::string out;
  // An odd byte left at the end is not shown: the range 9 to 13 gives the words at 9 and 11.
  for (int i = from; i + 1 <= to; i += 2) {
    if (i > from) out += "-";
    out += Dec(r.Le16(i));
  }
  return out;
}

// Bytes R[from..to], decimal, joined by "-".
std::string ByteList(const TRequestBytes& r, int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    if (i > from) out += "-";
    out += Dec(r.V(i));
  }
  return out;
}

// The bytes 01 10 04 in hex give channel 2, time 4 * 50 = 200, the first rate and format 1. With
// two bytes the time reads the implied zero and shows 0; with a single byte it lies too far out
// and faults.
std::string SwitchChannelText(const std::vector<uint8_t>& p) {
  if (p.empty()) return "открытие канала";
  const TRequestBytes b(p);
  return "канал: " + Dec((b.V(0) & 1) + 1) + ", время: " + Dec(b.V(2) * 50) +
         ", скорость: " + Dec(kRouteRates[b.V(1) & 15]) + ", формат: " + kRouteFormatNames[(b.V(1) >> 4) & 3];
}

std::string LineSettingsText(unsigned s) {
  // Low nibble 0 means the default, so rates are numbered from 1 here, unlike in
  // SwitchChannelText, where the nibble is the index itself. 0x21 gives the first rate and "8E1".
  std::string out = (s & 15) == 0 ? "по-умолчанию" : Dec(kRouteRates[(s & 15) - 1]);
  out += " ";
  // Keeps s >> 4 within the seven names; above it only the rate is shown.
  if (s <= 0x6F) {
    static const char* const kNames[] = {"8N1", "8O1", "8E1", "", "7N1", "7O1", "7E1"};
    out += kNames[s >> 4];
  }
  return out;
}

// Takes results of At, so -1 is possible and is tested before the cast to char could hide it.
// Unlike RequestBytes, which reads a bad digit as 0, this faults.
int HexPair(int hi, int lo) {
  const int h = hi < 0 ? -1 : hex::DigitValue(static_cast<char>(hi));
  const int l = lo < 0 ? -1 : hex::DigitValue(static_cast<char>(lo));
  if (h < 0 || l < 0) throw TDescribeFault{};
  return h * 16 + l;
}

// A frame in the ESC framing, its doubled ESC bytes collapsed. Empty when the
// frame is not one of these.
std::string DescribeEscFrame(const TRequestBytes& raw, bool& recognised) {
  std::vector<uint8_t> collapsed;
  const auto& d = raw.Data();
  for (size_t i = 0; i < d.size(); ++i) {
    collapsed.push_back(d[i]);
    // Skips the second byte of each pair, so 1B 1B 05 becomes 1B 05. All offsets below count in
    // the collapsed bytes.
    if (d[i] == 0x1B && i + 1 < d.size() && d[i + 1] == 0x1B) ++i;
  }
  const TRequestBytes r(std::move(collapsed));
  const int n = r.Size();
  recognised = true;
  // The two length-and-signature tests come before those on byte 4, because here bytes 2 to 5 are
  // the modem number and byte 4 may have any value.
  if ((n == 15 || n == 19) && r.At(10) == 0x96 && r.At(11) == 0x0F)
    return "PLC III (VQS) модем " + Dec(r.Le32(2)) + " - закрытие канала";
  if ((n == 15 || n == 19) && r.At(10) == 0x96 && r.At(11) == 0x33)
    return "PLC III (VQS) модем " + Dec(r.Le32(12)) + " через " + Dec(r.Le32(2));
  if (n < 6) {
    recognised = false;
    return {};
  }
  const int r4 = r.At(4);
  // The range ends at n - 4, leaving out the frame's last three bytes: with n = 16, bytes 9 to 12
  // give two words.
  if (r4 == 0) return "Радио-модем ZTKv3:" + Words(r, 9, n - 4);
  if (r4 == 1 && r.At(6) == 0x80)
    return "Ethernet адаптер YQ2 №" + Dec(r.Le16(2)) + " -> " + Ip(r, 10) + ":" + Dec(r.Le16(11));
  if (r4 == 1 && r.At(6) == 0x85) return "Ethernet адаптер YQ2: закрытие канала";
  if (r4 == 0x12 && r.At(5) == 3) return "Радио-модем KWPD:" + ByteList(r, 11, n - 4);
  if (r4 == 0x12 && r.At(5) == 4) return "Радио-модем VQS:" + ByteList(r, 11, n - 4);
  if (r4 == 0x12 && r.At(5) == 0x82) return "Радио-модем KWPD: закрытие соединения";
  if (r4 == 0x12 && r.At(5) == 0x84) return "Радио-модем VQS: закрытие соединения";
  // With n = 8 the range 5 to 4 is empty and the text is a plain channel opening; n = 11 supplies
  // the three parameter bytes.
  if (r4 == 0x85) return "VB32 №" + Dec(r.V(2)) + ": " + SwitchChannelText(r.Range(5, n - 4));
  if (r4 == 0x86) return "VB32 №" + Dec(r.V(2)) + ": закрытие канала";
  if (r4 == 0xE3) return "Сброс радиомодема";
  recognised = false;
  return {};
}

std::string DescribeRequest(const TRequestBytes& r, bool& recognised) {
  const int n = r.Size();
  recognised = true;
  // An empty request counts as recognised, so DescribeFrame returns an empty text without trying
  // the fallback.
  if (n == 0) return {};
  // The two PLC-II formats are known by length and inner bytes, not by the first byte, so they are
  // tested before the choice by r0.
  if (n == 15 && r.At(7) == 0x06 && r.At(8) == 0x9A && r.At(13) == 0) {
    // Packed decimal, lowest pair first: the bytes 78 56 34 12 in hex give 12345678.
    const int64_t meter = BcdToByte(static_cast<uint8_t>(r.V(9))) + BcdToByte(static_cast<uint8_t>(r.V(10))) * 100 +
                          BcdToByte(static_cast<uint8_t>(r.V(11))) * 10000 +
                          int64_t{BcdToByte(static_cast<uint8_t>(r.V(12)))} * 1000000;
    return "Концентратор PLC-II №" + Hex4(r.Le16(5)) + " счётчик №" + Dec(meter);
  }
  if (n == 10 && r.At(7) == 0x01 && r.At(8) == 0x1D && r.At(9) == 0x1C)
    return "Концентратор PLC-II №" + Hex4(r.Le16(5)) + ": отключение";
  const int r0 = r.At(0);
  if (r0 == 1) {
    if (r.At(5) == 0x80) return "VB32-4 №" + Dec(r.V(1)) + " канал " + Dec(r.V(6));
    if (r.At(5) == 0x85) return "VB32-4 №" + Dec(r.V(1)) + " закрытие канала";
    if (r.At(5) == 0xF1) {
      // The mask and shift leave bits 0, 4 and 8, one per channel: 0x02 becomes 1, log2 0, channel
      // 1; 0x20 becomes 0x10, log2 4, channel 2; 0x200 gives channel 3. With several bits set the
      // highest wins. Zero has to be handled first, as its logarithm is not finite.
      const unsigned m = (r.Le16(7) & 0x222) >> 1;
      if (m == 0) return "GWX №" + Dec(r.V(1)) + " закрытие канала";
      return "GWX №" + Dec(r.V(1)) + " канал " + Dec(static_cast<int>(std::log2(m)) / 4 + 1);
    }
  }
  if (r0 == 2) {
    if (r.At(6) == 0x80) return "Радио-модем ZTK4:" + Words(r, 10, n - 1) + " без идентификаторов пакетов";
    if (r.At(6) == 0x82) return "Радио-модем ZTK4:" + Words(r, 10, n - 1);
    if (r.At(6) == 0x85) return "Радио-модем ZTK4: закрытие соединения";
  }
  if (r0 == 4) {
    const int r8 = r.At(8);
    if (r8 == 6) return "YQ3: " + LineSettingsText(r.V(9));
    // The two checks on byte 5 must stay ahead of the general 0x80 case, which reads bytes 9 to 12
    // as a modem number instead of an IP address.
    if (r8 == 0x80 && r.At(5) == 8)
      return "YQ3 №" + Dec(r.Le32(1)) + ": " + Ip(r, 12) + ":" + Dec(r.Le16(13));
    if (r8 == 0x80 && r.At(5) == 10)
      return "YQ3 №" + Dec(r.Le32(1)) + ": " + Ip(r, 12) + ":" + Dec(r.Le16(13)) + " таймаут:" + Dec(r.Le16(15)) +
             " мс";
    if (r8 == 0x80 || r8 == 0x81 || r8 == 0x82)
      return std::string(kPlcModemName) + ": модем " + Dec(r.Le32(9)) + " через " + Dec(r.Le32(1));
    if (r8 == 0x85) return std::string("YQ3/") + kPlcModemName + ": закрытие соединения";
    if (r8 == 0x86) return "YQ3: закрытие сокета, таймаут " + Dec(r.Le16(9)) + " мс";
    // An unknown command still counts as recognised, so "?" is shown rather than the raw text.
    return "?";
  }
  if (r0 == 0x1B) return DescribeEscFrame(r, recognised);
  const int r1 = r.At(1);
  if ((r0 == '+' || r0 == 'A' || r0 == 'a') && (r1 == '+' || r1 == 'T' || r1 == 't')) {
    // Trailing spaces and control characters such as the carriage return are trimmed. The
    // comparison is unsigned so that Cyrillic letters, whose bytes are above 0x7F, are not taken
    // for negative values and cut.
    std::string text(r.Data().begin(), r.Data().end());
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return "модем:" + ToUtf8(text, CodePage::Windows1251);
  }
  if (r0 == '/' && r.At(6) == '5') {
    std::vector<uint8_t> p;
    // In the '/' formats each value is two hex characters inside the request. With n = 18 there
    // are three, starting at byte 7; below 14 there are none and the text is a plain opening.
    for (int k = 0; k < (n - 12) / 2; ++k)
      p.push_back(static_cast<uint8_t>(HexPair(r.At(7 + 2 * k), r.At(8 + 2 * k))));
    return "VB32 №" + Dec(HexPair(r.At(1), r.At(2))) + ": " + SwitchChannelText(p);
  }
  if (r0 == '/' && (r.At(6) == 'A' || r.At(6) == 'a')) {
    std::string out = "Радио-модем ZTK:";
    // With n = 26 three numbers are read, from byte 15 on.
    for (int k = 0; k < (n - 20) / 2; ++k) {
      if (k > 0) out += "-";
      out += Dec(HexPair(r.At(15 + 2 * k), r.At(16 + 2 * k)));
    }
    return out;
  }
  if (r0 == 0xFC) {
    std::string out = std::string(kPlcModemName) + ". ";
    const int r5 = r.At(5);
    // Byte 7 tells writing from testing. If the request ends before it, At gives 0 just past the
    // end, a test; one byte shorter gives -1, which takes the write branch and faults on the
    // address. Numbers here are most significant byte first.
    if (r5 == 3 && r.At(7) != 0) {
      out += "Запись адреса " + Dec(r.Be32(9)) + " в модем " + Dec(r.Be32(1));
    } else if (r5 == 3) {
      out += "Тест связи с " + Dec(r.Be32(1));
    } else if (r5 == 8) {
      out += "Чтение адреса с модема " + Dec(r.Be32(1));
    } else {
      out += "?";
    }
    return out;
  }
  recognised = false;
  return {};
}

TRequestBytes RequestBytes(const std::string& hexText) {
  std::vector<uint8_t> out;
  out.reserve(hexText.size() / 2);
  // A lone last digit is dropped, and a character that is not a hex digit counts as 0, so this
  // step never faults.
  for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
    const int hi = hex::DigitValue(hexText[i]);
    const int lo = hex::DigitValue(hexText[i + 1]);
    out.push_back(static_cast<uint8_t>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo)));
  }
  return TRequestBytes(std::move(out));
}

std::string ChannelName(int code) {
  switch (code) {
    case 6: return "Доп.";
    case 7: return "Осн.";
    default: return Dec(code + 1);
  }
}

}  // namespace

std::string DescribeFrame(const TFrameStore& Store, int Quiet) {
  bool recognised = false;
  std::string text;
  try {
    text = DescribeRequest(RequestBytes(Store.Request), recognised);
  } catch (const TDescribeFault&) {
    // Returned whatever Quiet is; Quiet only suppresses the fallback text of an unrecognised
    // request.
    return "???";
  }
  if (recognised) return text;
  // The display text keeps the request's Windows-1251 letters as they are.
  return Quiet != 0 ? std::string() : ToUtf8(HexToDisplayText(Store.Request), CodePage::Windows1251);
}

std::string TOkvRoutes::DescribeVariant(int I, int V, bool OneLine) const {
  if (I < 0 || I >= Count()) return {};
  const TOkvRouteArray& variants = Routes[I].Variants;
  if (V < 0 || V >= static_cast<int>(variants.size())) return {};
  const TOkvRoute& v = variants[V];
  const std::string separator = OneLine ? ";" : kLineBreak;
  std::string text;
  if (v.Extended) {
    switch (v.ExtKind) {
      case 0:
        // The double remainder keeps the index in 0 to 2 for negative hosts too: -1 % 3 is -1, and
        // (-1 + 3) % 3 is 2.
        text = "Инкотекс PLC II:концентратор 0x" + Hex4(static_cast<unsigned>(v.ExtConcentrator)) + " счётчик " +
               Dec(v.ExtMeter) + " тип " + kRouteHostNames[((v.ExtHost % 3) + 3) % 3];
        break;
      case 1:
        text = "радиомодем Энергомера CE831x:";
        break;
      case 2:
        text = "Saiman PLC: приёмник " + Dec(v.ExtReceiver);
        break;
      case 3:
        text = "радиомодем Энергомера CE831C1: МАК " + Dec(v.ExtRemoteModem);
        break;
      case 4: {
        text = "Группа концентраторов Инкотекс PLC II:счётчик " + Dec(v.ExtMeter) + " тип " + Dec(v.ExtHost) + " :";
        int n = 0;
        // Finds the last non-zero entry, so trailing zeros are left out but inner ones are kept:
        // 5, 0, 7, 0, 0, 0 prints three numbers.
        for (int i = 0; i < 6; ++i)
          if (v.ExtConcentrators[i] != 0) n = i + 1;
        for (int i = 0; i < n; ++i) text += " " + Hex4(static_cast<unsigned>(v.ExtConcentrators[i]));
        break;
      }
      default:
        text = "расширенный маршрут";
        break;
    }
    if (!OneLine) text += separator;
  } else {
    // An index without a frame in the list is skipped. Quiet 0 lets unrecognised requests appear
    // as display text.
    for (int index : v.Connect)
      if (const TFrameStore* s = Frames.GetFrame(index)) text += DescribeFrame(*s, 0) + separator;
  }
  // One-line text loses its final separator, while multi-line text keeps the break that
  // DescribeRoute relies on before its next heading.
  if (OneLine && text.size() >= separator.size() &&
      text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
    text.resize(text.size() - separator.size());
  return text;
}

std::string TOkvRoutes::DescribeRoute(int I) const {
  if (I < 0 || I >= Count()) return {};
  std::string text;
  const TOkvRouteArray& variants = Routes[I].Variants;
  for (size_t j = 0; j < variants.size(); ++j) {
    const TOkvRoute& v = variants[j];
    text += "Вариант " + Dec(static_cast<int64_t>(j) + 1) + ":" + kLineBreak;
    text += ChannelName(v.Channel) + " канал";
    // Channels 6 and 7 are shown by name alone; the others also get a coprocessor number, counted
    // from 1.
    if (v.Channel != 6 && v.Channel != 7) text += ", сопроцессор № " + Dec(v.Coprocessor + 1);
    text += kLineBreak;
    text += DescribeVariant(I, static_cast<int>(j), false);
  }
  // Each variant's text already ends in a break, so this one leaves a blank line before the
  // waiting time.
  text += kLineBreak;
  text += "Время ожидания открытия: " + Dec(OpeningWaitTime(I)) + " мс";
  return text;
}
