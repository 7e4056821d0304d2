#pragma once
// The scheme editor's operations on its adapter list, connected to the
// window's actions and lists: "Добавить прибор", "Удалить прибор", the type
// and channel lists and "Сортировать приборы по подключению". Each changes
// the working image and rebuilds the tree.
#include <QDialog>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;
class QSpinBox;
class TSchemeForm;

// "Дублирование": the start address and how many copies of one adapter.
class TCloneAdaptForm : public QDialog {
  Q_OBJECT

 public:
  TCloneAdaptForm(const QString& Caption, int64_t StartAddress, int FreePlaces, QWidget* Parent = nullptr);
  QLineEdit* StartEdit = nullptr;
  QSpinBox* CountSpinEdit = nullptr;
  // A quantity typed above the maximum is set back to it with this beep.
  std::function<void()> Beep;
  // The start address as typed.
  std::string StartText() const;
};

class TSchemeOperations : public QObject {
  Q_OBJECT

 public:
  // Connects the operations to Form, which owns the object.
  explicit TSchemeOperations(TSchemeForm& Form);

  void AddActionExecute();
  void DelActionExecute();
  void TypeComboBoxChange(int Code);
  void ChannelComboBoxChange(int Code);
  void SortAdaptersButtonClick();
  void CloneButtonClick();

  // The question "Подтверждение" before a deletion (tests answer it).
  std::function<bool(const QString& Text)> Confirm;
  // Shows the duplication dialog; true for "Подтвердить" (tests fill it in).
  std::function<bool(TCloneAdaptForm& Dialog)> RunCloneDialog;

 private:
  TSchemeForm& form_;
};
