#pragma once
// A control that shows what the image stores, also a value it would not take
// from the user: a spin edit's range or an edit's length grows to hold it, a
// list or a group of choices shows none of its items, and the control is
// marked (property "outOfRange"). Nothing is written by showing; the user's
// first value the control takes removes the mark.
#include <QString>

#include <cstdint>
#include <string>

class QButtonGroup;
class QWidget;

class TValueHold {
 public:
  TValueHold() = default;
  TValueHold(QWidget* Control, QButtonGroup* Group = nullptr) : Widget(Control), Group(Group) {}

  QWidget* Widget = nullptr;
  QButtonGroup* Group = nullptr;  // a radio group's buttons (Widget is their box)
  // The control's own caption (a group box's title) and hint, restored with the mark.
  QString Caption;
  QString Hint;
  bool HintFromText = false;  // a list's hint is its chosen item's text

  // The control's value: a number (check, list index, group id, spin edit) or a text.
  int64_t Number() const;
  QString Text() const;
  bool OutOfRange() const { return outOfRange_; }
  // The number a marked spin edit holds.
  int64_t Stored() const { return stored_; }

  // Shows a value the program sets (a reset, a value of the page's own): what
  // the control does not take is brought into its range, unmarked.
  void Show(int64_t Number, const QString& Text = {});
  // Shows what the image stores, whole, marked where the control would not
  // take it from the user. A list names the stored value it has no item for
  // by Text, else by Number. NotANumber: the stored bytes are no number, the
  // control shows the grey mark «не число» in place of any value (a spin edit
  // stands at its lowest), whatever Number or Text the adapter made of them.
  void ShowStored(int64_t Number, const QString& Text = {}, bool NotANumber = false);
  // The range (spin edits) or the longest text (edits, 0: no limit) the control
  // takes from the user; what it shows now stays, marked when outside.
  void SetRule(int64_t Minimum, int64_t Maximum);
  void SetLength(int Characters);
  int64_t Minimum() const { return min_; }
  int64_t Maximum() const { return max_; }
  int Length() const { return length_; }
  // The user changed a marked control: true when its value is one the control
  // takes (the mark goes); a step of the arrows from a value out of range goes
  // to the nearest end of it. A number being typed goes in as typed, key by
  // key, and is not to be written (false) until the control takes it; a
  // longer stored text is cut to the length.
  bool TakeUsersValue();
  // The user left a marked spin edit: a number typed there that the control
  // does not take goes to the nearer end of its range, unmarked, and is the
  // user's value to write (true). With no number typed (the stored value
  // still shown) it stays marked and nothing is to be written (false).
  bool TakeWhenLeft();

 private:
  bool IsSpin() const;
  bool Stepping() const;
  void Put(int64_t Number, const QString& Text);
  void SetWidgetRange(int64_t Low, int64_t High);
  void SetWidgetLength(int Characters);
  QString RangeText() const;
  void Mark(bool Out);

  int64_t min_ = 0;
  int64_t max_ = 0;
  int length_ = 0;
  bool outOfRange_ = false;
  int64_t stored_ = 0;
  QString storedName_;  // a list's stored value it has no item for
  bool notANumber_ = false;
  int listWidth_ = -1;  // a marked list's own minimum width
  QString listName_;    // and its own accessible name
};
