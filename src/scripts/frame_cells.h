#pragma once
// Cells of the frames trees and of the alarm table: the text each column
// shows and how a typed text is stored. Times are kept in 50 ms units and
// shown in milliseconds; frame bytes are hex text, shown with "$hh" for
// bytes that are not printable. Texts are UTF-8 here and Windows-1251 in the
// device, so cell texts are converted on the way in and out.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"

// What became of a typed text: Stored, or Refused (nothing written; the
// window beeps) because the value does not fit the field of the image.
enum class TCellEntry { Stored, Refused };

// Limits of the image records.
inline constexpr int kMaxFrameTimeout = 16383;  // 14 bits, 50 ms units
inline constexpr int kMaxFramePause = 65535;    // 50 ms units
inline constexpr int kMaxRouteFrameBytes = 255;
inline constexpr int kMaxAlarmTextBytes = 60;

// Lists of the drop-down columns: formats, speeds, byte intervals.
// A frame's format is kept in two bits of its record, so the list holds four.
inline constexpr std::array<const char*, 4> kFrameFormatItems = {"8N1", "8O1", "8E1", "8M1"};
inline constexpr std::array<const char*, 4> kFrameIntervalItems = {"0", "10", "50", "100"};
std::array<std::string, 16> FrameSpeedItems();

// Frame bytes (hex text) as an ASCII cell shows them, and a typed cell's
// text as upper-case hex: in ASCII "$" and two hex digits are one byte and
// any other character its Windows-1251 byte; in HEX pairs of hex digits,
// blanks dropped. nullopt for a text that is no byte string in its form.
std::string FrameBytesToCell(std::string_view Hex);
std::optional<std::string> CellToFrameBytes(std::string_view Text, bool Hex = false);

// The route frame cells, columns 1..10 of the route trees:
// 1 "Формат", 2 "Скорость", 3 "Таймаут", 4 "Интерв.", 5 "Пауза", 6 "Повторы",
// 7 "Огранич.", 8 "Break", 9 "Передача", 10 "Прием". Hex: Передача and Прием
// are shown and entered as raw hex text.
namespace route_cell {
enum : int { Number = 0, Format, Speed, Timeout, Interval, Pause, Repeats, Limiter, Break, Request, Answer, Comment };
inline constexpr int kColumns = 12;
}  // namespace route_cell
std::string RouteFrameCellText(const TOkvRouteFrame& Frame, int Column, bool Hex);
TCellEntry SetRouteFrameCell(TOkvRouteFrame& Frame, int Column, std::string_view Text, bool Hex);
// True for the columns a drop-down list edits.
bool IsRouteListColumn(int Column);

// The sender frame cells, columns 1..8: 1 "Таймаут", 2 "Инт.", 3 "Пауза",
// 4 "Повторы", 5 "Огранич.", 6 "Break", 7 "Передача", 8 "Прием".
namespace sender_cell {
enum : int { Section = 0, Timeout, Interval, Pause, Repeats, Limiter, Break, Request, Answer };
inline constexpr int kColumns = 9;
}  // namespace sender_cell
std::string SenderFrameCellText(const TOkvSenderFrame& Frame, int Column);
TCellEntry SetSenderFrameCell(TOkvSenderFrame& Frame, int Column, std::string_view Text);

// Why a text typed into a frame's "Передача" or "Прием" cannot be stored:
// the bytes it stands for and the most the record keeps; "" when it fits or
// the column holds no frame bytes.
std::string RouteFrameCellRefusal(int Column, std::string_view Text, bool Hex);
std::string SenderFrameCellRefusal(int Column, std::string_view Text);
std::string ModemInitFrameCellRefusal(int Column, std::string_view Text);

// The modem initialisation frame cells, columns 0..8: 0 "Отключение",
// 1 "Пауза ON", 2 "Таймаут", 3 "Интерв.", 4 "Пауза", 5 "Повторы",
// 6 "Огранич.", 7 "Передача", 8 "Прием". A missing frame shows "error".
namespace modem_cell {
enum : int { OffTime = 0, PauseOn, Timeout, Interval, Pause, Repeats, Limiter, Request, Answer };
inline constexpr int kColumns = 9;
}  // namespace modem_cell
std::string ModemInitFrameCellText(const TModemInitFrame* Frame, int Column);
TCellEntry SetModemInitFrameCell(TModemInitFrame& Frame, int Column, std::string_view Text);

// The alarm table's variant cells: column 3 "Текст" (at most 60 bytes in
// Windows-1251; storing it marks the code as used), column 4 "Формат" "a.b".
namespace alarm_cell {
enum : int { Code = 0, C, O, Text, Format };
inline constexpr int kColumns = 5;
}  // namespace alarm_cell
std::string AlarmCellText(const TAlarmDecodeRecord& Record, int Variant, int Column);
TCellEntry SetAlarmCell(TAlarmDecodeRecord& Record, int Variant, int Column, std::string_view Text);
