#pragma once
// "Варианты инициализации модема": the editor of the extended modem
// initialisation. One tab per variant with its channel and SIM card, the
// variant's frames as a tree grid edited in place, ready-made frame lists,
// import from a saved configuration and emulation of the variants.
#include <QAbstractItemModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "controller/modem_init.h"
#include "scripts/modem_init_edit.h"

class QComboBox;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class TFormStorage;
class TFramesView;
class TGPRSSettingsForm;
class TModInitFrameParamForm;
class TModemInitVarsForm;
class TQZComboEdit;
class TSecretStore;
class TVSTEditor;
class TVTEditDelegate;

// The frames of the variant shown, one root row each.
class TModemInitFramesModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TModemInitFramesModel(TModemInitVarsForm* Form);
  void Rebuild();

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  TModemInitFrameStore* Frame(int Row) const;
  TModemInitVarsForm* form_;
};

class TModemInitVarsForm : public QDialog {
  Q_OBJECT
 public:
  // Secrets: protects the APN password of the GPRS dialog.
  TModemInitVarsForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent = nullptr);
  ~TModemInitVarsForm() override;

  // Edits a copy of Init; an area without variants gets one empty variant.
  void SetModemInit(const TModemInitialization& Init);
  TModemInitialization& ModemInit() const { return *modemInit_; }
  int VariantIndex = 0;

  // "Импорт" asks for the file through this (empty: cancelled).
  std::function<QString()> AskImportFile;
  // "Отладка": the emulation window over the variants and the store; true on
  // OK, with both replaced by the window's.
  std::function<bool(TModemInitVariantArray&, TModemInitFrameList&)> EmulateModemInit;

  TGPRSSettingsForm* GetGPRSSettingsForm();
  TModInitFrameParamForm* FrameParamForm();
  // The fixed values of the templates (section "ModemInitTemplates").
  TModemTemplateParams TemplateSettings(std::vector<TRefusedValue>& Refused) const;

  QTabBar* TabControl;
  QComboBox* ChannelCB;
  QComboBox* SIMCardCB;
  QToolButton* AddVariantButton;
  QToolButton* DelVariantButton;
  QToolButton* LeftVariantButton;
  QToolButton* RightVariantButton;
  QToolButton* AddFrameButton;
  QToolButton* DelFrameButton;
  QToolButton* UpFrameButton;
  QToolButton* DownFrameButton;
  QToolButton* TemplatesButton;
  QMenu* TemplatesMenu;
  QPushButton* ImportButton;
  QPushButton* DebugButton;
  QPushButton* OkButton;
  TFramesView* FramesVSTree() const { return tree_; }
  TModemInitFramesModel* Model() const { return model_; }
  TVSTEditor* Editor() const { return editor_; }

  void ShowVariant();
  void AddVariantClick();
  void DelVariantClick();
  void MoveVariantClick(int Step);
  void AddFrameClick();
  void DelFrameClick();
  void MoveFrameClick(int Step);
  void TemplateClick(int Item);
  void ImportClick();
  void DebugClick();
  // The focused frame row of the tree (-1: none).
  int FocusedFrame() const;
  void SelectFrame(int Position);

  void done(int Result) override;

  struct TShown;

 private:
  void RebuildTabs();
  void UpdateFrameButtons();
  void EndCellEdit();

  std::unique_ptr<TModemInitialization> modemInit_;
  // The variants as SetModemInit showed them.
  std::unique_ptr<TShown> opened_;
  std::unique_ptr<TFormStorage> storage_;
  std::string settingsFile_;
  const TSecretStore* secrets_;
  TFramesView* tree_;
  TModemInitFramesModel* model_;
  TVTEditDelegate* delegate_;
  TVSTEditor* editor_;
  TQZComboEdit* combo_;
  TGPRSSettingsForm* gprs_ = nullptr;
  TModInitFrameParamForm* frameParams_ = nullptr;
  bool filling_ = false;
};
