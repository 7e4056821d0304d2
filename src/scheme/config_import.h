#pragma once
// Configurations of other systems brought into the working image: the task
// files of a PLC-II concentrator (Mercury meters on the mains wiring, each
// reached through its own route), the image of a controller of the LK
// edition, and the meter list of a wireless M-Bus concentrator.
//
// The readers of the two list formats are pure functions of the file's text;
// the importers add what they read to the image and never show a window:
// they return what happened and the caller tells the user.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_readings.h"
#include "common/code_page.h"

class TOkv33042LKEprom;
class TOkv33042LKXEprom;

// Message texts of the imports.
inline constexpr const char* kImportOpenError = "Ошибка при открытии файла ";
inline constexpr const char* kImportTooManyMeters = "Количество счётчиков более допустимого";

// ------------------------------------------------------------ task files

// One meter line of a task file, as the file gives it.
struct TPlcTaskMeter {
  int Concentrator = 0;  // hexadecimal ADDR of the concentrator in force
  int Meter = 0;         // decimal ADDR of the meter line (8 BCD digits on the wire)
  int NetNumber = 0;     // NUM, or the meter's place among the file's meter lines
  std::string Kind;      // PROTOCOL: "M-200", "M-230" or a kind no meter is made of
  int Line = 0;          // the line of the file, from 1
  bool operator==(const TPlcTaskMeter&) const = default;
};

// A line of a task file that gives no meter, and why, for the user.
struct TPlcLineNote {
  int Line = 0;  // the first line the note is about
  std::string Text;
  bool operator==(const TPlcLineNote&) const = default;
};

// A task file's text as read: its meters, the lines that gave none, and
// where the end marker stopped the reading with the meter lines it left behind.
struct TPlcTaskRead {
  std::vector<TPlcTaskMeter> Meters;
  std::vector<TPlcLineNote> Skipped;  // meter and concentrator lines not taken, in file order
  int EndLine = 0;                 // the line with "INTERFACE" or "LOG"; 0 when none ended it
  std::string EndWord;             // that word
  std::vector<int> LinesLeftOut;   // "MAILBOX" lines after it
};

// The meter lines of a task file's text, in file order. A concentrator line
// ("PLC_II_CONCENTRATOR") brings its ADDR into force; one whose ADDR is not a
// 16-bit hexadecimal number hides the lines up to the next concentrator line,
// one without ADDR changes nothing. Behind a valid concentrator a "MAILBOX"
// line is a meter (skipped when its ADDR is not a number of 8 digits at
// most) and a line with the word "INTERFACE" or "LOG" ends the file (a word
// of its own: "CATALOGUE" ends nothing). Key words and names are read
// without case, and blanks around "=" join a name to its value. Kind is not
// checked here: every meter line with an address counts for NetNumber.
// Every meter line not taken, and every concentrator line that hides meter
// lines, is in Skipped with its reason.
TPlcTaskRead ReadPlcTask(std::string_view Text);
std::vector<TPlcTaskMeter> ReadPlcTaskText(std::string_view Text);

// What the PLC-II options dialog gives.
struct TPlcImportOptions {
  int PeriodicBase = 0;   // P, 0..7
  int ArchiveBase = 1;    // A, 0..7
  int Speed = 2;          // speed code of the link to the concentrator
  bool CreateArchive = false;  // a month archive beside every Mercury 200
};

// The two adapter types a task file makes: "M-200" and "M-230", read
// without case and blanks (0 for any other kind).
int PlcMeterType(std::string_view Kind);

// Adds one meter behind concentrator C: a PLC-II route to meter address M,
// the meter's adapter (network number K) in base P and, for a Mercury 200
// with the archive option and room in the list, its month archive in base A.
// False, and nothing added, for a kind of meter that is not imported.
bool AddPlcMeter(TOkv33042LKXEprom& Image, int C, int M, int K, std::string_view Kind, const TPlcImportOptions& Options);

// True when the list still takes a meter of an import: a place in the
// adapter list and, when the meter needs one, a route number.
bool ImportHasRoom(const TOkv33042LKXEprom& Image, bool NeedsRoute);

enum class TImportStatus {
  Done,        // every meter of the file went in
  Unreadable,  // the file could not be read: nothing added
  Full,        // the list filled up: the meters before stay, the rest is left out
  NotRead,     // asked how the file reads, the user chose not to read it: nothing added
};

// The meters of one task file; stops at the first meter that does not fit.
// A meter whose network number its address cannot keep, or of a kind that is
// not imported, is left out. Notes (when given) gets a line for every line
// of the file that gave no meter, with its reason, in file order, one
// naming the meter lines an end marker left behind, and one naming the
// time-outs taken as the nearest the steps in force keep (UseOldTimeouts).
TImportStatus ImportPlcTaskText(TOkv33042LKXEprom& Image, std::string_view Text, const TPlcImportOptions& Options,
                                std::vector<std::string>* Notes = nullptr);
// The file is read in Windows-1251 or UTF-8 as its bytes say, or as Choose
// answers where they read both ways (WindowsFileText).
TImportStatus ImportPlcTaskFile(TOkv33042LKXEprom& Image, const std::string& FileName, const TPlcImportOptions& Options,
                                const TChooseReading& Choose, std::vector<std::string>* Notes = nullptr);
// The text of a task file, read as ImportPlcTaskFile reads it; nullopt with
// Status Unreadable or NotRead (Choose said not to read it). The import
// reads every chosen file so before it changes anything: «Отмена» at the
// question of any of them leaves the configuration as it was.
std::optional<std::string> ReadPlcTaskFile(const std::string& FileName, const TChooseReading& Choose,
                                           TImportStatus& Status);
// The import takes from a task file only its concentrator, meter and end
// lines, all of them matched by ASCII words: where those lines read alike
// both ways (only a comment differs), the reading decides nothing, and the
// file is read in its code page without a question; otherwise Choose.
TChooseReading PlcTaskReading(TChooseReading Choose);

// After the files: buffer, start address and record length of base P when it
// is periodic (behind base P - 1), then start and buffer of base A when it is
// an archive base.
void PlacePlcBases(TOkv33042LKXEprom& Image, const TPlcImportOptions& Options);

// Routes, when there are any, move behind the adapter list (ListAddress is the
// list's image address), take the extensions into their frames and are laid
// out; the optional areas then move behind list and routes.
void ReaddressImportedRoutes(TOkv33042LKXEprom& Image, int ListAddress);

// ------------------------------------------------------------ LK image

// Reads the LK image file FileName into a copy of Image, turns it into an
// LKX configuration (128-byte masks, bases laid out, routes behind the list
// with a 16-bit count, Image's memory sizes kept) and only then replaces Image
// with it. On failure (a file that cannot be read or holds no LK image, or any
// area whose checksum the load reports broken) Image is untouched and Error is
// the load's message.
// Values of the LK image that the LKX image has no place for come in as an
// LKX read gives them, time-outs as the steps in force keep them; Notice
// (when given) then says which, for the user.
bool ImportLkConfiguration(TOkv33042LKXEprom& Image, const std::string& FileName, int ListAddress, std::string& Error,
                           std::string* Notice = nullptr);

// ------------------------------------------------------------ wM-Bus list

// One meter of a concentrator's list.
struct TApatorMeter {
  std::string Description;  // field 1, as the file has it (may be empty)
  uint32_t Serial = 0;      // field 6
  int Index = 0;            // data line number: 0 for the file's second line
  bool operator==(const TApatorMeter&) const = default;
};

// The meter rows of a list's text: after the header line, each line whose
// field 0 is "Group" and which has at least 7 ';'-separated fields and a
// decimal serial number of 32 bits in field 6.
std::vector<TApatorMeter> ReadApatorText(std::string_view Text);

// Base 0 for the radio meters, when it is not in use: a periodic base in
// Flash with one record a day.
void PlaceWmbusBase(TOkv33042LKEprom& Image);

// Adds the meters of a list's text (as the file reads, UTF-8) as AT-WMBUS
// adapters in base 0 (their descriptions as comments), then places base 0
// and the routes. Stops at the first meter the list cannot take, or whose
// place in the list its network address byte cannot keep; Note (when given)
// then says which meter stopped it, why, and how many were taken, which
// time-outs were taken as the nearest the steps in force keep, and which
// characters a comment could not hold.
TImportStatus ImportApatorText(TOkv33042LKXEprom& Image, std::string_view Text, int ListAddress,
                               std::string* Note = nullptr);
// The list file, read once as a whole in Windows-1251 or UTF-8 as its bytes
// say, or as Choose answers where they read both ways (WindowsFileText).
TImportStatus ImportApatorFile(TOkv33042LKXEprom& Image, const std::string& FileName, int ListAddress,
                               const TChooseReading& Choose, std::string* Note = nullptr);
// What the question about a list's reading shows: the first meter's
// description the two readings give differently, else the first such line.
TReadingSample ApatorReadingSample(const TTwoReadings& Readings);
