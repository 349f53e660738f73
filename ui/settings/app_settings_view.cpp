/*
 * Builds the settings window's content: a scrolling column of titled sections, chosen by a list
 * that depends on whether this is a test build. Each section is filled by its own builder or by a
 * ready-made control, and all of them work on the same session state and operations. Input goes to
 * the state or the operations, and the state's change signals bring the stored values back to the
 * widgets. Builders therefore connect first and then show the current value once, since a signal
 * reports only later changes.
 */
#include "ui/settings/app_settings_view.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/forms/app_picker.h"
#include "ui/forms/caption_color_picking.h"
#include "ui/forms/color_well.h"
#include "ui/forms/name_fields.h"
#include "ui/forms/screen_fit.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"
#include "ui/permissions/permission_settings.h"
#include "ui/push_to_talk/push_to_talk_key_control.h"
#include "ui/settings/settings_form.h"

namespace quillory {

namespace {

// Bundles the getter, setter and change signal of one colour as member pointers, so that one loop
// can build and refresh every well without a branch per colour.
struct ColorProperty {
  const CaptionColor& (SessionState::*get)() const;
  void (SessionState::*set)(const CaptionColor&);
  void (SessionState::*changed)();
};

ColorProperty colorProperty(SettingsForm::ColorField field) {
  switch (field) {
    case SettingsForm::ColorField::tavroColor:
      return {&SessionState::tavroColor, &SessionState::setTavroColor,
              &SessionState::tavroColorChanged};
    case SettingsForm::ColorField::userColor:
      return {&SessionState::userColor, &SessionState::setUserColor,
              &SessionState::userColorChanged};
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enum.
    case SettingsForm::ColorField::captionBackground:
      break;
  }
  return {&SessionState::captionBackground, &SessionState::setCaptionBackground,
          &SessionState::captionBackgroundChanged};
}

}  // namespace

// The test-build flag only selects the list of sections and is not stored.
AppSettingsView::AppSettingsView(SessionState& state, SessionOperations& operations,
                                 bool isTestBuild, QWidget* parent)
    : QWidget(parent), state_(state), operations_(operations) {
  setObjectName("appSettings");
  // The size is fixed, so sections that need more height scroll instead of enlarging the view.
  setFixedSize(ScreenFit::capped(QSize(SettingsForm::width, SettingsForm::height)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("settingsScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // With no horizontal bar, content wider than the view could not be scrolled to, so rows have to
  // fit or wrap.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* form = new QWidget(scroll);
  form->setObjectName("settingsForm");
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(14);
  // QScrollArea needs the widget's layout to be in place before this call, so the column is
  // created first. Sections added later still count, because the area resizes its widget.
  scroll->setWidget(form);

  // The title doubles as the key that picks the builder, compared by content. A title without a
  // branch below would give an empty box, so a new section needs both a list entry and a branch.
  for (std::string_view title : SettingsForm::sections(isTestBuild)) {
    QGroupBox* section = addSection(form, title);
    if (title == SettingsForm::tavroAppSection) {
      buildTavroApp(section);
    } else if (title == SettingsForm::namesSection) {
      buildNames(section);
    } else if (title == SettingsForm::pushToTalkSection) {
      auto* layout = new QVBoxLayout(section);
      layout->addWidget(new PushToTalkKeyControl(state_, operations_, section));
    } else if (title == SettingsForm::appearanceSection) {
      buildAppearance(section);
    } else if (title == SettingsForm::testTogglesSection) {
      buildTestToggles(section);
    } else if (title == SettingsForm::permissionsSection) {
      auto* layout = new QVBoxLayout(section);
      layout->addWidget(
          new PermissionSettings(state_, operations_, PermissionRows::Style::settings, section));
    }
  }
  // Takes up spare height below the last section, so the sections stay together at the top. It has
  // to be added after them.
  column->addStretch(1);
}

std::vector<QGroupBox*> AppSettingsView::sections() const { return sections_; }

// Relies on the form already having its layout. Sections appear in the order of the calls, and
// sections_ records the same order; the form owns the boxes.
QGroupBox* AppSettingsView::addSection(QWidget* form, std::string_view title) {
  auto* section = new QGroupBox(qtText(title), form);
  section->setObjectName(qtText(title));
  section->setCheckable(false);
  form->layout()->addWidget(section);
  sections_.push_back(section);
  return section;
}

void AppSettingsView::buildTavroApp(QGroupBox* section) {
  auto* layout = new QVBoxLayout(section);
  appRow_ = new QWidget(section);
  appRow_->setObjectName("tavroAppRow");
  auto* row = new QHBoxLayout(appRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* label = new QLabel("Tavro app", appRow_);
  auto* picker = new AppPicker(state_, appRow_);
  // A buddy takes the focus for its label and links the two for assistive tools.
  label->setBuddy(picker);
  auto* refresh = new QPushButton("Refresh", appRow_);
  refresh->setObjectName("refreshApps");
  refresh->setToolTip("Refresh");
  refresh->setAutoDefault(false);
  row->addWidget(label);
  row->addWidget(picker, 1);
  row->addWidget(refresh);
  layout->addWidget(appRow_);

  connect(refresh, &QPushButton::clicked, this, [this] { operations_.refreshApps(); });
  // Disabling the row disables everything in it, so neither the picker nor Refresh can be used
  // during a capture. appRow_ must be set before this runs.
  auto follow = [this] { appRow_->setEnabled(!state_.isCapturing()); };
  connect(&state_, &SessionState::isCapturingChanged, this, follow);
  follow();
}

void AppSettingsView::buildNames(QGroupBox* section) {
  auto* layout = new QFormLayout(section);
  layout->addRow("Tavro", NameFields::tavro(state_, section));
  layout->addRow("Me", NameFields::user(state_, section));
}

void AppSettingsView::buildAppearance(QGroupBox* section) {
  auto* layout = new QFormLayout(section);
  for (const auto& well : SettingsForm::colorWells) {
    auto* swatch = new ColorWell(qtText(well.label), section);
    swatch->setObjectName(qtText(well.label));
    swatch->setToolTip(qtText(well.help));
    const ColorProperty colour = colorProperty(well.field);
    // The state is set before the save is asked for, so the new colour is already in place when
    // saving starts. The member pointers are copied into the lambda, as the local they come from
    // ends with this pass of the loop.
    swatch->onPicked = [this, colour](const auto& picked) {
      (state_.*colour.set)(CaptionColorPicking::forWell(picked));
      operations_.saveCaptionColors();
    };
    // A change of any one colour refreshes all wells, which avoids a slot per colour.
    connect(&state_, colour.changed, this, &AppSettingsView::refreshColors);
    layout->addRow(qtText(well.label), swatch);
    // Added in the order of SettingsForm::colorWells, which refreshColors relies on to find each
    // well's field by index.
    wells_.push_back(swatch);
  }
  auto* reset = new QPushButton("Reset colors", section);
  reset->setObjectName("resetColors");
  reset->setToolTip("Reset colors");
  reset->setAutoDefault(false);
  // The wells are not touched here; they follow when the state signals its changed colours.
  connect(reset, &QPushButton::clicked, this, [this] { operations_.resetCaptionColors(); });
  auto* resetRow = new QHBoxLayout;
  resetRow->addWidget(reset);
  resetRow->addStretch(1);
  layout->addRow(resetRow);
  refreshColors();
}

// Bounded by the wells that exist, so it does nothing when the appearance section was not built.
void AppSettingsView::refreshColors() {
  for (size_t i = 0; i < wells_.size(); ++i) {
    const ColorProperty colour = colorProperty(SettingsForm::colorWells[i].field);
    wells_[i]->setColor((state_.*colour.get)());
  }
}

// Runs only when the section list holds the test section, so autoPunctuation_ is assigned only
// then.
void AppSettingsView::buildTestToggles(QGroupBox* section) {
  auto* layout = new QVBoxLayout(section);
  auto* badgeRow = new QHBoxLayout;
  badgeRow->setSpacing(6);
  auto* badge = new QLabel(qtText(SettingsForm::testBadge), section);
  badge->setObjectName("betaBadge");
  TextStyles::setFont(*badge, TextStyles::Font::caption2);
  TextStyles::setSecondary(*badge);
  badge->setStyleSheet(
      "QLabel { padding: 1px 5px; border-radius: 7px; background: rgba(128,128,128,0.16); }");
  auto* note = new QLabel(qtText(SettingsForm::testNote), section);
  TextStyles::setFont(*note, TextStyles::Font::caption);
  TextStyles::setSecondary(*note);
  badgeRow->addWidget(badge);
  badgeRow->addWidget(note);
  badgeRow->addStretch(1);
  layout->addLayout(badgeRow);

  autoPunctuation_ = new QCheckBox(qtText(SettingsForm::autoPunctuationTitle), section);
  autoPunctuation_->setObjectName("autoPunctuation");
  autoPunctuation_->setToolTip(qtText(SettingsForm::autoPunctuationHelp));
  layout->addWidget(autoPunctuation_);
  auto* after = new QLabel(qtText(SettingsForm::autoPunctuationNote), section);
  TextStyles::setFont(*after, TextStyles::Font::caption);
  TextStyles::setSecondary(*after);
  layout->addWidget(after);

  auto show = [this] {
    // setChecked emits toggled when the value changes, which would send the model's own value back
    // to it as if the user had clicked. The signals stay blocked until this function returns.
    const QSignalBlocker quiet(autoPunctuation_);
    autoPunctuation_->setChecked(state_.betaAutoPunctuation());
  };
  // The model decides what is stored and shown; the toggle then shows that.
  connect(autoPunctuation_, &QCheckBox::toggled, this, [this, show](bool on) {
    // Shown again even if no change signal comes. If the user ticks the box and the model keeps
    // false, show reads false and unticks it, without a second toggled.
    operations_.setAutoPunctuation(on);
    show();
  });
  // Covers changes that do not start at this checkbox.
  connect(&state_, &SessionState::betaAutoPunctuationChanged, this, show);
  show();
}

}  // namespace quillory
