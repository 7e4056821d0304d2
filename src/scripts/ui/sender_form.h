#pragma once
// "Рассылка": the sender of a configuration image on a private copy: the
// settings sheet with the base grid, the frames page with the sending
// cycle's items, the four template pages, import from an image file, the
// .mem and raw frames exports, debugging in the emulation window and the
// alarm code table. The caller copies the sender back after "Применить".
#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>

#include "controller/sender.h"
#include "scripts/sender_rules.h"
#include "scripts/sender_templates.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TAlarmDecodeForm;
class TFormStorage;
class TFramesTreeFrame;
class TOkv33042LKEprom;
class TSecretStore;

// The staleness unit cell of the base grid: a fixed list "сек", "мин", "час", "сут".
class TGridEditLink : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
};

class TSenderForm : public QDialog {
  Q_OBJECT
 public:
  TSenderForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent = nullptr);
  ~TSenderForm() override;

  // Loads a copy of the image's sender (and what the checks need of the image).
  void Init(const TOkv33042LKEprom& Image);
  // The edited sender, for the caller after OK.
  const TOkvSender& Sender() const { return sender_; }
  TOkvSender& EditedSender() { return sender_; }

  // The controller's network number (WIPSoft subject).
  std::function<int()> NetNumber;
  // "Отладка": the emulation window over the sender; true (sender updated) on OK.
  std::function<bool(TOkvSender& Sender)> Emulate;
  // File choices; the program's file dialogs unless a test sets them.
  std::function<std::string(bool Save, const std::string& Filter, const std::string& Extension)> AskFile;

  // Controls.
  QCheckBox* UseSenderCheckBox() const { return use_; }
  QTabWidget* MainPageControl() const { return pages_; }
  QComboBox* BasePeriodComboBox() const { return period_; }
  QSpinBox* PeriodSpinEdit() const { return count_; }
  QSpinBox* BlockLenSpinEdit() const { return block_; }
  QSpinBox* DataFrameSpinEdit() const { return data_; }
  QSpinBox* CircleFirstSpinEdit() const { return first_; }
  QSpinBox* CircleLastSpinEdit() const { return last_; }
  QTableWidget* BaseVSTree() const { return bases_; }
  TFramesTreeFrame* FramesTreeFrame() const { return frames_; }
  QAction* CycleFirstItem() const { return cycleFirst_; }
  QAction* DataFrameItem() const { return dataItem_; }
  QAction* CycleLastItem() const { return cycleLast_; }
  QLabel* FramesLengthLabel() const { return framesLength_; }
  QPushButton* ApplyButton() const { return apply_; }
  TAlarmDecodeForm* AlarmForm() const { return alarm_.get(); }
  template <class T>
  T* Control(const char* Name) const {
    return findChild<T*>(QString::fromLatin1(Name));
  }

  // Handlers.
  void UseSenderCheckBoxClick();
  void BasePeriodComboBoxChange();
  void MainPageControlChange();
  void FramesPopupMenuPopup();
  void CycleItemClick(int Which);  // 0 first, 1 data frame, 2 last
  void ApplyButtonClick();
  void LoadButtonClick();
  void ExportButtonClick();
  void SaveButtonClick();
  void EmulButtonClick();
  void AlarmCodeButtonClick();
  void SenderTypeChange();
  void ApnChoiceChange(int Choice);
  // "Сформировать фреймы" of a template page: 0 e-mail, 1 SMS, 2 SMS text mode, 3 modem, 4 GPRS.
  void BuildTemplate(int Which);
  TSenderTemplateFields TemplateFields() const;

 private:
  QWidget* MakeSettingsPage();
  QWidget* MakeMailPage();
  QWidget* MakeSmsPage();
  QWidget* MakeModemPage();
  QWidget* MakeGprsPage();
  void ShowSettings();
  void StoreSettings();
  void StoreSettings(TOkvSender& Sender) const;
  // Whether the sender "Применить" would take differs from the one opened.
  bool Edited() const;
  void FillBaseGrid();
  void BaseGridChanged(int Row, int Column);
  void ShowCycleSettings();
  void ShowFramesLength();
  void RestoreStored();
  void SaveStored();

  TOkvSender sender_;
  // The sender as "Применить" would have taken it at the opening.
  TOkvSender opened_;
  std::array<TSenderBaseInfo, 8> baseInfo_{};
  std::array<std::string, 8> baseTexts_;
  int imageSize_ = 34816;
  int popupSection_ = -1;
  int popupFrame_ = -1;
  bool filling_ = false;
  std::array<TApnPreset, 3> presets_ = DefaultApnPresets();

  QCheckBox* use_;
  QTabWidget* pages_;
  QComboBox* period_ = nullptr;
  QSpinBox* count_ = nullptr;
  QSpinBox* block_ = nullptr;
  QSpinBox* data_ = nullptr;
  QSpinBox* first_ = nullptr;
  QSpinBox* last_ = nullptr;
  QSpinBox* address_ = nullptr;
  QLabel* limits_ = nullptr;
  QLabel* framesLength_ = nullptr;
  QTableWidget* bases_ = nullptr;
  TFramesTreeFrame* frames_ = nullptr;
  QAction* cycleFirst_ = nullptr;
  QAction* dataItem_ = nullptr;
  QAction* cycleLast_ = nullptr;
  QButtonGroup* method_ = nullptr;
  QButtonGroup* apn_ = nullptr;
  QPushButton* apply_ = nullptr;
  std::unique_ptr<TFormStorage> storage_;
  const TSecretStore* secrets_;
  std::unique_ptr<TAlarmDecodeForm> alarm_;
};
