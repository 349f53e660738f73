// Writes the application icon as <folder>/<N>x<N>/apps/quillory.png at every installed size.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "app/app_icon.h"

// Exits with 2 on a wrong argument count and with 1 at the first icon that fails, leaving the
// smaller ones written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (const int size : quillory::AppIcon::sizes) {
    // Both %2 take the size: folder "out" and size 16 give "out/16x16/apps".
    const QString apps = QString("%1/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(apps) ||
        !quillory::AppIcon::image(size).save(apps + "/quillory.png", "PNG")) {
      std::fprintf(stderr, "could not write the %dx%d icon under %s\n", size, size, argv[1]);
      return 1;
    }
  }
  return 0;
}
