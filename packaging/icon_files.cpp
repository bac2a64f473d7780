// Writes the program's icon as the PNG files of the desktop's icon theme:
//   vantrel-icon-files FOLDER   ->  FOLDER/NxN/vantrel.png for N = 16, 32, 64, 128
// 16 and 32 are the icon's own images; 64 and 128 are the 32 x 32 one enlarged,
// each of its pixels a square, so that it stays sharp.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

#include "app/program_icon.h"
#include "windowing/qt/qt_support.h"

namespace {

bool write(const QImage& image, const QString& folder) {
  const QString size_folder = QStringLiteral("%1/%2x%3").arg(folder).arg(image.width()).arg(image.height());
  const QString path = size_folder + QStringLiteral("/vantrel.png");
  if (QDir().mkpath(size_folder) && image.save(path, "PNG")) return true;
  std::fprintf(stderr, "vantrel-icon-files: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vantrel-icon-files FOLDER\n", stderr);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool written = true;
  for (int i = 0; i < kProgramIcon.image_count; ++i) {
    const QImage image = icon_image(kProgramIcon.images[i]);
    written = write(image, folder) && written;
    if (image.width() != 32) continue;
    for (int scale : {2, 4})
      written = write(image.scaled(32 * scale, 32 * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation), folder) &&
                written;
  }
  return written ? 0 : 1;
}
