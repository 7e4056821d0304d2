// The firmware file checks and the boot loader's command texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "service/firmware_file.h"

namespace {

// A full-size image with a position-dependent pattern, so a reader that shifts, cuts or reorders
// 256-byte pages fails the comparison.
std::string Image() {
  std::string Image(kFirmwareImageSize, '\0');
  // k / 256 sets the pages apart, as k * 7 alone repeats every 256 bytes: byte 0 is 0, byte 256 is
  // 1792 + 1 = 1793, whose low byte is 1.
  for (int k = 0; k < kFirmwareImageSize; ++k) Image[k] = static_cast<char>(k * 7 + k / 256);
  return Image;
}

// One file to write and the outcome expected of reading it; Code is -1 in the rows that are
// refused, where it is not compared.
struct TFileCase {
  size_t Size;            // whole file
  const char* Trailer;    // its first bytes after the image
  TFirmwareFileError Error;
  int Code;
};

TEST(FirmwareFile, SizeAndHardwareCodeDecideBeforeAnythingIsSent) {
  const TFileCase cases[] = {
      {65536, "", TFirmwareFileError::Access, -1},          // no trailer
      {65537, "2", TFirmwareFileError::Access, -1},         // one byte: no two digits
      {65538, "24", TFirmwareFileError::None, 24},
      {65546, "2312345678", TFirmwareFileError::None, 23},  // ten-byte trailer
      {65547, "24123456789", TFirmwareFileError::Access, -1},
      {65540, "A4xx", TFirmwareFileError::Access, -1},      // not decimal
      {65540, "2 xx", TFirmwareFileError::Access, -1},
  };
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto Dir = std::filesystem::temp_directory_path() / ("fwfile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  for (const auto& C : cases) {
    SCOPED_TRACE(C.Size);
    std::string Contents = Image() + C.Trailer;
    Contents.resize(C.Size, '0');
    const std::string Path = (Dir / "a.fw").string();
    ASSERT_TRUE(WriteFileAtomic(Path, Contents));
    TFirmwareFileError Error{};
    auto File = ReadFirmwareFile(Path, Error);
    EXPECT_EQ(Error, C.Error);
    ASSERT_EQ(File.has_value(), C.Error == TFirmwareFileError::None);
    // A refused file has no contents to compare.
    if (!File) continue;
    EXPECT_EQ(File->HardwareCode, C.Code);
    EXPECT_EQ(File->Image, Image());
    // The trailer is kept whole, its two code digits included: "2312345678" gives code 23 and
    // stays ten bytes long.
    EXPECT_EQ(File->Trailer, Contents.substr(65536));
  }
  TFirmwareFileError Error{};
  EXPECT_FALSE(ReadFirmwareFile((Dir / "none.fw").string(), Error));
  EXPECT_EQ(Error, TFirmwareFileError::Missing);
  EXPECT_EQ(FirmwareFileMessage(Error, "x.fw"), "Файл \"x.fw\" не найден.");
  EXPECT_FALSE(ReadFirmwareFile(Dir.string(), Error));  // a folder is no file
  EXPECT_EQ(Error, TFirmwareFileError::Access);
  EXPECT_EQ(FirmwareFileMessage(Error, "x.fw"), "Ошибка при доступе к файлу \"x.fw\".");
  EXPECT_EQ(FirmwareFileMessage(TFirmwareFileError::WrongVersion, "x.fw"), "Непоходящая версия файла \"x.fw\".");
  std::filesystem::remove_all(Dir);
}

// Accepted codes pair up in both directions, 21 with 24, 19 with 23 and 25 with 26; equal numbers
// are not enough, as 22 with 22 is refused.
TEST(FirmwareFile, HardwareCodesByMajorVersion) {
  struct { int Major, Code; bool Accepted; } cases[] = {
      {21, 24, true}, {24, 24, true}, {23, 24, false}, {24, 21, true}, {19, 23, true}, {23, 19, true},
      {25, 26, true}, {26, 25, true}, {26, 24, false}, {22, 22, false}, {0, 24, false}, {30, 19, false},
  };
  for (const auto& C : cases)
    EXPECT_EQ(HardwareCodeAccepted(C.Major, C.Code), C.Accepted) << C.Major << " " << C.Code;
  EXPECT_TRUE(HardwareCodeKnown(19));
  EXPECT_FALSE(HardwareCodeKnown(20));
}

TEST(FirmwareFile, CommandTexts) {
  std::string Ten = "2412345678";
  // After "E0" comes the trailer's length as a hex byte, 0A for ten, then each character as two
  // hex digits: '2' is 32.
  EXPECT_EQ(StartUpdateText(Ten), "E00A" "32" "34" "31" "32" "33" "34" "35" "36" "37" "38");
  EXPECT_EQ(StartUpdateText(Ten).size(), 4u + 20u);
  EXPECT_EQ(StartUpdateText("2"), "E00132");

  const std::string Block(256, 'A');
  // The block number goes low byte first: 511 is 0x01FF, sent as FF01. The 80 after it is the data
  // length, 128 bytes from 256 hex digits.
  EXPECT_EQ(WriteBlockText(511, Block), "E1FF0180" + Block);
  EXPECT_EQ(WriteBlockText(256, Block), "E1000180" + Block);
  EXPECT_EQ(WriteBlockText(0, Block).substr(0, 8), "E1000080");

  // Unlike the block number, the write code goes high byte first.
  EXPECT_EQ(EnterUpdateModeText(0x0012), "F80012");
  EXPECT_EQ(EnterUpdateModeText(0), "F80000");
  EXPECT_EQ(EnterUpdateModeText(0xB2B0), "F8B2B0");

  TDateParts Now{2026, 3, 7, 9, 5, 1, 0};
  // Day, month, two-digit year, hour, minute and second, each as two decimal digits.
  EXPECT_EQ(UpdateStampText(Now), "E5070326090501");
}

TEST(FirmwareFile, LoaderVersionFromTheE4Reply) {
  // 18 characters opening with "00": the last 14 digits as 7 characters.
  EXPECT_EQ(LoaderVersionOf("0007424C2D322E3031"), "BL-2.01");
  EXPECT_EQ(LoaderVersionOf("BL 2.01A"), "BL 2.01A");          // 8 characters: as it stands
  EXPECT_EQ(LoaderVersionOf("01074C4B424C3031"), "???");       // 16, not "00"
  EXPECT_EQ(LoaderVersionOf("0107424C2D3230"), "???");         // 14, opens with "01"
  EXPECT_EQ(LoaderVersionOf(""), "");
  EXPECT_EQ(LoaderVersionOf("00074C4B424C303"), "???");        // odd digits cannot be decoded
}

// Exactly eight hex digits of either case are taken, and the second and fourth bytes make the
// code: 12 34 56 78 gives 0x3478. All F is refused, though FFFFFFFE passes.
TEST(FirmwareFile, WriteCodeFromTheTypedText) {
  struct { const char* Typed; int Code; } cases[] = {
      {"B3B2B1B0", 0xB2B0}, {"00120034", 0x1234}, {"12345678", 0x3478}, {"0000000a", 0x000A},
      {"FFFFFFFE", 0xFFFE},
      {"1234567", -1}, {"1234567G", -1}, {"FFFFFFFF", -1}, {"ffffffff", -1}, {"", -1},
      {"123456789", -1}, {" 1234567", -1},
  };
  for (const auto& C : cases) {
    auto Code = WriteCodeOf(C.Typed);
    // -1 stands for an empty result, which no two-byte code can equal.
    EXPECT_EQ(Code ? *Code : -1, C.Code) << C.Typed;
  }
}

}  // namespace
