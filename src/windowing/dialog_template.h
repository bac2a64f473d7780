// Dialog templates: what a dialog looks like, as plain constant data.
//
// Places and sizes are in dialog units, as on the original platform: a
// horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its character height. The backends read the
// templates; no code builds a dialog control by control.
#pragma once

#include <cstdint>
#include <string_view>

enum class ControlKind {
  Button,
  DefaultButton,
  Label,
  Edit,            // single line, scrolls horizontally
  MultiLineEdit,   // several lines, vertical scroll bar
  ListBox,         // see the List* styles
  ComboBox,        // an edit part with a drop-down list
  DropDownList,    // a drop-down list without an edit part
  CheckBox,        // changes its own mark when clicked
  RadioButton,     // marks itself and clears the others of its group when clicked
  GroupBox,
  Icon,            // text names the icon resource, such as "107"
};

// Style bits; a control has only the ones that apply to its kind.
enum ControlStyle : std::uint32_t {
  kStyleNone = 0,
  kStyleSorted = 1u << 0,      // a list that keeps its entries sorted
  kStyleNotify = 1u << 1,      // a list box that reports selection changes and double-clicks
  kStyleVScroll = 1u << 2,     // a vertical scroll bar
  kStyleGroupStart = 1u << 3,  // the first control of a group (radio groups, tab groups)
  kStyleWrap = 1u << 4,        // a caption that may wrap onto a second line
  kStyleProgramTexts = 1u << 5,  // a list box or combo box whose entries are the program's own texts
  kStyleSignalView = 1u << 6,  // a label whose room a signal view fills (windowing/signal_view.h)
  kStyleFollowEnd = 1u << 7,   // a multi-line field that shows its newest line whenever its text is set
};

// The control number of labels and frames that no code addresses.
inline constexpr int kNoControlId = -1;

struct ControlTemplate {
  ControlKind kind;
  int id;
  const char* text;  // code page 1251
  int x, y, width, height;
  std::uint32_t style;
  // What the control shows when the pointer rests on it (code page 1251, in
  // the interface's language as every caption); none when null.
  const char* tooltip = nullptr;
};

struct DialogTemplate {
  int id;
  const char* caption;  // code page 1251
  int x, y;             // place relative to the owner's client area (0, 0: the backend centres it)
  int width, height;
  const char* font;
  int font_points;
  const ControlTemplate* controls;  // in tab order
  int control_count;
};

// Whether the control shows the program's own texts, which appear in the
// interface language (windowing/display_language.h): captions, the entries of
// drop-down lists and of lists styled so. Edit fields and the other lists show
// the user's texts (names, codes, the log) as they are.
bool shows_program_texts(const ControlTemplate& control);

// The radio group of radio button id: the run of radio buttons around it in
// tab order, broken by any other kind of control or by a control that starts a
// group. Indices [first, end) of the template's controls; empty without id.
struct ControlRange {
  int first, end;
};
ControlRange radio_group_of(const DialogTemplate& dialog, int id);

// The order of a sorted list: case-insensitive for ASCII letters, bytes otherwise.
bool list_sorts_before(std::string_view a, std::string_view b);

// Icon resources, which icon controls name by number in their text ("107").
// The program registers its icons at start; a backend looks them up to draw.
struct IconImage {
  int width, height;
  const std::uint32_t* palette;  // 16 colours, 0xAARRGGBB
  const std::uint8_t* pixels;    // width * height palette indices, row by row from the top
};

struct IconResource {
  int id;
  const IconImage* images;  // the sizes the icon comes in, such as 32 x 32 and 16 x 16
  int image_count;
};

void register_icon(const IconResource& icon);
const IconResource* find_icon(int id);  // null when none is registered under id
