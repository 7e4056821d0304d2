#pragma once
// "Временные переходы": the yearly table of early daylight-saving dates
// (TSummerWinterForm, on the image, with read and write through the
// controller) and this year's transition record (TSummerWinterForm1, whose
// values the caller reads and writes). A moment 0 is no transition.
#include <QDialog>

#include <functional>

#include "service/transitions.h"

class QCheckBox;
class QDate;
class QLabel;
class QDateEdit;
class QTimeEdit;
class QPushButton;
class TAppContext;

// What both dialogs share: a check box with its date and hour pickers for
// each transition, "Стандартные", "OK" and "Отменить".
class TTransitionsDialog : public QDialog {
  Q_OBJECT

 public:
  QCheckBox* SummerCheckBox = nullptr;
  QCheckBox* WinterCheckBox = nullptr;
  QDateEdit* SummerDatePicker = nullptr;
  QTimeEdit* SummerTimePicker = nullptr;
  QDateEdit* WinterDatePicker = nullptr;
  QTimeEdit* WinterTimePicker = nullptr;
  QPushButton* StandartButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The moment its pickers show, or 0 when the box is not checked.
  TDateTime SummerMoment() const;
  TDateTime WinterMoment() const;

 protected:
  TTransitionsDialog(const QString& Heading, const QString& DateFormat, bool CaptionsInLabels, QWidget* Parent,
                     std::function<TDateTime()> Now);
  // Both pairs show the moments, both boxes checked.
  void ShowStandard(const TTransitionMoments& Moments);
  void ShowMoment(bool Summer, TDateTime Moment, bool Checked);
  // The date pickers offer only dates from First to Last. With a table year
  // (not 0) a moment shows its day and month in that year.
  void LimitDates(const QDate& First, const QDate& Last, int TableYear = 0);
  int CurrentYear() const { return YearOf(now_()); }
  class QVBoxLayout* Body = nullptr;

 private:
  std::function<TDateTime()> now_;
  int tableYear_ = 0;
};

class TSummerWinterForm : public TTransitionsDialog {
  Q_OBJECT

 public:
  TSummerWinterForm(TAppContext& Context, QWidget* Parent = nullptr, std::function<TDateTime()> Now = DateTimeNow);

  QPushButton* ReadButton = nullptr;
  QPushButton* WriteButton = nullptr;

  // Takes the image's two moments as the window's own copy and shows them.
  void Init(TDateTime Summer, TDateTime Winter);
  // A moment: its box checked; none: the standard moment, unchecked.
  void ShowTransitions();
  // The pickers into the window's moments and on into the current image.
  void ApplyTransitions();
  TTransitionMoments Moments() const { return moments_; }

  void StandartButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void OKButtonClick();

 private:
  TAppContext& context_;
  TTransitionMoments moments_;
};

class TSummerWinterForm1 : public TTransitionsDialog {
  Q_OBJECT

 public:
  explicit TSummerWinterForm1(QWidget* Parent = nullptr, std::function<TDateTime()> Now = DateTimeNow);

  // A transition that is on with a moment 0 (its stored date is impossible)
  // shows as unset, and ImpossibleLabel says so, with what Record (the
  // record's bytes as read) holds for it.
  void Init(bool SummerOn, bool WinterOn, TDateTime Summer, TDateTime Winter, const std::string& Record = {});
  void StandartButtonClick();
  // Closes with OK only when the record can hold the moments; otherwise the
  // message names the date and the dialog stays.
  void OKButtonClick();
  QLabel* ImpossibleLabel = nullptr;
  // The values on OK.
  bool SummerOn() const;
  bool WinterOn() const;
};

// Opens the yearly dialog on the current image; true when it ended with OK.
bool EditEarlyTransitions(TAppContext& Context, QWidget* Parent);
// This year's dialog as the controller menu's command asks it.
bool EditYearTransitions(QWidget* Parent, bool& SummerOn, bool& WinterOn, TDateTime& Summer, TDateTime& Winter,
                         const std::string& Record);
