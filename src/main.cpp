#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tunedesk");
  QMainWindow window;
  window.setWindowTitle("Tunedesk");
  window.resize(800, 560);
  window.show();
  return app.exec();
}
