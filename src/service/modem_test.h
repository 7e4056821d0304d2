#pragma once
// The GSM modem test through the controller: each modem the configuration
// places on the controller's main or extra port is asked, through the
// controller's transit exchange, whether it is registered in the network,
// which operator it uses and how strong its signal is.
#include <optional>
#include <string>

class TAppContext;
class TOkv33042LK;

// The two ports: bit of the image's modem mask, name in the report, transit channel.
struct TModemPort {
  int Bit;
  const char* Name;
  int Channel;
};
inline constexpr TModemPort kModemPorts[] = {{1, "Основной", 7}, {2, "Дополнительный", 6}};

// The baud rate of a port's speed index (115200 .. 50; 0 outside the table).
int ModemPortBaudRate(int SpeedIndex);

// The answers' parsers. Registration: true when the state after the first ","
// is "1" (registered at home; "5", roaming, and the others count as not in
// the network); nothing without a ",".
std::optional<bool> ParseRegistration(const std::string& Answer);
// Operator: the text from the last "," to the next CR (quotes kept).
std::optional<std::string> ParseOperator(const std::string& Answer);
// Signal level: the number from 6 characters after "+CSQ:" to the next ",".
std::optional<std::string> ParseSignalLevel(const std::string& Answer);

// One AT command through the controller on Channel at BaudRate. The answer
// goes into Answer. -1: the controller failed (its result was shown, the
// test stops); 0: the expected prefix is missing (the line "Модем не отвечает"
// was added to Report); else the 1-based position of the prefix.
int RunModemCommand(TOkv33042LK& Device, int Channel, int BaudRate, const std::string& Command,
                    const std::string& Expected, std::string& Answer, std::string& Report);

// Runs the test on the current controller and shows its report; returns the report.
std::string TestModemRegistration(TAppContext& Context);
