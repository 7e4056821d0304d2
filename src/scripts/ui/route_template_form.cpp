/*
 * Builds a dialog from a field table: a page of RouteTemplatePages() becomes a tab, and a field of
 * it becomes a control kept in controls_ under the field's key. The constructor makes the controls
 * with their defaults, then lays the texts from the settings file over them through SetValue.
 * Values() turns the controls back into texts by key; the destructor stores that set, and
 * ApplyButtonClick hands it to the Build callback with the active page. UpdateStates derives from
 * the check boxes which other controls are enabled.
 */
#include "scripts/ui/route_template_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ui/form_storage.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

TRouteTemplateForm::TRouteTemplateForm(const std::string& SettingsFile, QWidget* Parent)
    : QDialog(Parent), pages_(new QTabWidget(this)) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("RouteTemplateForm"));
  setWindowTitle(QStringLiteral("Шаблоны звеньев маршрутов"));
  auto* layout = new QVBoxLayout(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  // Fourteen devices' captions never fit one row of tabs: the devices are a
  // list beside their pages, every one in view.
  pages_->tabBar()->hide();
  // Nor does the hidden row of tabs take the focus: Tab would stop there for good.
  pages_->setFocusPolicy(Qt::NoFocus);
  pages_->tabBar()->setFocusPolicy(Qt::NoFocus);
  auto* devices = new QListWidget(this);
  devices->setObjectName(QStringLiteral("PageList"));
  devices->setAccessibleName(QStringLiteral("Устройства"));
  auto* body = new QHBoxLayout;
  body->addWidget(devices);
  body->addWidget(pages_, 1);
  layout->addLayout(body, 1);
  for (const TTemplatePage& page : RouteTemplatePages()) {
    auto* tab = new QWidget(pages_);
    auto* tabLayout = new QVBoxLayout(tab);
    auto* form = new QFormLayout;
    tabLayout->addLayout(form);
    // The map lasts for one page, so a group of the same name on another page gets its own box.
    // Fields without a group go to the form added first and stand above the boxes, wherever the
    // table lists them.
    std::map<std::string_view, QFormLayout*> groups;
    for (const TTemplateField& field : page.Fields) {
      QFormLayout* target = form;
      if (!field.Group.empty()) {
        auto it = groups.find(field.Group);
        if (it == groups.end()) {
          auto* box = new QGroupBox(Q(field.Group), tab);
          box->setObjectName(Q(field.Key) + QStringLiteral("Group"));
          auto* boxLayout = new QFormLayout(box);
          tabLayout->addWidget(box);
          it = groups.emplace(field.Group, boxLayout).first;
        }
        target = it->second;
      }
      QWidget* control = nullptr;
      switch (field.Kind) {
        case TTemplateFieldKind::Number: {
          if (!field.Steps.Empty()) {
            auto* spin = new TSpinEdit(tab);
            spin->SetKeptValues(field.Steps);
            spin->setValue(static_cast<int>(field.Default));
            spin->setAlignment(Qt::AlignRight);
            control = spin;
            break;
          }
          auto* spin = new TDoubleSpinEdit(tab);
          // Decimals and range come before the value: QDoubleSpinBox starts out with a top of
          // 99.99, so a default of 5000 set earlier would be cut down.
          spin->setDecimals(0);
          spin->setRange(static_cast<double>(field.Min), static_cast<double>(field.Max));
          spin->setSingleStep(field.Step);
          spin->setValue(static_cast<double>(field.Default));
          spin->setAlignment(Qt::AlignRight);
          control = spin;
          break;
        }
        case TTemplateFieldKind::List: {
          auto* combo = new QComboBox(tab);
          for (std::string_view item : field.Items) combo->addItem(Q(item));
          combo->setCurrentIndex(static_cast<int>(field.Default));
          control = combo;
          break;
        }
        case TTemplateFieldKind::Check: {
          auto* check = new QCheckBox(Q(field.Caption), tab);
          // The default is set before the connection, so UpdateStates does not run while controls
          // are still being made.
          check->setChecked(field.Default != 0);
          connect(check, &QCheckBox::toggled, this, &TRouteTemplateForm::UpdateStates);
          control = check;
          break;
        }
        case TTemplateFieldKind::Text: {
          auto* edit = new QLineEdit(tab);
          edit->setToolTip(Q(field.Hint));
          control = edit;
          break;
        }
      }
      control->setObjectName(Q(field.Key));
      controls_.emplace(std::string(field.Key), control);
      if (field.Kind == TTemplateFieldKind::Check)
        target->addRow(control);
      else
        target->addRow(Q(field.Caption), control);
    }
    tabLayout->addStretch(1);
    pages_->addTab(tab, Q(page.Caption));
    devices->addItem(Q(page.Caption));
  }
  // Measured after the items are in: with texts 140 wide and a frame of 1 the list gets 140 + 2 +
  // 8 = 150.
  devices->setFixedWidth(devices->sizeHintForColumn(0) + 2 * devices->frameWidth() + 8);
  // List and pages drive each other. This cannot go round for ever, because both signals come out
  // only on a change of the current row or page.
  connect(devices, &QListWidget::currentRowChanged, pages_, &QTabWidget::setCurrentIndex);
  connect(pages_, &QTabWidget::currentChanged, devices, [devices](int Page) { devices->setCurrentRow(Page); });
  devices->setCurrentRow(pages_->currentIndex());
  auto* buttons = new QDialogButtonBox(this);
  auto* apply = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
  apply->setObjectName(QStringLiteral("ApplyButton"));
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TRouteTemplateForm::ApplyButtonClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, "RouteTemplateForm");
  storage_->RestoreFormPlacement();
  for (const TTemplatePage& page : RouteTemplatePages())
    for (const TTemplateField& field : page.Fields) {
      // The fallback "\x01" marks a missing key, which an empty text could not do: a text field
      // left blank is stored as empty and must come back so.
      const std::string text = storage_->ReadString(field.Key, "\x01");
      if (text == "\x01") continue;
      // A stored text that does not pass is handed to Refuse with its reason, and the control
      // keeps its default from the table.
      if (std::string problem = TemplateValueProblem(field, text); !problem.empty())
        storage_->Refuse({{storage_->Section(), std::string(field.Key), text, std::move(problem)}});
      else
        SetValue(field, text);
    }
  SetPage(static_cast<int>(storage_->ReadIntegerIn("ActivePage", kRouteTemplateFirstPage, 0, pages_->count() - 1)));
  // toggled comes out only when a box changes, so stored values equal to the defaults would leave
  // the states unset without this call.
  UpdateStates();
  AskBeforeFieldsDrop(*this);
}

TRouteTemplateForm::~TRouteTemplateForm() {
  // Runs however the dialog was left, so cancelled entries are kept too. The controls still exist
  // here: the base class deletes child widgets after this body.
  storage_->SaveFormPlacement();
  storage_->WriteInteger("ActivePage", ActivePage());
  const TTemplateValues values = Values();
  for (const auto& [key, text] : values.All()) storage_->WriteString(key, text);
}

void TRouteTemplateForm::SetValue(const TTemplateField& Field, const std::string& Text) {
  // The text is put into a one-entry set so that Number() can read it by the field table. With no
  // control under the key, the casts below all give null and nothing changes.
  QWidget* control = Control(Field.Key);
  TTemplateValues one;
  one.Set(Field.Key, Text);
  // The page number only picks the field table; every key is unique.
  int page = 0;
  for (const TTemplatePage& p : RouteTemplatePages())
    if (p.Field(Field.Key)) page = p.Number;
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
    spin->setValue(static_cast<double>(one.Number(page, Field.Key)));
  else if (auto* steps = qobject_cast<QSpinBox*>(control))
    SetValueAsTyped(*steps, one.Number(page, Field.Key));
  else if (auto* combo = qobject_cast<QComboBox*>(control))
    combo->setCurrentIndex(static_cast<int>(one.Number(page, Field.Key)));
  else if (auto* check = qobject_cast<QCheckBox*>(control))
    check->setChecked(one.Number(page, Field.Key) != 0);
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setText(QString::fromStdString(Text));
}

QWidget* TRouteTemplateForm::Control(std::string_view Key) const {
  const auto it = controls_.find(Key);
  return it == controls_.end() ? nullptr : it->second;
}

TTemplateValues TRouteTemplateForm::Values() const {
  TTemplateValues values;
  // The reverse of SetValue: a check box becomes 1 or 0, a list its index. Disabled controls and
  // pages not in view are read as well, so their entries survive a save.
  for (const auto& [key, control] : controls_) {
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
      values.SetNumber(key, static_cast<long long>(spin->value()));
    else if (auto* steps = qobject_cast<QSpinBox*>(control))
      values.SetNumber(key, steps->value());
    else if (auto* combo = qobject_cast<QComboBox*>(control))
      values.SetNumber(key, combo->currentIndex());
    else if (auto* check = qobject_cast<QCheckBox*>(control))
      values.SetNumber(key, check->isChecked() ? 1 : 0);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      values.Set(key, edit->text().toStdString());
  }
  return values;
}

void TRouteTemplateForm::SetPage(int Page) {
  // An index outside the pages is ignored; Execute(-1) relies on this to keep the page last shown.
  if (Page >= 0 && Page < pages_->count()) pages_->setCurrentIndex(Page);
}

int TRouteTemplateForm::ActivePage() const { return pages_->currentIndex(); }

// "расширенная команда" enables its group; on the packet-identifier page the
// identifier box rules out the other maker's modem, whose box in turn
// disables the remote rate and format; "передавать настройки связи" enables
// the remote adapter's line settings.
void TRouteTemplateForm::UpdateStates() {
  const auto checked = [this](std::string_view key) {
    auto* box = qobject_cast<QCheckBox*>(Control(key));
    return box && box->isChecked();
  };
  const auto enable = [this](std::string_view key, bool on) {
    if (QWidget* w = Control(key)) {
      w->setEnabled(on);
      // The caption is a separate label, known to the form layout and not to the control, so the
      // layouts under the parent are searched for it.
      if (QWidget* parent = w->parentWidget())
        for (QFormLayout* form : parent->findChildren<QFormLayout*>())
          if (QWidget* label = form->labelForField(w)) label->setEnabled(on);
    }
  };
  const bool ext = checked("VB32ExtCB");
  // The parent is switched instead of the field: a row added to a group's layout moves into that
  // group box, so the whole box is greyed at once.
  if (QWidget* w = Control("VB32TimeoutSE"))
    if (w->parentWidget()) w->parentWidget()->setEnabled(ext);
  const bool packetId = checked("PLCIDPacketIdCB");
  if (auto* maker = qobject_cast<QCheckBox*>(Control("PLCIDOtherMakerCB"))) {
    // Clearing the box emits toggled and runs UpdateStates once more inside this call; that pass
    // finds the box clear, so it goes no deeper. The box is read again afterwards, and the fields
    // that depend on it follow the cleared state.
    if (packetId) maker->setChecked(false);
    maker->setEnabled(!packetId);
  }
  const bool other = checked("PLCIDOtherMakerCB");
  enable("PLCIDModemSpeedCB", !other);
  enable("PLCIDFormatCB", !other);
  const bool settings = checked("YQ3SettingsCB");
  for (std::string_view key : {"YQ3RemoteSpeedCB", "YQ3FormatCB", "YQ3RemoteAddrSE"}) enable(key, settings);
}

bool TRouteTemplateForm::Execute(int Page) {
  SetPage(Page);
  // Cleared before showing, so a cancelled dialog leaves no frames from an earlier use.
  Result = {};
  return exec() == QDialog::Accepted;
}

void TRouteTemplateForm::ApplyButtonClick() {
  Result = Build ? Build(ActivePage(), Values()) : TTemplateFrames{};
  if (!Result.Error.empty()) {
    UserInterface().MessageBox(Result.Error, "", mb::Ok | mb::IconWarning);
    // Dropped after a refusal, so that leaving by cancel afterwards does not hand over the refused
    // result.
    Result = {};
    return;  // the window stays
  }
  accept();
}
