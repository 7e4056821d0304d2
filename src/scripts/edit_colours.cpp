/*
 * Keeps the one background colour an edit control shows and recomputes it on focus, text and
 * setting changes. Entering saves the shown colour as the normal one unless it is the warning
 * colour, and leaving or typing in a required field picks between those two.
 */
#include "scripts/edit_colours.h"

TEditColours::TEditColours(uint32_t Window, uint32_t Initial)
    : window_(Window), color_(Initial), normal_(Initial), focused_color_(Window) {}

void TEditColours::Enter() {
  focused_ = true;
  if (color_ != required_color_) normal_ = color_;
  if (focused_color_ != color_) color_ = focused_color_;
}

void TEditColours::Leave(bool Empty) {
  focused_ = false;
  color_ = required_ && Empty ? required_color_ : normal_;
}

void TEditColours::TextChanged(bool Empty) {
  if (required_) color_ = Empty ? required_color_ : normal_;
}

void TEditColours::SetFocusedColor(uint32_t C) {
  focused_color_ = C;
  if (focused_) color_ = C;
}

void TEditColours::SetRequiredColor(uint32_t C, bool Empty) {
  required_color_ = C;
  if (required_ && Empty) color_ = C;
}

void TEditColours::SetRequired(bool On, bool Empty, bool UseParent, uint32_t Parent) {
  // Setting the same state again leaves the shown colour alone.
  if (required_ == On) return;
  required_ = On;
  if (On) {
    if (Empty) color_ = required_color_;
  } else if (UseParent) {
    color_ = Parent;
  } else if (color_ != window_) {
    color_ = normal_;
  }
}
