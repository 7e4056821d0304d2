#pragma once
// "Редактирование маршрута": one route's variants (tabs) with their channel,
// coprocessor, re-open flag and protocol extension, and the current
// variant's Connect, Disconnect and Break frames in a tree, edited in place,
// added, copied, dragged, deleted and patched (address, VB channel, IP),
// filled from templates and run in the emulation window. It works on its own
// copies; the caller takes them after "Применить".
#include <QAbstractItemModel>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/routes.h"
#include "scripts/frame_trees.h"
#include "scripts/route_templates.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TFormStorage;
class TFramesView;
class TQZComboEdit;
class TRouteFrameEditorForm;
class TRouteTemplateForm;
class TVSTEditor;
class TVTEditDelegate;

// The current variant's three sections and their frames.
class TRouteVariantModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TRouteVariantModel(TRouteFrameEditorForm* Form);
  // Section row: Index -1.
  static TRouteFramePlace PlaceOf(const QModelIndex& Index, int Variant);
  static bool IsFrameRow(const QModelIndex& Index);
  QModelIndex SectionIndex(int Section) const;
  QModelIndex FrameIndex(int Section, int Frame, int Column = 0) const;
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
  TFrameStore* Store(const QModelIndex& Index) const;
  TRouteFrameEditorForm* form_;
};

class TRouteFrameEditorForm : public QDialog {
  Q_OBJECT
 public:
  TRouteFrameEditorForm(const std::string& SettingsFile, QWidget* Parent = nullptr);
  ~TRouteFrameEditorForm() override;

  // Takes copies of the route's variants and of the frame list.
  void SetRoute(const TOkvRouteWithVariants& ARoute, const TOkvRouteFrameList& AFrames);
  TOkvRouteArray Variants;
  TOkvRouteFrameList* Frames() const { return frames_.get(); }
  int CurrentVariant() const { return current_; }
  bool HexMode() const;

  // The controller's network number for the templates.
  std::function<int()> NetNumber;
  // "Отладка": runs the route in the emulation window; true (arrays updated) on OK.
  std::function<bool(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames)> Emulate;
  // The prompts; the program's input box unless a test sets it.
  std::function<bool(const QString& Caption, const QString& Prompt, QString& Value)> AskText;

  // Controls, as the window names them.
  QTabBar* TabControl() const { return tabs_; }
  QPushButton* AddVariantButton() const { return addVariant_; }
  QPushButton* DelVariantButton() const { return delVariant_; }
  QPushButton* VarLeftButton() const { return left_; }
  QPushButton* VarRightButton() const { return right_; }
  QRadioButton* ASCII_RB() const { return ascii_; }
  QRadioButton* HEX_RB() const { return hex_; }
  TFramesView* FramesVSTree() const { return tree_; }
  TRouteVariantModel* Model() const { return model_; }
  QComboBox* ChannelComboBox() const { return channel_; }
  QComboBox* CoprocCB() const { return coproc_; }
  QCheckBox* ReopenChannelCB() const { return reopen_; }
  QTabWidget* ProtoExPC() const { return pages_; }
  QToolButton* TemplateRzMB() const { return templates_; }
  QMenu* TemplatePopupMenu() const { return templateMenu_; }
  QPushButton* EmulButton() const { return emul_; }
  QPushButton* ApplyButton() const { return apply_; }
  QMenu* FramesPopupMenu() const { return popup_; }
  QAction* AddItem() const { return addItem_; }
  QAction* DelItem() const { return delItem_; }
  QAction* CopyItem() const { return copyItem_; }
  QAction* AddressItem() const { return addressItem_; }
  QAction* ChannelItem() const { return channelItem_; }
  QAction* IpItem() const { return ipItem_; }
  // The template window, once made.
  TRouteTemplateForm* TemplateForm() const { return templateForm_.get(); }
  // A control of an extension page by object name.
  template <class T>
  T* PageControl(const char* Name) const {
    return findChild<T*>(QString::fromLatin1(Name));
  }

  // Handlers.
  void ShowVariant();
  void TabControlChange(int Index);
  void AddVariantButtonClick();
  void DelVariantButtonClick();
  void MoveVariant(int Delta);
  void ChannelComboBoxChange();
  void ProtoExPCChange(int Page);
  // Stores the shown page's fields into the current variant; false when a
  // field holds what the variant cannot take (said to the user when Tell).
  bool StoreExtensionPage(bool Tell = true);
  void FramesPopupMenuPopup();
  void AddItemClick();
  void CopyItemClick();
  void DelItemClick();
  void ChangeAddressItemClick();
  void ChangeChannelItemClick();
  void ChangeIpItemClick();
  void FramesVSTreeDragDrop(const QModelIndex& Source, const QModelIndex& Target, bool Copy);
  // Opens the template window on Page (-1: its last page) and adds its frames.
  void OpenTemplates(int Page);
  // Adds frames to the current variant, renumbering breaks.
  void AddFrames(const TTemplateFrames& Frames);
  void EmulButtonClick();
  void ApplyButtonClick();
  // The selected frame rows' places, first one first.
  std::vector<TRouteFramePlace> SelectedFrames() const;

  // Remembered prompt texts.
  QString RememberedAddress() const { return addressText_; }
  QString RememberedChannel() const { return channelText_; }
  QString RememberedIp() const { return ipText_; }

  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  friend class TRouteVariantModel;
  QWidget* MakeExtensionPage(int Kind);
  void StoreAsTyped(QLineEdit& Field);
  void FillExtensionPage(const TOkvRoute& Variant);
  void RebuildTabs();
  void Select(const TRouteFramePlace& Place);
  std::shared_ptr<class IVTEditLink> CreateEditor(const QModelIndex& Index);
  bool Ask(const QString& Caption, const QString& Prompt, QString& Value);
  TFrameStore* StoreAt(const TRouteFramePlace& Place) const;

  std::unique_ptr<TOkvRouteFrameList> frames_;
  // The route as SetRoute gave it: Escape asks before it drops what differs.
  TOkvRouteArray openedVariants_;
  TOkvRouteFrameList openedFrames_;
  int current_ = 0;
  bool muting_ = false;
  // A text typed into the page that its variant could not take, not yet said.
  bool typedRefused_ = false;
  bool editing_ = false;
  QString addressText_ = QStringLiteral("1");
  QString channelText_;
  QString ipText_;

  QTabBar* tabs_;
  QPushButton* addVariant_;
  QPushButton* delVariant_;
  QPushButton* left_;
  QPushButton* right_;
  QRadioButton* ascii_;
  QRadioButton* hex_;
  QComboBox* channel_;
  QComboBox* coproc_;
  QCheckBox* reopen_;
  QTabWidget* pages_;
  TFramesView* tree_;
  TRouteVariantModel* model_;
  TVTEditDelegate* delegate_;
  TVSTEditor* editor_;
  std::array<TQZComboEdit*, 3> combos_{};
  QToolButton* templates_;
  QMenu* templateMenu_;
  QPushButton* emul_;
  QPushButton* apply_;
  QMenu* popup_;
  QAction* addItem_;
  QAction* delItem_;
  QAction* copyItem_;
  QAction* addressItem_;
  QAction* channelItem_;
  QAction* ipItem_;
  std::string settingsFile_;
  std::unique_ptr<TFormStorage> storage_;
  std::unique_ptr<TRouteTemplateForm> templateForm_;
};
