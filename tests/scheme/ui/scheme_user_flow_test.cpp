// The scheme editor as its user reaches it: the whole program with its real
// windows and every subsystem's commands, against the simulated LKX
// controller on a loopback socket. Read the configuration, open the editor,
// add, duplicate, delete, drag, retype, change a speed and sort, confirm; the
// image is analysed, written with its checks and read back equal to what was
// confirmed. Closing the editor without "Подтвердить" drops every edit.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/suite_link.h"
#include "app/ui/command_installer.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "app/ui/set_scheme_form.h"
#include "common/ini_document.h"
#include "controller/checksums.h"
#include "controller/ui/okv_progress_form.h"
#include "link/socket_port.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_ui_support.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"

using namespace scheme_ui_test;

namespace {

// Answers the modal windows while the program runs: the scheme editor gets
// the script of the moment, the write confirmation "Записать"; the progress
// window is left alone and any other window (the analysis report) is closed.
class TAnswerer : public QObject {
 public:
  TAnswerer() {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible() || qobject_cast<TOkvProgressForm*>(modal) != nullptr) return;
      if (modal->property("answered").toBool()) return;
      modal->setProperty("answered", true);
      Seen << QString::fromLatin1(modal->metaObject()->className());
      if (auto* editor = qobject_cast<TSchemeForm*>(modal)) {
        auto* ops = editor->findChild<TSchemeOperations*>();
        if (Editor && ops) Editor(*editor, *ops);
        return;
      }
      if (auto* confirm = qobject_cast<TSetSchemeForm*>(modal))
        confirm->OKButton->click();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    });
    timer_.start();
  }
  std::function<void(TSchemeForm&, TSchemeOperations&)> Editor;
  QStringList Seen;

 private:
  QTimer timer_;
};

const TSchemeNode* ChannelNode(TSchemeForm& Form, const QString& Caption) {
  for (int r = 0; r < Form.TreeModel->rowCount(); ++r) {
    const QModelIndex index = Form.TreeModel->index(r, 0);
    if (Form.TreeModel->data(index, Qt::DisplayRole).toString().contains(Caption)) return Form.TreeModel->Node(index);
  }
  return nullptr;
}

void ChooseType(TSchemeForm& Form, int Code) {
  Form.AllDrvRB->click();
  const int i = Form.TypeComboBox->findData(Code);
  QVERIFY(i >= 0);
  Form.TypeComboBox->setCurrentIndex(i);
}

}  // namespace

class SchemeUserFlowTest : public QObject {
  Q_OBJECT

 private slots:
  void editConfirmWriteAndReadBack() {
    dialogtest::TTempDir dir;
    programtest::TRecordingUi ui;
    sim::TOkvSimulator sim;
    sim::TSimLKXController lkx = programtest::ServePlant(sim);
    const int port = sim.StartTcp();
    {
      IniDocument ini = programtest::SocketPortIni(port);
      ini.WriteString("Config", "WithGates", "1");
      QVERIFY(ini.Save(dir.File("tunedesk.ini")).ok);
    }

    TAppContext context(dir.File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    shell.Installers = CommandInstallers();
    TAnswerer answerer;
    std::string confirmed, afterCancel, readBack;
    QString crcRead, crcConfirmed, crcReadBack;
    size_t before = 0, edited = 0, writes = 0;
    std::vector<int> typesEdited;
    std::vector<bool> analysedAfterEditor, analysedAtConfirm, analysedAtCancel;
    QTimer::singleShot(0, [&] {
      TMainForm* form = shell.MainForm();
      const auto image = [form] { return form->Okv33042LKX().Eprom(); };
      form->Action("ReadAction")->trigger();
      before = image()->Adapters.size();
      crcRead = form->CRCLabel()->text();
      // The program's analysis, watched.
      form->AnalyseImage = [&analysedAfterEditor, analyse = form->AnalyseImage](bool Place) {
        analysedAfterEditor.push_back(Place);
        return analyse(Place);
      };

      answerer.Editor = [&](TSchemeForm& f, TSchemeOperations& ops) {
        ops.Confirm = [](const QString&) { return true; };
        ops.RunCloneDialog = [](TCloneAdaptForm& Dialog) {
          Dialog.CountSpinEdit->setValue(2);
          return true;
        };
        const int n = static_cast<int>(f.WorkImage->Adapters.size());
        // Add beside adapter 1, then two copies of the new one.
        SelectAdapters(f, {1});
        f.AddAction->trigger();
        QTRY_COMPARE(f.SelectedAdapters, std::vector<int>{n});
        f.CopyAction->trigger();
        QCOMPARE(f.SelectedAdapters, std::vector<int>{n + 2});
        // Delete adapter 3.
        SelectAdapters(f, {3});
        f.DelAction->trigger();
        QCOMPARE(static_cast<int>(f.WorkImage->Adapters.size()), n + 2);
        // Drag adapter 4 onto the additional channel.
        SelectAdapters(f, {4});
        const TSchemeNode* additional = ChannelNode(f, QStringLiteral("Доп"));
        QVERIFY(additional);
        f.AdapterTreeView1DragDrop(*additional);
        QTRY_COMPARE(static_cast<int>(f.WorkImage->GetSeriesAdapter(4)->Channel), 6);
        // Retype adapter 6 and change the speed of adapter 7.
        SelectAdapters(f, {6});
        const int newType = f.WorkImage->GetSeriesAdapter(6)->TypeCode() == 20 ? 33 : 20;
        ChooseType(f, newType);
        QCOMPARE(f.WorkImage->GetSeriesAdapter(6)->TypeCode(), newType);
        SelectAdapters(f, {7});
        f.SpeedComboBox->setCurrentIndex(f.SpeedComboBox->currentIndex() == 4 ? 5 : 4);
        f.SortButton->click();
        edited = f.WorkImage->Adapters.size();
        for (const auto& a : f.WorkImage->Adapters) typesEdited.push_back(a->TypeCode());
        f.OKButton->click();
      };
      form->Action("AdaptersFormAction")->trigger();
      confirmed = ImageText(*image());
      crcConfirmed = form->CRCLabel()->text();
      analysedAtConfirm = analysedAfterEditor;

      // Edits closed without "Подтвердить" are dropped.
      answerer.Editor = [](TSchemeForm& f, TSchemeOperations& ops) {
        ops.Confirm = [](const QString&) { return true; };
        SelectAdapters(f, {0});
        f.DelAction->trigger();
        SelectAdapters(f, {1});
        f.AddAction->trigger();
        f.SortButton->click();
        f.reject();
      };
      form->Action("AdaptersFormAction")->trigger();
      afterCancel = ImageText(*image());
      analysedAtCancel = analysedAfterEditor;

      form->Action("WriteAction")->trigger();
      writes = lkx.LKX->ConfigWrites.size();
      image()->ClearAdapters();
      form->Action("ReadAction")->trigger();
      readBack = ImageText(*image());
      crcReadBack = form->CRCLabel()->text();
      form->close();
    });
    const TStartupOptions options = programtest::ProgramOptions(dir.Path, {"okvexpert", "nologin"});
    QCOMPARE(RunProgram(context, shell, suite, options), 0);

    std::string shown;
    for (const std::string& line : ui.Shown) shown += line + "\n";
    QCOMPARE(before, size_t{30});
    QCOMPARE(edited, size_t{32});
    // Analysed with placement after "Подтвердить", not after closing without it.
    QCOMPARE(analysedAtConfirm, std::vector<bool>{true});
    QCOMPARE(analysedAtCancel, std::vector<bool>{true});
    QVERIFY(!confirmed.empty());
    QVERIFY(afterCancel == confirmed);
    QVERIFY2(writes > 0, qPrintable(QString::fromStdString(shown) + answerer.Seen.join(QLatin1Char(','))));
    QVERIFY(answerer.Seen.contains(QStringLiteral("TSetSchemeForm")));
    QVERIFY2(std::none_of(ui.Shown.begin(), ui.Shown.end(),
                          [](const std::string& line) { return line.rfind("Ошибка", 0) == 0; }),
             qPrintable(QString::fromStdString(shown)));
    QVERIFY2(readBack == confirmed, qPrintable(QString::fromStdString(shown)));
    // The main window's checksum is the confirmed image's at once, and the
    // one read back.
    const QString crc = QStringLiteral("CRC: %1").arg(Crc32Update(0, confirmed.data(), confirmed.size()), 8, 16, QLatin1Char('0')).toUpper();
    QCOMPARE(crcConfirmed, crc);
    QVERIFY(crcRead != crc);
    QCOMPARE(crcReadBack, crc);
    // What was read back is the editor's list.
    TOkv33042LKX device;
    device.ParseImage(readBack, 0);
    std::vector<int> typesRead;
    for (const auto& a : device.Eprom()->Adapters) typesRead.push_back(a->TypeCode());
    QCOMPARE(typesRead, typesEdited);
  }
};

QTEST_MAIN(SchemeUserFlowTest)
#include "scheme_user_flow_test.moc"
