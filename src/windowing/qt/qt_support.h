// What the Qt dialogs need besides widgets: text conversion, dialog units and
// the font they come from, the fit of captions, icons and file filters.
#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "windowing/dialog_template.h"

// Code page 1251 bytes to what the widgets show, and back ("?" where the code page lacks one).
QString to_qstring(std::string_view cp1251);
std::string to_cp1251(const QString& text);
// One of the program's own texts as it is shown, in the interface language.
QString to_shown_qstring(std::string_view cp1251);

// Copies at most size - 1 bytes and terminates (nothing when size is 0).
std::size_t copy_bounded(std::string_view text, char* buffer, std::size_t size);

// The font of a dialog and its dialog units, as the original platform derives
// them: the average width of "A".."Z" and "a".."z", and the character height.
struct DialogMetrics {
  QFont font;
  int average_width = 0;
  int height = 0;

  int x(int units) const { return (units * average_width + 2) / 4; }
  int y(int units) const { return (units * height + 4) / 8; }
  // A control's place in the dialog's client area; a combo box gets the height
  // of its closed box, the template's height being that of the dropped list.
  QRect rect(const ControlTemplate& control) const;
  int closed_combo_height() const { return height + 8; }
};

DialogMetrics metrics_of(const QFont& font);

// The first available sans font, near the template's size, in which every
// caption of the dialog fits its control.
DialogMetrics choose_dialog_font(const DialogTemplate& dialog);

// Why a caption does not fit its control of that kind, style and place; empty when it fits.
QString caption_misfit(ControlKind kind, std::uint32_t style, const QRect& rect,
                       const QString& caption, const DialogMetrics& metrics);

class QComboBox;
class QStyle;

// The style of every dialog: Qt's Fusion, with combo boxes whose arrow is as
// narrow as a scroll bar, which leaves their text the room it has on the
// original platform.
QStyle* make_dialog_style();

// The room a combo box gives the text of its closed box.
int combo_text_room(const QComboBox& combo);

// The font for the entries of a dialog's drop-down lists: the dialog font, or
// the narrowest step away from it in which the widest entry fits its list.
QFont fitting_list_font(const DialogMetrics& metrics, const std::vector<const QComboBox*>& lists);

// One image of an icon, its palette's transparent entries transparent.
QImage icon_image(const IconImage& image);
// The image of an icon resource nearest the usual 32 x 32; null when there is none.
QPixmap icon_pixmap(const IconResource* icon);

// The description and pattern pairs of a file dialog request as Qt name filters.
QStringList qt_name_filters(const char* filter);
