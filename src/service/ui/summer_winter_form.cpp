/*
 * Shows daylight-saving changes as a check box with a date and an hour, and turns them back into
 * moments, where 0 means no transition. The base dialog builds the rows and does the conversion
 * both ways. The yearly dialog keeps its own copy of the moments and puts it into the current
 * image on OK and before a write, while this year's dialog works only on values handed in and
 * returned by EditYearTransitions. Each constructor calls LimitDates before any moment is shown,
 * because that sets both the pickers' range and the year ShowMoment uses. Cancelling does not undo
 * a read or write already made.
 */
#include "service/ui/summer_winter_form.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QValidator>

#include <cmath>

#include "app/app_context.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lk_service.h"
#include "editions/okv33042_lkx.h"

namespace {

QDate ToDate(TDateTime Moment) {
  const TDateParts p = DecodeDateTime(Moment);
  return QDate(p.Year, p.Month, p.Day);
}

// Whether the year being typed in a date's text (its last section, digits so
// far) can no longer end within First..Last.
bool YearCannotFit(const QString& Text, int First, int Last) {
  // The year is the third part between dots, so a "dd.MM" text has none and is never reported.
  // Empty, non-numeric or longer than four characters also gives false.
  const QString year = Text.section(QLatin1Char('.'), 2).trimmed();
  if (year.isEmpty() || year.size() > 4) return false;
  bool number = false;
  const int typed = year.toInt(&number);
  if (!number) return false;
  // Missing digits widen the typed number into a span of years. With 2000 to 2099, "20" gives
  // scale 100 and the span 2000 to 2099, which fits; "21" gives 2100 to 2199, which starts past
  // the last year, so the result is true.
  int scale = 1;
  for (qsizetype k = year.size(); k < 4; ++k) scale *= 10;
  // The years the typed digits can still become.
  return typed * scale + scale - 1 < First || typed * scale > Last;
}

// A date picker that says so when a year typed into it is one it cannot take
// (the picker itself only refuses the key): once while it has the focus.
class TTransitionDateEdit : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;
  // Empty until LimitDates sets it for a picker with a whole date; while empty, validate reports
  // nothing.
  std::function<void()> YearRefused;

 protected:
  // The base class's verdict is returned unchanged; the report is only a side effect. As Qt
  // declares this check const, the flag is mutable and the queued call needs a const_cast.
  QValidator::State validate(QString& Input, int& Pos) const override {
    const QValidator::State state = QDateEdit::validate(Input, Pos);
    if (state == QValidator::Invalid && YearRefused && !told_ &&
        YearCannotFit(Input, minimumDate().year(), maximumDate().year())) {
      // Set before the call is queued, so further checks made before the message appears cannot
      // queue a second one.
      told_ = true;
      // Said once the key has been refused, not from inside the check.
      QMetaObject::invokeMethod(const_cast<TTransitionDateEdit*>(this), YearRefused, Qt::QueuedConnection);
    }
    return state;
  }
  // Gaining the focus allows one more report, also when it comes back from a message window that
  // had taken it.
  void focusInEvent(QFocusEvent* Event) override {
    told_ = false;
    QDateEdit::focusInEvent(Event);
  }

 private:
  mutable bool told_ = false;
};

// Date and hour are encoded separately and added. Minutes and seconds go in as 0 because the time
// picker shows hours only, and a part that cannot be encoded counts as 0.
TDateTime FromPickers(const QDateEdit* Date, const QTimeEdit* Time) {
  const QDate d = Date->date();
  return TryEncodeDate(d.year(), d.month(), d.day()).value_or(0) +
         TryEncodeTime(Time->time().hour(), 0, 0, 0).value_or(0);
}

}  // namespace

// An empty Now falls back to DateTimeNow, so CurrentYear can call now_ without a test. Cancel is
// connected here, but OK and the standard button are left to the derived dialogs, which act
// differently on them. Body receives the heading at index 0 and the grid at 1, and derived dialogs
// count on this when they insert at 2.
TTransitionsDialog::TTransitionsDialog(const QString& Heading, const QString& DateFormat, bool CaptionsInLabels,
                                       QWidget* Parent, std::function<TDateTime()> Now)
    : QDialog(Parent), now_(Now ? std::move(Now) : std::function<TDateTime()>(DateTimeNow)) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Временные переходы"));
  auto* grid = new QGridLayout;
  // Takes the member pointers by reference and fills them, so one body builds both rows. The name
  // is a prefix for object names: "Summer" gives "SummerCheckBox", "SummerDatePicker" and
  // "SummerTimePicker".
  const auto row = [&](int r, const QString& caption, QCheckBox*& box, QDateEdit*& date, QTimeEdit*& time,
                       const char* name) {
    box = new QCheckBox(CaptionsInLabels ? QString() : caption, this);
    box->setObjectName(QString::fromLatin1(name) + QStringLiteral("CheckBox"));
    date = new TTransitionDateEdit(this);
    date->setObjectName(QString::fromLatin1(name) + QStringLiteral("DatePicker"));
    date->setDisplayFormat(DateFormat);
    date->setCalendarPopup(true);
    date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 44);
    time = new QTimeEdit(this);
    time->setObjectName(QString::fromLatin1(name) + QStringLiteral("TimePicker"));
    time->setDisplayFormat(QStringLiteral("hh"));
    // Named by their row, whether its caption stands in the box or in a label.
    date->setAccessibleName(caption);
    time->setAccessibleName(caption + QStringLiteral(", час"));
    grid->addWidget(box, r, 0);
    if (CaptionsInLabels) grid->addWidget(new QLabel(caption, this), r, 1);
    grid->addWidget(date, r, 2);
    grid->addWidget(time, r, 3);
    // The pickers of a box work exactly while it is checked.
    connect(box, &QCheckBox::toggled, this, [date, time](bool on) {
      date->setEnabled(on);
      time->setEnabled(on);
    });
  };
  row(0, QStringLiteral("На летнее время"), SummerCheckBox, SummerDatePicker, SummerTimePicker, "Summer");
  row(1, QStringLiteral("На зимнее время"), WinterCheckBox, WinterDatePicker, WinterTimePicker, "Winter");

  StandartButton = new QPushButton(QStringLiteral("Стандартные"), this);
  StandartButton->setObjectName(QStringLiteral("StandartButton"));
  StandartButton->setToolTip(QStringLiteral("Стандартные временные переходы"));
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  Body = new QVBoxLayout(this);
  auto* heading = new QLabel(Heading, this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  Body->addWidget(heading);
  Body->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(StandartButton);
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  Body->addLayout(buttons);
  AskBeforeFieldsDrop(*this);
}

TDateTime TTransitionsDialog::SummerMoment() const {
  return SummerCheckBox->isChecked() ? FromPickers(SummerDatePicker, SummerTimePicker) : 0;
}

TDateTime TTransitionsDialog::WinterMoment() const {
  return WinterCheckBox->isChecked() ? FromPickers(WinterDatePicker, WinterTimePicker) : 0;
}

void TTransitionsDialog::ShowMoment(bool Summer, TDateTime Moment, bool Checked) {
  QCheckBox* box = Summer ? SummerCheckBox : WinterCheckBox;
  QDateEdit* date = Summer ? SummerDatePicker : WinterDatePicker;
  QTimeEdit* time = Summer ? SummerTimePicker : WinterTimePicker;
  const QDate day = ToDate(Moment);
  // With a table year only the day and month of the moment count: its own year would put the date
  // outside the picker's single-year range.
  date->setDate(tableYear_ != 0 ? QDate(tableYear_, day.month(), day.day()) : day);
  time->setTime(QTime(DecodeDateTime(Moment).Hour, 0));
  box->setChecked(Checked);
  // Set directly as well, because toggled is emitted only on a change: a new box is already
  // unchecked, so unchecking it again would leave its pickers enabled.
  date->setEnabled(Checked);
  time->setEnabled(Checked);
}

void TTransitionsDialog::LimitDates(const QDate& First, const QDate& Last, int TableYear) {
  tableYear_ = TableYear;
  // The static_cast below holds because the constructor makes both date pickers as
  // TTransitionDateEdit. With a table year the handler stays unset, as no year can be typed there.
  for (QDateEdit* date : {SummerDatePicker, WinterDatePicker}) {
    date->setDateRange(First, Last);
    // A picker of a whole date tells of a year past its range.
    if (TableYear == 0)
      static_cast<TTransitionDateEdit*>(date)->YearRefused = [First, Last] {
        UserInterface().MessageBox("Год перехода — от " + std::to_string(First.year()) + " до " +
                                       std::to_string(Last.year()) + ": другие годы регистратор не хранит",
                                   "Ошибка", mb::Ok | mb::IconError);
      };
  }
}

void TTransitionsDialog::ShowStandard(const TTransitionMoments& Moments) {
  ShowMoment(true, Moments.Summer, true);
  ShowMoment(false, Moments.Winter, true);
}

// ------------------------------------------------------------------ yearly

TSummerWinterForm::TSummerWinterForm(TAppContext& Context, QWidget* Parent, std::function<TDateTime()> Now)
    : TTransitionsDialog(QStringLiteral("Ежегодно (ранние даты)"), QStringLiteral("dd.MM"), true, Parent,
                         std::move(Now)),
      context_(Context) {
  setObjectName(QStringLiteral("SummerWinterForm"));
  ReadButton = new QPushButton(QStringLiteral("Прочитать"), this);
  ReadButton->setObjectName(QStringLiteral("ReadButton"));
  WriteButton = new QPushButton(QStringLiteral("Записать"), this);
  WriteButton->setObjectName(QStringLiteral("WriteButton"));
  auto* controller = new QHBoxLayout;
  controller->addWidget(ReadButton);
  controller->addWidget(WriteButton);
  controller->addStretch(1);
  // Index 2 lies below the grid and above the bottom row of buttons.
  Body->insertLayout(2, controller);
  LimitDates(QDate(kEarlyTableYear, 1, 1), QDate(kEarlyTableYear, 12, 31), kEarlyTableYear);
  connect(StandartButton, &QPushButton::clicked, this, &TSummerWinterForm::StandartButtonClick);
  connect(ReadButton, &QPushButton::clicked, this, &TSummerWinterForm::ReadButtonClick);
  connect(WriteButton, &QPushButton::clicked, this, &TSummerWinterForm::WriteButtonClick);
  connect(OKButton, &QPushButton::clicked, this, &TSummerWinterForm::OKButtonClick);
}

void TSummerWinterForm::Init(TDateTime Summer, TDateTime Winter) {
  moments_ = {Summer, Winter};
  ShowTransitions();
}

void TSummerWinterForm::ShowTransitions() {
  // A missing transition shows the standard date unchecked, so ticking the box starts from a
  // sensible value. moments_ itself stays 0 until ApplyTransitions runs.
  const TTransitionMoments standard = EarlyStandardMoments(kEarlyTableYear);
  ShowMoment(true, moments_.Summer != 0 ? moments_.Summer : standard.Summer, moments_.Summer != 0);
  ShowMoment(false, moments_.Winter != 0 ? moments_.Winter : standard.Winter, moments_.Winter != 0);
}

void TSummerWinterForm::ApplyTransitions() {
  // An unchecked box gives 0, which then clears that transition in the image too. Without a device
  // or image only the window's copy changes.
  moments_ = {SummerMoment(), WinterMoment()};
  if (TOkv33042LKX* device = context_.CurrentDevice())
    if (TOkv33042LKXEprom* image = device->Eprom()) {
      image->SummerTime = moments_.Summer;
      image->WinterTime = moments_.Winter;
    }
}

// Changes only the pickers and boxes; moments_ and the image follow on OK or on a write.
void TSummerWinterForm::StandartButtonClick() { ShowStandard(EarlyStandardMoments(kEarlyTableYear)); }

void TSummerWinterForm::ReadButtonClick() {
  // Edits not yet applied are lost here: the pickers are refilled from the image afterwards,
  // whether or not the read brought anything new. Without an image they go back to the window's
  // last copy.
  ReadEarlyTransitionTable(context_);
  // The read has filled the current image's moments (or left them): the
  // window's copy takes them.
  if (TOkv33042LKX* device = context_.CurrentDevice())
    if (TOkv33042LKXEprom* image = device->Eprom()) moments_ = {image->SummerTime, image->WinterTime};
  ShowTransitions();
  NoteFilled(*this);
}

void TSummerWinterForm::WriteButtonClick() {
  // Must come before the write, which is given only the context and so can't see what the pickers
  // hold.
  ApplyTransitions();
  WriteEarlyTransitionTable(context_);
  // What was written is the image's now: closing the window loses none of it.
  NoteFilled(*this);
}

void TSummerWinterForm::OKButtonClick() {
  // Reaches the image only; sending the table to the controller is left to the write button.
  ApplyTransitions();
  accept();
}

// ------------------------------------------------------------------ this year

TSummerWinterForm1::TSummerWinterForm1(QWidget* Parent, std::function<TDateTime()> Now)
    : TTransitionsDialog(QStringLiteral("На текущий год"), QStringLiteral("dd.MM.yyyy"), false, Parent,
                         std::move(Now)) {
  setObjectName(QStringLiteral("SummerWinterForm1"));
  // The record's year byte holds 2000 to 2099.
  LimitDates(QDate(2000, 1, 1), QDate(2099, 12, 31));
  ImpossibleLabel = new QLabel(this);
  ImpossibleLabel->setObjectName(QStringLiteral("ImpossibleLabel"));
  ImpossibleLabel->setWordWrap(true);
  ImpossibleLabel->hide();
  Body->insertWidget(2, ImpossibleLabel);
  connect(StandartButton, &QPushButton::clicked, this, &TSummerWinterForm1::StandartButtonClick);
  connect(OKButton, &QPushButton::clicked, this, &TSummerWinterForm1::OKButtonClick);
}

void TSummerWinterForm1::Init(bool SummerOn, bool WinterOn, TDateTime Summer, TDateTime Winter,
                              const std::string& Record) {
  StandartButtonClick();
  const TTransitionMoments standard = YearStandardMoments(CurrentYear());
  // On with moment 0 means the stored date is impossible. SummerOn true with Summer 0 makes
  // summerSet false: the standard date appears unchecked and the transition is listed in the
  // label. A transition that is simply off looks the same but is not listed.
  const bool summerSet = SummerOn && Summer != 0;
  const bool winterSet = WinterOn && Winter != 0;
  ShowMoment(true, summerSet ? Summer : standard.Summer, summerSet);
  ShowMoment(false, winterSet ? Winter : standard.Winter, winterSet);
  QStringList impossible;
  const auto held = [&Record](bool Summer) {
    // When there is no text for the record's bytes, the brackets are left out as well.
    const std::string text = YearTransitionHeld(Record, Summer);
    return text.empty() ? QString() : QStringLiteral(" (") + QString::fromStdString(text) + QLatin1Char(')');
  };
  if (SummerOn && !summerSet) impossible << QStringLiteral("на летнее время") + held(true);
  if (WinterOn && !winterSet) impossible << QStringLiteral("на зимнее время") + held(false);
  // Two entries take the plural sentence and are joined with " и "; one takes the singular. With
  // none the singular text is still built, but the label is hidden below.
  ImpossibleLabel->setText(
      impossible.size() > 1
          ? QStringLiteral("В регистраторе записаны невозможные даты переходов %1: переходы показаны как не заданные")
                .arg(impossible.join(QStringLiteral(" и ")))
          : QStringLiteral("В регистраторе записана невозможная дата перехода %1: переход показан как не заданный")
                .arg(impossible.join(QString())));
  ImpossibleLabel->setVisible(!impossible.isEmpty());
}

void TSummerWinterForm1::OKButtonClick() {
  // An unchecked transition goes in as off with moment 0. Any text returned stops the closing, so
  // the entries stay in the pickers to be corrected.
  const std::string refusal =
      YearTransitionsRefusal(SummerOn(), WinterOn(), SummerMoment(), WinterMoment(), CurrentYear());
  if (!refusal.empty()) {
    UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  accept();
}

void TSummerWinterForm1::StandartButtonClick() { ShowStandard(YearStandardMoments(CurrentYear())); }

bool TSummerWinterForm1::SummerOn() const { return SummerCheckBox->isChecked(); }

bool TSummerWinterForm1::WinterOn() const { return WinterCheckBox->isChecked(); }

// ------------------------------------------------------------------ callers

bool EditEarlyTransitions(TAppContext& Context, QWidget* Parent) {
  TOkv33042LKX* device = Context.CurrentDevice();
  // Init below reads the image's moments, so both must exist. The caller gets the same false as
  // for a cancelled dialog.
  if (device == nullptr || device->Eprom() == nullptr) return false;
  TSummerWinterForm form(Context, Parent);
  form.Init(device->Eprom()->SummerTime, device->Eprom()->WinterTime);
  return form.exec() == QDialog::Accepted;
}

bool EditYearTransitions(QWidget* Parent, bool& SummerOn, bool& WinterOn, TDateTime& Summer, TDateTime& Winter,
                         const std::string& Record) {
  TSummerWinterForm1 form(Parent);
  form.Init(SummerOn, WinterOn, Summer, Winter, Record);
  if (form.exec() != QDialog::Accepted) return false;
  // The caller's variables are written only after OK, so cancelling leaves them all as they were.
  // Flag and moment come from the same box: one switched off returns false together with 0.
  SummerOn = form.SummerOn();
  WinterOn = form.WinterOn();
  Summer = form.SummerMoment();
  Winter = form.WinterMoment();
  return true;
}
