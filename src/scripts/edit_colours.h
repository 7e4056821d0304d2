#pragma once
// Background colour rules of the edit controls: a colour while focused, a
// warning colour while a required field is empty, the normal colour
// otherwise. Colours are opaque 32-bit values that the window maps to its
// palette; Window stands for the system's window background.
#include <cstdint>

class TEditColours {
 public:
  static constexpr uint32_t kDefaultRequiredColor = 0xFFFF00;  // yellow (0xRRGGBB)

  // Window: the system's window colour; Initial: the control's colour at creation.
  TEditColours(uint32_t Window, uint32_t Initial);

  uint32_t Color() const { return color_; }
  uint32_t NormalColor() const { return normal_; }
  uint32_t FocusedColor() const { return focused_color_; }
  uint32_t RequiredColor() const { return required_color_; }
  bool Required() const { return required_; }
  bool Focused() const { return focused_; }

  // Entering: remembers the normal colour (unless showing the warning) and
  // shows the focused colour.
  void Enter();
  // Leaving: the warning colour for an empty required field, else the normal one.
  void Leave(bool Empty);
  // Any change of the text re-applies the required rule.
  void TextChanged(bool Empty);
  void SetFocusedColor(uint32_t C);
  void SetRequiredColor(uint32_t C, bool Empty);
  // Off: back to Parent when UseParent, else to the normal colour unless the
  // colour is the window colour.
  void SetRequired(bool On, bool Empty, bool UseParent, uint32_t Parent);
  // The colour is set from outside (underline look: the parent's colour).
  void SetColor(uint32_t C) { color_ = C; }

 private:
  uint32_t window_;
  uint32_t color_;
  uint32_t normal_;
  uint32_t focused_color_;
  uint32_t required_color_ = kDefaultRequiredColor;
  bool required_ = false;
  bool focused_ = false;
};
