#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "runtime/manual_scheduler.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "ui/main_window/main_content_view.h"

namespace quillory {

// The main window's content on a real session state and a recording fake model, shown on the
// offscreen platform at the Full window's first size.
class MainContentFixture {
 public:
  MainContentFixture() {
    uiApplication();
    view = std::make_unique<MainContentView>(
        state, operations, main, [this](const std::string& id) { opened.push_back(id); });
    view->resize(760, 680);
    view->show();
    layOut();
  }

  // Lets the layout requests that a change posts, widget by widget up the tree, all run.
  static void layOut() {
    for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }

  template <typename T>
  T* child(const char* name) const {
    return view->findChild<T*>(name);
  }

  SessionState state;
  testing::FakeSessionOperations operations;
  ManualScheduler main;
  std::vector<std::string> opened;
  std::unique_ptr<MainContentView> view;
};

// Lines of a conversation for the transcript.
DisplayLine sampleLine(Speaker stream, const std::string& speaker, const std::string& body,
                       const std::string& time, const std::string& colorHex);

}  // namespace quillory
