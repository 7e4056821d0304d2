/*
 * Turns a firmware file into checked parts and builds or decodes the hex texts exchanged with the
 * boot loader. ReadFirmwareFile guards the disk side and hands the bytes to ParseFirmwareFile,
 * which splits them and takes the hardware code from the trailer. That code is matched to a
 * controller's major version in a separate step, since reading the file doesn't involve a device.
 * The functions share no state, so the order of commands is left to the caller.
 */
#include "service/firmware_file.h"

#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/hex_text.h"

std::optional<TFirmwareFile> ParseFirmwareFile(std::string Contents) {
  if (Contents.size() <= static_cast<size_t>(kFirmwareImageSize) ||
      Contents.size() > static_cast<size_t>(kFirmwareImageSize + kFirmwareMaxTrailer))
    return std::nullopt;
  TFirmwareFile File;
  File.Image = Contents.substr(0, kFirmwareImageSize);
  File.Trailer = Contents.substr(kFirmwareImageSize);
  // May be -1 here: the split still succeeds, and it is ReadFirmwareFile that refuses such a file.
  File.HardwareCode = HardwareCodeOf(File.Trailer);
  return File;
}

std::optional<TFirmwareFile> ReadFirmwareFile(const std::string& Path, TFirmwareFileError& Error) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Path, Ec)) {
    // A path that exists but is no regular file, such as a directory, counts as an access error,
    // not as missing.
    Error = std::filesystem::exists(Path, Ec) ? TFirmwareFileError::Access : TFirmwareFileError::Missing;
    return std::nullopt;
  }
  // The size first, so that a wrongly chosen large file is never read whole.
  const auto Size = std::filesystem::file_size(Path, Ec);
  if (Ec || Size <= static_cast<uintmax_t>(kFirmwareImageSize) ||
      Size > static_cast<uintmax_t>(kFirmwareImageSize + kFirmwareMaxTrailer)) {
    Error = TFirmwareFileError::Access;
    return std::nullopt;
  }
  auto Contents = ReadWholeFile(Path);
  std::optional<TFirmwareFile> File;
  // The size is checked again on the bytes read, as the file may have changed since its size was
  // taken.
  if (Contents) File = ParseFirmwareFile(std::move(*Contents));
  if (!File || File->HardwareCode < 0) {
    Error = TFirmwareFileError::Access;
    return std::nullopt;
  }
  Error = TFirmwareFileError::None;
  return File;
}

int HardwareCodeOf(std::string_view Trailer) {
  if (Trailer.size() < 2) return -1;
  const char A = Trailer[0], B = Trailer[1];
  if (A < '0' || A > '9' || B < '0' || B > '9') return -1;
  return (A - '0') * 10 + (B - '0');
}

bool HardwareCodeAccepted(int Major, int Code) {
  switch (Major) {
    case 19: case 23: return Code == 19 || Code == 23;
    case 21: case 24: return Code == 21 || Code == 24;
    case 25: case 26: return Code == 25 || Code == 26;
    default: return false;
  }
}

bool HardwareCodeKnown(int Code) {
  // One major per group is enough, because both majors of a group accept the same codes.
  return HardwareCodeAccepted(19, Code) || HardwareCodeAccepted(21, Code) || HardwareCodeAccepted(25, Code);
}

std::string FirmwareFileMessage(TFirmwareFileError Error, const std::string& Path) {
  switch (Error) {
    case TFirmwareFileError::None: return {};
    case TFirmwareFileError::Missing: return "Файл \"" + Path + "\" не найден.";
    case TFirmwareFileError::Access: return "Ошибка при доступе к файлу \"" + Path + "\".";
    case TFirmwareFileError::WrongVersion: return "Непоходящая версия файла \"" + Path + "\".";
  }
  return {};
}

std::string EnterUpdateModeText(uint16_t WriteCode) { return "F8" + hex::Number(WriteCode, 4); }

std::string StartUpdateText(std::string_view Trailer) {
  return "E0" + hex::Byte(static_cast<uint8_t>(Trailer.size())) + hex::FromBytes(Trailer);
}

std::string WriteBlockText(int Block, std::string_view HexData) {
  // The block number goes low byte first and the length counts bytes, not hex characters: block
  // 300 with 256 characters gives E1 2C 01 80.
  return "E1" + hex::Byte(static_cast<uint8_t>(Block % 256)) + hex::Byte(static_cast<uint8_t>(Block / 256 % 256)) +
         hex::Byte(static_cast<uint8_t>(HexData.size() / 2)) + std::string(HexData);
}

std::string UpdateStampText(const TDateParts& Now) {
  auto Two = [](int N) {
    // The second modulo keeps a negative number from producing non-digits; a year of 2024 becomes
    // 24.
    N = ((N % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + N / 10), static_cast<char>('0' + N % 10)};
  };
  return "E5" + Two(Now.Day) + Two(Now.Month) + Two(Now.Year) + Two(Now.Hour) + Two(Now.Minute) + Two(Now.Second);
}

std::string LoaderVersionOf(std::string_view Reply) {
  if (Reply.size() < 12) return std::string(Reply);
  if (Reply.substr(0, 2) != "00") return "???";
  auto Text = hex::ToBytes(Reply.substr(4));
  return Text ? *Text : "???";
}

std::optional<uint16_t> WriteCodeOf(std::string_view Typed) {
  if (Typed.size() < 8 || !hex::IsHex(Typed)) return std::nullopt;
  uint64_t Value = 0;
  for (char C : Typed) {
    Value = Value * 16 + static_cast<uint64_t>(hex::DigitValue(C));
    // Checked at each digit, so a long input can't wrap the 64-bit value; extra leading zeros
    // pass.
    if (Value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (Value == 0xFFFFFFFFu) return std::nullopt;
  // Typed 12345678 gives 0x3478: the bytes 12 and 56 are dropped.
  return static_cast<uint16_t>(((Value >> 16) & 0xFF) << 8 | (Value & 0xFF));
}
