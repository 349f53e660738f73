// The app in a process of its own, for the tests that end it with a signal. It runs the whole
// app as main() does (on the speech model of the grammar it is given), presses Start in the
// main window once the chosen app is running, and writes "started" to the report file once the
// session runs. From then on the file holds, after every change of the transcript view, the
// lines it shows as final, one "speaker<TAB>body" a line (replaced whole, so a reader never
// sees half of it). Then it lives until it is ended.
//   quillory_session_driver GRAMMAR REPORT
#include <QAbstractButton>
#include <QApplication>
#include <QTextEdit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/quillory_app.h"
#include "platform/speech/sphinx_model.h"
#include "session/session_model.h"
#include "tests/support/app/app_driving.h"
#include "tests/support/qt/qt_test_loop.h"

int main(int argc, char** argv) {
  using namespace quillory;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s GRAMMAR REPORT\n", argv[0]);
    return 2;
  }
  QApplication& application = testing::appApplication();
  SphinxModel model = SphinxModel::standard();
  model.grammar = argv[1];
  const std::filesystem::path report = argv[2];
  auto note = [&report](const std::string& text) {
    const auto written = report.string() + ".new";
    std::ofstream(written) << text;
    std::filesystem::rename(written, report);
  };

  QuilloryApp app(QuilloryApp::Options{model});
  testing::AppDriver drive(app);
  app.show();
  auto* start = drive.mainWindow().findChild<QAbstractButton*>("sessionButton");
  if (!start || !runUntil([&] { return start->isEnabled(); }, 20000)) {
    note("no Start: " + drive.status().toStdString() + "\n");
    return 3;
  }
  drive.click(drive.mainWindow(), "sessionButton");
  if (!runUntil([&] { return app.model().state().isCapturing(); }, 20000)) {
    note("not started: " + drive.status().toStdString() + "\n");
    return 3;
  }
  note("started\n");

  auto* view = drive.mainWindow().findChild<QTextEdit*>("transcript");
  QObject::connect(view, &QTextEdit::textChanged, view, [&] {
    std::string finals = "started\n";
    for (const auto& line : testing::readTranscriptView(view->toPlainText())) {
      if (line.isFinal()) finals += line.speaker + "\t" + line.body + "\n";
    }
    note(finals);
  });
  return application.exec();
}
