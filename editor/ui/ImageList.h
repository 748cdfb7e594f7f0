// The tree's state images: image 0 is fully transparent, image 1 the modification marker.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

class TImageList {
 public:
  TImageList();

  int Count() const { return static_cast<int>(images_.size()); }
  const QPixmap& Image(int index) const { return images_.at(index); }
  const QIcon& Icon(int index) const { return icons_.at(index); }

 private:
  QList<QPixmap> images_;
  QList<QIcon> icons_;
};

inline constexpr int kStateImageSize = 16;

// A 16 x 16 red circular arrow, painted here rather than taken from any icon set.
QPixmap PaintModifiedMarker();
