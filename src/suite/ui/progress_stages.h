#pragma once
#include "suite/suite_edition_apply.h"
#include "suite/ui/progress_form.h"

// Stages of work in the UI thread (the edition's apply, the group reorder)
// on a progress window shown modeless with "Прервать" disabled. Each change
// is painted at once, user input held back: the window is up before the
// work may wait for the database.
class TProgressStages : public TEditionProgress {
 public:
  explicit TProgressStages(TProgressForm& Form) : form_(Form) {}
  void Show() override;
  void StartStage(const std::string& Caption, int Maximum) override;
  void Restart(int Maximum) override;
  void StepIt() override;
  void Hide() override;

 private:
  TProgressForm& form_;
};
