#include "view/svg_plot.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "text/cp1251.h"
#include "windowing/display_language.h"

namespace {

// Layout, in SVG user units (pixels at 100 %).
constexpr double kWidth = 1200;
constexpr double kNameWidth = 110;
constexpr double kRightMargin = 14;
constexpr double kTitleHeight = 22;
constexpr double kAxisHeight = 26;
constexpr double kMarkStripHeight = 14;  // the names of the frames, between the axis and the lanes
constexpr double kNoteCharWidth = 6.5;   // about, at the font size of the notes
constexpr double kLaneHeight = 64;
constexpr double kLaneGap = 8;
constexpr double kLevelInset = 8;
constexpr double kBottomMargin = 12;
constexpr double kTickRoom = 100;  // the least room between two axis labels
// A lane with more runs than this in the span is drawn from per-pixel summaries.
constexpr std::size_t kMaxShapesPerLane = 200000;
constexpr double kDigitRoom = 9;    // a bit cell this wide shows its digit
constexpr double kLengthRoom = 34;  // a mark or space this wide shows its length

const char* look_name(LaneLook look) {
  switch (look) {
    case LaneLook::Capture:
      return "capture";
    case LaneLook::Envelope:
      return "envelope";
    case LaneLook::Bits:
      return "bits";
    case LaneLook::Code:
      return "code";
    case LaneLook::Replay:
      return "replay";
  }
  return "lane";
}

// "#rrggbb" and its opacity, as SVG attributes.
std::string tint_attributes(const Tint& tint, const char* opacity_name) {
  char text[64];
  std::snprintf(text, sizeof text, "fill=\"#%06x\" %s=\"%.2f\"", static_cast<unsigned>(tint.rgb), opacity_name,
                tint.opacity);
  return text;
}

const char* mark_class(MarkKind kind) {
  switch (kind) {
    case MarkKind::Frame:
      return "frame";
    case MarkKind::KeyFrame:
      return "frame key";
    case MarkKind::RepeatFrame:
      return "frame repeat";
    case MarkKind::Worst:
      return "worst";
  }
  return "mark";
}

// UTF-8 as XML character data; what is not UTF-8 (a file name may be any bytes) becomes U+FFFD.
std::string xml_escaped(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = cp1251_detail::next_code_point(utf8, i);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 has no place for control characters other than tab and line ends, nor for surrogates.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
          out += '?';
        else
          append_utf8(out, c);
    }
  }
  return out;
}

// A code-page text as XML character data in UTF-8.
std::string xml_text(const char* cp1251) { return xml_escaped(cp1251_to_utf8(cp1251 != nullptr ? cp1251 : "")); }

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append(std::string& out, const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  out += line;
}

// The time axis on the page.
struct Scale {
  TimeSpan span;
  double left, right;  // the plot's x range
  double x(double time_us) const {
    return left + (time_us - span.first_us) * (right - left) / span.length_us();
  }
  double clamped_x(double time_us) const { return std::clamp(x(time_us), left, right); }
};

double lane_top(int lane) { return kTitleHeight + kAxisHeight + kMarkStripHeight + lane * (kLaneHeight + kLaneGap); }

std::size_t code_points(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

void write_axis(std::string& out, const Scale& scale, double bottom) {
  const AxisTicks ticks = axis_ticks(scale.span, std::max(1, static_cast<int>((scale.right - scale.left) / kTickRoom)));
  const double axis_y = kTitleHeight + kAxisHeight - 4;
  out += "<g class=\"axis\">\n";
  append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#969696\"/>\n", scale.left, axis_y,
         scale.right, axis_y);
  char label[32];
  for (int i = 0; i < ticks.count; ++i) {
    const double at = ticks.first_us + i * ticks.step_us;
    const double x = scale.x(at);
    append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#e4e4e0\"/>\n", x, axis_y, x, bottom);
    append(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#5a5a5a\"/>\n", x, axis_y - 5, x,
           axis_y);
    format_tick(ticks, at, label, sizeof label);
    append(out, "<text class=\"tick\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", x, axis_y - 8,
           xml_text(label).c_str());
  }
  out += "</g>\n";
}

// The marks' bands lie beneath the lanes, their names and notes above them.
// The frames that are neither the key nor the repeat, as many as a capture
// has, share one group and its tint instead of a class each: ImageMagick's
// renderer refuses a file with some hundred elements that carry a class.
void write_marks(std::string& out, const SignalPicture& picture, const Scale& scale, double bottom, bool notes) {
  out += notes ? "<g class=\"mark-notes\">\n" : "<g class=\"marks\">\n";
  std::string frames;
  for (int i = 0; i < picture.mark_count(); ++i) {
    const PictureMark mark = picture.mark(i);
    if (mark.span.last_us <= scale.span.first_us || mark.span.first_us >= scale.span.last_us) continue;
    const double left = scale.clamped_x(mark.span.first_us);
    const double right = std::max(left + 1, scale.clamped_x(mark.span.last_us));
    const double top = mark.lane < 0 ? lane_top(0) : lane_top(mark.lane);
    const bool worst = mark.kind == MarkKind::Worst;
    if (!notes) {
      // A frame's band reaches up into the strip of the frames' names.
      const double band_top = worst ? top : top - kMarkStripHeight;
      const double height = worst ? kLaneHeight : bottom - band_top;
      if (mark.kind == MarkKind::Frame)
        append(frames, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n", left, band_top,
               right - left, height);
      else
        append(out, "<rect class=\"%s\" %s x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
               mark_class(mark.kind), tint_attributes(mark_tint(mark.kind), "fill-opacity").c_str(), left, band_top,
               right - left, height);
      continue;
    }
    if (mark.text == nullptr || mark.text[0] == '\0') continue;
    const std::string text = xml_text(shown_form(mark.text).c_str());
    if (worst)
      append(out, "<rect fill=\"#ffffff\" fill-opacity=\"0.8\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"14\"/>\n",
             left + 1, top, kNoteCharWidth * static_cast<double>(code_points(text)) + 4);
    append(out, "<text class=\"%s\" fill=\"%s\" x=\"%.2f\" y=\"%.2f\">", worst ? "worst-note" : "frame-note",
           worst ? "#af1414" : "#6e5a1e", left + 3, worst ? top + 11 : top - 3);
    out += text + "</text>\n";
  }
  if (!frames.empty())
    out += "<g class=\"" + std::string(mark_class(MarkKind::Frame)) + "\" " +
           tint_attributes(mark_tint(MarkKind::Frame), "fill-opacity") + ">\n" + frames + "</g>\n";
  out += "</g>\n";
}

void write_lane(std::string& out, const SignalPicture& picture, int lane, const Scale& scale,
                std::vector<LevelRun>& runs) {
  const LaneInfo info = picture.lane_info(lane);
  const double top = lane_top(lane);
  const double high = top + kLevelInset;
  const double low = top + kLaneHeight - kLevelInset;
  const Tint tint = lane_tint(info.look);
  append(out, "<g class=\"lane\" id=\"lane-%s\" %s stroke=\"#%06x\">\n", look_name(info.look),
         tint_attributes(tint, "fill-opacity").c_str(), static_cast<unsigned>(tint.rgb));
  append(out,
         "<text class=\"lane-name\" x=\"6\" y=\"%.2f\" stroke=\"none\" fill=\"#3c3c3c\" fill-opacity=\"1\">%s</text>\n",
         top + kLaneHeight / 2 + 4, xml_text(shown_form(info.name != nullptr ? info.name : "").c_str()).c_str());
  append(out, "<line class=\"dark-level\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", scale.left, low,
         scale.right, low);

  runs.resize(kMaxShapesPerLane);
  const std::size_t total = picture.runs_in(lane, scale.span, runs);
  if (total > runs.size()) {
    // Too many marks to draw one by one: one column of the plot at a time.
    const auto width = static_cast<std::size_t>(scale.right - scale.left);
    std::vector<PixelSummary> columns(width);
    picture.summarise(lane, scale.span.first_us, scale.span.length_us() / static_cast<double>(width), columns);
    out += "<path class=\"summary\" fill-opacity=\"0.4\" d=\"";
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (columns[c].light)
        append(out, "M%.0f %.2fh1V%.2fh-1Z", scale.left + static_cast<double>(c), high, low);
    out += "\"/>\n</g>\n";
    return;
  }
  // One rectangle a mark, and the texts in groups of their own, with no class
  // each (see write_marks).
  std::string digits, lengths;
  for (std::size_t i = 0; i < total; ++i) {
    const LevelRun& run = runs[i];
    const double left = scale.clamped_x(run.start_us);
    const double right = scale.clamped_x(run.end_us);
    if (run.light)
      append(out, "<rect x=\"%.3f\" y=\"%.2f\" width=\"%.3f\" height=\"%.2f\"/>\n", left, high,
             std::max(0.05, right - left), low - high);
    if (info.look == LaneLook::Bits && right - left >= kDigitRoom)
      append(digits, "<text x=\"%.2f\" y=\"%.2f\">%c</text>\n", (left + right) / 2, (high + low) / 2 + 4,
             run.light ? '1' : '0');
    if (info.look != LaneLook::Bits && info.look != LaneLook::Capture && right - left >= kLengthRoom)
      append(lengths, "<text x=\"%.2f\" y=\"%.2f\">%.0f</text>\n", (left + right) / 2,
             run.light ? (high + low) / 2 + 4 : low - 3, run.end_us - run.start_us);
  }
  constexpr char kSmallText[] = "font-size=\"9\" fill-opacity=\"1\" stroke=\"none\" text-anchor=\"middle\"";
  if (!digits.empty()) out += std::string("<g class=\"digits\" ") + kSmallText + ">\n" + digits + "</g>\n";
  if (!lengths.empty()) out += std::string("<g class=\"lengths\" ") + kSmallText + ">\n" + lengths + "</g>\n";
  out += "</g>\n";
}

}  // namespace

Status save_svg(const SignalPicture& picture, TimeSpan span, const char* title, const char* path) {
  if (!(span.length_us() > 0)) span = {span.first_us, span.first_us + kShortestSpanUs};
  const int lanes = picture.lane_count();
  const double bottom = lane_top(lanes) - kLaneGap;
  const double height = bottom + kBottomMargin;
  const Scale scale{span, kNameWidth, kWidth - kRightMargin};

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
         "font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"11\">\n",
         kWidth, height, kWidth, height);
  append(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#fcfcfa\"/>\n", kWidth, height);
  char length[32];
  format_duration(span.length_us(), length, sizeof length);
  out += "<text class=\"title\" x=\"6\" y=\"15\" font-size=\"13\">" + xml_escaped(title != nullptr ? title : "") +
         " (" + xml_text(length) + ")</text>\n";
  write_axis(out, scale, bottom);
  write_marks(out, picture, scale, bottom, false);
  std::vector<LevelRun> runs;
  for (int lane = 0; lane < lanes; ++lane) write_lane(out, picture, lane, scale, runs);
  write_marks(out, picture, scale, bottom, true);
  out += "</svg>\n";

  static AtomicFile file;  // its buffers are big; plots are written one at a time on the user-interface thread
  atomic_begin(file, path);
  atomic_write(file, out.data(), out.size());
  if (!atomic_commit(file)) return fail(ErrorKind::Io, std::string("cannot be written: ") + atomic_reason(file));
  return {};
}
