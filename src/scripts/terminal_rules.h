#pragma once
// The terminal's rules without its window: what the input line sends, the
// test frames, the checksum catalogue, inserting a checksum into the input
// line and the macro captions. Byte strings are std::string of bytes; hex
// text is upper case without spaces unless said otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The log is cleared before a piece is appended once it holds more than this.
inline constexpr size_t kTerminalLogLimit = 1048576;
// The controller's channel codes of the terminal's "Канал" items 1, 2, 3, Осн., Доп.
inline constexpr int kTerminalChannelCodes[5] = {0, 1, 2, 7, 6};

// The input line's text and its bytes: one character a byte (Windows-1251)
// in ASCII, hex pairs with blanks dropped in BIN. The line's bytes; nullopt
// for a line that is no byte string, which the terminal refuses whole.
std::optional<std::string> TerminalLineBytes(std::string_view Line, bool Binary);
std::string TerminalLineText(std::string_view Bytes, bool Binary);
// The bytes "Отправить" sends: ASCII adds CR LF.
std::optional<std::string> TerminalSendBytes(std::string_view Line, bool Binary);
// Why the input line «Отправка» is no byte string, in the words every typed
// byte field is refused with: the line, its text and the character at
// fault; "" when it is one.
std::string TerminalLineRefusal(std::string_view Line, bool Binary);
// Even parity of a 7-bit line carried in bit 7.
std::string Make7E1(std::string_view Bytes);
// Bit 7 of every byte cleared.
std::string Strip7E1(std::string_view Bytes);
// The transit command's channel byte: code of item ChannelIndex, coprocessor in bits 7..6.
uint8_t TerminalChannelByte(int ChannelIndex, int Coprocessor);
// The input line converted on a format switch, keeping its bytes; the line
// unchanged when it holds no bytes in its old format.
std::string ConvertTerminalInput(std::string_view Line, bool ToBinary);

// The largest address TNetNumForm accepts for a test frame kind.
int NetNumMaximum(int Kind);

struct TTestFrame {
  bool Binary = true;
  std::string Data;  // bytes for BIN, the line's text for ASCII
};
// Kinds and items: 0 "Тест ОКВ" (its format follows the terminal's), 1 "Тест
// Меркурий 200.02", 2 "Тест Меркурий 230", 3 "Тест ПСЧ", 4 "Тест СЭТ-4ТМ (CS)",
// 5 "Тест СЭТ-4ТМ (CRC)", 6 "Тест ЦЭ68**".
enum class TTestFrameKind { Okv, Mercury200, Mercury230, Psc, SetCs, SetCrc, Ce68 };
// The address kind TNetNumForm asks with for a test frame.
int TestFrameAddressKind(TTestFrameKind Kind);
TTestFrame MakeTestFrame(TTestFrameKind Kind, long long Address, bool OkvBinary, std::string_view PscPassword);

// One row of the checksum catalogue.
struct TChecksumRow {
  std::string Caption;   // the button's caption
  std::string Text;      // the label's text
  bool Swappable = false;  // "вставлять младший/старший" reverses its digit pairs
};
// The eight checksums of the bytes, in the catalogue's order.
std::vector<TChecksumRow> ChecksumCatalogue(std::string_view Bytes);
// CRC-16/XMODEM: polynomial 1021, start 0, most significant bit first.
uint16_t Crc16Xmodem(std::string_view Bytes);
// A text of 4 or 6 characters with its digit pairs in reverse order; other lengths unchanged.
std::string ReverseDigitPairs(std::string_view Text);
// "CS Okv ASCII %.2x" of the ASCII line's hex pairs.
std::string OkvAsciiChecksumMessage(std::string_view Text);

// The input line after inserting a checksum, with the selection to restore.
struct TLineEdit {
  std::string Text;
  int SelStart = 0;
  int SelLength = 0;
};
// Positions count characters of the line (the line is plain ASCII or hex).
TLineEdit InsertChecksumText(std::string_view Line, int SelStart, int SelLength, std::string_view Checksum);

// The caption of macro N (1..10) and the macro's text back from a caption.
std::string MacroCaption(int N, std::string_view Text);
std::string MacroTextFromCaption(std::string_view Caption);
