#pragma once
// The firmware file and the boot loader's command texts.
//
// A firmware file is a 65536-byte image followed by a trailer of 1 to 10 bytes
// whose first two bytes are the board's hardware code in decimal digits. The
// file carries no checksum and the boot loader cannot be read back, so its
// size, the hardware code and the code's fit to the controller are all that
// can be checked before the image is sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controller/date_time.h"

inline constexpr int kFirmwareImageSize = 65536;
inline constexpr int kFirmwareMaxTrailer = 10;
inline constexpr int kFirmwareBlockSize = 128;
inline constexpr int kFirmwareBlocks = kFirmwareImageSize / kFirmwareBlockSize;  // 512

enum class TFirmwareFileError { None, Missing, Access, WrongVersion };

struct TFirmwareFile {
  std::string Image;    // 65536 bytes
  std::string Trailer;  // 1..10 bytes, sent as is in the start command
  int HardwareCode = -1;  // -1 when the trailer does not open with two decimal digits
};

// Reads the file once, whole, and checks its size; `Error` says why not.
std::optional<TFirmwareFile> ReadFirmwareFile(const std::string& Path, TFirmwareFileError& Error);
// Splits the bytes of a file; nullopt when the size is not 65537..65546.
std::optional<TFirmwareFile> ParseFirmwareFile(std::string Contents);

// The two decimal digits opening a trailer, or -1.
int HardwareCodeOf(std::string_view Trailer);
// Whether a controller of this major version takes firmware of this hardware code.
bool HardwareCodeAccepted(int Major, int Code);
// Whether any controller takes firmware of this code.
bool HardwareCodeKnown(int Code);

// Message of a refused file, in the system's words.
std::string FirmwareFileMessage(TFirmwareFileError Error, const std::string& Path);

// Command texts of the boot loader (upper-case hex).
std::string EnterUpdateModeText(uint16_t WriteCode);                  // F8cccc
std::string StartUpdateText(std::string_view Trailer);                // E0 len trailer
std::string WriteBlockText(int Block, std::string_view HexData);      // E1 lo hi len data
std::string UpdateStampText(const TDateParts& Now);                   // E5ddmmyyhhnnss
inline constexpr const char* kLoaderVersionText = "E4";
inline constexpr const char* kFinishUpdateText = "E2";
inline constexpr const char* kExitUpdateModeText = "E3";

// The loader version in an E4 reply: short replies as they stand, "00"
// followed by hex characters decoded, anything else "???".
std::string LoaderVersionOf(std::string_view Reply);

// The 16-bit write code typed as 8 hex digits B3B2B1B0: B2 high, B0 low.
// nullopt for fewer digits, a non-hex character, more than 32 bits or FFFFFFFF.
std::optional<uint16_t> WriteCodeOf(std::string_view Typed);
