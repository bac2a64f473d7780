// The signal view on screen: lanes of a SignalPicture painted from one
// summary per pixel column, with a time axis above them and a status line
// below that names the mark or space under the pointer. The wheel and the
// "+" and "-" keys zoom, dragging and the arrow keys pan, Home shows all.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "windowing/signal_view.h"

class QtSignalView final : public QWidget, public SignalView {
 public:
  explicit QtSignalView(QWidget* parent);

  void show_picture(const SignalPicture* picture) override;
  void show_span(TimeSpan span) override;
  TimeSpan shown_span() const override { return span_; }

  // The pointer's place, as a mouse move there gives it (for the tests).
  void point_at(QPoint position);
  QString status_text() const { return status_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRect plot_area() const;       // the lanes, right of their names
  QRect lane_area(int lane) const;
  int lane_at(int y) const;      // -1 when none
  double time_at(double x) const;
  double x_at(double time_us) const;
  double us_per_pixel() const;

  void paint_axis(class QPainter& painter);
  void paint_marks(QPainter& painter, bool names);
  void paint_lane(QPainter& painter, int lane);
  void paint_run_labels(QPainter& painter, int lane, const QRect& area);
  void paint_status(QPainter& painter);

  const SignalPicture* picture_ = nullptr;
  TimeSpan span_{0, 1};
  std::vector<PixelSummary> columns_;
  std::vector<LevelRun> runs_;
  bool dragging_ = false;
  double drag_x_ = 0;
  TimeSpan drag_span_{0, 1};
  QString status_;
};
