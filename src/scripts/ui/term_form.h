#pragma once
// The terminal "Терминал": a hex log of everything sent and received on the
// program's port (sent bytes marked), an input line sent as ASCII or hex,
// directly or as a transit exchange through the connected controller, test
// frames, ten macros and the checksum catalogue. It is made once, has no
// parent (so the script dialogs, modal over their own windows, leave it
// usable) and closing only hides it.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "link/port.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TAppProgress;
class THexView;
class TFormStorage;
class TOkv33042LKX;
struct TMeterPasswordSetting;

// The PSC test frame's password: a meter-password setting like the families'
// defaults (section "DefaultPasswords", protected), shipped "48157".
extern const TMeterPasswordSetting kPscTestPasswordSetting;

// "Сетевой номер": the address of a test frame.
class TNetNumForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNetNumForm(QWidget* parent = nullptr);
  // The address for a test frame kind (its maximum by kind), -1 on Cancel.
  int Ask(int Kind);
  QSpinBox* SpinEdit() const { return spin_; }

 private:
  QSpinBox* spin_;
};

// "Контрольные суммы": the eight checksums of the bytes; a button inserts its
// value through OnInsert and closes the window.
class TCRCForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCRCForm(QWidget* parent = nullptr);
  // Fills the labels from hex text; false (labels untouched) when it reads as no bytes.
  bool Fill(const std::string& Hex);
  std::function<void(const std::string& Text)> OnInsert;
  QLabel* Label(int I) const { return labels_[static_cast<size_t>(I)]; }
  QPushButton* Button(int I) const { return buttons_[static_cast<size_t>(I)]; }
  QCheckBox* MBLBCheckBox() const { return swap_; }

 private:
  void ButtonClick(int I);
  std::array<QLabel*, 8> labels_{};
  std::array<QPushButton*, 8> buttons_{};
  std::array<bool, 8> swappable_{};
  QCheckBox* swap_;
};

class TTermForm : public QWidget {
  Q_OBJECT

 public:
  // Port: the program's port, logged and used for direct sends. Device: the
  // controller of transit exchanges (nullptr: none). SettingsFile: where
  // section "TermForm" lives. CRCParent owns the checksum window.
  TTermForm(TCustomPort& Port, TOkv33042LKX* Device, const std::string& SettingsFile, QWidget* CRCParent = nullptr);
  ~TTermForm() override;

  // Format "BIN" and the bytes as upper-case hex in the input line.
  void SetSendBytes(const std::string& Bytes);
  // The catalogue over hex text; false when nothing could be read.
  bool ShowChecksums(const std::string& Hex);
  void InsertChecksum(const std::string& Text);
  void SendButtonClick();
  void FormatRadioGroupClick();
  void TestFrameClick(int Item);
  void CSItemClick();
  void ClearItemClick();
  void CopyItemClick();
  void TermCSClick();
  void SaveToFileItemClick();
  void ChooseMacro(int N);
  void SaveMacro(int N);
  void SaveSettings();

  // Tests and the program answer these; empty: the dialog itself.
  std::function<int(int Kind)> AskAddress;
  std::function<QString()> AskSaveFileName;
  std::function<void(const QString& Text)> ShowMessage;
  // The progress window of the transit exchanges (empty, or none: not shown).
  std::function<TAppProgress*()> ProgressWindow;

  bool Binary() const;
  THexView* Log() const { return log_; }
  QLineEdit* ToSendEdit() const { return toSend_; }
  QCheckBox* TransitCheckBox() const { return transit_; }
  QComboBox* ChannelComboBox() const { return channel_; }
  QComboBox* OutSpeedComboBox() const { return outSpeed_; }
  QComboBox* InSpeedComboBox() const { return inSpeed_; }
  QSpinBox* MarkerRxSpinEdit() const { return marker_; }
  QSpinBox* LenSpinEdit() const { return len_; }
  QComboBox* FormatComboBox() const { return frameFormat_; }
  QSpinBox* TimeOutSpinEdit() const { return timeout_; }
  QComboBox* InterfaceComboBox() const { return interface_; }
  QComboBox* CoprCB() const { return copr_; }
  QComboBox* IntevalCB() const { return interval_; }
  QCheckBox* IncapsCB() const { return incaps_; }
  QSpinBox* IncapsAdaptNumSE() const { return incapsAdapter_; }
  QLabel* TransitAnswerLabel() const { return answer_; }
  QCheckBox* Make7E1CB() const { return make7E1_; }
  QRadioButton* FormatButton(bool Binary) const;
  QPushButton* CalcButton() const { return calc_; }
  QMenu* OutBufPopupMenu() const { return outBuf_; }
  QMenu* LogPopupMenu() const { return logMenu_; }
  TCRCForm* CRCForm() const { return crcForm_; }
  TNetNumForm* NetNumForm() const { return netNum_; }
  const std::array<std::string, 10>& Macros() const { return macros_; }
  // The PSC test password in force.
  std::string PscTestPassword() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Build();
  // The transit time-out offers the steps of the time-out setting in force,
  // which the settings dialog may have switched since the window was made.
  void FollowTimeoutSetting();
  void RestoreSettings();
  void AppendLog(const QByteArray& Bytes, bool Sent);
  void Message(const QString& Text);
  void UpdateMacroCaptions();
  void TransitSend(const std::string& Bytes);
  // The log's selection as the input line would take it.
  std::string SelectionAsInput() const;

  TCustomPort& port_;
  TOkv33042LKX* device_;
  std::unique_ptr<TFormStorage> storage_;
  TPortLink link_;
  QPointer<QWidget> crcParent_;

  THexView* log_ = nullptr;
  QRadioButton* ascii_ = nullptr;
  QRadioButton* bin_ = nullptr;
  QLineEdit* toSend_ = nullptr;
  QPushButton* send_ = nullptr;
  QCheckBox* transit_ = nullptr;
  QWidget* transitPanel_ = nullptr;
  QComboBox* channel_ = nullptr;
  QComboBox* outSpeed_ = nullptr;
  QComboBox* inSpeed_ = nullptr;
  QSpinBox* marker_ = nullptr;
  QSpinBox* len_ = nullptr;
  QComboBox* frameFormat_ = nullptr;
  QSpinBox* timeout_ = nullptr;
  QComboBox* interface_ = nullptr;
  QComboBox* copr_ = nullptr;
  QComboBox* interval_ = nullptr;
  QCheckBox* incaps_ = nullptr;
  QSpinBox* incapsAdapter_ = nullptr;
  QLabel* answer_ = nullptr;
  QCheckBox* make7E1_ = nullptr;
  QPushButton* portButton_ = nullptr;
  QPushButton* calc_ = nullptr;
  QPushButton* macroButton_ = nullptr;
  QMenu* outBuf_ = nullptr;
  QMenu* logMenu_ = nullptr;
  std::array<QAction*, 10> chooseItems_{};
  std::array<QAction*, 10> saveItems_{};
  std::array<std::string, 10> macros_;
  TCRCForm* crcForm_ = nullptr;
  TNetNumForm* netNum_ = nullptr;
  std::string saveDir_;
  std::string calculator_;

 public:
  // "Порт": the program's communication settings dialog.
  std::function<void()> EditPortSettings;
};
