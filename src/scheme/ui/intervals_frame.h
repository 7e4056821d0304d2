#pragma once
// The half-hour intervals of a day as a check list of 48 lines (line i from
// i x 30 minutes to (i + 1) x 30 minutes) and as a 64-bit mask, bit i for
// line i; and the two dialogs built on such lists: the PLC timer's interval
// editor and the DIO16 / DIO12 channel dialog.
#include <QDialog>
#include <QGroupBox>

#include <cstdint>
#include <functional>

#include "scheme/ui/value_hold.h"

class QListWidget;
class QSpinBox;
class TRxSpinEdit;
class TMZQ_DIO16;

class TIntervalsFrame : public QGroupBox {
  Q_OBJECT

 public:
  enum class TLineOp { Clear, Tick, Invert };
  enum class TLineScope { All, Selected };
  static constexpr int kLines = 48;

  explicit TIntervalsFrame(QWidget* parent = nullptr);

  // Ticks the lines of bits 0..47 (the lines are made on first use).
  void SetMask(uint64_t Mask);
  // The ticked lines' bits; bits 48..63 are 0.
  uint64_t GetMask() const;
  void BuildLines(int Count);
  void ApplyToLines(TLineOp Op, TLineScope Scope);

  QListWidget* List = nullptr;
  // Every tick the user changes.
  std::function<void()> OnChange;
};

// "Редактирование интервалов".
class TPLCTimerIntervalsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPLCTimerIntervalsForm(QWidget* parent = nullptr);
  // Shows Mask; true with the edited mask in Mask after OK.
  bool Execute(uint64_t& Mask);

  TIntervalsFrame* Frame = nullptr;
};

// "Настройка DIO16 / DIO12".
class TDIO16Form : public QDialog {
  Q_OBJECT

 public:
  explicit TDIO16Form(QWidget* parent = nullptr);
  // Fills the dialog from Adapter, shows it and stores the values on OK.
  bool Execute(TMZQ_DIO16& Adapter);
  // The steps of Execute, for its callers and tests.
  void Fill(const TMZQ_DIO16& Adapter);
  void Store(TMZQ_DIO16& Adapter) const;
  int Channels() const;

  TRxSpinEdit* BufferEdit = nullptr;
  QSpinBox* TimeoutEdit = nullptr;
  QListWidget* OutputList = nullptr;
  QListWidget* TriggerList = nullptr;
  QListWidget* UsedList = nullptr;
  QListWidget* InversionList = nullptr;

 private:
  void SetChannels(int Count);
  void RefreshTexts();

  // The address as the image holds it, marked when outside the range the
  // dialog takes; written only once the user sets one it takes.
  TValueHold bufferHold_;
  // The masks as the lists showed them when filled: a list the user left as
  // it was writes nothing, so bits without a line or an enabled tick stay.
  uint16_t shownOutput_ = 0, shownTrigger_ = 0, shownUsed_ = 0, shownInversion_ = 0;
};
