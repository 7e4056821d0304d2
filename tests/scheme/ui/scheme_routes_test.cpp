// The scheme editor's routes and tree menu offscreen: the menu's items and
// their states by the selected node, adding a route on the selected node's
// channel with the editor opened on it, copying with the free places, the
// route limit, the emulation window on the focused route, the family copy,
// and opening and closing a route against the simulated controller.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/script_windows.h"
#include "app/ui/dialog_test_support.h"
#include "controller/sim_fixture.h"
#include "link/wait_pump.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_routes.h"
#include "scheme/ui/scheme_ui_support.h"
#include "sim/sim_lkx_commands.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

// The progress window as a list of what was asked of it.
class TRecordingProgress : public TAppProgress {
 public:
  // The selected device plays no part in what the tests compare, so nothing is recorded here.
  void SetDevice(TCustomDevice*) override {}
  // Only the caption is kept, so a test can compare the exact order of shows and hides without
  // depending on the numeric arguments.
  void ShowProgress(const std::string& Caption, uint8_t, uint8_t, uint16_t) override { Calls.push_back("show " + Caption); }
  void HideProgress() override { Calls.push_back("hide"); }
  std::vector<std::string> Calls;
};

// Depth-first search in which a node is compared before its children, so the first match from the
// top wins. The default Parent is the invisible root, and an invalid index means that no node
// carries Data.
QModelIndex FindNode(const TSchemeTreeModel& Model, const SchemeNodeData& Data, const QModelIndex& Parent = {}) {
  for (int r = 0; r < Model.rowCount(Parent); ++r) {
    const QModelIndex index = Model.index(r, 0, Parent);
    if (Model.Node(index)->Data == Data) return index;
    if (QModelIndex deeper = FindNode(Model, Data, index); deeper.isValid()) return deeper;
  }
  return {};
}

// Records every message and answers each with Answer.
class TAnsweringUi : public dialogtest::TRecordingUi {
 public:
  // The base call is made for its recording alone; its own result is dropped in favour of Answer.
  // Answer holds for every later message until a test changes it.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    dialogtest::TRecordingUi::MessageBox(text, caption, flags);
    return Answer;
  }
  int Answer = mb::IdOk;
};

// Node numbers count from zero while the texts on screen count from one: RouteNode(0) is the node
// that messages call "Маршрут 1".
SchemeNodeData RouteNode(int R) { return {SchemeNodeKind::Route, R}; }
SchemeNodeData AdapterNode(int A) { return {SchemeNodeKind::Adapter, A}; }

}  // namespace

class SchemeRoutesTest : public QObject {
  Q_OBJECT

 private:
  // Rebuilt for every test. Open takes the form's context from it, so it has to exist before a
  // form is made.
  std::unique_ptr<TFixture> fx_;
  std::unique_ptr<TAnsweringUi> ui_;
  // Set by Open and never deleted here. It refers to the routes object of the form opened last, so
  // a test that swaps a callback through it must do so before opening another form.
  TSchemeRoutes* routes_ = nullptr;
  // The route editor's and emulation window's stand-ins: the routes they
  // were opened on, and what they do before answering.
  std::vector<int> edited_;
  // The emulation callback gets the variants but no route number, so the channel of the first
  // variant identifies the route. Tests that compare this list give their routes different
  // channels.
  std::vector<int> debuggedChannels_;
  std::function<void(TOkvRoutes&, int)> editing_;
  bool editorOk_ = true;
  QStringList prompts_;
  QString typed_ = QStringLiteral("1");
  bool typedOk_ = true;

  std::unique_ptr<TSchemeForm> Open(TOkv33042LKXEprom& Image, int Number = 0) {
    auto form = std::make_unique<TSchemeForm>(fx_->Context);
    form->Beep = [] {};
    new TSchemeOperations(*form);
    TScriptWindows scripts;
    // These two only have to be present: without script windows the editing and debugging commands
    // stay disabled. The members assigned below are what the tests observe.
    scripts.EditRoute = [](TOkvRoutes&, int) { return false; };
    scripts.EmulateRoute = [](TOkvRouteArray&, TOkvRouteFrameList&) { return false; };
    routes_ = new TSchemeRoutes(*form, fx_->Context, &scripts);
    // Records the route before running editing_, so the opening is noted whatever the edit does.
    // The result stands for the dialog's OK or Cancel.
    routes_->EditRoute = [this](TOkvRoutes& Routes, int Route) {
      edited_.push_back(Route);
      if (editing_) editing_(Routes, Route);
      return editorOk_;
    };
    // Setting Reopen leaves a mark that a test can look for in WorkImage, to see that the changed
    // variants were stored in the right route and in no other.
    routes_->DebugRoute = [this](TOkvRouteArray& Variants, TOkvRouteFrameList&) {
      debuggedChannels_.push_back(Variants.front().Channel);
      Variants.front().Reopen = true;
      return true;
    };
    // The text preset in the input box is recorded in brackets after the prompt, so one comparison
    // covers both, as in "... (не более 2):  [1]".
    routes_->AskCopyCount = [this](const QString& Prompt, QString& Text) {
      prompts_ << Prompt + " [" + Text + "]";
      Text = typed_;
      return typedOk_;
    };
    form->Init(Number, Image);
    return form;
  }

  // Replaces the selection with whole rows for Nodes and makes the first of them current. A
  // missing node fails the test, but QVERIFY2 returns from this function only, so the caller goes
  // on running.
  static void Select(TSchemeForm& Form, std::initializer_list<SchemeNodeData> Nodes) {
    QItemSelection selection;
    QModelIndex first;
    for (const SchemeNodeData& d : Nodes) {
      const QModelIndex index = FindNode(*Form.TreeModel, d);
      QVERIFY2(index.isValid(), "node not in the tree");
      if (!first.isValid()) first = index;
      // The range spans all columns because selectedRows, used by Selected, reports a row only
      // when every column in it is selected.
      selection.select(index, index.siblingAtColumn(kSchemeTreeColumns - 1));
    }
    QItemSelectionModel* model = Form.AdapterTreeView1->selectionModel();
    // NoUpdate moves the focus without touching the selection, so the form sees the new selection
    // as one change in the next call and not as several partial ones.
    if (first.isValid()) model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect);
  }

  // Gives a default node when nothing or more than one row is selected, so a comparison with a
  // real node also proves that the selection is single.
  static SchemeNodeData Selected(TSchemeForm& Form) {
    const QModelIndexList rows = Form.AdapterTreeView1->selectionModel()->selectedRows();
    return rows.size() == 1 ? Form.TreeModel->Node(rows.front())->Data : SchemeNodeData{};
  }

  // The menu as shown: the enabled items' texts after PopupMenu1Popup.
  static QStringList Offered(TSchemeForm& Form) {
    // Calling the handler directly brings the item states up to date without opening a menu, which
    // would wait for a user.
    Form.PopupMenu1Popup();
    QStringList items;
    for (QAction* a : Form.PopupMenu1->actions())
      if (!a->isSeparator() && a->isEnabled()) items << a->text();
    return items;
  }

 private slots:
  // QtTest runs all the test functions on one object, so the scripted answers and the recorded
  // calls must be put back to their defaults here or they would leak from one test into the next.
  void init() {
    fx_ = std::make_unique<TFixture>();
    ui_ = std::make_unique<TAnsweringUi>();
    edited_.clear();
    debuggedChannels_.clear();
    editing_ = nullptr;
    editorOk_ = true;
    prompts_.clear();
    typed_ = QStringLiteral("1");
    typedOk_ = true;
  }
  void cleanup() {
    // The message recorder goes before the fixture, the reverse of the order in which init makes
    // them.
    ui_.reset();
    fx_.reset();
  }

  void menuItemsInOrderAndTheTabsButtons() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    auto form = Open(image);
    QStringList items;
    // Separators are written as "-" so that the comparison pins the grouping as well as the order
    // of the items.
    for (QAction* a : form->PopupMenu1->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"Свернуть все", "Развернуть все", "Выделить однотипные",
                                 "Скопировать параметры устройств для всех однотипных", "-", "Добавить прибор",
                                 "Копировать прибор", "Удалить прибор", "-", "Добавить маршрут", "Копировать маршрут",
                                 "Удалить маршрут"}));
    QStringList buttons;
    // findChildren goes by the order of the child objects, not by their place on screen, so
    // creating the buttons in another order breaks this comparison.
    for (QPushButton* b : form->RouteTab->findChildren<QPushButton*>()) buttons << b->text();
    QCOMPARE(buttons, (QStringList{"Редактировать маршрут", "Добавить прибор", "Открыть", "Закрыть", "Отладка"}));
    for (QPushButton* b : form->RouteTab->findChildren<QPushButton*>())
      if (b->text() == "Открыть" || b->text() == "Закрыть") QVERIFY(b->toolTip().endsWith("сохранённый в регистраторе"));
    QVERIFY(form->ChannelTab->findChild<QLabel*>()->text() == "Маршруты введены в версии XX.13g");
  }

  // What the menu offers for each kind of first selected node.
  void menuStatesByTheSelectedNode() {
    TOkv33042LKXEprom image;
    // Adapter 0 stands behind a gateway and adapter 1 directly on a channel. The adapter case uses
    // number 1, for which adding a route is offered; a gateway node offers none.
    AddAdapter(image, {.Type = 92, .Channel = 1, .Gateway = 3});
    AddAdapter(image, {.Type = 92, .Channel = 2});
    AddRoute(image, 2);
    auto form = Open(image);
    const QStringList fixed{"Свернуть все", "Развернуть все", "Выделить однотипные"};
    struct Case {
      const char* Name;
      std::vector<SchemeNodeData> Nodes;
      QStringList Offered;
    } cases[] = {
        {"nothing", {}, fixed},
        {"channel", {{SchemeNodeKind::Channel, 2}}, fixed + QStringList{"Добавить прибор", "Добавить маршрут"}},
        // A gateway: its adapters may be added to, no route.
        {"gateway", {{SchemeNodeKind::Gateway, 3}}, fixed + QStringList{"Добавить прибор"}},
        {"adapter",
         {AdapterNode(1)},
         fixed + QStringList{"Добавить прибор", "Копировать прибор", "Удалить прибор", "Добавить маршрут"}},
        {"route",
         {RouteNode(0)},
         fixed + QStringList{"Добавить прибор", "Копировать прибор", "Удалить прибор", "Добавить маршрут",
                             "Копировать маршрут", "Удалить маршрут"}},
        {"route and adapter",
         {RouteNode(0), AdapterNode(1)},
         fixed + QStringList{"Добавить прибор", "Копировать прибор", "Удалить прибор", "Добавить маршрут",
                             "Удалить маршрут"}},
    };
    // Copying a route is offered for a single selected route, while deleting stays available when
    // an adapter is selected along with it; the last two cases differ in just that.
    for (const Case& c : cases) {
      // Built by hand because the nodes come in a vector, which Select does not accept. The
      // current index is left alone, and the first case gives an empty selection.
      QItemSelection selection;
      for (const SchemeNodeData& d : c.Nodes) {
        const QModelIndex index = FindNode(*form->TreeModel, d);
        selection.select(index, index.siblingAtColumn(kSchemeTreeColumns - 1));
      }
      form->AdapterTreeView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
      QCOMPARE(Offered(*form), c.Offered);
      // The route tab's commands follow the first node.
      const bool route = !c.Nodes.empty() && c.Nodes.front().Kind == SchemeNodeKind::Route;
      QCOMPARE(form->EditRouteAction->isEnabled(), route);
      QCOMPARE(form->OpenRouteAction->isEnabled(), route);
      QCOMPARE(form->DebugRouteButton->isEnabled(), route);
    }
    // After an empty selection's menu, a channel gets "Добавить прибор" back.
    Select(*form, {{SchemeNodeKind::Channel, 7}});
    QVERIFY(form->AddAction->isEnabled());
  }

  void familyCopyFromTheShownMeterToTheOtherSelected() {
    TOkv33042LKXEprom image;
    // Types 114 and 27 count as one family for this command and 92 does not, so adapter 1 is the
    // only possible target.
    auto& source = AddAdapter(image, {.Type = 114});
    AddAdapter(image, {.Type = 27});
    AddAdapter(image, {.Type = 92});
    QVERIFY(source.SetSettings("A1A2A3A4A5A6A7A8A9AAABAC"));
    source.NetAddr = 77;
    // Taken before the form opens. It supplies the parts of the target's settings that the copy
    // must leave alone, and later shows that the caller's image has not changed.
    const std::string before = image.GetSeriesAdapter(1)->Settings();
    auto form = Open(image);
    Select(*form, {AdapterNode(0)});
    QVERIFY(!Offered(*form).contains("Скопировать параметры устройств для всех однотипных"));
    Select(*form, {AdapterNode(2), AdapterNode(0)});  // the first selected: a meter of another type
    QVERIFY(!form->CopyExtParamsItem->isEnabled());
    // The first node is the meter shown and therefore the source; the adapter of type 92 in the
    // selection does not prevent the offer.
    Select(*form, {AdapterNode(0), AdapterNode(1), AdapterNode(2)});
    QVERIFY(Offered(*form).contains("Скопировать параметры устройств для всех однотипных"));
    QCOMPARE(form->CurrentAdapter, 0);
    form->CopyExtParamsItem->trigger();
    const TOkv33042SeriesAdapter* copy = form->WorkImage->GetSeriesAdapter(1);
    // The settings are 24 hex digits, 12 bytes. The target takes bytes 1-2 (A1A2) and 5-10 (A5 to
    // AA) from the source and keeps its own bytes 3-4, digits 4 to 7, and 11-12, from digit 20 on.
    QCOMPARE(copy->Settings(), "A1A2" + before.substr(4, 4) + "A5A6A7A8A9AA" + before.substr(20));
    QCOMPARE(static_cast<int>(copy->NetAddr), 77);
    QCOMPARE(image.GetSeriesAdapter(1)->Settings(), before);  // the caller's image until "Подтвердить"

    // The shown meter is the source: with one of another type shown, the
    // family's first node offers nothing.
    TOkv33042LKXEprom mixed;
    AddAdapter(mixed, {.Type = 92, .Channel = 7});
    AddAdapter(mixed, {.Type = 114});
    AddAdapter(mixed, {.Type = 27});
    auto other = Open(mixed);
    Select(*other, {AdapterNode(1), AdapterNode(0), AdapterNode(2)});
    // Checked first, so that the missing offer below is down to the shown meter of type 92 and not
    // to the make-up of the selection, which does hold two meters of one family.
    QCOMPARE(other->CurrentAdapter, 0);
    QVERIFY(!Offered(*other).contains("Скопировать параметры устройств для всех однотипных"));
  }

  void addingOnTheMainChannelOpensTheEditorOnTheNewRoute() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Channel = 7});
    auto form = Open(image);
    // An image without routes has no route table at all; the first added route creates it, and its
    // base address and count width are checked below.
    QVERIFY(!form->WorkImage->Routes);
    editing_ = [](TOkvRoutes& Routes, int Route) {
      TOkvRoute& v = Routes.Routes[static_cast<size_t>(Route)].Variants.front();
      // Frames live in one table shared by all routes; a variant stores just the number that
      // AddFrame returns.
      v.Connect.push_back(Routes.Frames.AddFrame(TOkvRouteFrame{.Request = "0102", .Answer = "03"}));
    };
    // The test selects nothing itself, so the new route's channel 7 comes from the state in which
    // the form opens with its one adapter.
    form->AddRouteAction->trigger();
    QCOMPARE(edited_, std::vector<int>{0});
    const TOkvRoutes& routes = *form->WorkImage->Routes;
    QCOMPARE(routes.BaseAddress, 32768);
    QVERIFY(routes.WideCount);
    QCOMPARE(routes.Routes[0].Variants.size(), size_t(1));
    QCOMPARE(routes.Routes[0].Variants.front().Channel, 7);
    QCOMPARE(Selected(*form), RouteNode(0));
    QCOMPARE(form->PageControl->currentWidget(), form->RouteTab);
    // The description shows the frame the editor added, and the size.
    const QString text = form->RouteDescLabel->text();
    QVERIFY2(text.startsWith("Вариант 1:\nОсн. канал\n"), qPrintable(text));
    QVERIFY2(text.contains("$01$02"), qPrintable(text));
    QVERIFY2(text.endsWith("\nРазмер описателя: 20"), qPrintable(text));  // 1 + 4 + 2 and a 13-byte frame
    // The route exists in WorkImage alone, since the form has not been confirmed.
    QVERIFY(!image.Routes);

    // Cancelled: the route is as it was; a double click opens the editor too.
    editing_ = [](TOkvRoutes& Routes, int Route) { Routes.Routes[static_cast<size_t>(Route)].Variants.clear(); };
    editorOk_ = false;
    const QModelIndex node = FindNode(*form->TreeModel, RouteNode(0));
    form->AdapterTreeView1DblClick(node);
    // The second entry is again route 0: the double click opened the existing route and added
    // none.
    QCOMPARE(edited_, (std::vector<int>{0, 0}));
    QCOMPARE(form->RouteDescLabel->text(), text);
  }

  // The editor giving the route another channel moves its node, and its
  // adapters with it: they stand under it on the new channel, as a read of
  // the confirmed image gives them. The emulation window's variants too.
  void editingTheChannelMovesTheRoute() {
    TOkv33042LKXEprom image;
    AddRoute(image, 0);
    AddAdapter(image, {.Type = 92, .Route = 0});
    // The second adapter gets a coprocessor of its own, so the comparison at the end can tell
    // whether both adapters took over the route's.
    AddAdapter(image, {.Type = 92, .Route = 0}).Coprocessor = 0;
    auto form = Open(image);
    Select(*form, {RouteNode(0)});
    editing_ = [](TOkvRoutes& Routes, int Route) {
      Routes.Routes[static_cast<size_t>(Route)].Variants[0].Channel = 6;
    };
    form->EditRouteAction->trigger();
    const QModelIndex route = FindNode(*form->TreeModel, RouteNode(0));
    QCOMPARE(form->TreeModel->Node(route.parent())->Data, (SchemeNodeData{SchemeNodeKind::Channel, 6}));
    // Moving the node to another channel must not lose the selection, because the debug button
    // below works on the focused route.
    QCOMPARE(Selected(*form), RouteNode(0));
    QCOMPARE(form->TreeModel->rowCount(route), 2);
    for (int a : {0, 1}) QCOMPARE(form->TreeModel->Node(FindNode(*form->TreeModel, AdapterNode(a)).parent())->Data, RouteNode(0));

    // The emulation window gives it channel "2" through coprocessor 3.
    routes_->DebugRoute = [](TOkvRouteArray& Variants, TOkvRouteFrameList&) {
      Variants.front().Channel = 1;
      Variants.front().Coprocessor = 2;
      return true;
    };
    form->DebugRouteButton->click();
    QCOMPARE(form->TreeModel->Node(FindNode(*form->TreeModel, RouteNode(0)).parent())->Data,
             (SchemeNodeData{SchemeNodeKind::Channel, 1}));
    // Confirming copies WorkImage into the caller's image, which is what Reparsed and the checks
    // below read.
    form->OKButton->click();
    const auto back = Reparsed(image);
    for (int a : {0, 1}) {
      const TOkv33042SeriesAdapter& shown = *image.GetSeriesAdapter(a);
      const TOkv33042SeriesAdapter& read = *back->Eprom()->GetSeriesAdapter(a);
      QCOMPARE(read.Route, 0);
      QCOMPARE(static_cast<int>(shown.Channel), 1);
      // The image in memory and the one read back must agree. An adapter left on its old channel
      // in memory would show up here, since a reading takes the channel from the route.
      QCOMPARE(read.Channel, shown.Channel);
      QCOMPARE(read.Coprocessor, shown.Coprocessor);
    }
  }

  // "Канал №" on a routed adapter: the record keeps the route alone, so the
  // change is refused with a message naming the route; the list shows the
  // route's channel and the tree and the confirmed image keep the adapter on
  // the route.
  void theChannelListRefusesARoutedAdapter() {
    TOkv33042LKXEprom image;
    AddRoute(image, 1);
    AddAdapter(image, {.Type = 18, .Channel = 1, .Route = 0});
    AddAdapter(image, {.Type = 92, .Channel = 0});
    auto form = Open(image);
    Select(*form, {AdapterNode(0)});
    // The list counts channels from one, so Channel 1 appears as "2"; the main channel is listed
    // by name as "Осн.".
    QCOMPARE(form->ChannelComboBox->currentText(), QStringLiteral("2"));
    // setCurrentIndex called from code emits currentIndexChanged but not activated, so the refusal
    // has to hang on the former for this test to reach it.
    form->ChannelComboBox->setCurrentIndex(form->ChannelComboBox->findText(QStringLiteral("Осн.")));
    // Exactly one message: putting the list back to the route's channel must not count as another
    // change and be refused in turn.
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QVERIFY2(ui_->Shown[0].Text.find("«Маршрут 1»") != std::string::npos, ui_->Shown[0].Text.c_str());
    QCOMPARE(form->ChannelComboBox->currentText(), QStringLiteral("2"));
    QCOMPARE(form->TreeModel->Node(FindNode(*form->TreeModel, AdapterNode(0)).parent())->Data, RouteNode(0));
    form->OKButton->click();
    const auto back = Reparsed(image);
    QCOMPARE(static_cast<int>(image.GetSeriesAdapter(0)->Channel), 1);
    QCOMPARE(back->Eprom()->GetSeriesAdapter(0)->Channel, image.GetSeriesAdapter(0)->Channel);
    QCOMPARE(back->Eprom()->GetSeriesAdapter(0)->Route, 0);
  }

  // The coprocessor of a routed adapter is its route's (whatever the model
  // held): the list shows it and cannot change it. A gateway cannot be given
  // to a selection that holds a routed adapter.
  void aRoutedAdapterShowsItsRoutesCoprocessorAndTakesNoGateway() {
    TOkv33042LKXEprom image;
    AddRoute(image, 1);
    // The route has 2, the direct adapter 1 and the routed adapter 0, so the index shown tells
    // whose value it is.
    image.Routes->Routes[0].Variants.front().Coprocessor = 2;
    AddAdapter(image, {.Type = 92, .Channel = 1}).Coprocessor = 1;
    AddAdapter(image, {.Type = 92, .Channel = 1, .Route = 0}).Coprocessor = 0;
    auto form = Open(image);
    Select(*form, {AdapterNode(1)});
    QCOMPARE(form->CoprocCB->currentIndex(), 2);
    QVERIFY(!form->CoprocCB->isEnabled());
    QVERIFY(!form->UseModemCheckBox->isEnabled());
    // Going back to an adapter without a route must enable the controls again; the disabled state
    // belongs to the selection and does not stick.
    Select(*form, {AdapterNode(0)});
    QCOMPARE(form->CoprocCB->currentIndex(), 1);
    QVERIFY(form->CoprocCB->isEnabled());
    QVERIFY(form->UseModemCheckBox->isEnabled());
    // The shown adapter has no route and could take a gateway on its own, so it is the other
    // selected adapter that turns the controls off.
    Select(*form, {AdapterNode(0), AdapterNode(1)});
    QCOMPARE(form->CurrentAdapter, 0);
    QVERIFY(!form->UseModemCheckBox->isEnabled());
    QVERIFY(!form->ModemAddrSpinEdit->isEnabled());
    form->OKButton->click();
    const auto back = Reparsed(image);
    for (int a : {0, 1}) QCOMPARE(back->Eprom()->GetSeriesAdapter(a)->Coprocessor, image.GetSeriesAdapter(a)->Coprocessor);
  }

  void copyingAsksForTheCountWithinTheFreePlaces() {
    struct Case {
      const char* Name;
      QString Typed;
      bool Ok;
      int Answer;  // to "Возможно создать только 2"
      int Copies;
    } cases[] = {
        {"three, OK", "3", true, mb::IdOk, 2},
        {"three, cancel", "3", true, mb::IdCancel, 0},
        {"one", " 1 ", true, mb::IdOk, 1},
        {"cancelled", "2", false, mb::IdOk, 0},
        {"not a number", "два", true, mb::IdOk, 0},
        {"minus one", "-1", true, mb::IdOk, 0},
        {"zero", "0", true, mb::IdOk, 0},
    };
    TOkv33042LKXEprom image;
    // Two places are left below the limit: with the 1023 routes named in the limit message, 1021
    // are made here.
    for (int i = 0; i < kLKXMaxAdapters - 2; ++i) AddRoute(image, 1);
    for (const Case& c : cases) {
      // Copies go into the form's WorkImage, so opening a new form on the unchanged image gives
      // each case the same two free places.
      auto form = Open(image);
      Select(*form, {RouteNode(0)});
      typed_ = c.Typed;
      typedOk_ = c.Ok;
      prompts_.clear();
      ui_->Shown.clear();
      ui_->Answer = c.Answer;
      form->CopyRouteAction->trigger();
      QCOMPARE(prompts_, QStringList{"Введите количество копий (не более 2):  [1]"});
      // Only a number above the free places brings up the question. Three asks, then makes two
      // copies on OK and none on Cancel; zero, a negative number or a word makes none without a
      // message.
      const bool asked = c.Ok && c.Typed == "3";
      QVERIFY2(ui_->Shown.size() == (asked ? 1u : 0u), c.Name);
      QCOMPARE(form->WorkImage->Routes->Count() - (kLKXMaxAdapters - 2), c.Copies);
    }
  }

  void copyingThreeWithTwoFreeMakesTwoAndSelectsTheLast() {
    TOkv33042LKXEprom image;
    for (int i = 0; i < kLKXMaxAdapters - 2; ++i) AddRoute(image, 1);
    // Route 5 gets a frame so that copying has something to duplicate; the other routes are left
    // as AddRoute makes them.
    image.Routes->Routes[5].Variants.front().Connect.push_back(image.Routes->Frames.AddFrame(TOkvRouteFrame{.Request = "AA", .Answer = ""}));
    auto form = Open(image);
    Select(*form, {RouteNode(5)});
    typed_ = QStringLiteral("3");
    form->CopyRouteAction->trigger();
    QCOMPARE(prompts_, QStringList{"Введите количество копий (не более 2):  [1]"});
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QCOMPARE(ui_->Shown[0].Text, std::string("Возможно создать только 2"));
    // The low four bits of message box flags hold the set of buttons; the mask drops the icon and
    // other bits.
    QCOMPARE(ui_->Shown[0].Flags & 0xF, mb::OkCancel);
    const TOkvRoutes& routes = *form->WorkImage->Routes;
    QCOMPARE(routes.Count(), kLKXMaxAdapters);
    // Each copy has its own frames, equal to the original's.
    const int last = kLKXMaxAdapters - 1;
    const int frame = routes.Routes[static_cast<size_t>(last)].Variants.front().Connect.front();
    // A different number with the same request means that the frame was duplicated. Sharing the
    // number would let an edit of the copy change route 5 as well.
    QVERIFY(frame != routes.Routes[5].Variants.front().Connect.front());
    QCOMPARE(routes.Frames.GetFrame(frame)->Request, std::string("AA"));
    // QTRY_COMPARE runs the event loop while it waits, so the selection may move to the last copy
    // after the command has returned.
    QTRY_COMPARE(Selected(*form), RouteNode(last));
    // Now at the limit: neither adding nor copying is offered on a route...
    QVERIFY(!form->CopyRouteAction->isEnabled());
    QVERIFY(!form->AddRouteAction->isEnabled());
    // ...and adding on a channel says why.
    Select(*form, {{SchemeNodeKind::Channel, 0}});
    // The question about the two copies is still in the list and has to go before the next message
    // is counted.
    ui_->Shown.clear();
    form->AddRouteAction->trigger();
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QCOMPARE(ui_->Shown[0].Text,
             std::string("Создание маршрута невозможно.\r\nДостигнуто максимальное количество маршрутов - 1023"));
    QCOMPARE(form->WorkImage->Routes->Count(), kLKXMaxAdapters);
    // Neither copying nor the refused adding may open the route editor.
    QVERIFY(edited_.empty());
  }

  void emulationOnTheFocusedRoute() {
    TOkv33042LKXEprom image;
    AddRoute(image, 0);
    AddRoute(image, 2);
    AddRoute(image, 7);
    auto form = Open(image);
    Select(*form, {RouteNode(1)});
    // Moves the focus to route 2 while route 1 stays selected, so the two answers differ: channel
    // 7 is the focused route's and channel 2 the selected one's.
    form->AdapterTreeView1->selectionModel()->setCurrentIndex(FindNode(*form->TreeModel, RouteNode(2)),
                                                              QItemSelectionModel::NoUpdate);
    form->DebugRouteButton->click();
    QCOMPARE(debuggedChannels_, std::vector<int>{7});
    QVERIFY(form->WorkImage->Routes->Routes[2].Variants.front().Reopen);
    QVERIFY(!form->WorkImage->Routes->Routes[1].Variants.front().Reopen);
  }

  void withoutTheScriptWindowsEditingAndDebuggingStayOff() {
    TOkv33042LKXEprom image;
    AddRoute(image, 0);
    // Made without Open, which always passes script windows; here the routes object gets a null
    // pointer in their place.
    TSchemeForm form(fx_->Context);
    new TSchemeRoutes(form, fx_->Context, nullptr);
    form.Init(-1, image);
    Select(form, {RouteNode(0)});
    QVERIFY(!form.EditRouteAction->isEnabled());
    QVERIFY(!form.AddRouteAction->isEnabled());
    QVERIFY(!form.DebugRouteButton->isEnabled());
    // Copying works on the image and opening talks to the device, so neither depends on the script
    // windows.
    QVERIFY(form.CopyRouteAction->isEnabled());
    QVERIFY(form.OpenRouteAction->isEnabled());
  }

  // Opening and closing route 2 of the controller, each outcome of its reply.
  void openAndCloseAgainstTheController() {
    testsim::TSimBench<TOkv33042LKX> bench;
    const auto controller = sim::RegisterLKXController(bench.sim);
    bench.device.SetTimeOutMs(3000);
    fx_->Context.SetCurrentDevice(&bench.device);
    TRecordingProgress progress;
    fx_->Context.Progress = &progress;
    // The command waits for the reply inside the trigger call; the hook keeps Qt events running
    // during that wait.
    SetWaitPumpHook([] { QCoreApplication::processEvents(); });

    TOkv33042LKXEprom image;
    for (int i = 0; i < 3; ++i) AddRoute(image, i);
    auto form = Open(image);
    Select(*form, {RouteNode(2)});
    struct Case {
      const char* Name;
      // The strings are given an explicit length because they contain zero bytes, at which a plain
      // literal would be cut off.
      std::string Answer;
      // A nonzero status is a refusal: the message is then the error's text under a caption naming
      // the operation, and the answer stays empty.
      uint8_t Status;
      bool Open;
      // The expected start of the message. The first answer byte is zero on success, then come
      // frame and variant. Most outcomes show both plus one: 03 01 gives 4 and 2. A failed opening
      // shows the frame plus two and the variant as it is: 02 00 gives 4 and 0. The bytes are
      // signed, so FF FF gives 1 and -1. A shorter answer gives the bare sentence.
      std::string Text;
      std::string Caption;
    } cases[] = {
        {"opened", std::string("\x00\x03\x01", 3), 0, true, "Канал открыт: фрейм - 4 , вариант - 2", ""},
        {"closed", std::string("\x00\x03\x01", 3), 0, false, "Канал закрыт: фрейм - 4 , вариант - 2", ""},
        {"not opened", std::string("\x01\x02\x00", 3), 0, true, "Канал не открыт: фрейм - 4 , вариант - 0", ""},
        {"not closed", std::string("\x01\x02\x00", 3), 0, false, "Канал не закрыт: фрейм - 3 , вариант - 1", ""},
        {"opened nowhere", std::string("\x01\xFF\xFF", 3), 0, true, "Канал не открыт: фрейм - 1 , вариант - -1", ""},
        {"three bytes, open", std::string("\x01\x02", 2), 0, true, "Канал не открыт", ""},
        {"three bytes, close", std::string("\x01\x02", 2), 0, false, "Канал не закрыт", ""},
        {"refused open", {}, 6, true, "неисправность оборудования", "Ошибка открытия канала"},
        {"refused close", {}, 3, false, "невозможно выполнить команду в данном режиме", "Ошибка закрытия канала"},
    };
    // Opening and closing act on the controller alone, so the image text must be the same after
    // all the cases.
    const std::string before = ImageText(*form->WorkImage);
    for (const Case& c : cases) {
      {
        // The inner scope releases the lock before the command is triggered, so the simulated
        // controller is free to take it while replying.
        std::lock_guard lock(controller.LKX->Mutex);
        // The key is the number of the route selected above, counted from zero.
        controller.LKX->RouteAnswers[2] = c.Answer;
        controller.LKX->RouteStatus[2] = c.Status;
        // Emptied for each case, so the comparison below also proves that one command was sent,
        // with no repeat after a refusal or a short answer.
        controller.LKX->Commands.clear();
      }
      ui_->Shown.clear();
      progress.Calls.clear();
      (c.Open ? form->OpenRouteAction : form->CloseRouteAction)->trigger();
      // The progress window must be hidden again in every outcome, refusals included.
      QCOMPARE(progress.Calls,
               (std::vector<std::string>{c.Open ? "show Открытие канала" : "show Закрытие канала", "hide"}));
      QVERIFY2(ui_->Shown.size() == 1, c.Name);
      QVERIFY2(ui_->Shown[0].Text.rfind(c.Text, 0) == 0, (std::string(c.Name) + ": " + ui_->Shown[0].Text).c_str());
      QCOMPARE(ui_->Shown[0].Caption, c.Caption);
      std::lock_guard lock(controller.LKX->Mutex);
      // Opening and closing differ in the fifth byte alone, 00 against 01.
      QCOMPARE(controller.LKX->Commands, std::vector<std::string>{std::string("250200FF") + (c.Open ? "00" : "01") + "80"});
    }
    QCOMPARE(ImageText(*form->WorkImage), before);
    // The hook outlives this test, and the context still points to the local progress window and
    // device, so all three are taken back before those go out of scope.
    SetWaitPumpHook({});
    fx_->Context.Progress = nullptr;
    fx_->Context.SetCurrentDevice(nullptr);
  }
};

QTEST_MAIN(SchemeRoutesTest)
#include "scheme_routes_test.moc"
