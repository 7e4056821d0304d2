#pragma once
// Reading a controller's configuration into the image of CurrentDevice, and
// the check every image passes when it changes as a whole: the base
// descriptors, the memory layout and the parameters some adapters cannot do
// without. The analysis shows the check's messages in its report window and
// leads the user into the dialog that repairs the fault, then checks again.
#include <cstdint>
#include <string>
#include <vector>

class TAppContext;
class TAppProgress;
class TCustomDevice;
class TOkv33042LKEprom;
class TOkv33042LKXEprom;

// The progress window of one controller operation, hidden on every way out.
class TOperationProgress {
 public:
  TOperationProgress(TAppProgress* Progress, TCustomDevice* Device, const std::string& Caption = "Работа с регистратором",
                     uint8_t Page = 0, uint8_t CountMode = 2);
  ~TOperationProgress();
  TOperationProgress(const TOperationProgress&) = delete;
  TOperationProgress& operator=(const TOperationProgress&) = delete;
  void Hide();

 private:
  TAppProgress* progress_;
  bool hidden_ = false;
};

// The buttons of the analysis report, as the modal results the window closes
// with: the four repairs above the standard results, "Отмена" the standard cancel.
enum class TReportChoice : int {
  Cancel = 2,
  EditAdapters = 100,  // "Список адаптеров": the scheme editor
  EditDatabases = 101, // "Базы данных": the database settings dialog
  EditPAAS = 102,      // "ПАС": the analysis-program dialog
  EditSender = 103,    // "Рассылка": the sender dialog
};

// The windows of the configuration commands, as the core asks for them.
class TConfigurationUi {
 public:
  virtual ~TConfigurationUi() = default;
  // The analysis report "Результаты анализа EPROM" with one message per line,
  // shown modally; "ПАС" and "Рассылка" enabled as given. The button that
  // closed it (the close box counts as "Отмена").
  virtual TReportChoice ShowAnalysisReport(const std::vector<std::string>& Messages, bool PasEnabled,
                                           bool SenderEnabled) = 0;
  // The scheme editor on Image with no adapter selected, modally; true when
  // it was confirmed.
  virtual bool EditAdapters(TOkv33042LKXEprom& Image) = 0;
  // The database settings dialog on Copy (a copy of the image); true on OK.
  virtual bool EditDatabases(TOkv33042LKXEprom& Copy) = 0;
  // The analysis-program and sender dialogs of the main window.
  virtual void EditPAAS() = 0;
  virtual void EditSender() = 0;
  // The confirmation "Запись схемы на регистратор"; true on "Записать".
  virtual bool ConfirmSchemeWrite() = 0;
  // The main window's checksum label after a write.
  virtual void UpdateCrcLabel() {}
};

// The program's windows; without them the report and the confirmation answer
// as if cancelled. The caller keeps ownership; nullptr removes them.
TConfigurationUi* ConfigurationUi();
void SetConfigurationUi(TConfigurationUi* Ui);

// Connects (refreshing the main window), then reads the image section by
// section into the current device's image. 0 when the connection failed (its
// error has been shown); otherwise the device's last result code.
uint8_t ReadControllerConfiguration(TAppContext& Context);

// Appends the image's faults to Messages; true when Messages is empty at the
// end. Place is handed on to the memory layout check. An adapter mask bit
// naming an empty slot below the adapter count fails the check at once,
// without a message.
bool ValidateImage(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place);

// Checks the current device's image; while faults remain, shows them and runs
// the repair the user picks. True when the image is clean (at once or after
// repairs), false when the user leaves the report with "Отмена".
bool AnalyseImage(TAppContext& Context, bool Place);

// The read command: read, report a failure, analyse a good image, refresh.
void ReadCommand(TAppContext& Context);

// Message texts of the check.
inline constexpr const char* kAdapterCountMessage = "Неверное количество адаптеров в описателе базы ";
inline constexpr const char* kRecordLengthMessage = "Недопустимая длина записи в описателе базы ";
inline constexpr int kMaxRecordLength = 0x6C00;
