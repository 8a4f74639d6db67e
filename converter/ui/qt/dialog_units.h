#pragma once
// Dialog units, as the window's layout is given in them: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
#include <QFontMetrics>
#include <QRect>

class DialogUnits {
 public:
  explicit DialogUnits(const QFontMetrics& metrics)
      : char_width_(metrics.horizontalAdvance(
                        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                    52.0),
        char_height_(metrics.height()) {}

  int x(int units) const { return static_cast<int>(units * char_width_ / 4.0 + 0.5); }
  int y(int units) const { return static_cast<int>(units * char_height_ / 8.0 + 0.5); }
  QRect rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
  }

 private:
  double char_width_;
  double char_height_;
};
