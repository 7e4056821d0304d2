#pragma once
// Carries a confirmed change list into the suite: the device's parameter
// groups are updated, deleted, added and replaced, their parameters made,
// renumbered and rebound with their measures, comments and GSM modem numbers
// written into names or texts, and the current configuration image stored in
// the device. Everything runs in one suite transaction: on any failure (or a
// replacement whose adapter has no place in its base) nothing of it stays,
// the device keeps its stored image, and the caller gets the message to show.
#include <memory>
#include <string>
#include <vector>

#include "suite/suite_api.h"
#include "suite/suite_edition.h"
#include "suite/suite_groups.h"

class TOkv33042LK;
class TOkv33042LKEprom;
class TMemIniFileEx;

// The progress window as the apply drives it (shown modeless, "Прервать"
// disabled, one step per StepIt). Each call may process window messages.
class TEditionProgress {
 public:
  virtual ~TEditionProgress() = default;
  // Shown at the start of the apply.
  virtual void Show() = 0;
  // A new stage: its caption, the bar at 0 of Maximum.
  virtual void StartStage(const std::string& Caption, int Maximum) = 0;
  // The bar back at 0 of Maximum, the caption kept.
  virtual void Restart(int Maximum) = 0;
  virtual void StepIt() = 0;
  // Hidden (and "Прервать" enabled again) on every way out of the apply.
  virtual void Hide() = 0;
};

// The use of adapter comments ("Использование комментариев").
enum class TEditionComments {
  Ignore = 0,       // "игнорировать"
  IntoNames = 1,    // "подставлять в названия приборов"
  IntoTexts = 2,    // "сохранять в базе"
};

// What the user chose in the edition window besides the bindings.
struct TEditionChoices {
  TEditionComments Comments = TEditionComments::Ignore;
  bool SaveGsmNumbers = false;  // "сохранять в базе номера GSM-модемов"
  // Groups of DeleteList whose row the user switched to "сохранение без
  // обновления данных": they stay in the suite, moved after the groups of the
  // base's adapters, with their parameters and data untouched.
  std::vector<TSuiteId> KeptGroups;
};

// Everything the apply works on. Current is the controller's configuration
// (its image is what the device will keep); Stored holds the image the
// device kept, as the change list was built from it. Settings is the
// device's settings text as read for the change list: it receives the new
// image only when the apply succeeds. Changes carries the bindings and
// scales the user confirmed (every replacement by another adapter type must
// be bound). Snapshot is the device's snapshot the change list was built
// from: a device that no longer matches it is refused. Progress may be null.
struct TEditionApplyInput {
  ISuiteSession* Session = nullptr;
  ISuiteDevice* Device = nullptr;
  TMemIniFileEx* Settings = nullptr;
  TOkv33042LK* Current = nullptr;
  const TOkv33042LK* Stored = nullptr;
  int BaseIndex = -1;
  // Not -1: the device's base number becomes it (its adapters moved there).
  int DeviceBase = -1;
  const TChangeList* Changes = nullptr;
  std::string Snapshot;
  TEditionChoices Choices;
  TEditionProgress* Progress = nullptr;
};

struct TEditionApplyResult {
  bool Done = false;
  // Empty when done; else the text to show the user (title "Ошибка").
  std::string Message;
  // Refused because the device changed in the suite since the change list
  // was built: a new list is needed, this one can never be applied.
  bool Stale = false;
  // The GSM modem numbers of CurrentAdapters, position by position (filled
  // only with SaveGsmNumbers); a number that is no dial string is left empty.
  std::vector<std::string> GsmNumbers;
  // Not empty after a done apply that left something out (numbers that are
  // no dial strings): the text to show the user (title "Внимание").
  std::string Notice;
};

// Runs the apply; never throws for a suite failure (the result says it).
// After success the session's change notice has been sent.
TEditionApplyResult ApplyEditionChanges(const TEditionApplyInput& Input);

// The apply's steps, open for tests that drive one of them against a real
// suite; ApplyEditionChanges is the way to run the whole apply. The steps
// raise ESuiteError on a failing suite call.
class TEditionApply {
 public:
  explicit TEditionApply(const TEditionApplyInput& Input);
  TEditionApplyResult Run();

  void StartProgressStage(const std::string& Caption, int Maximum);
  // Every property of the parameter from the adapter's row values, stored,
  // then (only for Quantity > 1) its measures.
  void UpdateSuiteParameter(ISuiteParameter& P, int Number, const std::string& Name, double Scale, bool Selected,
                            int VarType, int Format, int UnitShown, int Quantity);
  // Parameters 0.. of the group from A's rows; names and scales already in
  // the suite are kept; parameters beyond A's count stay.
  void UpdateGroupParameters(ISuiteParameterGroup& Group, const TCustomAdapter& A);
  // AdapterCode and NET_ADR (when A is given), SIM and Comment as chosen;
  // not stored.
  void WriteGroupText(ISuiteParameterGroup& Group, const TCustomAdapter* A, int AdapterIndex, int Position);
  void SetGroupComment(ISuiteParameterGroup& Group, const std::string& Text);
  void SetGroupSim(ISuiteParameterGroup& Group, const std::string& Text);
  // Key := Text in the group's text, stored only when the text changes.
  void SetGroupKey(ISuiteParameterGroup& Group, const char* Key, const std::string& Text);
  // A new group for current adapter AdapterIndex at Position, with its
  // parameters and the two service parameters. It takes a number that no
  // other group of the device carries.
  void AddGroup(int AdapterIndex, int Position);
  // Replacement R: the group of stored adapter position Q takes current
  // adapter A at position P, keeping its number.
  void ReplaceGroup(int R, int P, int Q, bool SameType);
  // Gives every new parameter s number s, reusing the suite parameter of the
  // old parameter bound to it; surplus parameters go, 1001 and 1002 stay.
  void RebindGroupParameters(ISuiteParameterGroup& Group, const TCustomAdapter& A, const TCustomAdapter& B,
                             const TBindingTable& Table, const TScaleTable& Scales);
  // From the current candidate (2000 at the start of each rebinding) up, the
  // first number no parameter of the group carries.
  int FindFreeParameterNumber(ISuiteParameters& P);

 private:
  void Step();
  void Apply();
  void DeleteGroups();
  const TOkv33042LKEprom& CurrentEprom() const;
  const TOkv33042LKEprom& StoredEprom() const;

  TEditionApplyInput in_;
  TEditionApplyResult result_;
  std::shared_ptr<ISuiteParameterGroups> groups_;
  // Group IDs by position as the apply found them: stored positions name
  // groups through these even after groups before them were deleted.
  std::vector<TSuiteId> initialGroups_;
  std::string newSettings_;
  int candidate_ = 2000;
};
