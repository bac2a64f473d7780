#include "windowing/qt/qt_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "text/cp1251.h"
#include "windowing/display_language.h"

QString to_qstring(std::string_view cp1251) {
  return QString::fromStdString(cp1251_to_utf8(cp1251));
}

std::string to_cp1251(const QString& text) { return utf8_to_cp1251(text.toStdString()); }

QString to_shown_qstring(std::string_view cp1251) { return to_qstring(shown_form(cp1251)); }

std::size_t copy_bounded(std::string_view text, char* buffer, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

// ---------------------------------------------------------------- dialog units

QRect DialogMetrics::rect(const ControlTemplate& control) const {
  int pixel_height = y(control.height);
  if (control.kind == ControlKind::ComboBox || control.kind == ControlKind::DropDownList)
    pixel_height = std::min(pixel_height, closed_combo_height());
  return QRect(x(control.x), y(control.y), x(control.width), pixel_height);
}

DialogMetrics metrics_of(const QFont& font) {
  const QFontMetrics fm(font);
  const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogMetrics m;
  m.font = font;
  m.average_width = (alphabet / 26 + 1) / 2;  // rounded, as the original platform rounds
  m.height = fm.height();
  return m;
}

namespace {

QString plain_caption(QString caption) {
  // A single "&" marks the mnemonic and takes no room; "&&" shows one "&".
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return caption;
}

QString too_small(const char* what, int room, int need) {
  return QStringLiteral("%1: room %2 px, needs %3 px").arg(QLatin1String(what)).arg(room).arg(need);
}

// The room a button-like control leaves its caption, as the style lays it out.
QRect caption_room(ControlKind kind, const QRect& rect, const QString& caption, const QFont& font) {
  QStyleOptionButton option;
  option.rect = QRect(QPoint(0, 0), rect.size());
  option.text = caption;
  option.fontMetrics = QFontMetrics(font);
  option.direction = Qt::LeftToRight;
  option.state = QStyle::State_Enabled;
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (kind == ControlKind::CheckBox) element = QStyle::SE_CheckBoxContents;
  if (kind == ControlKind::RadioButton) element = QStyle::SE_RadioButtonContents;
  if (kind == ControlKind::DefaultButton) option.features = QStyleOptionButton::DefaultButton;
  return QApplication::style()->subElementRect(element, &option, nullptr);
}

}  // namespace

QString caption_misfit(ControlKind kind, std::uint32_t style, const QRect& rect,
                       const QString& caption, const DialogMetrics& metrics) {
  const QFontMetrics fm(metrics.font);
  const QString text = plain_caption(caption);
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::Label: {
      if (text.isEmpty()) return {};
      const QRect room = kind == ControlKind::Label ? QRect(QPoint(0, 0), rect.size())
                                                    : caption_room(kind, rect, text, metrics.font);
      if (style & kStyleWrap) {
        const int need = fm.boundingRect(room, Qt::TextWordWrap, text).height();
        if (need > room.height()) return too_small("wrapped height", room.height(), need);
        const int longest_word = [&] {
          int widest = 0;
          for (const QString& word : text.split(QLatin1Char(' ')))
            widest = std::max(widest, fm.horizontalAdvance(word));
          return widest;
        }();
        if (longest_word > room.width()) return too_small("width of a word", room.width(), longest_word);
        return {};
      }
      const int need = fm.horizontalAdvance(text);
      if (need > room.width()) return too_small("width", room.width(), need);
      if (fm.height() > room.height()) return too_small("height", room.height(), fm.height());
      return {};
    }
    case ControlKind::GroupBox: {
      QStyleOptionGroupBox option;
      option.rect = QRect(QPoint(0, 0), rect.size());
      option.text = text;
      option.fontMetrics = fm;
      option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
      const int room = QApplication::style()
                           ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, nullptr)
                           .width();
      const int need = fm.horizontalAdvance(text) + 4;  // the gap in the frame around it
      if (need > room) return too_small("title width", room, need);
      return {};
    }
    case ControlKind::Edit:
    case ControlKind::MultiLineEdit:
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
      // A field must show one line of text inside its frame.
      const int need = fm.height() + 4;
      if (need > rect.height()) return too_small("line height", rect.height(), need);
      return {};
    }
    case ControlKind::ListBox:
      return {};
    case ControlKind::Icon: {
      const int id = std::atoi(caption.toLatin1().constData());
      if (!find_icon(id)) return QStringLiteral("icon %1 is not registered").arg(id);
      return {};
    }
  }
  return {};
}

namespace {

// Families in order of preference where the template's font is missing: sans
// faces with Cyrillic whose proportions suit the original layouts.
constexpr const char* kFallbackFamilies[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans",
                                             "FreeSans", "Arial"};

bool every_caption_fits(const DialogTemplate& dialog, const DialogMetrics& metrics) {
  for (int i = 0; i < dialog.control_count; ++i) {
    const ControlTemplate& c = dialog.controls[i];
    if (c.kind == ControlKind::Icon) continue;  // the font does not matter to an icon
    if (!caption_misfit(c.kind, c.style, metrics.rect(c), to_shown_qstring(c.text ? c.text : ""), metrics)
             .isEmpty())
      return false;
  }
  return true;
}

}  // namespace

DialogMetrics choose_dialog_font(const DialogTemplate& dialog) {
  const QStringList installed = QFontDatabase::families();
  QStringList families;
  if (dialog.font && installed.contains(QString::fromLatin1(dialog.font)))
    families << QString::fromLatin1(dialog.font);
  for (const char* family : kFallbackFamilies)
    if (installed.contains(QString::fromLatin1(family))) families << QString::fromLatin1(family);
  families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();

  const double points = dialog.font_points > 0 ? dialog.font_points : 8;
  const double sizes[] = {points, points + 0.5, points - 0.5, points + 1, points - 1};
  DialogMetrics first;
  for (const QString& family : families) {
    for (double size : sizes) {
      QFont font(family);
      font.setPointSizeF(size);
      font.setStyleHint(QFont::SansSerif);
      const DialogMetrics metrics = metrics_of(font);
      if (first.height == 0) first = metrics;
      if (every_caption_fits(dialog, metrics)) return metrics;
    }
  }
  return first;  // nothing fits: the preferred font, and the misfits are reported
}

// ---------------------------------------------------------------- style, lists

namespace {

// Fusion, with two parts drawn as on the original platform: a combo box's
// arrow as narrow as a scroll bar, and a group box's line through the middle
// of its title, so that the controls just below the title stay clear of it.
class DialogStyle final : public QProxyStyle {
 public:
  DialogStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    if (control == CC_GroupBox) return group_box_part(option, part, widget);
    if (control != CC_ComboBox) return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect r = option->rect;
    const int arrow = pixelMetric(PM_ScrollBarExtent, option, widget);
    const int frame = 2;
    QRect part_rect;
    switch (part) {
      case SC_ComboBoxArrow:
        part_rect = QRect(r.right() - frame - arrow + 1, r.top(), arrow + frame, r.height());
        break;
      case SC_ComboBoxEditField:
        part_rect = QRect(r.left() + frame + 1, r.top() + frame, r.width() - arrow - 2 * frame - 2,
                          r.height() - 2 * frame);
        break;
      default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    return visualRect(option->direction, r, part_rect);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameGroupBox) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    // An etched line, dark with a light one beside it, right on the given rectangle.
    const QRect r = option->rect.adjusted(0, 0, -2, -2);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(option->palette.window().color().darker(140));
    painter->drawRect(r);
    painter->setPen(option->palette.light().color());
    painter->drawRect(r.translated(1, 1));
    painter->restore();
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // The frame leaves a gap where the title stands.
    QStyleOptionGroupBox frame = *box;
    frame.subControls = box->subControls & SC_GroupBoxFrame;
    const QRect title = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(title)));
    QProxyStyle::drawComplexControl(control, &frame, painter, widget);
    painter->restore();
    QStyleOptionGroupBox rest = *box;
    rest.subControls = box->subControls & ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
  }

 private:
  QRect group_box_part(const QStyleOptionComplex* option, SubControl part, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box) return QProxyStyle::subControlRect(CC_GroupBox, option, part, widget);
    const QRect r = option->rect;
    const int line = option->fontMetrics.height();
    const int indent = line / 2 + 2;
    switch (part) {
      case SC_GroupBoxFrame:
        return r.adjusted(0, line / 2, 0, 0);
      case SC_GroupBoxContents:
        return r.adjusted(2, line, -2, -2);
      case SC_GroupBoxLabel: {
        const int width = std::min(option->fontMetrics.horizontalAdvance(box->text) + 4, r.width() - 2 * indent);
        return visualRect(option->direction, r, QRect(r.left() + indent, r.top(), std::max(0, width), line));
      }
      default:
        return QRect();  // no check box
    }
  }
};

}  // namespace

QStyle* make_dialog_style() { return new DialogStyle; }

int combo_text_room(const QComboBox& combo) {
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.rect = combo.rect();
  option.editable = combo.isEditable();
  const QRect field =
      combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
  return field.width() - 2;  // the label keeps a pixel from each side
}

QFont fitting_list_font(const DialogMetrics& metrics, const std::vector<const QComboBox*>& lists) {
  std::vector<QFont> steps{metrics.font};
  QFont condensed = metrics.font;
  condensed.setFamily(metrics.font.family() + QStringLiteral(" Condensed"));
  if (QFontDatabase::families().contains(condensed.family())) steps.push_back(condensed);
  for (double smaller : {0.5, 1.0, 1.5}) {
    QFont font = steps.back();
    font.setPointSizeF(metrics.font.pointSizeF() - smaller);
    steps.push_back(font);
  }
  for (const QFont& font : steps) {
    const QFontMetrics fm(font);
    bool fits = true;
    for (const QComboBox* list : lists)
      for (int i = 0; i < list->count() && fits; ++i)
        fits = fm.horizontalAdvance(list->itemText(i)) <= combo_text_room(*list);
    if (fits) return font;
  }
  return metrics.font;  // nothing helps: the misfit shows, and is reported
}

// ---------------------------------------------------------------- icons, filters

QImage icon_image(const IconImage& source) {
  QImage image(source.width, source.height, QImage::Format_ARGB32);
  for (int row = 0; row < source.height; ++row)
    for (int column = 0; column < source.width; ++column) {
      const std::uint8_t index = source.pixels[row * source.width + column] & 0x0F;
      image.setPixel(column, row, source.palette[index]);
    }
  return image;
}

QPixmap icon_pixmap(const IconResource* icon) {
  if (!icon || icon->image_count <= 0) return {};
  const IconImage* best = &icon->images[0];
  for (int i = 1; i < icon->image_count; ++i)
    if (std::abs(icon->images[i].width - 32) < std::abs(best->width - 32)) best = &icon->images[i];
  return QPixmap::fromImage(icon_image(*best));
}

QStringList qt_name_filters(const char* filter) {
  QStringList filters;
  if (!filter) return filters;
  for (const char* entry = filter; *entry;) {
    const QString description = to_shown_qstring(entry);
    entry += std::strlen(entry) + 1;
    const QString pattern = to_qstring(entry);
    if (*entry) entry += std::strlen(entry) + 1;

    // The original separates patterns with ";" and "*.*" matches every file.
    QStringList patterns;
    for (QString p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");

    // Qt takes the patterns from the parentheses that end the text, so a
    // description that already shows its pattern there gets Qt's form of it.
    QString shown = description.trimmed();
    const QString own = QStringLiteral("(%1)").arg(pattern);
    if (shown.endsWith(own)) shown = shown.left(shown.size() - own.size()).trimmed();
    const QString qt_patterns = QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
    filters << (shown.isEmpty() ? qt_patterns : shown + QLatin1Char(' ') + qt_patterns);
  }
  return filters;
}
