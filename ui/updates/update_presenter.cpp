/*
 * Turns the result of an update check into a message box. The result's kind picks the icon, the
 * text and the buttons, and the box is then opened without waiting for an answer. From there the
 * box lives on its own: a click may hand the page to the caller's function, and closing it frees
 * it.
 */
#include "ui/updates/update_presenter.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/updates/updater.h"

namespace quillory::UpdatePresenter {

void present(QWidget* parent, const UpdateCheckResult& result, const std::string& currentVersion,
             const std::function<void(const QUrl&)>& openURL) {
  // On the heap because it outlives this call; WA_DeleteOnClose below frees it once it is closed.
  auto* box = new QMessageBox(parent);
  box->setObjectName("updateResult");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle("Software Update");
  switch (result.kind) {
    case UpdateCheckResult::Kind::newerVersion: {
      box->setIcon(QMessageBox::Information);
      box->setText(QString("Quillory %1 is available.").arg(QString::fromStdString(result.version)));
      box->setInformativeText(
          QString("You have %1. The page of the new version tells how to get it.")
              .arg(QString::fromStdString(currentVersion)));
      QPushButton* open = box->addButton("Open Page", QMessageBox::AcceptRole);
      box->addButton("Later", QMessageBox::RejectRole);
      const QUrl page(QString::fromStdString(result.pageURL));
      // The function and the page are captured by value, since the click comes after present has
      // returned and its reference parameters may be gone.
      QObject::connect(open, &QPushButton::clicked, box, [openURL, page] {
        if (openURL) openURL(page);
      });
      break;
    }
    case UpdateCheckResult::Kind::upToDate:
      box->setIcon(QMessageBox::Information);
      box->setText("You're up to date.");
      box->setInformativeText(QString("Quillory %1 is the newest version.")
                                  .arg(QString::fromStdString(currentVersion)));
      box->addButton(QMessageBox::Ok);
      break;
    case UpdateCheckResult::Kind::failed:
      box->setIcon(QMessageBox::Warning);
      box->setText(QString::fromStdString(result.message));
      box->addButton(QMessageBox::Ok);
      break;
  }
  // open() returns at once, unlike exec(), so no nested event loop runs here.
  box->open();
}

}  // namespace quillory::UpdatePresenter
