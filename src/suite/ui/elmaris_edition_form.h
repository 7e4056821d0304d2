#pragma once
// "Изменения в "Эльмарисе"": what changed in one base between the image a
// suite device keeps and the controller's current one, one row per change;
// the user binds the parameters of adapters replaced by another type and, on
// OK, the changes go into the suite.
#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "suite/suite_edition.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTableWidget;
class TAppContext;
class TAssignParamsForm;
class TCompareParamsForm;
class TElmarisSuiteLink;
class TFormStorage;

class TElmarisEditionForm : public QDialog {
  Q_OBJECT

 public:
  TElmarisEditionForm(TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner);
  ~TElmarisEditionForm() override;

  // Builds the change list of the chosen device and base. False when nothing
  // was chosen, the device is gone, its stored image does not parse, the base
  // is not the device's or a suite call fails; InitMessage then says why
  // (empty when nothing was chosen), or asks (BaseMoved, BaseChanged):
  // Answered, the question the user said yes to.
  bool Init(TSuiteId DeviceId, int BaseIndex, bool DeletionMode, const std::string& Answered = {});
  std::string InitMessage;
  TEditionLoad InitResult = TEditionLoad::NothingChosen;

  void FillChangeGrid();
  // The ellipsis of a row: the comparison or the binding window.
  void ValueListEditorEditButtonClick(int Row);
  void AutoButtonClick();
  // A deletion row's choice changed.
  void ValueListEditorSetEditText(int Row, const QString& Text);
  // The grid row whose object is Object; -1 when none.
  int RowOfObject(long long Object) const;
  long long RowObject(int Row) const;
  // Group IDs of deletion rows the user switched to keeping.
  std::vector<TSuiteId> KeptGroups() const;

  // The change list and what it was built from.
  TEditionState State;
  std::vector<int> Unbound;
  // Replacements whose binding passed the binding window's OK, and with it
  // the warning about the old parameters it leaves.
  std::vector<int> Confirmed;
  std::vector<std::string> GsmNumbers;
  std::vector<TSuiteId> DeleteChoiceList;
  QStringList DeleteChoices;

  QTableWidget* ValueListEditor = nullptr;
  QButtonGroup* CommentsRG = nullptr;
  QCheckBox* SaveGSMNumCB = nullptr;
  QPushButton* AutoButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPointer<TAssignParamsForm> AssignParamsForm;
  QPointer<TCompareParamsForm> CompareParamsForm;

  // What the last apply answered (empty message when it was done; stale:
  // the device changed in the suite since the list was built).
  bool Applied = false;
  bool ApplyStale = false;
  std::string ApplyMessage;

 protected:
  void done(int Result) override;

 private:
  void AddRow(const QString& Key, const QString& Value, long long Object, bool Ellipsis, bool PickList);
  void MarkBound(int Row);
  // Before old parameters are deleted with their data the user is warned,
  // unless the binding window has done so; false: the user went back.
  bool ConfirmDeletedParameters();
  // True when the changes are in the suite; otherwise the user was told why.
  bool Apply();
  void UpdateOKButton();

  TAppContext& context_;
  TElmarisSuiteLink& suite_;
  std::unique_ptr<TFormStorage> storage_;
  bool filling_ = false;
};
