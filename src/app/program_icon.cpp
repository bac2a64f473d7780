#include "app/program_icon.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/dialog_templates.h"

namespace {

// One letter per palette entry; the art below is drawn with these letters.
constexpr char kLetters[] = ".KDGLWRrOYBbEeCM";
constexpr std::uint32_t kPalette[16] = {
    0x00000000,  // . transparent
    0xFF000000,  // K outline
    0xFF404040,  // D body
    0xFF808080,  // G body edge
    0xFFC0C0C0,  // L keys
    0xFFFFFFFF,  // W highlight
    0xFFFF0000,  // R LED and near rays
    0xFF800000,  // r LED window
    0xFFFF8000,  // O far rays
    0xFFFFFF00,  // Y yellow key
    0xFF2060FF,  // B navigation keys
    0xFF000080,  // b dark blue
    0xFF00C000,  // E green key
    0xFF006000,  // e dark green
    0xFF00C0C0,  // C cyan
    0xFFC000C0,  // M magenta
};

constexpr const char* kArt32[32] = {
    "................................",
    ".......O.......OO.......O.......",
    "........O......OO......O........",
    ".........R.....RR.....R.........",
    "..........R....RR....R..........",
    "...........R........R...........",
    "................................",
    "...........KKKKKKKKKK...........",
    "..........KGDDrRRrDDDK..........",
    "..........KGDDDrrDDDDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGRRDDDDDDDK..........",
    "..........KGRRDDDDDDDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGLLDLLDLLDK..........",
    "..........KGLLDLLDLLDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGLLDLLDLLDK..........",
    "..........KGLLDLLDLLDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGLLDLLDLLDK..........",
    "..........KGLLDLLDLLDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGDBBBBBBDDK..........",
    "..........KGDBBWWBBDDK..........",
    "..........KGDBBBBBBDDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGEEDYYDBBDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGDDDDDDDDDK..........",
    "..........KGDDDDDDDDDK..........",
    "...........KKKKKKKKKK...........",
};

constexpr const char* kArt16[16] = {
    "................",
    "..O....OO....O..",
    "...R...RR...R...",
    "....R......R....",
    ".....KKKKKK.....",
    "....KGDRRDDK....",
    "....KGDDDDDK....",
    "....KRDDDDDK....",
    "....KGDDDDDK....",
    "....KLDLLDLK....",
    "....KGDDDDDK....",
    "....KLDLLDLK....",
    "....KGDDDDDK....",
    "....KGBBBBDK....",
    "....KGDDDDDK....",
    ".....KKKKKK.....",
};

constexpr std::uint8_t index_of(char letter) {
  for (std::uint8_t i = 0; i < 16; ++i)
    if (kLetters[i] == letter) return i;
  return 0;
}

template <int Size>
constexpr std::array<std::uint8_t, Size * Size> pixels_of(const char* const (&art)[Size]) {
  std::array<std::uint8_t, Size * Size> pixels{};
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x)
      pixels[static_cast<std::size_t>(y * Size + x)] = index_of(art[y][x]);
  return pixels;
}

constexpr auto kPixels32 = pixels_of(kArt32);
constexpr auto kPixels16 = pixels_of(kArt16);

constexpr IconImage kImages[] = {
    {32, 32, kPalette, kPixels32.data()},
    {16, 16, kPalette, kPixels16.data()},
};

}  // namespace

const IconResource kProgramIcon = {kProgramIconId, kImages, 2};

void register_program_icon() { register_icon(kProgramIcon); }
