#pragma once
// The scheme editor's operations on its adapter list, connected to the
// window's actions and lists: "Добавить прибор", "Удалить прибор", the type
// and channel lists and "Сортировать приборы по подключению". Each changes
// the working image and rebuilds the tree.
#include <QObject>
#include <QString>

#include <functional>

class TSchemeForm;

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

  // The question "Подтверждение" before a deletion (tests answer it).
  std::function<bool(const QString& Text)> Confirm;

 private:
  TSchemeForm& form_;
};
