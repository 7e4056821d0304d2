#include "app/ui/form_storage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "app/ui/spin_edit.h"
#include "common/ini_document.h"
#include "controller/user_interface.h"

TFormStorage::TFormStorage(QWidget* Form, std::string IniFileName, std::string Section)
    : form_(Form), iniFileName_(std::move(IniFileName)), section_(std::move(Section)) {}

QPoint NormalFramePosition(const QWidget& Form) {
  // A window in its normal state stands where its native window says: that
  // follows every word of the window system, while the widget's own copy of
  // its frame changes only with a move or resize it is told of, and a frame
  // put round the window with no move (on a busy machine, all of it told at
  // once) leaves that copy without the frame for good.
  const QWindow* native = Form.windowHandle();
  if (Form.isWindow() && native != nullptr && native->handle() != nullptr &&
      !(Form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    return native->framePosition();
  const QRect normal = Form.normalGeometry().isValid() ? Form.normalGeometry() : Form.geometry();
  // The frame's left and top borders (none before the window manager framed it).
  const QPoint borders = Form.geometry().topLeft() - Form.pos();
  return normal.topLeft() - borders;
}

QMargins FrameAllowance() { return QMargins(4, 36, 4, 4); }

void PlaceOnScreen(QWidget& Form) {
  const QWidget* opener = Form.parentWidget() != nullptr ? Form.parentWidget()->window() : nullptr;
  QScreen* screen = opener != nullptr ? opener->screen() : Form.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameAllowance();
  const QSize room = area.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QSize size = Form.size().boundedTo(room).expandedTo(Form.minimumSize());
  if (size != Form.size()) Form.resize(size);
  const QSize outer = size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  QPoint at = Form.testAttribute(Qt::WA_Moved) ? Form.pos()
                                               : area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                                         (area.height() - outer.height()) / 2);
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  Form.move(at);
}

namespace {
// The document of the file; empty when there is no file name or no file.
IniDocument Load(const std::string& File) {
  IniDocument ini;
  if (!File.empty()) (void)ini.Load(File);
  return ini;
}
}  // namespace

namespace {

// A window hidden (closed, a dialog's exec ended) and shown again must come
// back where its frame stood. Qt places a window it was never told a place
// for anew at every showing, and on an X desktop it reckons the window
// manager's frame in a second time: each showing came a title bar lower.
// Told where its frame stood when it hid, it shows there again, as a
// window with a stored placement does at every start.
class TPlacementKeeper : public QObject {
 public:
  static constexpr const char* kName = "TPlacementKeeper";
  explicit TPlacementKeeper(QWidget& Form) : QObject(&Form) {
    setObjectName(QLatin1String(kName));
    Form.installEventFilter(this);
  }
  // The window was given its frame's place for the next showing.
  void Keep() { placed_ = true; }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != parent() || Event->spontaneous()) return false;
    auto* form = static_cast<QWidget*>(Watched);
    // A spontaneous hide is the window manager's (minimised, another
    // desktop): the window stays where it is.
    if (Event->type() == QEvent::Hide) {
      if (form->isWindow() && !(form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        form->move(NormalFramePosition(*form));
        placed_ = true;
      }
    } else if (Event->type() == QEvent::Show && placed_) {
      // The widget turns a frame's place into the window's own by the frame
      // it last knew of, which a busy machine may leave without the window
      // manager's borders: the window came back those borders off. So the
      // native window asks for the frame's place itself, and it asks before
      // it is mapped, whole: the window manager reads how to take a place
      // when it frames the window, and a busy one frames it late. Asked for
      // once it showed, the window was framed by the new rule at the old
      // place, came up the borders lower and jumped back a moment later.
      // The widget is given the same place, so that its showing asks for
      // no other.
      QWindow* native = form->windowHandle();
      if (native != nullptr && native->handle() != nullptr &&
          !(form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        const QPoint frame = form->pos();
        form->setGeometry(QRect(frame, form->size()));
        native->setFramePosition(frame);
      }
      placed_ = false;
    }
    return false;
  }

 private:
  bool placed_ = false;
};

}  // namespace

void TFormStorage::RestoreFormPlacement() {
  if (!form_) return;
  // One keeper a window, however many storages it makes.
  auto* keeper = static_cast<TPlacementKeeper*>(
      form_->findChild<QObject*>(QLatin1String(TPlacementKeeper::kName), Qt::FindDirectChildrenOnly));
  if (keeper == nullptr) keeper = new TPlacementKeeper(*form_);
  const IniDocument ini = Load(iniFileName_);
  const long long w = ini.ReadInteger(section_, "Width", 0);
  const long long h = ini.ReadInteger(section_, "Height", 0);
  if (w <= 0 || h <= 0) return;
  const QSize size(static_cast<int>(std::max<long long>(w, form_->minimumWidth())),
                   static_cast<int>(std::max<long long>(h, form_->minimumHeight())));
  form_->resize(size);
  if (ini.ValueExists(section_, "Left") && ini.ValueExists(section_, "Top")) {
    const QPoint frame(static_cast<int>(ini.ReadInteger(section_, "Left", 0)),
                       static_cast<int>(ini.ReadInteger(section_, "Top", 0)));
    form_->move(frame);
    keeper->Keep();
  }
}

void TFormStorage::SaveFormPlacement() {
  IniDocument ini;
  if (!form_ || iniFileName_.empty() || !ini.LoadForUpdate(iniFileName_)) return;
  const QPoint at = NormalFramePosition(*form_);
  const QSize size = (form_->normalGeometry().isValid() ? form_->normalGeometry() : form_->geometry()).size();
  ini.WriteInteger(section_, "Left", at.x());
  ini.WriteInteger(section_, "Top", at.y());
  ini.WriteInteger(section_, "Width", size.width());
  ini.WriteInteger(section_, "Height", size.height());
  (void)ini.Save(iniFileName_, CodePage::Utf8, 0600);
}

void TFormStorage::RestoreValue(QSpinBox& Edit, std::string_view Key, long long Default) {
  std::vector<TRefusedValue> refused;
  SetValueAsTyped(Edit, Load(iniFileName_).ReadIntegerIn(section_, Key, Default, Edit.minimum(), Edit.maximum(),
                                                         &refused));
  Refuse(std::move(refused));
}

void TFormStorage::RestoreIndex(QComboBox& Box, std::string_view Key) {
  if (Box.count() == 0) return;
  Box.setCurrentIndex(static_cast<int>(ReadIntegerIn(Key, Box.currentIndex(), 0, Box.count() - 1)));
}

void TFormStorage::RestoreIndex(QButtonGroup& Group, std::string_view Key, int Default) {
  int last = -1;
  for (QAbstractButton* b : Group.buttons()) last = std::max(last, Group.id(b));
  const long long k = ReadIntegerIn(Key, Default, 0, last);
  if (QAbstractButton* b =
          Group.button(static_cast<int>(k)) ? Group.button(static_cast<int>(k)) : Group.button(Default))
    b->setChecked(true);
}

long long TFormStorage::ReadIntegerIn(std::string_view Key, long long Default, long long Min, long long Max) {
  std::vector<TRefusedValue> refused;
  const long long k = Load(iniFileName_).ReadIntegerIn(section_, Key, Default, Min, Max, &refused);
  Refuse(std::move(refused));
  return k;
}

long long TFormStorage::ReadInteger(std::string_view Key, long long Default) const {
  return Load(iniFileName_).ReadInteger(section_, Key, Default);
}

std::string TFormStorage::ReadString(std::string_view Key, std::string_view Default) {
  std::vector<TRefusedValue> refused;
  std::string text = Load(iniFileName_).ReadPlainString(section_, Key, Default, &refused);
  Refuse(std::move(refused));
  return text;
}

namespace {

void Tell(const std::string& File, const std::vector<TRefusedValue>& Refused) {
  std::string text = "Значения из файла настроек " + File + " не взяты, поля показывают значения по умолчанию:";
  for (const TRefusedValue& r : Refused) text += "\r" + RefusedValueText(r);
  UserInterface().MessageBox(text, "Внимание", mb::Ok | mb::IconWarning);
}

}  // namespace

// Tells the refusals once the window has shown, from the event loop, so that
// the message stands over the window whose fields it names. It keeps what it
// tells: the storage may go before the window shows.
class TRefusalNotice : public QObject {
 public:
  TRefusalNotice(QWidget& Form, std::string File) : QObject(&Form), file_(std::move(File)) {
    Form.installEventFilter(this);
  }
  void Add(const std::vector<TRefusedValue>& Values) { refused_.insert(refused_.end(), Values.begin(), Values.end()); }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show && Watched == parent()) {
      Watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this] {
            Tell(file_, refused_);
            // The message may have come up before the window was made the
            // active one: the input goes back to the window it named.
            if (auto* form = static_cast<QWidget*>(parent()); form->isVisible()) form->activateWindow();
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::string file_;
  std::vector<TRefusedValue> refused_;
};

void TFormStorage::Refuse(std::vector<TRefusedValue> Values) {
  if (Values.empty()) return;
  if (form_ == nullptr) {
    Tell(iniFileName_, Values);
    return;
  }
  if (form_->isVisible()) {
    QMetaObject::invokeMethod(form_, [file = iniFileName_, Values] { Tell(file, Values); }, Qt::QueuedConnection);
    return;
  }
  if (!notice_) notice_ = new TRefusalNotice(*form_, iniFileName_);
  notice_->Add(Values);
}

void TFormStorage::WriteInteger(std::string_view Key, long long Value) {
  IniDocument ini;
  if (iniFileName_.empty() || !ini.LoadForUpdate(iniFileName_)) return;
  ini.WriteInteger(section_, Key, Value);
  (void)ini.Save(iniFileName_, CodePage::Utf8, 0600);
}

void TFormStorage::WriteString(std::string_view Key, std::string_view Value) {
  IniDocument ini;
  if (iniFileName_.empty() || !ini.LoadForUpdate(iniFileName_)) return;
  ini.WriteString(section_, Key, Value);
  (void)ini.Save(iniFileName_, CodePage::Utf8, 0600);
}
