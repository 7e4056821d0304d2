#pragma once
// The controller state monitor's texts: what command "E0" reports (work mode,
// collecting bases and adapters, the route and frame being polled, the sender
// and the modem initialisation) as the lines and check marks of the window
// (service/ui/reg_state_form.h), with the frames named from the image.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editions/okv33042_lkx.h"

class TAppContext;
class TOkv33042LKEprom;

inline constexpr std::array<const char*, 2> kRouteStateNames = {"закрыт", "открыт"};
inline constexpr std::array<const char*, 3> kSenderSectionNames = {"открытие", "отправка", "закрытие"};
inline constexpr std::array<const char*, 4> kSenderPhaseNames = {"инициализация счетчика", "передача запроса",
                                                                 "прием ответа",
                                                                 "отработка паузы после приема ответа"};
inline constexpr std::array<const char*, 5> kModemInitPhaseNames = {
    "отключение питания", "пауза после отключения/включение", "пауза после включения/передача запроса",
    "прием ответа", "пауза"};

// What the window shows of one state.
struct TRegStateView {
  std::optional<std::string> WorkMode;  // none: the label keeps its text
  bool Cleared = false;                 // modes 1 and 2: everything below is empty
  std::array<bool, 8> Bases{};
  std::vector<bool> Adapters;           // check marks of the first items
  std::string Device;                   // DB_L
  int SelectedAdapter = -1;
  std::array<std::string, 8> SenderItems;
  std::array<bool, 8> SenderChecks{};
  std::string SenderState;
  std::string ModemInitState;
};

// AdapterItems is the number of items the adapter list holds (after a refill
// to the image's adapter count).
TRegStateView DescribeRegState(const TRegCurrentState& State, const TOkv33042LKEprom* Image, int AdapterItems);

// ": CONNECT 2 [text]" and the like for the frame of the route being run; empty when unknown.
std::string DescribeRouteFrame(const TOkv33042LKEprom* Image, int Route, int Variant, int Frame);
// "; (text)" of the sender's frame in its section's list; empty when unknown.
std::string DescribeSenderFrame(const TOkv33042LKEprom* Image, int Section, int Frame);
// "; (text)" of the modem initialisation's frame; empty when unknown.
std::string DescribeModemInitFrame(const TOkv33042LKEprom* Image, int Frame);

// Columns of the adapter list: as many as fit, one when fewer than two fit.
int FitAdapterColumns(int ClientWidth, int ColumnWidth);

// Reads the state; on failure tells the user why (a closed port, with how to
// open it; 101: the controller does not know the command; others as the
// device's result, 0 and 6 not shown) and returns false.
bool ReadRegState(TOkv33042LKX& Device, TRegCurrentState& State);
// A refresh of the monitor: the controller is named first, as the base
// viewer names it (another controller than the open configuration's is said,
// once while it stays; a 3304.2LK or another generation refused), then its
// state read. Repeat: a later refresh of the same showing. False when either
// failed or refused (said).
bool ReadRegState(TAppContext& Context, TRegCurrentState& State, bool Repeat);
