#include <QApplication>

#include "app/quillory_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Quillory");
  QApplication::setOrganizationName("Quillory");
  // The desktop entry this binary is installed with, so the desktop matches its windows to it.
  QGuiApplication::setDesktopFileName("quillory");

  quillory::QuilloryApp app;
  app.show();
  return application.exec();
}
