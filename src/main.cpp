#include <QApplication>
#include <QMainWindow>

#include "controller/ui/qt_user_interface.h"
#include "controller/ui/transaction_pump.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tunedesk");
  // The core's questions and messages become message boxes, and windows stay
  // live while a transaction waits.
  TQtUserInterface userInterface;
  SetUserInterface(&userInterface);
  InstallTransactionPump();

  QMainWindow window;
  window.setWindowTitle("Tunedesk");
  window.resize(800, 560);
  window.show();
  const int result = app.exec();

  RemoveTransactionPump();
  SetUserInterface(nullptr);
  return result;
}
