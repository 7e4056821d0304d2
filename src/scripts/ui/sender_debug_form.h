#pragma once
// The emulation window "Эмуляция": one window for the three script kinds
// (sender, modem initialisation, one route). It shows the script in its
// tree, runs, steps or resumes it with the emulators over the program's port
// or through transit, logs the traffic in colour with the emulators' texts,
// can run a sender on its schedule and answer two controller requests itself
// ("Эмуляция" mode), and watches a controller's live sender ("Слежение").
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"
#include "link/port.h"
#include "scripts/emulation_rules.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTextEdit;
class TCustomEmulator;
class TFormStorage;
class TFramesTreeFrame;
class TModemInitEmulator;
class TOkv33042LKX;
class TRouteEditFrame;
class TRouteEmulator;
class TSenderEmulator;
class TSenderSpyForm;
class TTransitPort;

// The modem-initialisation frames tree: a variant row per variant with its frames.
class TMdmInitFrameForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMdmInitFrameForm(QWidget* parent = nullptr);
  ~TMdmInitFrameForm() override;

  void LoadVariants(const TModemInitVariantArray& AVariants, const TModemInitFrameList& AFrames);
  TModemInitVariantArray Variants;
  TModemInitFrameList* Frames() const { return frames_.get(); }
  QTreeWidget* FramesVSTree() const { return tree_; }
  // Cells of a frame row as typed: false (nothing written) for a column that takes no entry.
  bool NewText(int Variant, int Frame, int Column, const std::string& Text);
  void Refresh();
  QString GetColumnWidths() const;
  // False, nothing changed, when a width is not a number.
  bool SetColumnWidths(const QString& Text);
  void Select(int Variant, int Frame);

 private:
  QTreeWidget* tree_;
  std::unique_ptr<TModemInitFrameList> frames_;
  bool filling_ = false;
};

class TSenderDebugForm : public QDialog {
  Q_OBJECT

 public:
  // Port: the program's port; Device: the connected controller (transit, "F9").
  TSenderDebugForm(TCustomPort& Port, TOkv33042LKX& Device, const std::string& SettingsFile,
                   QWidget* parent = nullptr);
  ~TSenderDebugForm() override;

  void SetSender(const TOkvSender& ASender);
  void SetModemInit(const TModemInitVariantArray& AVariants, const TModemInitFrameList& AFrames);
  void SetRoute(const TOkvRouteArray& AVariants, const TOkvRouteFrameList& AFrames);

  // The edited scripts, for the caller after OK.
  const TOkvSender& Sender() const { return sender_; }
  TMdmInitFrameForm* ModemInitFrm() const { return modemTree_; }
  TRouteEditFrame* RouteEditFrame() const { return routeTree_; }
  TFramesTreeFrame* FramesTreeFrame1() const { return senderTree_; }

  void RunButtonClick();
  void StepButtonClick();
  void ResumeButtonClick();
  void StopButtonClick();
  void TransitCBClick();
  void ClearButtonClick();
  void SaveLogButtonClick();
  void SpyButtonClick();
  void EmuButtonClick();
  void HEXCBClick();
  // Appends text to the log by the window's rules.
  void AppendLog(const std::string& Text, uint32_t Colour, bool NewLine, bool PortData);
  // Port data as it arrives (sent or received).
  void PortData(const std::string& Bytes, bool Sent);
  void EmulatorTimerTimer();
  // Every way of closing ends emulation mode and a run.
  void done(int Result) override;

  TCustomEmulator* ActiveEmulator() const { return active_; }
  TSenderEmulator* SenderEmulator() const { return senderEmulator_.get(); }
  TTransitPort* TransitPort() const { return transitPort_.get(); }
  TCustomPort* WindowPort() const;
  QTextEdit* LogRichEdit() const { return log_; }
  const TEmulationLog& LogModel() const { return logModel_; }
  QLabel* StatusText() const { return status_; }
  QPushButton* Button(const QString& Name) const;
  QCheckBox* CheckBox(const QString& Name) const;
  bool EmulationOn() const { return emulationOn_; }
  bool SpyActive = false;

  // The controller's line of its main (0) and additional (1) channel, and the
  // configured sender's channel, for transit; the modem settings' period for
  // emulation mode (base, count). Set by the program.
  std::function<bool(int Channel, int& SpeedIndex, int& Format)> ChannelLine;
  std::function<int()> ConfiguredSenderChannel;
  std::function<void(int& Base, int& Count)> EmulationPeriod;
  std::function<void()> EditPortSettings;
  std::function<QString()> AskSaveFileName;
  // Maximum record counts of the bases, for the watch window.
  std::function<std::array<int, 8>()> BaseRecordCounts;
  TSenderSpyForm* SpyForm() const { return spy_; }
  TOkv33042LKX& Device() const { return device_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Build();
  void Lock(bool On);
  void ShowStopState();
  void ReportPortFailure();
  void ShowTree(QWidget* Tree);
  void OnFrame(int Section, int Frame, const std::string& Text);
  void OnWait(int Section, int Frame, int Elapsed, int Pause);
  void PostLog(const std::string& Text, uint32_t Colour);
  bool FocusedPosition(int& Section, int& Frame);
  void RenderLog();
  void Prepare(TCustomEmulator* Emulator);
  void SaveSettings();
  void Answer(TEmulationAnswer What);
  bool LogKey(QKeyEvent* Event);

  TCustomPort& port_;
  TOkv33042LKX& device_;
  std::unique_ptr<TFormStorage> storage_;
  TOkvSender sender_;
  std::unique_ptr<TSenderEmulator> senderEmulator_;
  std::unique_ptr<TModemInitEmulator> modemEmulator_;
  std::unique_ptr<TRouteEmulator> routeEmulator_;
  TCustomEmulator* active_ = nullptr;
  std::unique_ptr<TTransitPort> transitPort_;
  TPortLink link_;
  TEmulationLog logModel_;
  TEmulationRequests requests_;
  bool emulationOn_ = false;
  double lastEmulationStart_ = 0;
  int emulationPeriod_ = 60;
  bool running_ = false;
  std::string saveDir_;

  TFramesTreeFrame* senderTree_ = nullptr;
  TMdmInitFrameForm* modemTree_ = nullptr;
  TRouteEditFrame* routeTree_ = nullptr;
  QWidget* activeTree_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTextEdit* log_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer emulatorTimer_;
  QTimer answerTimer_;
  TSenderSpyForm* spy_ = nullptr;
};

// "Наблюдение за рассылкой": polls the controller's live sender state ("F9")
// one request after another and marks the controller's frame in the
// emulation window's sender tree.
class TSenderSpyForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSenderSpyForm(TSenderDebugForm& Owner);
  // One "F9" request, then the next one queued unless polling ends.
  void Poll();
  bool Closing = false;
  int LastShownFrame = -1;
  QLabel* Label(const QString& Name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // False when polling ends.
  bool PollOnce();
  void Fill(const TSenderLiveState& State);
  TSenderDebugForm& owner_;
  bool polling_ = false;
};
