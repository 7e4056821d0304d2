/*
 * Shows a controller's set-up as a list of steps beside a page of text and choices for the current
 * one. The constructor builds all pages from one table, and GoToStep then redraws marks, page and
 * buttons from what NavigatorView says about a step. ExecuteStep passes the step number and the
 * page's chosen button to RunNavigatorStep together with Actions, and moves on only when that
 * succeeds. Steps count from 1 while the arrays and pages count from 0, so step 3 is index 2
 * throughout.
 */
#include "app/ui/navigator_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "controller/ui/dialog_frame.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

namespace {

// The step bitmaps "Checked1", "Arrow" and "UnChecked1".
QPixmap StepBitmap(TStepMark mark) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (mark) {
    case TStepMark::Checked:
      p.setPen(QPen(QColor(0, 128, 0), 2.5));
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 3)}));
      break;
    case TStepMark::Arrow: {
      QPainterPath path;
      path.moveTo(2, 5);
      path.lineTo(8, 5);
      path.lineTo(8, 1);
      path.lineTo(15, 8);
      path.lineTo(8, 15);
      path.lineTo(8, 11);
      path.lineTo(2, 11);
      path.closeSubpath();
      p.fillPath(path, QColor(200, 0, 0));
      break;
    }
    case TStepMark::Unchecked:
      // With a pen one pixel wide, the half coordinates put each edge in the middle of a pixel row
      // or column: 3.5 fills pixel 3 and 3.5 + 9 = 12.5 fills pixel 12, so the box stays sharp
      // under antialiasing.
      p.setPen(QPen(QColor(128, 128, 128), 1));
      p.drawRect(QRectF(3.5, 3.5, 9, 9));
      break;
  }
  return pixmap;
}

struct TPageText {
  const char* Memo;
  std::vector<const char*> Choices;
};

// One entry for each step, in step order. The position of a choice becomes its button id and is
// what RunNavigatorStep receives, so reordering the choices of a page changes what its step is
// told to do. An empty list makes a page without a question.
const std::array<TPageText, kNavigatorSteps> kPages = {{
    {"Перед началом работы проверьте параметры коммуникационного порта, через который подключен регистратор.\n\n"
     "Настроить порт?",
     {"Да (Рекомендуется !)", "Нет"}},
    {"Подключите регистратор к компьютеру и включите его питание.\n\nПри выполнении шага программа установит связь "
     "с регистратором и прочитает его версию.",
     {}},
    {"Выберите, откуда взять схему подключения адаптеров.", {"Чтение схемы с диска", "Чтение схемы с регистратора",
                                                             "Использование текущей схемы"}},
    {"Проверьте состав адаптеров, их параметры связи и настройки баз данных.\n\nРедактировать схему?", {"Да", "Нет"}},
    {"Прочитайте часы регистратора и при необходимости скорректируйте их.\n\nКорректировать таймер?", {"Да", "Нет"}},
    {"Проверьте параметры регистратора и запишите конфигурацию на регистратор.\n\nКорректировать параметры?",
     {"Да", "Нет"}},
    {"После записи новой конфигурации архивы регистратора рекомендуется очистить.\n\nОбнулить RAM?",
     {"Да (Рекомендуется !)", "Нет"}},
    {"Регистратор может выполнить самотестирование.\n\nВыполнить тестирование?", {"Да", "Нет"}},
    {"Конфигурацию регистратора можно напечатать в виде отчета.",
     {"Предварительный просмотр печати.", "Печать", "Не печатать отчет."}},
}};

}  // namespace

TNavigatorForm::TNavigatorForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Навигатор"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* steps = new QGridLayout;
  for (int i = 0; i < kNavigatorSteps; ++i) {
    Images[static_cast<size_t>(i)] = new QLabel(this);
    Labels[static_cast<size_t>(i)] =
        new QLabel(QString::number(i + 1) + QStringLiteral(". ") + QString::fromUtf8(kNavigatorStepNames[static_cast<size_t>(i)]), this);
    steps->addWidget(Images[static_cast<size_t>(i)], i, 0);
    steps->addWidget(Labels[static_cast<size_t>(i)], i, 1);
  }
  // The empty row below the last step takes the spare height, which keeps the list together at the
  // top.
  steps->setRowStretch(kNavigatorSteps, 1);
  top->addLayout(steps);
  StepsNotebook = new QStackedWidget(this);
  for (int i = 0; i < kNavigatorSteps; ++i) {
    const TPageText& text = kPages[static_cast<size_t>(i)];
    auto* page = new QWidget(StepsNotebook);
    auto* pageLayout = new QVBoxLayout(page);
    auto* memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    memo->setPlainText(QString::fromUtf8(text.Memo));
    memo->setMinimumWidth(300);
    pageLayout->addWidget(memo, 1);
    auto* group = new QButtonGroup(page);
    for (size_t k = 0; k < text.Choices.size(); ++k) {
      auto* button = new QRadioButton(QString::fromUtf8(text.Choices[k]), page);
      // The id is given explicitly because a QButtonGroup would otherwise number its buttons with
      // negative values from -2 down, and Choice could not return the position in the list.
      group->addButton(button, static_cast<int>(k));
      pageLayout->addWidget(button);
      // The group is exclusive, so with the first button checked from the start a page that has
      // choices always has an answer.
      if (k == 0) button->setChecked(true);
    }
    Choices[static_cast<size_t>(i)] = group;
    // Index 2 is step 3, and its button 2 is the third choice, the use of the current scheme.
    // ExecuteStep enables it once step 1 has succeeded.
    if (i == 2) {
      // Until the port is set up, the image at hand is the one the program started with.
      group->button(2)->setEnabled(false);
      SchemeButton = new QPushButton(QStringLiteral("Схема"), page);
      SchemeButton->setAutoDefault(false);
      connect(SchemeButton, &QPushButton::clicked, this, [this] {
        // The callback is set from outside, and calling an empty std::function would throw.
        if (ShowScheme) ShowScheme();
      });
      pageLayout->addWidget(SchemeButton, 0, Qt::AlignLeft);
    }
    StepsNotebook->addWidget(page);
  }
  top->addWidget(StepsNotebook, 1);
  layout->addLayout(top, 1);
  auto* buttons = new QHBoxLayout;
  HomeButton = new QPushButton(QStringLiteral("Начало"), this);
  HomeButton->setToolTip(QStringLiteral("Перейти на начальный шаг"));
  BackButton = new QPushButton(QStringLiteral("Назад"), this);
  BackButton->setToolTip(QStringLiteral("Перейти на шаг назад"));
  RunButton = new QPushButton(QStringLiteral("Выполнить"), this);
  RunButton->setToolTip(QStringLiteral("Выполнить текущий шаг"));
  RunButton->setDefault(true);
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
  CloseButton->setToolTip(QStringLiteral("Закрыть навигатор"));
  // Push buttons in a dialog are auto-default, so Return would press whichever of them had the
  // focus. With that off here, Return goes to RunButton.
  for (QPushButton* b : {HomeButton, BackButton, CloseButton}) b->setAutoDefault(false);
  buttons->addWidget(HomeButton);
  buttons->addStretch(1);
  buttons->addWidget(BackButton);
  buttons->addWidget(RunButton);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);
  connect(HomeButton, &QPushButton::clicked, this, [this] { GoToStep(1); });
  connect(BackButton, &QPushButton::clicked, this, [this] { GoToStep(current_ - 1); });
  connect(RunButton, &QPushButton::clicked, this, [this] { ExecuteStep(); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  GoToStep(1);
}

// Returns -1 both for a step out of range and for a page without buttons, as checkedId gives -1
// when nothing is checked. For step 3 with its second button checked the result is 1.
int TNavigatorForm::Choice(int Step) const {
  if (Step < 1 || Step > kNavigatorSteps) return -1;
  return Choices[static_cast<size_t>(Step - 1)]->checkedId();
}

void TNavigatorForm::SetChoice(int Step, int Choice) {
  if (Step < 1 || Step > kNavigatorSteps) return;
  // An id the page does not have yields a null button, and the call then leaves the choice as it
  // was.
  if (QAbstractButton* b = Choices[static_cast<size_t>(Step - 1)]->button(Choice)) b->setChecked(true);
}

// Only changes what is shown and which step is current: no action runs, and choices made on other
// pages stay, so going back finds them as they were left.
void TNavigatorForm::GoToStep(int Step) {
  const TNavigatorView view = NavigatorView(Step);
  // The upper bound is one past the last step, a position for which Choice returns -1.
  // NavigatorView gets the number as passed, before this clamp.
  current_ = std::clamp(Step, 1, kNavigatorSteps + 1);
  StepsNotebook->setCurrentIndex(view.Page);
  for (int i = 0; i < kNavigatorSteps; ++i) {
    Images[static_cast<size_t>(i)]->setPixmap(StepBitmap(view.Marks[static_cast<size_t>(i)]));
    QFont font = Labels[static_cast<size_t>(i)]->font();
    font.setBold(view.Marks[static_cast<size_t>(i)] == TStepMark::Arrow);
    Labels[static_cast<size_t>(i)]->setFont(font);
  }
  BackButton->setEnabled(view.BackEnabled);
  RunButton->setText(QString::fromStdString(view.RunCaption));
}

void TNavigatorForm::ExecuteStep() {
  TOkv33042LKX* device = context_.CurrentDevice();
  if (!device) return;
  // Taken once, so that the checks below concern the step that was run even if an action moves the
  // navigator meanwhile.
  const int step = current_;
  const bool ok = RunNavigatorStep(step, Choice(step), Actions, *device);
  // Called before the result is looked at, so it runs after a failed step as well as after a
  // successful one.
  device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
  // A failed step stays current with its choice intact, and can be run again.
  if (!ok) return;
  // Any successful run of step 1 counts, whichever answer was chosen on its page.
  if (step == 1) {
    Choices[2]->button(2)->setEnabled(true);
    SchemeButton->setEnabled(false);
  }
  // After the last step the dialog closes as accepted instead of moving on, so exec() returns
  // Accepted only for a set-up run to its end; the close button rejects.
  if (step >= kNavigatorSteps) {
    UserInterface().MessageBox("Программирование регистратора выполнено успешно !", "Сообщение",
                               mb::Ok | mb::IconInformation);
    accept();
    return;
  }
  GoToStep(step + 1);
}
