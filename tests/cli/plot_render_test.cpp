// The SVG plots that vantrel-cli draws, rendered by two renderers that read
// SVG their own ways: librsvg's rsvg-convert and ImageMagick's own reader,
// which refuses files that browsers and librsvg draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/test_env.h"

namespace {

using vantrel_test::run_shell;

struct Renderer {
  const char* name;
  std::string (*command)(const std::string& svg, const std::string& png);
};

const Renderer kRenderers[] = {
    {"rsvg-convert", [](const std::string& svg, const std::string& png) {
       return "rsvg-convert -o '" + png + "' '" + svg + "'";
     }},
    {"ImageMagick", [](const std::string& svg, const std::string& png) {
       return "convert '" + svg + "' '" + png + "'";
     }},
};

// A picture's "WIDTH HEIGHT", as ImageMagick's identify reads it.
std::string picture_size(const std::string& png) {
  return run_shell("identify -format '%w %h' '" + png + "'").text;
}

long colours(const std::string& png) {
  return std::strtol(run_shell("identify -format '%k' '" + png + "'").text.c_str(), nullptr, 10);
}

TEST(PlotRendering, EveryKindOfPlotRendersInRsvgAndImageMagick) {
  ASSERT_TRUE(run_shell("rsvg-convert --version").ok) << "rsvg-convert is missing: scripts/setup.sh installs it";
  ASSERT_TRUE(run_shell("convert -list format | grep -q ' SVG '").ok)
      << "ImageMagick or its SVG reader is missing: scripts/setup.sh installs them";
  vantrel_test::write_file("vantrel.ini", vantrel_test::read_file(vantrel_test::source_path("config/vantrel.ini")));
  struct Plot {
    const char* file;
    std::vector<std::string> arguments;
    int exit_code;
  };
  const Plot plots[] = {
      // The raw receiver's capture: a rectangle for each carrier pulse.
      {"learn.svg", {"--simulate", "--sim-sample", "nec-power", "learn", "tv.ir", "--name", "Power", "--plot",
                     "learn.svg"}, 0},
      {"button.svg", {"plot", "tv.ir", "Power", "button.svg"}, 0},
      // Nothing received: the capture's lane alone.
      {"empty.svg", {"--simulate", "learn", "none.ir", "--plot", "empty.svg"}, 1},
  };
  for (const Plot& plot : plots) {
    const CliRun run = run_cli(plot.arguments);
    ASSERT_EQ(run.exit_code, plot.exit_code) << plot.file << ": " << run.err;
    const std::string svg = vantrel_test::read_file(plot.file);
    const std::size_t height_at = svg.find("height=\"");
    ASSERT_NE(height_at, std::string::npos) << svg.substr(0, 400);
    const std::string size = "1200 " + svg.substr(height_at + 8, svg.find('"', height_at + 8) - height_at - 8);
    for (const Renderer& renderer : kRenderers) {
      SCOPED_TRACE(std::string(renderer.name) + " " + plot.file);
      const std::string png = std::string(renderer.name) + ".png";
      const vantrel_test::ShellOutput rendered = run_shell(renderer.command(plot.file, png));
      EXPECT_TRUE(rendered.ok && rendered.text.empty()) << rendered.text;
      EXPECT_EQ(picture_size(png), size);
      // The background, the lanes' tints and the texts' edges at least.
      EXPECT_GT(colours(png), 8);
    }
  }
}

}  // namespace
