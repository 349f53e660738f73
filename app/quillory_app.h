#pragma once

#include <memory>

#include "app/user_folders.h"
#include "platform/speech/sphinx_model.h"

namespace quillory {

class SessionModel;
class VentrellApp;

// The whole application as a user runs it: the session model on the real captures, the
// PocketSphinx transcribers, the X11 key monitor, the settings file, the permission probes,
// the running-app list, the file revealer, the settings opener and the build info; the tavro
// library in the data folder; and the windows with their menus, the setup guide, the
// settings, the sheets and the bug-report window. main() runs it, and so do the end-to-end
// tests, so that they run exactly what a user runs.
//
// Made on the GUI thread once the QApplication exists. The speech models start loading on
// their own threads as it is made, so the window shows at once and a Start never waits for
// them.
class QuilloryApp {
 public:
  struct Options {
    // The recognizers' model (the tests give it a grammar of their sentences).
    SphinxModel speech = SphinxModel::standard();
  };

  // What every process that runs the app sets up once its QApplication exists: the names the
  // settings file and the desktop go by, and numbers written with a decimal point whatever
  // the user's locale (Qt hands that locale to the C library, whose formatting the log lines
  // and files use).
  static void configureApplication();

  explicit QuilloryApp(Options options);
  QuilloryApp();
  ~QuilloryApp();
  QuilloryApp(const QuilloryApp&) = delete;
  QuilloryApp& operator=(const QuilloryApp&) = delete;

  // Shows the main window; the setup guide follows on a first launch.
  void show();

  SessionModel& model();
  VentrellApp& windows();
  const UserFolders& folders() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quillory
