#pragma once
// A window's placement and stored values in its own section of the program's
// settings file. Every write reads the file, changes the one section and
// writes it back through a temporary file, so other windows' sections and
// keys the program does not know survive.
#include <QMargins>
#include <QPointer>

#include <string>
#include <string_view>
#include <vector>

#include "common/ini_document.h"

class QButtonGroup;
class QComboBox;
class QPoint;
class QSpinBox;
class QWidget;
class TRefusalNotice;

// Room a window manager's frame takes around a window: a title bar above and
// thin borders elsewhere. Generous, as it is known only once the window shows.
QMargins FrameAllowance();

// Keeps a window whole on its screen when it opens: no larger than the
// screen's free area less the frame (never below its minimum size), its frame
// inside that area; a window that was given no place (none stored) is
// centred. Call it when the window's size is set, before it first shows.
void PlaceOnScreen(QWidget& Form);

// Where a window's frame stands, for its normal (not maximised) placement.
// Left and Top are kept frame-inclusive and put back with move(): keeping the
// client area's corner and moving the frame there would let a window creep
// down by its title bar at every start.
QPoint NormalFramePosition(const QWidget& Form);

class TFormStorage {
 public:
  TFormStorage(QWidget* Form, std::string IniFileName, std::string Section);

  const std::string& IniFileName() const { return iniFileName_; }
  const std::string& Section() const { return section_; }
  void SetIniFileName(std::string Name) { iniFileName_ = std::move(Name); }

  // Position and size (keys Left, Top, Width, Height); nothing without a stored size.
  void RestoreFormPlacement();
  void SaveFormPlacement();

  // Restored values meet the rule of the field they go into: a stored value
  // a field does not take is refused, the field keeps its default, and the
  // user is told once, by section and key, when the window first shows (at
  // once without a window).
  //
  // A number edit's stored value (Default when none is stored), put in as a
  // typed number goes in: an earlier version's value between two kept values
  // shows as the field keeps it; one past the edit's range is refused.
  void RestoreValue(QSpinBox& Edit, std::string_view Key, long long Default);
  // A list's stored choice; one the list has no item for is refused.
  void RestoreIndex(QComboBox& Box, std::string_view Key);
  // A radio group's stored choice, by its buttons' ids; one the group has no
  // button for is refused and the button of Default is checked.
  void RestoreIndex(QButtonGroup& Group, std::string_view Key, int Default);
  // A stored number the window uses within its own range (a choice among its
  // items, a page): one outside Min..Max is refused and Default comes back.
  long long ReadIntegerIn(std::string_view Key, long long Default, long long Min, long long Max);

  long long ReadInteger(std::string_view Key, long long Default) const;
  // A stored text: one line of plain text, or refused (Default).
  std::string ReadString(std::string_view Key, std::string_view Default = {});
  // Values the window refused by a rule of its own field, told with the others.
  void Refuse(std::vector<TRefusedValue> Values);
  void WriteInteger(std::string_view Key, long long Value);
  void WriteString(std::string_view Key, std::string_view Value);

 private:
  QWidget* form_;
  std::string iniFileName_;
  std::string section_;
  // What tells the refusals when the window shows; a child of the window.
  QPointer<TRefusalNotice> notice_;
};
