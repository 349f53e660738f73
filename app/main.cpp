/*
 * Makes the app once the QApplication exists and returns its event loop's exit code.
 */
#include <QApplication>

#include "app/quillory_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  quillory::QuilloryApp::configureApplication();

  quillory::QuilloryApp app;
  app.show();
  return application.exec();
}
