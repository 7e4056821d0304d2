// The whole program with every subsystem's commands, logged in to a suite
// database and connected to the simulated controller holding a rich
// configuration (adapters of many families, routes with frames, bases, the
// sender, modem initialisation, an analysis program). Every installed command
// of the main window, and every button of a window that opens another window,
// opens its window; the window is closed by each way it has (Escape, the close
// event, its closing button) and opened again, and its own openers are walked
// from each window that opens it. The program then exits. Built with the
// sanitizers, a window freed under its keeper or left behind fails the run; a
// command that opens nothing and says nothing fails it too.
//
// Every window opened is checked on a 1280x800 screen (app/ui/window_check.h),
// its Tab key walked round every page to every control a user works with, and
// a picture of it is kept in $TD_SCREENSHOTS, else in the test's temporary folder.
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QWindow>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/base_service.h"
#include "app/config_read.h"
#include "app/memory_layout.h"
#include "app/startup.h"
#include "app/ui/command_installer.h"
#include "app/ui/list_view_cr.h"
#include "app/ui/main_form.h"
#include "app/ui/navigator_form.h"
#include "app/ui/passwords_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "app/ui/window_check.h"
#include "bases/layouts.h"
#include "bases/ui/int_table_form.h"
#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/checksums.h"
#include "controller/ui/okv_progress_form.h"
#include "editions/lkx_image_generator.h"
#include "link/socket_port.h"
#include "scheme/ui/config_imports.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_tree_model.h"
#include "scripts/ui/modem_init_vars_form.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/ui/add_elmaris_dvc_form.h"
#include "suite/ui/login_form.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/sel_elmaris_dev_form.h"

namespace {

using windowcheck::TFinding;

// Cuts known and not yet mended, reported but not failed; an entry goes when
// its window is mended. Window class, a part of the control's description,
// what is left to do there.
struct TKnownCut {
  const char* Window;
  const char* Control;
  const char* Left;
};
const TKnownCut kKnownCuts[] = {
    {"TAdTestForm", "", "the link test's adapter and description columns"},
    {"TOkvProgressForm", "", "the progress window's long captions and its frame hints"},
    {"TSchemeForm", "\"Прибор\"", "long adapter names at the editor's opening split"},
};

const char* KnownCut(const TFinding& F) {
  for (const TKnownCut& k : kKnownCuts)
    if (F.Window == QLatin1String(k.Window) && F.Control.contains(QString::fromUtf8(k.Control))) return k.Left;
  return nullptr;
}

// Columns of bytes of any length (a frame's request and answer): elided on
// purpose, each cell's tooltip showing it whole.
bool UnboundedData(const TFinding& F) {
  return F.Tooltip && (F.Control.contains(QStringLiteral("\"Передача\"")) || F.Control.contains(QStringLiteral("\"Прием\"")));
}

// Qt's own dialogs: opened by the program, drawn by Qt.
bool QtStandardDialog(const QWidget* W) {
  return qobject_cast<const QFileDialog*>(W) || qobject_cast<const QMessageBox*>(W) ||
         qobject_cast<const QInputDialog*>(W) || qobject_cast<const QPrintDialog*>(W) ||
         qobject_cast<const QPrintPreviewDialog*>(W);
}

QString ClassOf(const QWidget* W) { return QString::fromLatin1(W->metaObject()->className()); }

// The program's progress windows: they come and go with their operations, and
// closing one would stop its operation.
bool ProgressWindow(const QWidget* W) { return qobject_cast<const TOkvProgressForm*>(W) || qobject_cast<const TProgressForm*>(W); }

// The windows a user sees now.
std::set<QWidget*> VisibleWindows() {
  std::set<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || ProgressWindow(w) || qobject_cast<QMenu*>(w)) continue;
    if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    out.insert(w);
  }
  return out;
}

// The windows that hold what the user sets until a button of their own
// confirms it: an edit in any of them is asked about before Escape or the
// close box drops it.
const char* const kHoldingEdits[] = {
    "TSchemeForm",         "TRouteFrameEditorForm",  "TDBConfForm",         "TOkvConfigForm",
    "TSenderForm",         "TModemSettingsForm",     "TModemInitVarsForm",  "TBlockTableForm",
    "TIntTableForm",       "TGPRSSettingsForm",      "TModInitFrameParamForm", "TPasswordsForm",
    "TConfigForm",         "TPortConfigForm",        "TPrintOptionsForm",   "TArchBaseLimForm",
    "TMakeRecordForm",     "TArchDBClrForm",         "TParametersForm2",    "TCloneAdaptForm",
    "TAlarmDecodeForm",    "TPAASForm",              "TRouteTemplateForm",  "TSummerWinterForm",
    "TSummerWinterForm1",  "TEchoModeOnForm",        "TTransOptionsForm",   "TAddElmarisDvcForm",
    "TElmarisEditionForm", "TPLCIIImportOptionsForm",
    // The binding window of a replaced adapter's parameters comes up only
    // inside an edition of a suite device: its edits are tried in
    // params_windows_test.cpp.
};

bool HoldsEdits(const QString& Class) {
  return std::any_of(std::begin(kHoldingEdits), std::end(kHoldingEdits),
                     [&](const char* Name) { return Class == QLatin1String(Name); });
}

const char kDropQuestion[] = "Изменения не подтверждены";

// An edit a user makes in a window: what it changed, whether the window still
// holds it, and how to take it back.
struct TEdit {
  QString What;
  std::function<bool()> Kept;
  std::function<void()> Undo;
};

// Whether W is a field of Window a user changes, out of a cell and in reach.
bool InReach(const QWidget* W, const QWidget& Window) {
  if (W->window() != &Window || !W->isVisible() || !W->isEnabled()) return false;
  for (const QWidget* p = W->parentWidget(); p != nullptr && p != &Window; p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QComboBox*>(p))
      return false;
  return true;
}

// A change a user could make to one of Window's fields, away from the field
// with the focus (there Escape would first give back what was typed): a
// number stepped, a text typed on, a box ticked or cleared, another choice;
// failing those a tick or a text of a list's cell.
TEdit EditOf(QWidget& Window) {
  const QWidget* focus = Window.focusWidget();
  const auto away = [&](const QWidget* W) {
    return focus == nullptr || (focus != W && !W->isAncestorOf(focus));
  };
  const QList<QWidget*> all = Window.findChildren<QWidget*>();
  for (QWidget* w : all) {
    auto* spin = qobject_cast<QAbstractSpinBox*>(w);
    if (spin == nullptr || spin->isReadOnly() || !InReach(w, Window) || !away(w)) continue;
    const QString before = spin->text();
    const QVariant value = spin->property(spin->metaObject()->userProperty().name());
    spin->stepBy(1);
    if (spin->text() == before) spin->stepBy(-1);
    const QString after = spin->text();
    if (after == before) continue;
    return {windowcheck::Describe(spin) + QStringLiteral(" stepped"), [spin, after] { return spin->text() == after; },
            [spin, value] { spin->setProperty(spin->metaObject()->userProperty().name(), value); }};
  }
  for (QWidget* w : all) {
    auto* line = qobject_cast<QLineEdit*>(w);
    if (line == nullptr || line->isReadOnly() || !InReach(w, Window) || !away(w)) continue;
    const QString before = line->text();
    line->setText(before + QStringLiteral("1"));
    if (line->text() == before) continue;
    const QString after = line->text();
    return {windowcheck::Describe(line) + QStringLiteral(" typed on"), [line, after] { return line->text() == after; },
            [line, before] { line->setText(before); }};
  }
  for (QWidget* w : all) {
    auto* box = qobject_cast<QCheckBox*>(w);
    if (box == nullptr || !InReach(w, Window) || !away(w)) continue;
    const bool after = !box->isChecked();
    box->setChecked(after);
    return {windowcheck::Describe(box) + QStringLiteral(" switched"), [box, after] { return box->isChecked() == after; },
            [box, after] { box->setChecked(!after); }};
  }
  for (QWidget* w : all) {
    auto* combo = qobject_cast<QComboBox*>(w);
    if (combo == nullptr || combo->count() < 2 || !InReach(w, Window) || !away(w)) continue;
    const int before = combo->currentIndex();
    const int after = (before + 1) % combo->count();
    combo->setCurrentIndex(after);
    return {windowcheck::Describe(combo) + QStringLiteral(" chosen"), [combo, after] { return combo->currentIndex() == after; },
            [combo, before] { combo->setCurrentIndex(before); }};
  }
  for (QAbstractItemView* view : Window.findChildren<QAbstractItemView*>()) {
    QAbstractItemModel* model = view->model();
    if (model == nullptr || !InReach(view, Window)) continue;
    // The cells of the first rows and of their first rows below.
    std::vector<QModelIndex> cells;
    for (int r = 0; r < std::min(model->rowCount(), 8); ++r) {
      const QModelIndex row = model->index(r, 0);
      for (int c = 0; c < model->columnCount(); ++c) cells.push_back(model->index(r, c));
      for (int rr = 0; rr < std::min(model->rowCount(row), 8); ++rr)
        for (int c = 0; c < model->columnCount(row); ++c) cells.push_back(model->index(rr, c, row));
    }
    for (const QModelIndex& at : cells) {
      const Qt::ItemFlags flags = model->flags(at);
      if (!(flags & Qt::ItemIsEnabled)) continue;
      const QPersistentModelIndex kept(at);
      if (flags & Qt::ItemIsUserCheckable) {
        const QVariant before = model->data(at, Qt::CheckStateRole);
        const int after = before.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        if (!model->setData(at, after, Qt::CheckStateRole)) continue;
        return {windowcheck::Describe(view) + QStringLiteral(" ticked"),
                [kept, after] { return kept.isValid() && kept.data(Qt::CheckStateRole).toInt() == after; },
                [model, kept, before] {
                  if (kept.isValid()) model->setData(kept, before, Qt::CheckStateRole);
                }};
      }
      if (flags & Qt::ItemIsEditable) {
        const QVariant before = model->data(at, Qt::EditRole);
        if (!model->setData(at, before.toString() + QStringLiteral("1"), Qt::EditRole) ||
            model->data(at, Qt::EditRole) == before)
          continue;
        const QVariant after = model->data(at, Qt::EditRole);
        return {windowcheck::Describe(view) + QStringLiteral(" cell typed on"),
                [kept, after] { return kept.isValid() && kept.data(Qt::EditRole) == after; },
                [model, kept, before] {
                  if (kept.isValid()) model->setData(kept, before, Qt::EditRole);
                }};
      }
    }
  }
  return {};
}

enum class TClose { Escape, CloseEvent, Button };
const char* CloseName(TClose Way) {
  switch (Way) {
    case TClose::Escape: return "Escape";
    case TClose::CloseEvent: return "the close event";
    case TClose::Button: return "its button";
  }
  return "";
}

// The button that closes W without doing anything else.
QAbstractButton* ClosingButton(QWidget& W) {
  for (QDialogButtonBox* box : W.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::RejectRole && b->isVisible() && b->isEnabled()) return b;
  static const QStringList kTexts = {"Отмена", "Отменить", "Закрыть", "Выход", "Отказ", "Cancel"};
  for (QAbstractButton* b : W.findChildren<QAbstractButton*>())
    if (b->window() == &W && b->isVisible() && b->isEnabled() && kTexts.contains(windowcheck::Shown(b->text()).trimmed()))
      return b;
  return nullptr;
}

// True when the window manager would draw a close box on W.
bool HasCloseBox(const QWidget& W) {
  const Qt::WindowFlags f = W.windowFlags();
  return !(f & Qt::CustomizeWindowHint) || (f & Qt::WindowCloseButtonHint);
}

// The button of W with this object name or, failing that, this caption.
QAbstractButton* Button(QWidget& W, const QString& NameOrText) {
  if (auto* b = W.findChild<QAbstractButton*>(NameOrText)) return b;
  for (QAbstractButton* b : W.findChildren<QAbstractButton*>())
    if (b->window() == &W && windowcheck::Shown(b->text()).trimmed() == NameOrText) return b;
  return nullptr;
}

// What a trigger did: empty when it clicked, else why it could not.
using TTrigger = std::function<QString(QWidget&)>;

// A user's click on a button of W.
TTrigger Click(const QString& NameOrText) {
  return [NameOrText](QWidget& W) -> QString {
    QAbstractButton* b = Button(W, NameOrText);
    if (b == nullptr) return QStringLiteral("no button \"") + NameOrText + "\"";
    if (!b->isVisible() || !b->isEnabled()) return QStringLiteral("button \"") + NameOrText + QStringLiteral("\" out of reach");
    b->click();
    return {};
  };
}

// The scheme editor's first node of a kind, selected as a user clicks it.
void SelectFirst(TSchemeForm& F, SchemeNodeKind Kind) {
  std::function<const TSchemeNode*(const QModelIndex&)> find = [&](const QModelIndex& Parent) -> const TSchemeNode* {
    for (int r = 0; r < F.TreeModel->rowCount(Parent); ++r) {
      const QModelIndex index = F.TreeModel->index(r, 0, Parent);
      const TSchemeNode* node = F.TreeModel->Node(index);
      if (node != nullptr && node->Is(Kind)) return node;
      if (const TSchemeNode* deeper = find(index)) return deeper;
    }
    return nullptr;
  };
  if (const TSchemeNode* node = find({})) F.RebuildTree(node->Data.Index, Kind);
}

// Clicks that set a window up (a choice that enables a button), then the opening click.
TTrigger Clicks(const QStringList& NamesOrTexts) {
  return [NamesOrTexts](QWidget& W) {
    for (const QString& b : NamesOrTexts)
      if (const QString refused = Click(b)(W); !refused.isEmpty()) return refused;
    return QString();
  };
}

TTrigger OnNode(SchemeNodeKind Kind, const QString& Button) {
  return [Kind, Button](QWidget& W) {
    SelectFirst(static_cast<TSchemeForm&>(W), Kind);
    return Click(Button)(W);
  };
}

// The navigator's step N carried out with its first choice.
TTrigger NavigatorStep(int N) {
  return [N](QWidget& W) {
    auto& navigator = static_cast<TNavigatorForm&>(W);
    navigator.GoToStep(N);
    navigator.RunButton->click();
    return QString();
  };
}

class TWalker {
 public:
  TWalker(programtest::TRecordingUi& Ui, QLabel& Status, QString Pictures)
      : ui_(Ui), status_(Status), pictureFolder_(std::move(Pictures)) {
    clock_.start();
  }

  // What a window of a class opens, by its controls: (opener, trigger on the window).
  using TChild = std::pair<QString, TTrigger>;
  std::map<QString, std::vector<TChild>> Children;
  // Answers the next window of a class instead of closing it (a report's repair button).
  std::map<QString, TTrigger> Once;
  // The edit a user makes in a window of a class, where no field of it says
  // what the window holds (a frame added).
  std::map<QString, std::function<TEdit(QWidget&)>> Edits;
  // The windows holding edits whose question was tried.
  std::set<QString> EditsTried;

  // Runs Trigger as the opener Opener. Each window it brings up (modal or
  // not) is checked the first time, its openers are walked, and it is closed
  // by Way. A message, the progress window or a status text counts as an
  // answer too; nothing at all is a failure. The class of the first window
  // (empty: none).
  QString Open(const QString& Opener, const std::function<QString()>& Trigger, TClose Way) {
    Note(QStringLiteral("> ") + Opener);
    const std::set<QWidget*> before = VisibleWindows();
    const size_t messages = ui_.Shown.size();
    const int progress = progressShows_;
    status_.clear();
    QString opened;
    bool visiting = false;
    int visits = 0;
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    // Every window the command brings up, one after the other; a window that
    // stays up a minute with nobody to close it is closed as a failure.
    auto visit = [&](QWidget* w) {
      visiting = true;
      if (opened.isEmpty()) opened = ClassOf(w);
      ++visits;
      Visit(Opener, *w, Way);
      visiting = false;
      quiet.restart();
    };
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (visiting) return;
      if (QWidget* w = NewWindow(before)) return visit(w);
      if (quiet.elapsed() > 60000) {
        quiet.restart();
        if (auto* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          Failures << Opener + QStringLiteral(": left ") + ClassOf(stuck) + QStringLiteral(" open");
          stuck->reject();
        }
      }
    });
    poll.start();
    const QString refused = Trigger();
    poll.stop();
    for (int i = 0; i < 5; ++i)
      if (QWidget* w = NewWindow(before)) visit(w);
    ++openings_;
    openers_.insert(Opener);
    if (ui_.Shown.size() > messages)
      Note(Opener + QStringLiteral(" -> message \"") + QString::fromStdString(ui_.Shown.back()).left(80) + "\"");
    if (!refused.isEmpty())
      Failures << Opener + QStringLiteral(": ") + refused;
    else if (visits == 0 && ui_.Shown.size() == messages) {
      if (progressShows_ > progress)
        Note(Opener + QStringLiteral(" -> progress"));
      else if (!status_.text().isEmpty())
        Note(Opener + QStringLiteral(" -> status \"") + status_.text() + "\"");
      else
        Failures << Opener + QStringLiteral(": opens nothing and shows no message");
    }
    const qint64 ms = clock.elapsed();
    if (ms > 3000) Note(QStringLiteral("slow: %1: %2 ms").arg(Opener).arg(ms));
    return opened;
  }

  // Opens by every way of closing the window has, the first time a window of
  // its class comes up; once otherwise.
  void Cover(const QString& Opener, const std::function<QString()>& Trigger) {
    const QString opened = Open(Opener, Trigger, TClose::Escape);
    if (opened.isEmpty() || covered_.count(opened)) return;
    covered_.insert(opened);
    for (TClose way : {TClose::CloseEvent, TClose::Button})
      if (ways_[opened].count(way)) Open(Opener + QStringLiteral(" again"), Trigger, way);
  }

  // The findings of Window's check, on every page of its tab widgets.
  void CheckPages(QWidget& Window, const QString& Picture) {
    auto take = [&] {
      for (const auto& findings : {windowcheck::CheckWindow(Window), windowcheck::CheckTabChain(Window)})
        for (const TFinding& f : findings)
          if (seenFindings_.insert(f.Line()).second) Findings.push_back(f);
    };
    take();
    windowcheck::SaveWindowPicture(Window, pictureFolder_, Picture);
    // The other pages of its tab widgets, and of the stacks its choices switch.
    for (QTabWidget* tabs : Window.findChildren<QTabWidget*>()) {
      if (!tabs->isVisible()) continue;
      const int shown = tabs->currentIndex();
      for (int i = 0; i < tabs->count(); ++i) {
        if (i == shown || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
        tabs->setCurrentIndex(i);
        take();
      }
      tabs->setCurrentIndex(shown);
    }
    for (QStackedWidget* stack : Window.findChildren<QStackedWidget*>()) {
      if (!stack->isVisible() || qobject_cast<QTabWidget*>(stack->parentWidget())) continue;
      const int shown = stack->currentIndex();
      for (int i = 0; i < stack->count(); ++i) {
        if (i == shown) continue;
        stack->setCurrentIndex(i);
        take();
      }
      stack->setCurrentIndex(shown);
    }
  }

  // A caption the window system shows (a progress window's, say).
  void CheckWindowFrame(QWidget& Window) {
    std::vector<TFinding> out;
    windowcheck::CheckFrame(Window, out, ClassOf(&Window));
    for (const TFinding& f : out)
      if (seenFindings_.insert(f.Line()).second) Findings.push_back(f);
  }

  void NoteProgressShown() { ++progressShows_; }
  void Note(const QString& Line) const { qInfo().noquote() << QStringLiteral("%1 ").arg(clock_.elapsed(), 7) + Line; }

  QStringList Failures;
  std::vector<TFinding> Findings;
  int Openings() const { return openings_; }
  size_t OpenerCount() const { return openers_.size(); }
  const std::set<QString>& Windows() const { return windows_; }

 private:
  static QWidget* NewWindow(const std::set<QWidget*>& Before) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && !Before.count(modal) && !ProgressWindow(modal)) return modal;
    for (QWidget* w : VisibleWindows())
      if (!Before.count(w)) return w;
    return nullptr;
  }

  void Visit(const QString& Opener, QWidget& W, TClose Way) {
    const QString name = ClassOf(&W);
    windows_.insert(name);
    Note(Opener + QStringLiteral(" -> ") + name + QStringLiteral(" \"") + W.windowTitle() + "\"");
    QPointer<QWidget> window(&W);
    if (const auto once = Once.find(name); once != Once.end()) {
      const auto answer = once->second;
      Once.erase(once);
      if (const QString refused = answer(W); !refused.isEmpty()) Failures << Opener + QStringLiteral(": ") + refused;
      if (!window || !window->isVisible()) return;
    }
    // Checked once from each opener (what it shows may differ), not again
    // for the other ways of closing it; its caption at every showing.
    const QString from = QString(Opener).remove(QStringLiteral(" again"));
    if (!QtStandardDialog(&W)) {
      CheckWindowFrame(W);
      if (checked_.insert(name + " < " + from).second) {
        const int n = ++pictures_[name];
        CheckPages(W, n == 1 ? name : name + QStringLiteral("-%1").arg(n));
      }
      if (!ways_.count(name)) {
        // Escape closes a dialog and a kept window alike.
        ways_[name].insert(TClose::Escape);
        if (HasCloseBox(W)) ways_[name].insert(TClose::CloseEvent);
        if (ClosingButton(W)) ways_[name].insert(TClose::Button);
      }
    }
    if (window && HoldsEdits(name) && EditsTried.insert(name).second) TryEdit(*window);
    // Its own openers, once from each opener of this window, and never into a
    // window already open below.
    const auto children = Children.find(name);
    if (window && children != Children.end() && walked_.insert(name + " < " + from).second &&
        !stack_.count(name)) {
      stack_.insert(name);
      for (const auto& child : children->second) {
        if (!window || !window->isVisible()) break;
        Cover(name + QStringLiteral(" / ") + child.first, [&] { return child.second(*window); });
      }
      stack_.erase(name);
    }
    if (window && window->isVisible()) Close(name, *window, Way);
  }

  // Whether the question before edits are dropped came since Shown messages.
  bool AskedSince(size_t Shown) const {
    for (size_t i = Shown; i < ui_.Shown.size(); ++i)
      if (ui_.Shown[i].find(kDropQuestion) != std::string::npos) return true;
    return false;
  }

  // An edit in W, then the close box as the window manager asks for it, and
  // Escape: each asks, «Нет» keeps the window and the edit. The edit is then
  // taken back.
  void TryEdit(QWidget& W) {
    const QString name = ClassOf(&W);
    QPointer<QWidget> window(&W);
    const auto special = Edits.find(name);
    const TEdit edit = special != Edits.end() ? special->second(W) : EditOf(W);
    if (!edit.Kept) {
      Failures << name + QStringLiteral(": no field a user could edit found");
      return;
    }
    Note(name + QStringLiteral(": ") + edit.What);
    ui_.YesNoAnswer = mb::IdNo;
    for (const TClose way : {TClose::CloseEvent, TClose::Escape}) {
      const size_t shown = ui_.Shown.size();
      if (way == TClose::CloseEvent)
        W.windowHandle() != nullptr ? void(W.windowHandle()->close()) : void(W.close());
      else
        QTest::keyClick(W.focusWidget() != nullptr ? W.focusWidget() : &W, Qt::Key_Escape);
      const QString after = name + QStringLiteral(": ") + edit.What + QStringLiteral(", then ") +
                            QString::fromLatin1(CloseName(way));
      if (!window || !window->isVisible()) {
        Failures << after + QStringLiteral(" closed the window without a question");
        break;
      }
      if (!AskedSince(shown)) Failures << after + QStringLiteral(": nothing asked");
      else if (!edit.Kept()) Failures << after + QStringLiteral(": «Нет» did not keep the edit");
    }
    ui_.YesNoAnswer = mb::IdYes;
    if (window && window->isVisible() && edit.Undo) edit.Undo();
    leftEdited_ = !edit.Undo;
  }

  // Tab from field to field of W until the focus comes round again (or
  // stops at a field that keeps Tab as typing, a text of several lines).
  static void TabThrough(QWidget& W) {
    QWidget* start = W.focusWidget();
    for (int i = 0; i < 80; ++i) {
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr || focus->window() != &W) return;
      const auto* plain = qobject_cast<QPlainTextEdit*>(focus);
      const auto* rich = qobject_cast<QTextEdit*>(focus);
      if ((plain != nullptr && !plain->tabChangesFocus() && !plain->isReadOnly()) ||
          (rich != nullptr && !rich->tabChangesFocus() && !rich->isReadOnly()))
        return;
      QTest::keyClick(focus, Qt::Key_Tab);
      QWidget* modal = QApplication::activeModalWidget();
      if (QApplication::focusWidget() == start || (modal != nullptr && modal != &W)) return;
    }
  }

  void Close(const QString& Name, QWidget& W, TClose Way) {
    QPointer<QWidget> window(&W);
    // With nothing edited (a window whose openers were walked may hold what
    // they brought back) the window closes at once, asking nothing.
    const size_t shown = ui_.Shown.size();
    const bool unedited = HoldsEdits(Name) && !Children.count(Name) && !std::exchange(leftEdited_, false);
    const std::set<TClose>& ways = ways_[Name];
    if (!ways.count(Way) && !ways.empty()) Way = *ways.begin();
    if (QtStandardDialog(&W)) Way = TClose::Escape;
    // Left by Tab through its fields first, nothing typed: what a field
    // rewrites as the focus leaves it is no edit.
    if (unedited && Way == TClose::Escape && !QtStandardDialog(&W)) TabThrough(W);
    switch (Way) {
      case TClose::Escape: {
        QWidget* focus = W.focusWidget() != nullptr ? W.focusWidget() : &W;
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
      }
      case TClose::CloseEvent:
        W.close();
        break;
      case TClose::Button:
        if (QAbstractButton* b = ClosingButton(W)) b->click();
        break;
    }
    if (unedited && Way != TClose::Button && AskedSince(shown))
      Failures << Name + QStringLiteral(": asks before it closes by ") + QString::fromLatin1(CloseName(Way)) +
                      QStringLiteral(" with nothing edited");
    if (window && window->isVisible()) {
      Failures << Name + QStringLiteral(": does not close by ") + QString::fromLatin1(CloseName(Way));
      if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
      if (window && window->isVisible()) window->hide();
    }
  }

  programtest::TRecordingUi& ui_;
  QLabel& status_;
  // The edit tried in the window being visited stays there (nothing takes it back).
  bool leftEdited_ = false;
  QString pictureFolder_;
  QElapsedTimer clock_;
  int progressShows_ = 0;
  int openings_ = 0;
  std::set<QString> openers_;
  std::set<QString> windows_;
  std::set<QString> checked_;
  std::set<QString> covered_;
  std::set<QString> walked_;
  std::set<QString> stack_;
  std::set<QString> seenFindings_;
  std::map<QString, int> pictures_;
  std::map<QString, std::set<TClose>> ways_;
};

// Counts the showings of the progress window and checks each caption it shows.
class TProgressWatch : public QObject {
 public:
  explicit TProgressWatch(TWalker& Walker) : walker_(Walker) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show) {
      walker_.NoteProgressShown();
      // Once the window has taken its showing's size (its own show handler runs after this filter).
      auto* window = static_cast<QWidget*>(Watched);
      QTimer::singleShot(0, window, [this, window] { walker_.CheckWindowFrame(*window); });
    }
    return false;
  }

 private:
  TWalker& walker_;
};

// What each window opens, by the controls a user clicks.
void DeclareOpeners(TWalker& W) {
  const auto route = SchemeNodeKind::Route;
  const auto adapter = SchemeNodeKind::Adapter;
  W.Children["TSchemeForm"] = {
      {"маршрут / Редактировать маршрут", OnNode(route, "EditRouteActionRouteButton")},
      {"маршрут / Отладка", OnNode(route, "DebugRouteButton")},
      {"маршрут / Открыть", OnNode(route, "OpenRouteActionRouteButton")},
      {"канал / Добавить маршрут", OnNode(SchemeNodeKind::Channel, "AddRouteActionButton")},
      {"прибор / Мгновенные значения", OnNode(adapter, "CurrDataButton")},
      {"прибор / Параметры в базе данных", OnNode(adapter, "ParametersButton")},
      {"прибор / Копировать прибор", OnNode(adapter, "CloneButton")},
  };
  W.Children["TRouteFrameEditorForm"] = {{"Отладка", Click("EmulButton")}, {"Шаблоны", Click("TemplateRzMB")}};
  W.Children["TSenderForm"] = {{"Отладка", Click("EmulButton")},   {"Коды аварий", Click("AlarmCodeButton")},
                               {"Импорт", Click("LoadButton")},    {"Экспорт", Click("ExportButton")},
                               {"Фреймы в файл", Click("SaveButton")}};
  W.Children["TModemSettingsForm"] = {
      {"варианты", Clicks({"расширенная", "Настроить варианты расширенной инициализации"})}};
  // A template that asks for its parameters first.
  const auto templateItem = [](const QString& Caption) -> TTrigger {
    return [Caption](QWidget& Window) {
      for (QAction* item : static_cast<TModemInitVarsForm&>(Window).TemplatesMenu->actions())
        if (item->text() == Caption) {
          item->trigger();
          return QString();
        }
      return QStringLiteral("no template \"") + Caption + "\"";
    };
  };
  W.Children["TModemInitVarsForm"] = {
      {"Отладка", Click("Отладка")},
      {"Импорт", Click("Импорт")},
      {"Шаблоны / Simcom 900", templateItem(QStringLiteral("Подключение к TCP-серверу через Simcom 900"))},
      {"Шаблоны / YQ 2", templateItem(QStringLiteral("Подключение к TCP-серверу через YQ 2"))}};
  // The table's kind switched: the grid holds the moments of the other kind.
  W.Edits["TIntTableForm"] = [](QWidget& Window) -> TEdit {
    auto& form = static_cast<TIntTableForm&>(Window);
    QRadioButton* other = form.SeparateTableRB->isChecked() ? form.CommonTableRB : form.SeparateTableRB;
    other->click();
    return {QStringLiteral("the table's kind switched"), [other] { return other->isChecked(); }, {}};
  };
  // The new password typed, and the focus on "Установить".
  W.Edits["TPasswordsForm"] = [](QWidget& Window) -> TEdit {
    auto& form = static_cast<TPasswordsForm&>(Window);
    const QString before = form.PasswEdit->text();
    form.PasswEdit->setText(QStringLiteral("0123456789ABCD"));
    form.OkButton->setFocus();
    return {QStringLiteral("a password typed"),
            [&form] { return form.PasswEdit->text() == QStringLiteral("0123456789ABCD"); },
            [&form, before] { form.PasswEdit->setText(before); }};
  };
  // A frame added with "+": what the window holds is its variants.
  W.Edits["TModemInitVarsForm"] = [](QWidget& Window) -> TEdit {
    auto& form = static_cast<TModemInitVarsForm&>(Window);
    const int before = form.Model()->rowCount();
    form.AddFrameButton->click();
    return {QStringLiteral("a frame added"), [&form, before] { return form.Model()->rowCount() == before + 1; }, {}};
  };
  W.Children["TSenderDebugForm"] = {{"Порт", Click("PortButton")}, {"Лог в файл", Click("SaveLogButton")}};
  W.Children["TPAASForm"] = {{"Загрузить код", Click("Загрузить код")}};
  W.Children["TDBConfForm"] = {{"Ограничения", Click("Ограничения")},
                               {"Таблица опроса устройств", Clicks({"по таблице", "Таблица опроса устройств"})}};
  W.Children["TOkvConfigForm"] = {{"ПАС", Click("PASButton")},
                                  {"Рассылка", Click("SenderButton")},
                                  {"Летнее/зимнее время", Click("SummerWinterButton")},
                                  {"Настройка инициализации модема", Click("ModemInitButton")}};
  W.Children["TDumpForm"] = {{"Сохранить", Click("Сохранить")}};
  W.Children["TDataBaseForm"] = {{"Запись №", Click("BitBtn4")}, {"Тестировать", Click("TestBitBtn")}};
  W.Children["TAVRWritingForm"] = {{"Выбрать файл", Click("SelectFileButton")}};
  W.Children["TTermForm"] = {{"Порт", Click("Порт")}};
  W.Children["TElmarisEditionForm"] = {{"...", Click("EllipsisButton")}};
  std::vector<TWalker::TChild> steps;
  for (int n = 1; n <= 9; ++n) steps.emplace_back(QStringLiteral("шаг %1").arg(n), NavigatorStep(n));
  W.Children["TNavigatorForm"] = steps;
}

// The controller's configuration: adapters of many families, routes with
// frames, bases, the sender, modem initialisation and an analysis program,
// made to pass the program's image check (bases laid out and counted, the
// parameters the check requires selected), so that no analysis report stands
// between a command and its window.
std::unique_ptr<TOkv33042LKX> RichImage(std::vector<std::string>& Remaining) {
  std::mt19937 rng(56);
  auto owner = std::make_unique<TOkv33042LKX>();
  TOkv33042LKX& device = *owner;
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 80;
  shape.Routes = 6;
  TOkv33042LKXEprom& image = *device.Eprom();
  lkx_images::FillRandomLKX(image, rng, shape);
  image.SerialNumber = 0x1234;
  image.NetAddress = 1;
  const TOkv33042LKXEprom sizes;
  image.RamSizeKB = sizes.RamSizeKB;
  image.EpromSizeKB = sizes.EpromSizeKB;
  image.FlashSizeKB = sizes.FlashSizeKB;
  const int adapters = image.TAdaptersEprom::AdapterCount();
  // Two meters behind a modem gateway.
  for (int a : {2, 3}) image.GetSeriesAdapter(a)->GatewayAddress = 5;
  // The archive meters whose index parameter the check requires (their
  // records grow by it, so before the bases are sized).
  for (int a = 0; a < adapters; ++a)
    if (auto* p = dynamic_cast<TParametersAdapter*>(image.GetAdapter(a)))
      for (size_t i : {size_t{10}, size_t{11}})
        if (static_cast<int>(i) < p->ParamCount && p->Parameters[i].Name == std::string("Индекс")) p->Parameters[i].Selected = 1;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& d = image.Bases[static_cast<size_t>(b)];
    // A few adapters a base keep its records within the controller's limits.
    int highest = -1;
    for (int a = 0; a < static_cast<int>(d.AdapterMask.size()) * 8; ++a) {
      uint8_t& byte = d.AdapterMask[static_cast<size_t>(a / 8)];
      if (a >= std::min(adapters, 4)) byte &= static_cast<uint8_t>(~(1 << a % 8));
      if (a == 0) byte |= 1;
      if (byte >> a % 8 & 1) highest = a;
    }
    d.MaxAdapters = d.DatabaseType == kBasePeriodic || d.DatabaseType == kBaseOnChange ? highest + 1 : std::min(d.MaxAdapters, 4);
    // Records of the least length, a few each, so that the program's layout finds room for all.
    if (d.DatabaseType != kBaseUnused) d.RecordLength = std::min(std::max(image.GetBaseMinRecordSize(b), 1), kMaxRecordLength);
    d.MaxRecords = 40;
    d.MemoryKind = kMemRam;
  }
  // An analysis program in the EPROM, and the sender in use.
  TProgrammDesc& program = image.ProgramDesc;
  program.MemoryKind = kMemEprom;
  program.ProgramAddress = lkx_images::kProgramAt;
  program.ProgramSize = 40;
  program.ProgramText = std::string(2 * program.ProgramSize, 'A');
  program.MaxRegisters = 16;
  program.RegisterSize = 4;
  program.MaxCounters = 16;
  if (image.Sender.PeriodCount == 0) image.Sender.PeriodCount = 2;
  LayoutBaseMemory(image);
  // The areas that keep their own addresses, apart in the EPROM.
  image.SetModemInitAddress(36000);
  image.BlockTableAddress = 40000;
  ValidateImage(image, Remaining, false);
  return owner;
}

// Five records in every base in use (their bytes of no meaning, their checksums right),
// so that the base viewer has something to browse.
void SeedArchive(sim::TSimArchiveState& Archive, const TOkv33042LKXEprom& Image) {
  std::lock_guard lock(Archive.Mutex);
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(b)];
    if (d.DatabaseType == kBaseUnused || d.RecordLength < 2) continue;
    sim::TSimArchive& base = Archive.Bases[b];
    base.Records.clear();
    for (int n = 0; n < 5; ++n) {
      std::string bytes(static_cast<size_t>(d.RecordLength - 1), static_cast<char>(n + 1));
      base.Records.push_back(bytes + static_cast<char>(BlockChecksum(bytes)));
    }
    base.CurrentRecord = 4;
    base.MaxRecords = static_cast<uint16_t>(d.MaxRecords);
  }
}

// The main window's commands a user can run: installed, enabled, with a name.
QStringList MainCommands(TMainForm& Form) {
  QStringList names;
  for (QAction* a : Form.findChildren<QAction*>()) {
    const QString name = a->objectName();
    if (name.isEmpty() || a->menu() != nullptr || a->isSeparator() || !a->property("built").toBool()) continue;
    if (!Form.CommandInstalled(a) || !a->isEnabled() || names.contains(name)) continue;
    names << name;
  }
  return names;
}

}  // namespace

class EveryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void walk() {
    QVERIFY2(QGuiApplication::primaryScreen()->geometry().size() == QSize(windowcheck::kScreenWidth, windowcheck::kScreenHeight),
             "the walk judges windows on a 1280x800 screen");
    suite_fixture::TTempDir dir;
    const QString pictures = qEnvironmentVariableIsSet("TD_SCREENSHOTS") ? qEnvironmentVariable("TD_SCREENSHOTS")
                                                                         : QString::fromStdString(dir / "pictures");
    programtest::TRecordingUi ui;
    SetPasswordHashLimits(MinimalHashLimits());
    // The layout check the program's start-up installs.
    TLayoutsCheck layouts;
    SetMemoryLayoutCheck(&layouts);
    {
      std::ostringstream out, err;
      QCOMPARE(RunSuiteTool({"init", "--suite-dir", dir / "suite", "--database", dir / "plant.db", "--name", "Котельные"},
                            -1, out, err),
               0);
      TSqliteSuiteAdmin(dir / "plant.db").AddUser(suite_fixture::kUser, suite_fixture::kPassword);
    }

    sim::TOkvSimulator sim;
    sim::TSimLKXController lkx = sim::RegisterLKXController(sim);
    {
      std::lock_guard lock(lkx.Service->Mutex);
      lkx.Service->Version = "23.05X";
      const TOkv33042LKXEprom sizes;
      lkx.Service->RamKB = static_cast<uint16_t>(sizes.RamSizeKB);
      lkx.Service->EpromKB = static_cast<uint16_t>(sizes.EpromSizeKB);
      lkx.Service->FlashKB = static_cast<uint16_t>(sizes.FlashSizeKB);
      lkx.Service->Drivers.clear();
      for (int code = 1; code <= kAdapterTypeCount; ++code) lkx.Service->Drivers.push_back(code);
    }
    std::vector<std::string> remaining;
    const std::unique_ptr<TOkv33042LKX> rich = RichImage(remaining);
    {
      std::string text;
      rich->BuildImage(text);
      sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
      // Beside the pictures, the image itself, to try the windows by hand (okvsim --image).
      if (qEnvironmentVariableIsSet("TD_SCREENSHOTS")) {
        QDir().mkpath(pictures);
        QFile map(QDir(pictures).filePath(QStringLiteral("image.map")));
        QVERIFY(map.open(QIODevice::WriteOnly));
        const std::string bytes = HexToBytes(text);
        map.write(bytes.data(), static_cast<qint64>(bytes.size()));
      }
    }
    SeedArchive(*lkx.Archive, *rich->Eprom());
    {
      std::string all;
      for (const std::string& m : remaining) all += m + "\n";
      QVERIFY2(remaining.empty(), all.c_str());
    }
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x01", 3));
    {
      IniDocument ini = programtest::SocketPortIni(sim.StartTcp());
      ini.WriteString("Config", "WithGates", "1");
      QVERIFY(ini.Save(dir / "tunedesk.ini").ok);
    }

    TAppContext context(dir / "key");
    TElmarisSuiteLink suite(context, SqliteSuiteClasses());
    TQtStartupShell shell(context, suite);
    shell.Installers = CommandInstallers();
    std::unique_ptr<TWalker> walker;
    std::unique_ptr<TProgressWatch> progress;
    QElapsedTimer clock;
    clock.start();

    // The suite's login at start-up is the first window; the walk starts once
    // the main window stands alone.
    std::vector<TFinding> loginFindings;
    bool walked = false;
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<TFLogin*>(QApplication::activeModalWidget())) {
        loginFindings = windowcheck::CheckWindow(*dialog);
        for (const TFinding& f : windowcheck::CheckTabChain(*dialog)) loginFindings.push_back(f);
        windowcheck::SaveWindowPicture(*dialog, pictures, QStringLiteral("TFLogin"));
        dialog->E_User->setText(QString::fromUtf8(suite_fixture::kUser));
        dialog->E_Pwd->setText(QString::fromUtf8(suite_fixture::kPassword));
        dialog->OkButton->click();
        return;
      }
      TMainForm* form = shell.MainForm();
      if (walked || form == nullptr || !form->isVisible() || QApplication::activeModalWidget() != nullptr) return;
      walked = true;
      driver.stop();
      walker = std::make_unique<TWalker>(ui, *form->StatusPanel(5), pictures);
      walker->Findings = loginFindings;
      DeclareOpeners(*walker);
      progress = std::make_unique<TProgressWatch>(*walker);
      if (OkvProgressForm) OkvProgressForm->installEventFilter(progress.get());
      if (ProgressForm) ProgressForm->installEventFilter(progress.get());
      TWalker& w = *walker;

      // A command as its menu item or button runs it.
      const auto run = [](QAction* Command) {
        return [Command] {
          Command->trigger();
          return QString();
        };
      };
      w.Cover(QStringLiteral("ReadAction"), run(form->Action("ReadAction")));
      // The main window as its user sees it after a read.
      w.CheckPages(*form, QStringLiteral("TMainForm"));
      for (const QString& name : MainCommands(*form)) {
        if (name == QLatin1String("ExitAction") || name == QLatin1String("ReadAction")) continue;
        QAction* command = form->Command(name);
        if (!command->isEnabled()) {
          w.Failures << name + QStringLiteral(": disabled by an earlier command");
          continue;
        }
        // The PLC-II import is given a task file: its options come after it.
        auto* imports = form->findChild<TConfigImports*>();
        const bool plc = name == QLatin1String("PLC2ImportAction") && imports != nullptr;
        if (plc)
          imports->ChooseFiles = [](const QString&, const QString&, bool) {
            return QStringList{QStringLiteral(TD_SOURCE_DIR "/tests/scheme/data/plc_two_m230.dat")};
          };
        w.Cover(name, run(command));
        if (plc) imports->ChooseFiles = nullptr;
      }
      // The terminal's key (its command is in no menu).
      w.Cover(QStringLiteral("TermShortcut"), [form] {
        form->ScriptWindows.ShowTerminal();
        return QString();
      });

      // The analysis report's repairs: a base buffer off its page makes the
      // image fail the check when it is saved; each repair button opens its window.
      TOkv33042LKXEprom& image = *form->Okv33042LKX().Eprom();
      const int buffer = image.Bases[0].BufferAddress;
      for (const char* repair : {"Список адаптеров", "Базы данных", "ПАС", "Рассылка"}) {
        image.Bases[0].BufferAddress = buffer + 1;
        w.Once["TEPROMErrorForm"] = Click(QString::fromUtf8(repair));
        w.Cover(QStringLiteral("TEPROMErrorForm / ") + QString::fromUtf8(repair),
                run(form->Action("SaveAction")));
        w.Once.clear();
      }
      image.Bases[0].BufferAddress = buffer;

      // The suite: a device made of base 1 (under the suite's progress
      // window), an adapter's choice changed, and the changes to carry into it.
      w.Once["TAddElmarisDvcForm"] = [](QWidget& W) {
        auto& add = static_cast<TAddElmarisDvcForm&>(W);
        add.BaseModel->item(0, 1)->setText(QStringLiteral("Котельная №3 на улице Строителей, ввод 1"));
        add.BaseModel->item(0, 0)->setCheckState(Qt::Checked);
        add.Button1->click();
        return QString();
      };
      w.Cover(QStringLiteral("AddSuiteDeviceItem / OK"), run(form->Command("AddSuiteDeviceItem")));
      if (auto* p = dynamic_cast<TParametersAdapter*>(image.GetAdapter(0)))
        for (int i = 0; i < p->ParamCount; ++i) p->Parameters[static_cast<size_t>(i)].Selected ^= 1;
      w.Once["TSelElmarisDevForm"] = [](QWidget& W) {
        auto& match = static_cast<TSelElmarisDevForm&>(W);
        match.AdListView->setCurrentIndex(match.AdListModel->index(0, 0));
        match.OKButton->click();
        return QString();
      };
      w.Cover(QStringLiteral("EditSuiteConfigItem / OK"), run(form->Command("EditSuiteConfigItem")));
      w.Once.clear();

      form->Action("ExitAction")->trigger();
    });
    driver.start();
    const TStartupOptions options = programtest::ProgramOptions(dir.Path(), {"okvexpert"});
    QCOMPARE(RunProgram(context, shell, suite, options), 0);
    SetPasswordHashLimits(InteractiveHashLimits());
    SetMemoryLayoutCheck(nullptr);
    QVERIFY(walker);

    qInfo().noquote() << QStringLiteral("%1 openings from %2 openers, %3 windows, %4 ms")
                             .arg(walker->Openings())
                             .arg(walker->OpenerCount())
                             .arg(walker->Windows().size())
                             .arg(clock.elapsed());
    QStringList cuts;
    for (const TFinding& f : walker->Findings) {
      if (const char* left = KnownCut(f))
        qInfo().noquote() << QStringLiteral("known (%1): ").arg(QString::fromLatin1(left)) + f.Line();
      else if (!UnboundedData(f))
        cuts << f.Line();
    }
    for (const QString& line : cuts) qWarning().noquote() << "cut: " + line;
    for (const char* holding : kHoldingEdits)
      if (!walker->EditsTried.count(QString::fromLatin1(holding)))
        walker->Failures << QString::fromLatin1(holding) + QStringLiteral(": never opened, its edits never tried");
    for (const QString& line : walker->Failures) qWarning().noquote() << "failure: " + line;
    QVERIFY2(walker->Failures.isEmpty(), qPrintable(walker->Failures.join('\n')));
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join('\n')));
  }
};

TD_QTEST_MAIN_1280X800(EveryWindowTest)
#include "every_window_test.moc"
