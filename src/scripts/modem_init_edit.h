#pragma once
// The modem initialisation editor's operations on its own copy of the
// variants and the frame store: variants added, removed and moved, frames
// added, removed and moved inside a variant, the ready-made frame lists of the
// "Шаблоны" menu, and the import of an area from a saved configuration.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_document.h"
#include "controller/modem_init.h"
#include "scripts/sender_templates.h"

// SIM card items: "Текущая" 0, "1", "2", "Следующая" stored as 15.
inline constexpr int kSimNext = 15;
int SimCardItem(int Sim);  // 0..3; any value from 3 up is "Следующая"
int SimCardValue(int Item);

// Variants. Each returns the index of the variant to show.
// "+": a new empty variant after Current with the first variant's channel and SIM card.
int AddModemInitVariant(TModemInitialization& Init, int Current);
// "-": releases the variant's frames and removes it; never the last one.
int DeleteModemInitVariant(TModemInitialization& Init, int Current);
// "<" (Step -1) and ">" (Step +1): swaps with the neighbour.
int MoveModemInitVariant(TModemInitialization& Init, int Current, int Step);

// "" when Adding more frame references still fit the image (all variants
// together keep at most 255), else the refusal.
std::string ModemInitReferencesRefusal(const TModemInitialization& Init, size_t Adding);

// A new frame of the store: time-out 100 ms, one try, no terminator.
TModemInitFrameStore NewModemInitFrame();
// "+": a new store frame placed after position Focused of the variant (at the
// end when Focused is -1); its position in the variant.
int AddModemInitFrame(TModemInitialization& Init, int Variant, int Focused);
// "-": releases the frame at Position and removes it from the variant; the
// position to select next (-1 when the variant has none left).
int DeleteModemInitFrame(TModemInitialization& Init, int Variant, int Position);
// "<"/">": swaps the frame at Position with its neighbour; its new position.
int MoveModemInitFrame(TModemInitialization& Init, int Variant, int Position, int Step);

// One frame of a ready-made list; Command and Answer as raw bytes.
struct TModemTemplateFrame {
  std::string Command;
  std::string Answer;
  int OffMs = 0;
  int PauseOnMs = 0;
  int TimeoutMs = 0;
  int IntervalMs = 0;  // 0, 10, 50 or 100
  int PauseMs = 0;
  int Retries = 1;
  int Terminator = 0xFF;
  bool operator==(const TModemTemplateFrame&) const = default;
};
using TModemTemplateList = std::vector<TModemTemplateFrame>;

// What the templates fill in: the GPRS dialog's values, the connection
// parameters of the YQ 2 frame, and the program's settings (APN host names
// and login word, the server the fixed lists connect to).
struct TModemTemplateParams {
  std::string Ip = "127.0.0.1";
  int Port = 5000;
  std::string ApnName;
  std::string ApnLogin;
  std::string ApnPassword;
  int Yq2Subscriber = 1;
  std::string Yq2Ip = "127.0.0.1";
  int Yq2Port = 10001;
  std::string H0 = "internet";    // generic APN name
  // The APN host and the login-and-password word of the first operator preset.
  std::string H1 = DefaultApnPresets()[0].Server;
  std::string W1 = DefaultApnPresets()[0].Login;
  std::string H2 = "static";      // fixed-IP APN host
  std::string ServerIp = "127.0.0.1";
  int ServerPort = 5005;
};

// Where a template's values come from.
enum class TTemplateDialog { None, GprsWithIp, GprsWithoutIp, Yq2 };
struct TModemTemplateItem {
  const char* Caption;  // nullptr: a separator
  TTemplateDialog Dialog;
  bool Visible;
};
// The "Шаблоны" menu in order, separators included.
const std::vector<TModemTemplateItem>& ModemTemplateItems();
// The frame lists item Item of that menu adds (empty for a separator).
std::vector<TModemTemplateList> ModemTemplateLists(int Item, const TModemTemplateParams& Params);
// The sections of the settings file the templates read.
inline constexpr const char* kModemTemplatesSection = "ModemInitTemplates";
inline constexpr const char* kGprsSettingsSection = "GPRSSettingsForm";
inline constexpr const char* kFrameParamSection = "TModInitFrameParamForm";
// The values the templates take from the settings file: the fixed ones of
// section "ModemInitTemplates", the GPRS dialog's (section
// "GPRSSettingsForm"; its password is read protected by the dialog itself)
// and the connection parameters ("TModInitFrameParamForm"). A text that is
// no one line of plain text, and a number past what the dialogs offer
// (0..65535), is refused: the default stays and Refused, when given, names
// it.
TModemTemplateParams ReadModemTemplateParams(const IniDocument& Ini, std::vector<TRefusedValue>* Refused = nullptr);
// Turns the parameters' texts (typed or from the settings, UTF-8) into the
// device's bytes, Windows-1251, as the lists use them; with the YQ 2 dialog
// also checks its address. The refusal's message, naming the field and the
// character (a control character, one Windows-1251 lacks), or "" (Params
// converted).
std::string PrepareModemTemplateParams(TModemTemplateParams& Params, TTemplateDialog Dialog);
// True when every frame of the lists fits a frame record (255 bytes a side).
bool ModemTemplateFits(const std::vector<TModemTemplateList>& Lists);
// One list L1..L21 by number.
TModemTemplateList ModemTemplateList(int Number, const TModemTemplateParams& Params);

// The YQ 2 frame's request and reply, each framed by the controller's binary framing.
// The subscriber number goes in two bytes: the dialog offers what they keep.
inline constexpr int kYq2MaxSubscriber = 65535;
std::string Yq2Request(int Subscriber, std::string_view Ip, int Port);
std::string Yq2Reply(int Subscriber);

// Appends copies of a list to a variant (bytes to hex text); the list's frames as store frames.
void AddTemplateFrames(TModemInitialization& Init, int Variant, const TModemTemplateList& List);
// A template's lists: the first into Current, each further one into a new
// variant after it. The variant to show (the last one filled).
int ApplyModemTemplate(TModemInitialization& Init, int Current, const std::vector<TModemTemplateList>& Lists);

// "Импорт": a saved configuration file's bytes parsed as a controller image.
// ParseFailed leaves Into unchanged and gives the image's message.
enum class TModemInitImport { Loaded, NoExtendedInit, ParseFailed };
TModemInitImport ImportModemInit(std::string_view FileBytes, TModemInitialization& Into, std::string& Message);
