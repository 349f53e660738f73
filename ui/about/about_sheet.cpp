/*
 * Builds the whole About dialog in its constructor as one column: labels filled from
 * AboutSheetText, a flat button for each link, and a footer with the Done button. Nothing is
 * refreshed later, so the sheet keeps showing the BuildInfo it was constructed with. A link click
 * leaves through the openURL callback, while Done closes the dialog through accept.
 */
#include "ui/about/about_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/about/about_sheet_text.h"
#include "ui/forms/screen_fit.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"

namespace quillory {

namespace {

// The format is fixed because a QLabel otherwise detects rich text by itself, and markup in a
// version or commit string would be rendered instead of shown.
QLabel* plainLabel(const QString& shown, QWidget* parent) {
  auto* label = new QLabel(shown, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

AboutSheet::AboutSheet(const BuildInfo& build, std::function<void(const QUrl&)> openURL,
                       QWidget* parent)
    : QDialog(parent) {
  setObjectName("aboutSheet");
  setWindowTitle("About Quillory");
  setMinimumWidth(ScreenFit::capped(QSize(420, 0)).width());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);

  auto* name = plainLabel(qtText(AboutSheetText::productName), this);
  TextStyles::setFont(*name, TextStyles::Font::title2);
  column->addWidget(name);
  auto* version = plainLabel(QString::fromStdString(AboutSheetText::versionLine(build)), this);
  version->setObjectName("version");
  column->addWidget(version);
  auto* commit = plainLabel(QString::fromStdString(AboutSheetText::commitLine(build)), this);
  commit->setObjectName("commit");
  TextStyles::setFont(*commit, TextStyles::Font::monospaced);
  commit->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(commit);
  auto* description = plainLabel(qtText(AboutSheetText::description), this);
  description->setWordWrap(true);
  TextStyles::setSecondary(*description);
  column->addWidget(description);

  for (const auto& link : AboutSheetText::links(build)) {
    auto* button = new QPushButton(QString::fromStdString(link.title), this);
    button->setObjectName(QString::fromStdString(link.title));
    button->setFlat(true);
    // Push buttons in a dialog are auto-default, so a focused link would take Return away from
    // Done.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QPushButton { color: palette(link); text-decoration: underline; border: none;"
        " padding: 0; text-align: left; }"
        "QPushButton:disabled { color: palette(mid); text-decoration: none; }");
    // A disabled button emits no clicked, so an address that fails isWebAddress does not reach
    // openURL.
    button->setEnabled(link.enabled);
    if (link.enabled) button->setToolTip(QString::fromStdString(link.address));
    // Converted here and captured by value together with openURL, because a click comes long after
    // the loop variable, and perhaps build, are gone.
    const QUrl address(QString::fromStdString(link.address));
    connect(button, &QPushButton::clicked, this, [openURL, address] {
      if (openURL) openURL(address);
    });
    column->addWidget(button, 0, Qt::AlignLeft);
  }

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  auto* done = new QPushButton("Done", this);
  done->setObjectName("done");
  done->setDefault(true);
  footer->addWidget(done);
  column->addLayout(footer);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  // Done with the mouse or Return has the focus by default.
  done->setFocus();
}

}  // namespace quillory
