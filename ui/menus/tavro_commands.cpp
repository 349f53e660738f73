/*
 * Builds the menu bar and keeps it in step with the session. Each build function fills one menu,
 * mostly through add(), which also puts the action on the main window. Triggered actions call the
 * session, the window registry or the other services; signals from the session state then lead
 * back to refresh(), which copies the state into titles, ticks and enabled flags, or to
 * rebuildTavroMenu(), which makes the profile rows anew. The menus must be built before the first
 * refresh(), since it uses the action pointers unchecked.
 */
#include "ui/menus/tavro_commands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/application/app_termination.h"
#include "ui/application/window_registry.h"
#include "ui/menus/menu_state.h"
#include "ui/updates/update_check_model.h"
#include "ui/updates/updater.h"

namespace quillory {

namespace {

const char* autoScrollHelp =
    "When on, new captions scroll into view. Turn off to read earlier lines without the "
    "transcript jumping.";

// The text-editing commands act on whichever text field has the focus.
void editFocused(const char* slot) {
  // Looked up at the moment of the click. The slot is called by name, so a focused widget without
  // a slot of that name is left unchanged, and with no focus nothing happens.
  if (QWidget* focused = QApplication::focusWidget()) {
    QMetaObject::invokeMethod(focused, slot);
  }
}

// An item's text as Qt takes it. The menus use no keyboard mnemonics, so every title reads as
// written: an "&" (a profile may be called "Rock&Roll") is doubled, not taken as a marker.
QString itemText(const QString& title) { return QString(title).replace('&', "&&"); }

bool isWebAddress(const QUrl& url) {
  return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") &&
         !url.host().isEmpty();
}

}  // namespace

TavroCommands::TavroCommands(QMainWindow& window, Services services)
    : QObject(&window), window_(window), services_(std::move(services)) {
  // The check model exists only together with an updater, so later uses test the pointer first.
  if (services_.updater) {
    updateCheck_ = std::make_unique<UpdateCheckModel>(*services_.updater, services_.main);
    updateCheck_->onChange = [this](bool) { refresh(); };
  }
  buildFile();
  buildEdit();
  buildTavro();
  buildView();
  buildHelp();

  SessionState& state = services_.state;
  connect(&state, &SessionState::profilesChanged, this, &TavroCommands::rebuildTavroMenu);
  connect(&state, &SessionState::miniWindowChanged, this, &TavroCommands::refresh);
  connect(&state, &SessionState::keepMiniOnTopChanged, this, &TavroCommands::refresh);
  connect(&state, &SessionState::autoScrollTranscriptChanged, this, &TavroCommands::refresh);
  refresh();
}

// Defined here, where UpdateCheckModel is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TavroCommands::~TavroCommands() = default;

QAction* TavroCommands::add(QMenu* menu, const QString& title, std::function<void()> triggered,
                            const QKeySequence& shortcut) {
  QAction* action = menu->addAction(itemText(title));
  // The object name keeps the title as given, while the text has each "&" doubled: "Rock&Roll" is
  // shown from "Rock&&Roll".
  action->setObjectName(title);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // The shortcut belongs to the main window, whichever widget in it has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  // The lambda takes no argument, so the checked flag that triggered carries is dropped.
  connect(action, &QAction::triggered, this, [triggered = std::move(triggered)] { triggered(); });
  window_.addAction(action);
  return action;
}

void TavroCommands::buildFile() {
  QMenu* file = window_.menuBar()->addMenu("File");
  file->setObjectName("File");
  add(file, "Quit", [this] { services_.termination.requestQuit(); }, QKeySequence("Ctrl+Q"));
}

void TavroCommands::buildEdit() {
  QMenu* edit = window_.menuBar()->addMenu("Edit");
  edit->setObjectName("Edit");
  // These take no shortcut here: a focused text field already answers its own.
  add(edit, "Undo", [] { editFocused("undo"); });
  add(edit, "Redo", [] { editFocused("redo"); });
  edit->addSeparator();
  add(edit, "Cut", [] { editFocused("cut"); });
  add(edit, "Copy", [] { editFocused("copy"); });
  add(edit, "Paste", [] { editFocused("paste"); });
  add(edit, "Select All", [] { editFocused("selectAll"); });
  edit->addSeparator();
  add(edit, QString::fromUtf8("Custom Words\u2026"),
      [this] { services_.state.setCustomWordsPresented(true); }, QKeySequence("Ctrl+Shift+K"));
  add(edit, QString::fromUtf8("Settings\u2026"), [this] { services_.windows.open("settings"); },
      QKeySequence("Ctrl+,"));
}

void TavroCommands::buildTavro() {
  tavroMenu_ = window_.menuBar()->addMenu("Tavro");
  tavroMenu_->setObjectName("Tavro");
  rebuildTavroMenu();
}

void TavroCommands::rebuildTavroMenu() {
  // tavroMenu_ is a QPointer and turns null if the menu is destroyed first, in which case a
  // profile change has nothing to fill.
  if (!tavroMenu_) return;
  // This must come before clear(): QMenu deletes only the actions that no other widget holds, so
  // rows still on the window would outlive the menu's contents and be found by action().
  for (QAction* old : tavroMenu_->actions()) window_.removeAction(old);
  tavroMenu_->clear();
  using Kind = MenuState::TavroMenuItem::Kind;
  for (const auto& item : MenuState::tavroMenu(services_.state.profiles())) {
    const QString title = QString::fromStdString(item.title);
    switch (item.kind) {
      case Kind::choice: {
        // The lambda needs its own copy, because the list of items is gone once the loop ends.
        const std::string choice = item.choice;
        add(tavroMenu_, title, [this, choice] { services_.operations.chooseTavro(choice); });
        break;
      }
      case Kind::placeholder:
        // Goes on the menu alone, without add(), as there is nothing to trigger; action()
        // therefore does not find it.
        tavroMenu_->addAction(title)->setEnabled(false);
        break;
      case Kind::divider:
        tavroMenu_->addSeparator();
        break;
      case Kind::editTavros:
        add(tavroMenu_, title, [this] { services_.state.setTavrosPresented(true); });
        break;
    }
  }
}

void TavroCommands::buildView() {
  QMenu* view = window_.menuBar()->addMenu("View");
  view->setObjectName("View");
  SessionState& state = services_.state;
  SessionOperations& operations = services_.operations;
  // The [&] lambdas here outlive this function. That works because state and operations are
  // references to objects that live elsewhere; capturing a plain local variable this way would
  // leave it dangling.
  add(view, "Bigger Text",
      [&] { operations.setTranscriptFontSize(TranscriptTextSize::larger(state.transcriptFontSize())); },
      QKeySequence("Ctrl++"));
  add(view, "Smaller Text",
      [&] { operations.setTranscriptFontSize(TranscriptTextSize::smaller(state.transcriptFontSize())); },
      QKeySequence("Ctrl+-"));
  add(view, "Actual Size",
      [&] { operations.setTranscriptFontSize(TranscriptTextSize::defaultSize); },
      QKeySequence("Ctrl+0"));
  view->addSeparator();
  // The trigger is empty because the toggled handler below does the work, with the new value in
  // hand.
  autoScroll_ = add(view, "Auto-scroll", [] {});
  autoScroll_->setCheckable(true);
  autoScroll_->setToolTip(autoScrollHelp);
  autoScroll_->setStatusTip(autoScrollHelp);
  connect(autoScroll_, &QAction::toggled, this, [&operations, &state](bool on) {
    // Stores only a real difference, so a toggle that already agrees with the session writes
    // nothing.
    if (on != state.autoScrollTranscript()) operations.setAutoScrollTranscriptStored(on);
  });
  add(view, "Reset colors", [&] { operations.resetCaptionColors(); });
  view->addSeparator();
  windowMode_ = add(view, "Mini Window",
                    [&] { operations.setMiniWindowStored(!state.miniWindow()); },
                    QKeySequence("Ctrl+Shift+M"));
  keepOnTop_ = add(view, "Keep on Top", [] {});
  keepOnTop_->setCheckable(true);
  connect(keepOnTop_, &QAction::toggled, this, [&operations, &state](bool on) {
    if (on != state.keepMiniOnTop()) operations.setKeepMiniOnTopStored(on);
  });
}

void TavroCommands::buildHelp() {
  QMenu* help = window_.menuBar()->addMenu("Help");
  help->setObjectName("Help");
  SessionState& state = services_.state;
  add(help, QString::fromUtf8("Setup Guide\u2026"), [&state] {
    state.setSetupClosedThisLaunch(false);
    state.setSetupGuidePresented(true);
  });
  add(help, QString::fromUtf8("Report a Bug\u2026"), [this, &state] {
    // A pending close is cancelled before the window is opened again, and the generation goes up
    // by one with each request, even if the window is already open.
    services_.operations.cancelBugReportClose();
    state.setBugReportGeneration(state.bugReportGeneration() + 1);
    services_.windows.open("bug-report");
  });
  add(help, QString::fromUtf8("Contact Support\u2026"), [this] {
    const QUrl page(QString::fromStdString(services_.build.supportPageURL));
    // An address that is not a web page, or a missing openURL handler, makes the click do nothing.
    if (isWebAddress(page) && services_.openURL) services_.openURL(page);
  });
  checkForUpdates_ = add(help, QString::fromUtf8("Check for Updates\u2026"), [this] {
    // Asked again at the click, since the enabled flag only reflects the last refresh().
    if (services_.updater && updateCheck_ && updateCheck_->canCheck()) {
      services_.updater->checkForUpdates();
    }
  });
  help->addSeparator();
  add(help, "About Quillory", [&state] { state.setAboutPresented(true); });
}

void TavroCommands::refresh() {
  const SessionState& state = services_.state;
  // data() is read up to a terminating zero, which holds because windowModeTitle() returns string
  // literals. A title cut out of a longer string would break this.
  windowMode_->setText(QString::fromUtf8(MenuState::windowModeTitle(state.miniWindow()).data()));
  keepOnTop_->setEnabled(MenuState::keepOnTopEnabled(state.miniWindow()));
  {
    // setChecked() would emit toggled and run the handler that writes to the session; here the
    // value flows the other way, from the state to the tick.
    const QSignalBlocker quiet(keepOnTop_);
    keepOnTop_->setChecked(state.keepMiniOnTop());
  }
  {
    const QSignalBlocker quiet(autoScroll_);
    autoScroll_->setChecked(state.autoScrollTranscript());
  }
  checkForUpdates_->setEnabled(MenuState::checkForUpdatesEnabled(
      services_.updater != nullptr, updateCheck_ && updateCheck_->canCheck()));
}

QAction* TavroCommands::action(const QString& title) const {
  // Compares the text shown now, so the window mode item is found as "Full Window" while Mini is
  // on and as "Mini Window" otherwise. Gives null when nothing matches.
  for (QAction* candidate : window_.actions()) {
    if (candidate->text() == itemText(title)) return candidate;
  }
  return nullptr;
}

QMenu* TavroCommands::menu(const QString& title) const {
  // Searches by object name, so each build function must set one on its menu.
  return window_.menuBar()->findChild<QMenu*>(title, Qt::FindDirectChildrenOnly);
}

}  // namespace quillory
