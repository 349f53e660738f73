#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillory");
  QApplication::setOrganizationName("Quillory");

  QMainWindow window;
  window.setWindowTitle("Quillory");
  window.resize(720, 560);
  window.show();
  return app.exec();
}
