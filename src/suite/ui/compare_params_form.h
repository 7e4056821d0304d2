#pragma once
// "Сравнение параметров": the parameters of a new adapter and of the one it
// replaces (or of the same adapter before and after its choice of parameters
// changed), side by side, with a row in bold where the choice differs.
#include <QDialog>

#include <array>
#include <memory>

#include "adapters/custom_adapter.h"

class QTreeWidget;
class TAppContext;
class TFormStorage;

class TCompareParamsForm : public QDialog {
  Q_OBJECT

 public:
  TCompareParamsForm(TAppContext& Context, QWidget* Owner);
  ~TCompareParamsForm() override;

  // Fills the flags and the rows and shows the window modally.
  int Execute(const TCustomAdapter& New, const TCustomAdapter& Old);
  // The same without showing it.
  void Fill(const TCustomAdapter& New, const TCustomAdapter& Old);

  const TCustomAdapter* NewAdapter = nullptr;
  const TCustomAdapter* OldAdapter = nullptr;
  std::array<bool, kMaxAdapterParameters> NewSelected{};
  std::array<bool, kMaxAdapterParameters> OldSelected{};
  QTreeWidget* ParamsTree = nullptr;

 protected:
  // The first column takes half of the list's width whenever that changes.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<TFormStorage> storage_;
};
