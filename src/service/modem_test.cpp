/*
 * Asks the GSM modem on each configured port about its registration, operator and signal level,
 * and gathers the answers in one report. TestModemRegistration walks the ports, RunModemCommand
 * puts one AT command through the controller, and the parsers cut the value out of the raw answer.
 * Within a port a question goes out only when the one before it was answered and parsed, and the
 * answer string is shared, so it must be parsed before the next command. A controller failure ends
 * the whole test, while a silent modem or an unparsed answer ends only its own port.
 */
#include "service/modem_test.h"

#include <array>
#include <cctype>

#include "app/app_context.h"
#include "controller/failure_text.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

constexpr const char* kTitle = "Tunedesk";
// The order is the rule here: a rate's position is the speed index stored in the image, so index 5
// must stay 9600.
constexpr std::array<int, 16> kBaudRates = {115200, 57600, 38400, 28800, 19200, 9600, 4800, 2400,
                                            1200,   600,   300,   150,   110,   100,   75,   50};
// The exchange: byte-interval code 3 (100 ms) ends an answer after a pause,
// no parity, the RS232 line of a modem; no separator, up to 255 bytes, 10 s.
constexpr uint8_t kIntervalCode = 3;
constexpr uint8_t kParity = 0;
constexpr uint8_t kInterface = 1;
constexpr int kReplySize = 255;
constexpr uint8_t kNoSeparator = 255;
constexpr int kExchangeTimeOutMs = 10000;

// The answer has its box, and the report its line, named after what was asked.
void NotParsed(const std::string& Answer, const char* What, std::string& Report) {
  UserInterface().MessageBox("Ответ модема не разобран: " + Answer, kTitle, mb::Ok);
  Report += std::string(What) + ": ответ не разобран\r\n";
}

}  // namespace

int ModemPortBaudRate(int SpeedIndex) {
  return SpeedIndex >= 0 && SpeedIndex < static_cast<int>(kBaudRates.size()) ? kBaudRates[static_cast<size_t>(SpeedIndex)]
                                                                              : 0;
}

std::optional<bool> ParseRegistration(const std::string& Answer) {
  // "+CREG: 0,1" gives true and "+CREG: 0,5" false. An echoed "AT+CREG?" holds no comma, so it
  // cannot shift the search.
  const size_t comma = Answer.find(',');
  if (comma == std::string::npos) return std::nullopt;
  // A comma that ends the answer yields the zero character, which counts as not registered rather
  // than as unparsed.
  const char state = comma + 1 < Answer.size() ? Answer[comma + 1] : '\0';
  // 1 is registered in the home network; 5 (roaming) and the rest are not.
  return state == '1';
}

std::optional<std::string> ParseOperator(const std::string& Answer) {
  // The last comma is taken because the fields before the name, and an echo of the command
  // "AT+COPS=3,0", hold commas too.
  const size_t comma = Answer.rfind(',');
  if (comma == std::string::npos) return std::nullopt;
  const size_t cr = Answer.find('\r', comma + 1);
  return Answer.substr(comma + 1, cr == std::string::npos ? std::string::npos : cr - comma - 1);
}

std::optional<std::string> ParseSignalLevel(const std::string& Answer) {
  const size_t at = Answer.find("+CSQ:");
  if (at == std::string::npos) return std::nullopt;
  const size_t comma = Answer.find(',', at);
  // The prefix has 5 characters and the sixth is the space after it. In "+CSQ: 17,99" the comma is
  // at 8, so 2 characters from 6 give "17". A comma before position 6 would make the length below
  // wrap around.
  if (comma == std::string::npos || comma < at + 6) return std::nullopt;
  const std::string level = Answer.substr(at + 6, comma - at - 6);
  if (level.empty() || level.size() > 9) return std::nullopt;
  for (char c : level)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return level;
}

int RunModemCommand(TOkv33042LK& Device, int Channel, int BaudRate, const std::string& Command,
                    const std::string& Expected, std::string& Answer, std::string& Report) {
  TTransitCmdResult result;
  Device.TransitExchange(static_cast<uint8_t>(Channel), BaudRate, BaudRate, kIntervalCode, kParity, kInterface,
                         kExchangeTimeOutMs, kNoSeparator, kReplySize, Command, result);
  // Copied before the result is checked, so the caller gets the received data after a failure as
  // well.
  Answer = result.Data;
  if (Device.LastResult().Code != 0) {
    ShowTransitFailure(Device, "Тест модема", mb::Ok | mb::IconError, {0});
    return -1;
  }
  const size_t at = Answer.find(Expected);
  if (at == std::string::npos) {
    Report += "Модем не отвечает\r\n";
    return 0;
  }
  // A prefix at the very start gives 1, which leaves 0 free to mean that it is missing.
  return static_cast<int>(at) + 1;
}

std::string TestModemRegistration(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  const TOkv33042LKXEprom* image = device != nullptr ? device->Eprom() : nullptr;
  if (image == nullptr) return {};
  // Bits 1 and 2 are the two entries of kModemPorts; other bits of the mask do not count.
  if ((image->ModemChannels & 3) == 0) {
    UserInterface().MessageBox("Модем отсутствует в конфигурации", kTitle, mb::Ok);
    return {};
  }
  std::string report;
  {
    // Lives in a block of its own, so it ends before the report's box opens.
    TProgressScope progress(Context.Progress, device, "Работа с регистратором", 0, 2, 0);
    bool stop = false;
    for (const TModemPort& port : kModemPorts) {
      if ((image->ModemChannels & port.Bit) == 0) continue;
      report += std::string(port.Name) + " порт:\r\n";
      // The report says of every port what became of its test.
      if (stop) {
        report += "не проверен\r\n";
        continue;
      }
      const int baud = ModemPortBaudRate(port.Bit == 1 ? image->Channel1Speed : image->Channel2Speed);
      std::string answer;
      // Wraps one command for the current port. A negative position also sets stop, so the
      // configured ports that follow get only their heading and the line that they were not
      // tested.
      const auto run = [&](const char* command, const char* expected) {
        const int at = RunModemCommand(*device, port.Channel, baud, command, expected, answer, report);
        if (at < 0) {
          stop = true;
          const TResultCode result = device->LastResult();
          report += result.Code == 6 ? std::string("проверка остановлена\r\n") : "проверка прервана: " + result.Text + "\r\n";
        }
        return at;
      };
      // Both 0 and -1 leave this port: after 0 the next port is still asked, after -1 stop is
      // already set.
      if (run("AT+CREG?\r\n", "+CREG:") <= 0) continue;
      const auto registered = ParseRegistration(answer);
      if (!registered) {
        NotParsed(answer, "регистрация", report);
        continue;
      }
      report += std::string("модем ") + (*registered ? "" : "не ") + "в сети\r\n";
      // Asked even of a modem that is not registered. Mode 3 only sets the form of the operator's
      // name (0 is the long text), so the modem's choice of network stays as it is.
      if (run("AT+COPS=3,0;+COPS?\r\n", "+COPS:") <= 0) continue;
      const auto name = ParseOperator(answer);
      if (!name) {
        NotParsed(answer, "оператор", report);
        continue;
      }
      report += "оператор: " + *name + "\r\n";
      if (run("AT+CSQ\r\n", "+CSQ:") <= 0) continue;
      const auto level = ParseSignalLevel(answer);
      if (!level) {
        NotParsed(answer, "уровень сигнала", report);
        continue;
      }
      report += "уровень сигнала: " + *level + "\r\n";
    }
  }
  if (!report.empty()) UserInterface().MessageBox(report, kTitle, mb::Ok);
  return report;
}
