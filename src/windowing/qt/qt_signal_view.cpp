#include "windowing/qt/qt_signal_view.h"

#include <string>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/cp1251.h"
#include "windowing/qt/qt_support.h"
#include "windowing/display_language.h"

namespace {

// Layout, in pixels.
constexpr int kNameWidth = 92;     // the lane names, left of the lanes
constexpr int kAxisHeight = 22;    // the time axis, above them
constexpr int kMarkStripHeight = 14;  // the names of the frames, between the axis and the lanes
constexpr int kStatusHeight = 18;  // the status line, below them
constexpr int kLaneGap = 5;
constexpr int kLevelInset = 6;     // between a lane's edge and its light or dark level
constexpr int kTickPixels = 70;    // the least room between two axis labels
constexpr int kMaxLabelledRuns = 600;  // runs beyond this many in view are not labelled

// Zoom steps.
constexpr double kWheelZoomPerNotch = 0.8;
constexpr double kKeyZoom = 0.5;
constexpr double kKeyPan = 0.125;  // of the span shown

QColor lane_colour(LaneLook look) { return QColor::fromRgb(lane_tint(look).rgb); }

const QColor kBackground(252, 252, 250);

// A mark's colour laid over the background once, so that its band is filled
// without blending, whatever its width.
QColor opaque_mark_colour(MarkKind kind) {
  const Tint tint = mark_tint(kind);
  const QColor c = QColor::fromRgb(tint.rgb);
  auto mix = [&](int over, int under) {
    return static_cast<int>(std::lround(over * tint.opacity + under * (1 - tint.opacity)));
  };
  return QColor(mix(c.red(), kBackground.red()), mix(c.green(), kBackground.green()),
                mix(c.blue(), kBackground.blue()));
}

// The view's own texts, in the language the window system shows.
QString from_cp1251(const char* text) { return to_qstring(shown_form(text != nullptr ? text : "").c_str()); }

}  // namespace

QtSignalView::QtSignalView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtSignalView::show_picture(const SignalPicture* picture) {
  picture_ = picture;
  if (picture_ != nullptr) span_ = kept_within(picture_->opening_span(), picture_->extent());
  status_.clear();
  update();
}

void QtSignalView::show_span(TimeSpan span) {
  if (picture_ == nullptr) return;
  span_ = kept_within(span, picture_->extent());
  update();
}

// ---------------------------------------------------------------- geometry

QRect QtSignalView::plot_area() const {
  const int top = kAxisHeight + kMarkStripHeight;
  return QRect(kNameWidth, top, std::max(1, width() - kNameWidth - 1), std::max(1, height() - top - kStatusHeight));
}

QRect QtSignalView::lane_area(int lane) const {
  const QRect plot = plot_area();
  const int lanes = std::max(1, picture_ != nullptr ? picture_->lane_count() : 1);
  const int pitch = plot.height() / lanes;
  return QRect(plot.left(), plot.top() + lane * pitch + kLaneGap / 2, plot.width(), pitch - kLaneGap);
}

int QtSignalView::lane_at(int y) const {
  if (picture_ == nullptr) return -1;
  for (int lane = 0; lane < picture_->lane_count(); ++lane)
    if (y >= lane_area(lane).top() && y <= lane_area(lane).bottom()) return lane;
  return -1;
}

double QtSignalView::us_per_pixel() const { return span_.length_us() / plot_area().width(); }

double QtSignalView::time_at(double x) const { return span_.first_us + (x - plot_area().left()) * us_per_pixel(); }

double QtSignalView::x_at(double time_us) const {
  return plot_area().left() + (time_us - span_.first_us) / us_per_pixel();
}

// ---------------------------------------------------------------- painting

void QtSignalView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  if (picture_ == nullptr || picture_->lane_count() == 0) {
    painter.setPen(Qt::darkGray);
    painter.drawText(rect(), Qt::AlignCenter, from_cp1251("Показать нечего: нет ни захвата, ни кода"_cp1251));
    painter.setPen(QColor(170, 170, 170));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  painter.fillRect(QRect(0, 0, kNameWidth, height()), QColor(238, 238, 234));
  paint_marks(painter, false);
  paint_axis(painter);
  for (int lane = 0; lane < picture_->lane_count(); ++lane) paint_lane(painter, lane);
  paint_marks(painter, true);
  paint_status(painter);
  painter.setPen(QColor(170, 170, 170));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QtSignalView::paint_axis(QPainter& painter) {
  const QRect plot = plot_area();
  const AxisTicks ticks = axis_ticks(span_, std::max(1, plot.width() / kTickPixels));
  const QFontMetrics fm(font());
  char label[32];
  for (int i = 0; i < ticks.count; ++i) {
    const double at = ticks.first_us + i * ticks.step_us;
    const int x = static_cast<int>(std::lround(x_at(at)));
    painter.setPen(QColor(225, 225, 220));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(x, kAxisHeight - 5, x, kAxisHeight - 1);
    format_tick(ticks, at, label, sizeof label);
    const QString text = from_cp1251(label);
    const int width = fm.horizontalAdvance(text);
    painter.drawText(std::clamp(x - width / 2, plot.left(), plot.right() - width), kAxisHeight - 7, text);
  }
  painter.setPen(QColor(150, 150, 150));
  painter.drawLine(plot.left(), kAxisHeight - 1, plot.right(), kAxisHeight - 1);
}

// The marks' bands lie beneath the lanes, their names and notes above them.
void QtSignalView::paint_marks(QPainter& painter, bool names) {
  const QRect plot = plot_area();
  const QFontMetrics fm(font());
  painter.save();
  painter.setClipRect(QRect(plot.left(), kAxisHeight, plot.width(), plot.bottom() - kAxisHeight + 1));
  for (int i = 0; i < picture_->mark_count(); ++i) {
    const PictureMark mark = picture_->mark(i);
    if (mark.span.last_us < span_.first_us || mark.span.first_us > span_.last_us) continue;
    const QRect band = mark.lane < 0 ? plot : lane_area(mark.lane);
    const double left = std::max<double>(plot.left(), x_at(mark.span.first_us));
    const double right = std::min<double>(plot.right(), x_at(mark.span.last_us));
    // Whole pixels: a band is then one plain fill.
    const int x0 = static_cast<int>(std::lround(left));
    const int width_px = std::max(1, static_cast<int>(std::lround(right)) - x0);
    if (!names) {
      painter.fillRect(QRect(x0, band.top(), width_px, band.height()), opaque_mark_colour(mark.kind));
      continue;
    }
    if (mark.text == nullptr || mark.text[0] == '\0') continue;
    // A frame's name in the strip above the lanes; the worst entry's note at the top of its lane.
    const QString text = from_cp1251(mark.text);
    const int width = fm.horizontalAdvance(text);
    const double x = std::clamp(left + 2, static_cast<double>(plot.left() + 2),
                                std::max<double>(plot.left() + 2, plot.right() - width - 2));
    if (mark.kind == MarkKind::Worst) {
      const QRectF note(x - 2, band.top(), width + 4, fm.height());
      painter.fillRect(note, QColor(255, 255, 255, 200));
      painter.setPen(QColor(175, 20, 20));
      painter.drawText(note, Qt::AlignCenter, text);
    } else {
      painter.fillRect(QRect(x0, kAxisHeight + 1, width_px, kMarkStripHeight - 1), opaque_mark_colour(mark.kind));
      painter.setPen(QColor(110, 85, 20));
      painter.drawText(QPointF(x, kAxisHeight + fm.ascent()), text);
    }
  }
  painter.restore();
}

void QtSignalView::paint_lane(QPainter& painter, int lane) {
  const QRect area = lane_area(lane);
  const LaneInfo info = picture_->lane_info(lane);
  const QColor colour = lane_colour(info.look);

  painter.fillRect(QRect(3, area.top() + kLevelInset, 3, area.height() - 2 * kLevelInset), colour);
  painter.setPen(QColor(60, 60, 60));
  painter.drawText(QRect(10, area.top(), kNameWidth - 12, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   from_cp1251(info.name));
  painter.setPen(QColor(232, 232, 228));
  painter.drawLine(area.left(), area.bottom() + kLaneGap / 2, area.right(), area.bottom() + kLaneGap / 2);
  painter.save();
  painter.setClipRect(area);

  columns_.resize(static_cast<std::size_t>(area.width()));
  picture_->summarise(lane, span_.first_us, us_per_pixel(), columns_);
  const int high = area.top() + kLevelInset;
  const int low = area.bottom() - kLevelInset;

  // Runs of columns of one kind, each drawn at once: light filled under its
  // level line, dark as its level line, and where the level changes within
  // every column (a carrier, noise) a solid band.
  enum class Kind { None, Light, Dark, Both };
  auto kind_of = [](const PixelSummary& s) {
    return s.light && s.dark ? Kind::Both : s.light ? Kind::Light : s.dark ? Kind::Dark : Kind::None;
  };
  QColor fill = colour;
  fill.setAlphaF(static_cast<float>(lane_tint(info.look).opacity));
  std::vector<QLine> lines;
  Kind previous = Kind::None;
  for (std::size_t c = 0; c < columns_.size();) {
    const Kind kind = kind_of(columns_[c]);
    std::size_t end = c + 1;
    while (end < columns_.size() && kind_of(columns_[end]) == kind) ++end;
    const int x0 = area.left() + static_cast<int>(c);
    const int x1 = area.left() + static_cast<int>(end);
    const QRect band(x0, high, x1 - x0, low - high + 1);
    switch (kind) {
      case Kind::Light:
        painter.fillRect(band, fill);
        lines.emplace_back(x0, high, x1, high);
        break;
      case Kind::Dark:
        lines.emplace_back(x0, low, x1, low);
        break;
      case Kind::Both:
        painter.fillRect(band, colour);
        break;
      case Kind::None:
        break;
    }
    // An edge between two columns of one level each.
    if ((previous == Kind::Light && kind == Kind::Dark) || (previous == Kind::Dark && kind == Kind::Light))
      lines.emplace_back(x0, high, x0, low);
    previous = kind;
    c = end;
  }
  painter.setPen(QPen(colour, 1));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  paint_run_labels(painter, lane, area);
  painter.restore();
}

// Where runs are wide enough: their lengths (bits: their digits and the cells' edges).
void QtSignalView::paint_run_labels(QPainter& painter, int lane, const QRect& area) {
  const LaneInfo info = picture_->lane_info(lane);
  if (info.look == LaneLook::Capture) return;
  runs_.resize(kMaxLabelledRuns);
  const std::size_t total = picture_->runs_in(lane, span_, runs_);
  if (total > runs_.size()) return;
  QFont small = font();
  small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
  painter.setFont(small);
  const QFontMetrics fm(small);
  painter.setPen(lane_colour(info.look).darker(160));
  for (std::size_t i = 0; i < total; ++i) {
    const LevelRun& run = runs_[i];
    const double left = x_at(run.start_us);
    const double right = x_at(run.end_us);
    if (info.look == LaneLook::Bits) {
      if (right - left >= 3 && left >= area.left())
        painter.drawLine(QPointF(left, area.bottom() - 3), QPointF(left, area.bottom()));
      const QString digit = run.light ? QStringLiteral("1") : QStringLiteral("0");
      if (right - left >= fm.horizontalAdvance(digit) + 4)
        painter.drawText(QRectF(left, area.top(), right - left, area.height()), Qt::AlignCenter, digit);
      continue;
    }
    const QString length = QString::number(std::lround(run.end_us - run.start_us));
    const double shown_left = std::max<double>(left, area.left());
    const double shown_right = std::min<double>(right, area.right());
    if (shown_right - shown_left < fm.horizontalAdvance(length) + 6) continue;
    // A mark's length inside it, a space's along the dark level.
    const QRectF room(shown_left, area.top() + kLevelInset, shown_right - shown_left,
                      area.height() - 2 * kLevelInset - (run.light ? 0 : 2));
    painter.drawText(room, Qt::AlignHCenter | (run.light ? Qt::AlignVCenter : Qt::AlignBottom), length);
  }
  painter.setFont(font());
}

void QtSignalView::paint_status(QPainter& painter) {
  const QRect line(kNameWidth + 2, height() - kStatusHeight, width() - kNameWidth - 6, kStatusHeight);
  painter.fillRect(QRect(0, height() - kStatusHeight, width(), kStatusHeight), QColor(238, 238, 234));
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, status_);
  painter.setPen(QColor(120, 120, 120));
  if (status_.isEmpty())
    painter.drawText(line, Qt::AlignVCenter | Qt::AlignRight,
                     from_cp1251("колесо, + и -: масштаб; тянуть, стрелки: сдвиг; Home: весь сигнал"_cp1251));
  char length[32];
  format_duration(span_.length_us(), length, sizeof length);
  painter.drawText(QRect(4, height() - kStatusHeight, kNameWidth - 6, kStatusHeight), Qt::AlignVCenter,
                   from_cp1251(length));
}

// ---------------------------------------------------------------- input

void QtSignalView::point_at(QPoint position) {
  status_.clear();
  if (picture_ != nullptr && plot_area().contains(position)) {
    const double at = time_at(position.x());
    const int lane = lane_at(position.y());
    char text[160];
    LevelRun run{};
    if (lane >= 0 && picture_->run_at(lane, at, run)) {
      format_run(picture_->lane_info(lane), run, text, sizeof text);
    } else {
      std::snprintf(text, sizeof text, "%.3f %s", at / 1000, shown_form("мс"_cp1251).c_str());
    }
    status_ = from_cp1251(text);
    for (int i = 0; i < picture_->mark_count(); ++i) {
      const PictureMark mark = picture_->mark(i);
      if (mark.kind == MarkKind::Worst && mark.lane == lane && at >= mark.span.first_us && at < mark.span.last_us)
        status_ += QStringLiteral("; ") + from_cp1251(mark.text);
    }
  }
  update();
}

void QtSignalView::wheelEvent(QWheelEvent* event) {
  if (picture_ == nullptr) return;
  const double notches = event->angleDelta().y() / 120.0;
  span_ = zoomed_span(span_, time_at(event->position().x()), std::pow(kWheelZoomPerNotch, notches),
                      picture_->extent());
  point_at(event->position().toPoint());
  event->accept();
}

void QtSignalView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  drag_x_ = event->position().x();
  drag_span_ = span_;
}

void QtSignalView::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && picture_ != nullptr) {
    const double moved_px = event->position().x() - drag_x_;
    span_ = panned_span(drag_span_, -moved_px * drag_span_.length_us() / plot_area().width(), picture_->extent());
  }
  point_at(event->position().toPoint());
}

void QtSignalView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void QtSignalView::leaveEvent(QEvent*) {
  status_.clear();
  update();
}

void QtSignalView::keyPressEvent(QKeyEvent* event) {
  if (picture_ == nullptr) return QWidget::keyPressEvent(event);
  const double centre = 0.5 * (span_.first_us + span_.last_us);
  const TimeSpan extent = picture_->extent();
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      span_ = zoomed_span(span_, centre, kKeyZoom, extent);
      break;
    case Qt::Key_Minus:
      span_ = zoomed_span(span_, centre, 1 / kKeyZoom, extent);
      break;
    case Qt::Key_Left:
      span_ = panned_span(span_, -kKeyPan * span_.length_us(), extent);
      break;
    case Qt::Key_Right:
      span_ = panned_span(span_, kKeyPan * span_.length_us(), extent);
      break;
    case Qt::Key_Home:
      span_ = kept_within(extent, extent);
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  update();
}
