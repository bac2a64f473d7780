// The rows of the air-conditioner table. Each row names where its facts were
// read; bytes are numbered from 0 in the order they are sent, bits from 0 as
// the least significant.
#include "ac/ac_table.h"

namespace ac {
namespace {

constexpr Value kOnOff[] = {{"on", 1}, {"off", 0}};
constexpr Value kOffState[] = {{"on", 1}, {"off", 0}};  // mask 0: "off" is a press of its own

// ---- Daikin, 280 bits (ARC433 remotes): three parts of 8, 8 and 19 bytes,
// each closed by the sum of its bytes; five zero bits and a pause before them.
// Facts: the Daikin protocol notes of the 8052.com forum thread 132518
// (layout of the long part, LSB first, temp * 2, fan and swing codes), the
// ARC470A1 notes of ju2256/Daikin-IR-Reverse (8-byte parts 11 DA 27 00 C5 and
// 11 DA 27 00 42, the sums), and crankyoldgit/IRremoteESP8266 src/ir_Daikin.h
// (timings 3650/1623, 428/1280/428, 29 ms pauses; powerful, silent, econo bits).
// Dry mode sends 0xC0 as its temperature, fan mode 25 C (the map of
// crankyoldgit/IRremoteESP8266 src/ir_Daikin.h: "DRY (temp 0xc0)", "FAN (temp
// not shown, but 25)").
constexpr Value kDaikinModes[] = {{"auto", 0},
                                  {"cool", 3},
                                  {"heat", 4},
                                  {"dry", 2, {{{22, 0xFF, 0xC0}}}},
                                  {"fan", 6, {{{22, 0xFF, 25 * 2}}}}};
// The timers: a flag in byte 21 each, and the time in minutes since midnight
// in 12 bits, the on time in byte 26 and the low half of byte 27, the off
// time in the high half of byte 27 and byte 28; a timer not set holds 0x600
// (the same map and ir_Daikin.h: kDaikinUnusedTime).
constexpr Value kDaikinOnTimer[] = {{"on", 1}, {"off", 0, {{{26, 0xFF, 0x00}, {27, 0x0F, 0x6}}}}};
constexpr Value kDaikinOffTimer[] = {{"on", 1}, {"off", 0, {{{27, 0xF0, 0x0}, {28, 0xFF, 0x60}}}}};
constexpr Value kDaikinFans[] = {{"auto", 0xA}, {"quiet", 0xB}, {"1", 3}, {"2", 4},
                                 {"3", 5},      {"4", 6},       {"5", 7}};
constexpr Value kDaikinSwing[] = {{"on", 0xF}, {"off", 0}};
constexpr Field kDaikinFields[] = {
    {"power", 21, 0x01, kOnOff},
    {"mode", 21, 0x70, kDaikinModes},
    {"temp", 22, 0xFF, {}, 10, 32, 2, 0},
    {"fan", 24, 0xF0, kDaikinFans},
    {"swing", 24, 0x0F, kDaikinSwing},
    {"swingh", 25, 0x0F, kDaikinSwing},
    {"turbo", 29, 0x01, kOnOff},
    {"quiet", 29, 0x20, kOnOff},
    {"econo", 32, 0x04, kOnOff},
    {"ontimer", 21, 0x02, kDaikinOnTimer},
    {"ontime", 26, 0xFF, {}, 0, 0, 1, 0, 27, 0x0F, 1},
    {"offtimer", 21, 0x04, kDaikinOffTimer},
    {"offtime", 27, 0xF0, {}, 0, 0, 1, 0, 28, 0xFF, 1},
};

// ---- Daikin, 216 bits (ARC433B69): parts of 8 and 19 bytes, each closed by
// its sum. Facts: crankyoldgit/IRremoteESP8266 src/ir_Daikin.h (timings
// 3440/1750, 420/1300/450, gap 29650; power and mode in byte 13, temp in bits
// 1-6 of byte 14, fan and swing in byte 16, powerful in byte 21) and the
// capture of its issue 689 (test/ir_Daikin_test.cpp) for the fixed bytes.
constexpr Value kDaikin216Modes[] = {{"auto", 0}, {"cool", 3}, {"heat", 4}, {"dry", 2}, {"fan", 6}};
constexpr Field kDaikin216Fields[] = {
    {"power", 13, 0x01, kOnOff},
    {"mode", 13, 0x70, kDaikin216Modes},
    {"temp", 14, 0x7E, {}, 10, 32, 1, 0},
    {"fan", 16, 0xF0, kDaikinFans},
    {"swing", 16, 0x0F, kDaikinSwing},
    {"swingh", 17, 0x0F, kDaikinSwing},
    {"turbo", 21, 0x01, kOnOff},
};

// ---- Mitsubishi Electric, 144 bits, sent twice, closed by the sum of bytes
// 0-16. Facts: r45635/HVAC-IR-Control (the known good frame 23 CB 26 01 00 20
// 08 06 30 45 67 ... 1F: power 0x20 in byte 5, mode in byte 6, temp - 16 in
// byte 7, fan and vane in byte 9) and crankyoldgit/IRremoteESP8266
// src/ir_Mitsubishi.h (mode codes at bit 3, fan bits 0-2 with auto in bit 7,
// quiet 6, vane bits 3-5 with its flag in bit 6, auto-move 7; timings
// 3400/1750, 450/1300/420, copies 17.1 ms apart).
constexpr Value kMitsubishiModes[] = {{"auto", 4}, {"cool", 3}, {"dry", 2}, {"heat", 1}};
// Mask 0x87: bits 0-2 are the speed, bit 7 (read as 8) is "auto".
constexpr Value kMitsubishiFans[] = {{"auto", 8}, {"quiet", 6}, {"1", 1}, {"2", 2},
                                     {"3", 3},    {"4", 4},     {"5", 5}};
// Mask 0x78: the vane's flag (8) with position 0 holds it automatically, 7 swings.
constexpr Value kMitsubishiSwing[] = {{"on", 15}, {"off", 8}};
// The timers (ir_Mitsubishi.h: byte 11 the stop clock, byte 12 the start
// clock, in tens of minutes since midnight; bits 0-2 of byte 13 the timer, 5
// start, 3 stop, 7 both); a clock not in use is 0.
constexpr Value kMitsubishiTimers[] = {{"none", 0, {{{11, 0xFF, 0}, {12, 0xFF, 0}}}},
                                       {"on", 5, {{{11, 0xFF, 0}}}},
                                       {"off", 3, {{{12, 0xFF, 0}}}},
                                       {"both", 7}};
constexpr Field kMitsubishiFields[] = {
    {"power", 5, 0x20, kOnOff},
    {"mode", 6, 0x38, kMitsubishiModes},
    {"temp", 7, 0x0F, {}, 16, 31, 1, -16},
    {"fan", 9, 0x87, kMitsubishiFans},
    {"swing", 9, 0x78, kMitsubishiSwing},
    {"timer", 13, 0x07, kMitsubishiTimers},
    {"ontime", 12, 0xFF, {}, 0, 0, 1, 0, 0, 0, 10},
    {"offtime", 11, 0xFF, {}, 0, 0, 1, 0, 0, 0, 10},
};

// ---- Gree (YAW1F, YB1F2F remotes): 8 bytes, broken after the fourth by the
// bits 010 and a 20 ms pause; the high nibble of byte 7 is 10 plus the low
// nibbles of bytes 0-3 and the high nibbles of bytes 4-6. Facts:
// crankyoldgit/IRremoteESP8266 src/ir_Gree.h (mode bits 0-2, power bit 3, fan
// bits 4-5, swing bit 6, sleep bit 7 of byte 0; temp - 16 in byte 1; turbo and
// light in byte 2) and its ir_Gree.cpp (timings 9000/4500, 620/1600/540, the
// 010 footer, 19980 us pause, the checksum) after ToniA/arduino-heatpumpir.
constexpr Value kGreeModes[] = {{"auto", 0}, {"cool", 1}, {"dry", 2}, {"fan", 3}, {"heat", 4}};
constexpr Value kGreeFans[] = {{"auto", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
constexpr Field kGreeFields[] = {
    {"power", 0, 0x08, kOnOff},
    {"mode", 0, 0x07, kGreeModes},
    {"temp", 1, 0x0F, {}, 16, 30, 1, -16},
    {"fan", 0, 0x30, kGreeFans},
    {"swing", 0, 0x40, kOnOff},
    {"sleep", 0, 0x80, kOnOff},
    {"turbo", 2, 0x10, kOnOff},
    {"light", 2, 0x20, kOnOff},
};

// ---- Midea / Coolix (RG57K7, RG52D remotes): 3 bytes, each followed by its
// inverse, MSB first, sent twice; "off" is a press of its own (B2 7B E0).
// Facts: crankyoldgit/IRremoteESP8266 src/ir_Coolix.h (masks of mode, fan
// and temp, the temperature code table, the off and default states B2 BF C8)
// and ir_Coolix.cpp (a tick of 276 us: lead 17/16 ticks, bits 2/6/2, gap 19);
// labelled codes of a real remote in mdimai666/NodeMcu_AC_IR_WebControl cmds.js.
// The fan mode is the dry mode's code with 0xE, no temperature of the table,
// as its temperature (ir_Coolix.h: kCoolixFanTempCode).
constexpr Value kCoolixModes[] = {{"cool", 0}, {"dry", 1}, {"auto", 2}, {"heat", 3}, {"fan", 1, {{{4, 0xF0, 0xE}}}}};
// Auto is 5, or 0 where the mode fixes the fan (auto and dry).
constexpr Value kCoolixFans[] = {{"auto", 5}, {"1", 4}, {"2", 2}, {"3", 1}, {"auto", 0}};
constexpr Value kCoolixTemps[] = {{"17", 0x0}, {"18", 0x1}, {"19", 0x3}, {"20", 0x2}, {"21", 0x6},
                                  {"22", 0x7}, {"23", 0x5}, {"24", 0x4}, {"25", 0xC}, {"26", 0xD},
                                  {"27", 0x9}, {"28", 0x8}, {"29", 0xA}, {"30", 0xB}};
constexpr Field kCoolixFields[] = {
    {"power", 0, 0x00, kOffState},
    {"mode", 4, 0x0C, kCoolixModes},
    {"temp", 4, 0xF0, kCoolixTemps},
    {"fan", 2, 0xE0, kCoolixFans},
};
constexpr std::uint8_t kCoolixOff[] = {0xB2, 0x4D, 0x7B, 0x84, 0xE0, 0x1F};

// ---- Fujitsu (AR-RAH2E): 16 bytes, byte 15 is 0 minus the sum of bytes
// 7-14; "off" is a 7-byte press of its own. Facts:
// crankyoldgit/IRremoteESP8266 src/ir_Fujitsu.h (mode, fan and swing codes,
// temp 16-30) and ir_Fujitsu.cpp (header 14 63 00 10 10 FE 09 30, temp - 16 in
// the high nibble of byte 8 with the turn-on command in bit 0, mode in byte 9,
// fan and swing in byte 10, the off press 14 63 00 10 10 02 FD; timings
// 3324/1574, 448/1182/390).
constexpr Value kFujitsuModes[] = {{"auto", 0}, {"cool", 1}, {"dry", 2}, {"fan", 3}, {"heat", 4}};
constexpr Value kFujitsuFans[] = {{"auto", 0}, {"quiet", 4}, {"1", 3}, {"2", 2}, {"3", 1}};
constexpr Value kFujitsuSwing[] = {{"off", 0}, {"vertical", 1}, {"horizontal", 2}, {"both", 3}};
constexpr Field kFujitsuFields[] = {
    {"power", 0, 0x00, kOffState},
    {"mode", 9, 0x07, kFujitsuModes},
    {"temp", 8, 0xF0, {}, 16, 30, 1, -16},
    {"fan", 10, 0x07, kFujitsuFans},
    {"swing", 10, 0x30, kFujitsuSwing},
};
constexpr std::uint8_t kFujitsuOff[] = {0x14, 0x63, 0x00, 0x10, 0x10, 0x02, 0xFD};

// ---- LG (6711A20083V remote): 28 bits MSB first, signature 0x88, the last
// nibble the sum of the six before it. Facts: crankyoldgit/IRremoteESP8266
// src/ir_LG.h (the word's fields: power bits 18-19, mode 12-14, temp - 15 in
// 8-11, fan 4-6, sum 0-3; codes; the off command 0x88C0051) and ir_LG.cpp
// (timings 8500/4250, 550/1600/550).
// "Off clears the temp" (ir_LG.cpp: setPower): an "off" press sends temperature code 0.
constexpr Value kLgPower[] = {{"on", 0}, {"off", 3, {{{2, 0xF0, 0}}}}};
constexpr Value kLgModes[] = {{"cool", 0}, {"dry", 1}, {"fan", 2}, {"auto", 3}, {"heat", 4}};
constexpr Value kLgFans[] = {{"auto", 5}, {"1", 0}, {"2", 1}, {"3", 2}, {"4", 4}};
constexpr Field kLgFields[] = {
    {"power", 1, 0xC0, kLgPower},
    {"mode", 1, 0x07, kLgModes},
    {"temp", 2, 0xF0, {}, 16, 30, 1, -15},
    {"fan", 2, 0x07, kLgFans},
};

// ---- Samsung (AR12KSFPEWQNET): two parts of 7 bytes after a short header;
// each part's check is the number of one bits in it, inverted, its nibbles
// in the high half of the part's byte 1 and the low half of its byte 2.
// Facts: crankyoldgit/IRremoteESP8266 src/ir_Samsung.h and ir_Samsung.cpp
// (timings 690/17844, parts 3086/8864, 586/1432/436, gap 2886; the state
// 02 92 0F 00 00 00 F0 01 02 AE 71 00 15 F0; power in byte 13, temp - 16 in
// byte 11, mode and fan in byte 12, swing in byte 9; the check of its issue
// 1538) and adafruit/Raw-IR-decoder-for-Arduino Samsung.cpp (mode, fan codes).
constexpr Value kSamsungPower[] = {{"on", 3}, {"off", 0}};
constexpr Value kSamsungModes[] = {{"auto", 0}, {"cool", 1}, {"dry", 2}, {"fan", 3}, {"heat", 4}};
constexpr Value kSamsungFans[] = {{"auto", 0}, {"1", 2}, {"2", 4}, {"3", 5}, {"turbo", 7}};
constexpr Value kSamsungSwing[] = {{"on", 2}, {"off", 7}};
constexpr Field kSamsungFields[] = {
    {"power", 13, 0x30, kSamsungPower},
    {"mode", 12, 0x70, kSamsungModes},
    {"temp", 11, 0xF0, {}, 16, 30, 1, -16},
    {"fan", 12, 0x0E, kSamsungFans},
    {"swing", 9, 0x70, kSamsungSwing},
};

// ---- Panasonic (DKE, JKE, NKE remotes): parts of 8 and 19 bytes at 36.7 kHz,
// the last byte 0xF4 plus the sum of all bytes before it (as the capture of
// crankyoldgit/IRremoteESP8266 issue 525 bears out). Facts:
// crankyoldgit/IRremoteESP8266 src/ir_Panasonic.h (the known good state, mode,
// fan (+3), swing codes, quiet and powerful bits, checksum start 0xF4) and
// ir_Panasonic.cpp (timings 3456/1728, 432/1296/432, 10 ms between parts)
// after ToniA/arduino-heatpumpir PanasonicHeatpumpIR.
constexpr Value kPanasonicModes[] = {{"auto", 0}, {"dry", 2}, {"cool", 3}, {"heat", 4}, {"fan", 6}};
constexpr Value kPanasonicFans[] = {{"auto", 0xA}, {"1", 3}, {"2", 4}, {"3", 5}, {"4", 6}, {"5", 7}};
constexpr Value kPanasonicSwing[] = {{"auto", 0xF}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}};
constexpr Field kPanasonicFields[] = {
    {"power", 13, 0x01, kOnOff},
    {"mode", 13, 0xF0, kPanasonicModes},
    {"temp", 14, 0x3E, {}, 16, 30, 1, 0},
    {"fan", 16, 0xF0, kPanasonicFans},
    {"swing", 16, 0x0F, kPanasonicSwing},
    {"quiet", 21, 0x01, kOnOff},
    {"turbo", 21, 0x20, kOnOff},
};

// ---- Toshiba (RAS-B13N3KV2, WH-TA04NE): 9 bytes MSB first, sent twice,
// the last the XOR of the others. Facts: crankyoldgit/IRremoteESP8266
// src/ir_Toshiba.h (modes, fan 0-5, temp 17-30, power flag 4) and
// ir_Toshiba.cpp (header F2 0D 03 FC 01, temp - 17 in the high nibble of
// byte 5, fan (+1) in bits 5-7 and mode in bits 0-2 of byte 6; timings
// 4400/4300, 543/1623/472, 7048 us between copies).
constexpr Value kToshibaModes[] = {{"auto", 0}, {"cool", 1}, {"dry", 2}, {"heat", 3}};
constexpr Value kToshibaPower[] = {{"on", 0}, {"off", 1}};
constexpr Value kToshibaFans[] = {{"auto", 0}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"5", 6}};
constexpr Field kToshibaFields[] = {
    {"power", 6, 0x04, kToshibaPower},
    {"mode", 6, 0x03, kToshibaModes},
    {"temp", 5, 0xF0, {}, 17, 30, 1, -17},
    {"fan", 6, 0xE0, kToshibaFans},
};

// ---- Haier (YRW02 remote): 14 bytes MSB first after a double lead, the
// last the sum of the others. Facts: crankyoldgit/IRremoteESP8266
// src/ir_Haier.h (prefix A6; temp - 16 and swing in byte 1, health in byte 3,
// power 0x40 in byte 4, fan in byte 5, mode in byte 7, sleep in byte 8, the
// button in byte 12) and the capture of its issue 485 (test/ir_Haier_test.cpp:
// power on, cool, 17 C, fan high, swing middle, health on), timings
// 3000/3000/3000/4300, 520/1650/650.
constexpr Value kHaierModes[] = {{"auto", 0}, {"cool", 1}, {"dry", 2}, {"heat", 4}, {"fan", 6}};
constexpr Value kHaierFans[] = {{"auto", 5}, {"1", 3}, {"2", 2}, {"3", 1}};
constexpr Value kHaierSwing[] = {{"off", 0x0},    {"top", 0x1},  {"middle", 0x2},
                                 {"bottom", 0x3}, {"down", 0xA}, {"auto", 0xC}};
constexpr Field kHaierFields[] = {
    {"power", 4, 0x40, kOnOff},
    {"mode", 7, 0xE0, kHaierModes},
    {"temp", 1, 0xF0, {}, 16, 30, 1, -16},
    {"fan", 5, 0xE0, kHaierFans},
    {"swing", 1, 0x0F, kHaierSwing},
    {"health", 3, 0x02, kOnOff},
    {"sleep", 8, 0x80, kOnOff},
};

// ---- Hitachi (424 bits, RAK-25PEC and RAS-22NK remotes): 53 bytes after a
// long leader; from byte 3 on every byte is followed by its inverse. Facts:
// crankyoldgit/IRremoteESP8266 src/ir_Hitachi.h (temp in bits 2-7 of byte 13,
// mode and fan nibbles of byte 25, power F1/E1 in byte 27, button in byte 11)
// and the capture in its test/ir_Hitachi_test.cpp ("On Auto Cool 23", from the
// spreadsheet it links: leader 29784/49290, lead 3416/1604, 464/1208/372).
constexpr Value kHitachiPower[] = {{"on", 0xF1}, {"off", 0xE1}};
constexpr Value kHitachiModes[] = {{"fan", 1}, {"cool", 3}, {"dry", 5}, {"heat", 6}};
constexpr Value kHitachiFans[] = {{"auto", 5}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 6}};
constexpr Field kHitachiFields[] = {
    {"power", 27, 0xFF, kHitachiPower},
    {"mode", 25, 0x0F, kHitachiModes},
    {"temp", 13, 0xFC, {}, 16, 32, 1, 0},
    {"fan", 25, 0xF0, kHitachiFans},
};

// ---- Kelvinator (and Gree's YAPOF remotes): two halves of 8 bytes laid out
// as Gree's, each broken after its fourth byte, each closed by Gree's nibble
// sum. Facts: crankyoldgit/IRremoteESP8266 src/ir_Kelvinator.h and
// ir_Kelvinator.cpp (the default state 19 0B 80 50 00 00 00 E0 19 0B 80 70 00
// 00 10 F0, the fields of byte 0-2 and 14, timings 9010/4505, 680/1530/510, the 010
// footer, 19975 us and twice that between the halves).
// The fan's five speeds are bits 4-6 of byte 14; byte 0 keeps Gree's three,
// the highest for 3 to 5 (ir_Kelvinator.h: BasicFan and Fan).
constexpr Value kKelvinatorFans[] = {{"auto", 0, {{{0, 0x30, 0}}}}, {"1", 1, {{{0, 0x30, 1}}}},
                                     {"2", 2, {{{0, 0x30, 2}}}},    {"3", 3, {{{0, 0x30, 3}}}},
                                     {"4", 4, {{{0, 0x30, 3}}}},    {"5", 5, {{{0, 0x30, 3}}}}};
constexpr Field kKelvinatorFields[] = {
    {"power", 0, 0x08, kOnOff},
    {"mode", 0, 0x07, kGreeModes},
    {"temp", 1, 0x0F, {}, 16, 30, 1, -16},
    {"fan", 14, 0x70, kKelvinatorFans},
    {"swing", 0, 0x40, kOnOff},
    {"turbo", 2, 0x10, kOnOff},
    {"light", 2, 0x20, kOnOff},
};

constexpr Checksum sum(std::uint8_t first, std::uint8_t last, std::uint8_t byte, std::uint8_t init = 0) {
  return Checksum{.kind = Check::Sum, .first = first, .last = last, .byte = byte, .init = init};
}

// Gree's nibble sum over one 8-byte block starting at `at`.
constexpr Checksum gree_sum(std::uint8_t at) {
  return Checksum{.kind = Check::NibbleSum,
                  .first = at,
                  .last = static_cast<std::uint8_t>(at + 3),
                  .byte = static_cast<std::uint8_t>(at + 7),
                  .mask = 0xF0,
                  .init = 10,
                  .nibbles = kLowNibbles,
                  .first2 = static_cast<std::uint8_t>(at + 4),
                  .last2 = static_cast<std::uint8_t>(at + 6),
                  .nibbles2 = kHighNibbles};
}

constexpr Checksum samsung_bits(std::uint8_t at) {
  return Checksum{.kind = Check::OneBits,
                  .first = at,
                  .last = static_cast<std::uint8_t>(at + 6),
                  .byte = static_cast<std::uint8_t>(at + 1),
                  .mask = 0xF0,
                  .byte2 = static_cast<std::uint8_t>(at + 2),
                  .mask2 = 0x0F};
}

constexpr Row kRows[] = {
    {.name = "Daikin",
     .frame = {.carrier_hz = 38000,
               .intro = {428, 428, 428, 428, 428, 428, 428, 428, 428, 428, 428, 29000},
               .lead = {3650, 1623},
               .bit_mark = 428, .one_space = 1280, .zero_space = 428,
               .part_bits = {64, 64, 152},
               .part_gap = 29000,
               .order = BitOrder::LsbFirst,
               .copies = 1, .end_gap = 29000},
     .length = 35,
     .defaults = {0x11, 0xDA, 0x27, 0x00, 0xC5, 0x00, 0x00, 0xD7, 0x11, 0xDA, 0x27, 0x00,
                  0x42, 0x00, 0x00, 0x54, 0x11, 0xDA, 0x27, 0x00, 0x00, 0x39, 0x32, 0x00,
                  0xA0, 0x00, 0x00, 0x06, 0x60, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00},
     .fields = kDaikinFields,
     .checks = {sum(0, 6, 7), sum(8, 14, 15), sum(16, 33, 34)},
     .signature = {{{0, 5}, {8, 5}, {16, 5}}}},
    {.name = "Daikin216",
     .frame = {.carrier_hz = 38000,
               .lead = {3440, 1750},
               .bit_mark = 420, .one_space = 1300, .zero_space = 450,
               .part_bits = {64, 152},
               .part_gap = 29650,
               .order = BitOrder::LsbFirst,
               .copies = 1, .end_gap = 29650},
     .length = 27,
     .defaults = {0x11, 0xDA, 0x27, 0xF0, 0x00, 0x00, 0x00, 0x02, 0x11, 0xDA, 0x27, 0x00, 0x00, 0x31,
                  0x32, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00},
     .fields = kDaikin216Fields,
     .checks = {sum(0, 6, 7), sum(8, 25, 26)},
     .signature = {{{0, 7}, {8, 5}}}},
    {.name = "Mitsubishi",
     .frame = {.carrier_hz = 38000,
               .lead = {3400, 1750},
               .bit_mark = 450, .one_space = 1300, .zero_space = 420,
               .part_bits = {144},
               .order = BitOrder::LsbFirst,
               .copies = 2, .copy_gap = 17100, .end_gap = 17100},
     .length = 18,
     .defaults = {0x23, 0xCB, 0x26, 0x01, 0x00, 0x20, 0x18, 0x09, 0x30, 0xC0, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x00},
     .fields = kMitsubishiFields,
     .checks = {sum(0, 16, 17)},
     .signature = {{{0, 5}}}},
    {.name = "Gree",
     .frame = {.carrier_hz = 38000,
               .lead = {9000, 4500},
               .bit_mark = 620, .one_space = 1600, .zero_space = 540,
               .part_bits = {64},
               .order = BitOrder::LsbFirst,
               .split_bytes = 4, .split_bit_count = 3, .split_bits = 0b010, .split_gap = 19980,
               .copies = 1, .end_gap = 19980},
     .length = 8,
     .defaults = {0x09, 0x09, 0x60, 0x50, 0x00, 0x20, 0x00, 0x00},
     .fields = kGreeFields,
     .checks = {gree_sum(0)},
     .signature = {{{3, 1}}}},
    {.name = "Coolix",
     .frame = {.carrier_hz = 38000,
               .lead = {4692, 4416},
               .bit_mark = 552, .one_space = 1656, .zero_space = 552,
               .part_bits = {48},
               .order = BitOrder::MsbFirst,
               .copies = 2, .copy_gap = 5244, .end_gap = 5244},
     .length = 6,
     .defaults = {0xB2, 0x4D, 0xBF, 0x40, 0xC8, 0x37},
     .fields = kCoolixFields,
     .checks = {Checksum{.kind = Check::InvertedCopy, .first = 0, .last = 5}},
     .signature = {{{0, 1}}},
     .off_state = kCoolixOff},
    {.name = "Fujitsu",
     .frame = {.carrier_hz = 38000,
               .lead = {3324, 1574},
               .bit_mark = 448, .one_space = 1182, .zero_space = 390,
               .part_bits = {128},
               .order = BitOrder::LsbFirst,
               .copies = 1, .end_gap = 8100},
     .length = 16,
     .defaults = {0x14, 0x63, 0x00, 0x10, 0x10, 0xFE, 0x09, 0x30, 0x91, 0x01, 0x00, 0x00, 0x00, 0x00,
                  0x20, 0x00},
     .fields = kFujitsuFields,
     .checks = {Checksum{.kind = Check::NegatedSum, .first = 7, .last = 14, .byte = 15}},
     .signature = {{{0, 8}}},
     .off_state = kFujitsuOff},
    {.name = "LG",
     .frame = {.carrier_hz = 38000,
               .lead = {8500, 4250},
               .bit_mark = 550, .one_space = 1600, .zero_space = 550,
               .part_bits = {28},
               .order = BitOrder::MsbFirst,
               .copies = 1, .end_gap = 39750},
     .length = 4,
     .defaults = {0x88, 0x00, 0x95, 0x00},
     .fields = kLgFields,
     .checks = {Checksum{.kind = Check::NibbleSum, .first = 0, .last = 2, .byte = 3, .mask = 0xF0,
                         .nibbles = kBothNibbles}},
     .signature = {{{0, 1}}}},
    {.name = "Samsung",
     .frame = {.carrier_hz = 38000,
               .intro = {690, 17844},
               .lead = {3086, 8864},
               .bit_mark = 586, .one_space = 1432, .zero_space = 436,
               .part_bits = {56, 56},
               .part_gap = 2886,
               .order = BitOrder::LsbFirst,
               .copies = 1, .end_gap = 20000},
     .length = 14,
     .defaults = {0x02, 0x92, 0x0F, 0x00, 0x00, 0x00, 0xF0, 0x01, 0x02, 0xAE, 0x71, 0x90, 0x11, 0xF0},
     .fields = kSamsungFields,
     .checks = {samsung_bits(0), samsung_bits(7)},
     .signature = {{{0, 1}, {7, 1}}}},
    {.name = "Panasonic",
     .frame = {.carrier_hz = 36700,
               .lead = {3456, 1728},
               .bit_mark = 432, .one_space = 1296, .zero_space = 432,
               .part_bits = {64, 152},
               .part_gap = 10000,
               .order = BitOrder::LsbFirst,
               .copies = 1, .end_gap = 10000},
     .length = 27,
     .defaults = {0x02, 0x20, 0xE0, 0x04, 0x00, 0x00, 0x00, 0x06, 0x02, 0x20, 0xE0, 0x04, 0x00, 0x31,
                  0x32, 0x80, 0xAF, 0x0D, 0x00, 0x0E, 0xE0, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00},
     .fields = kPanasonicFields,
     .checks = {sum(0, 25, 26, 0xF4)},
     .signature = {{{0, 8}, {8, 5}}}},
    {.name = "Toshiba",
     .frame = {.carrier_hz = 38000,
               .lead = {4400, 4300},
               .bit_mark = 543, .one_space = 1623, .zero_space = 472,
               .part_bits = {72},
               .order = BitOrder::MsbFirst,
               .copies = 2, .copy_gap = 7048, .end_gap = 7048},
     .length = 9,
     .defaults = {0xF2, 0x0D, 0x03, 0xFC, 0x01, 0x80, 0x01, 0x00, 0x00},
     .fields = kToshibaFields,
     .checks = {Checksum{.kind = Check::Xor, .first = 0, .last = 7, .byte = 8}},
     .signature = {{{0, 5}}}},
    {.name = "Haier",
     .frame = {.carrier_hz = 38000,
               .lead = {3000, 3000, 3000, 4300},
               .bit_mark = 520, .one_space = 1650, .zero_space = 650,
               .part_bits = {112},
               .order = BitOrder::MsbFirst,
               .copies = 1, .end_gap = 150000},
     .length = 14,
     .defaults = {0xA6, 0x90, 0x00, 0x00, 0x40, 0xA0, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00},
     .fields = kHaierFields,
     .checks = {sum(0, 12, 13)},
     .signature = {{{0, 1}}}},
    {.name = "Hitachi",
     .frame = {.carrier_hz = 38000,
               .intro = {29784, 49290},
               .lead = {3416, 1604},
               .bit_mark = 463, .one_space = 1208, .zero_space = 372,
               .part_bits = {424},
               .order = BitOrder::LsbFirst,
               .copies = 1, .end_gap = 100000},
     .length = 53,
     .defaults = {0x01, 0x10, 0x00, 0x40, 0xBF, 0xFF, 0x00, 0xCC, 0x33, 0x92, 0x6D, 0x13, 0xEC, 0x64,
                  0x9B, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x53, 0xAC, 0xF1,
                  0x0E, 0x00, 0xFF, 0x00, 0xFF, 0x80, 0x7F, 0x03, 0xFC, 0x01, 0xFE, 0x88, 0x77, 0x00,
                  0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
     .fields = kHitachiFields,
     .checks = {Checksum{.kind = Check::InvertedCopy, .first = 3, .last = 52}},
     .signature = {{{0, 3}}}},
    {.name = "Kelvinator",
     .frame = {.carrier_hz = 38000,
               .lead = {9010, 4505},
               .bit_mark = 680, .one_space = 1530, .zero_space = 510,
               .part_bits = {64, 64},
               .part_gap = 39950,
               .order = BitOrder::LsbFirst,
               .split_bytes = 4, .split_bit_count = 3, .split_bits = 0b010, .split_gap = 19975,
               .copies = 1, .end_gap = 39950},
     .length = 16,
     .defaults = {0x19, 0x09, 0x80, 0x50, 0x00, 0x00, 0x00, 0x00, 0x19, 0x09, 0x80, 0x70, 0x00, 0x00,
                  0x10, 0x00},
     .fields = kKelvinatorFields,
     .checks = {gree_sum(0), gree_sum(8)},
     // Byte 11 is 0x70 in the state the sources make, but 0x60 in the real
     // press of crankyoldgit/IRremoteESP8266 issue 382: only byte 3 is the mark.
     .signature = {{{3, 1}}},
     .mirror = {.from = 0, .to = 8, .count = 3}},
};

}  // namespace

std::span<const Row> ac_rows() { return kRows; }

}  // namespace ac
