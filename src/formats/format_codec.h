// The interchange formats behind one small interface: recognise a file by its
// content, read it into signals, write a remote's signals in the format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "formats/signal_remote.h"

// True when text looks like this format; decided by the content alone.
using SniffFormat = bool (*)(std::string_view text);
// Reads text into out. False with a one-line message in error that names the
// line ("line 7: ..."); out is then to be discarded.
using ReadFormat = bool (*)(std::string_view text, SignalFile& out, std::string& error);
// Writes the remote as the format's text. False with a one-line message when
// the remote cannot be written in the format.
using WriteFormat = bool (*)(const SignalRemote& remote, std::string& text, std::string& error);

// The buttons that write leaves out of the remote because the format cannot
// say them, each "\"NAME\": why"; formats that write every button have none.
using LeftOutByFormat = std::vector<std::string> (*)(const SignalRemote& remote);

struct FormatCodec {
  const char* name;         // as --format takes it
  const char* description;  // for the file type list
  const char* suffix;       // the file name suffix that other tools expect
  SniffFormat sniff;
  ReadFormat read;
  WriteFormat write;
  LeftOutByFormat left_out = nullptr;
};

bool sniff_lirc(std::string_view text);
bool read_lirc(std::string_view text, SignalFile& out, std::string& error);
bool write_lirc(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_pronto(std::string_view text);
bool read_pronto(std::string_view text, SignalFile& out, std::string& error);
bool write_pronto(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_flipper(std::string_view text);
bool read_flipper(std::string_view text, SignalFile& out, std::string& error);
bool write_flipper(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_mode2(std::string_view text);
bool read_mode2_text(std::string_view text, SignalFile& out, std::string& error);
bool write_mode2_text(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_broadlink(std::string_view text);
bool read_broadlink(std::string_view text, SignalFile& out, std::string& error);
bool write_broadlink(const SignalRemote& remote, std::string& text, std::string& error);
bool sniff_broadlink_hex(std::string_view text);
bool write_broadlink_hex(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_smartir(std::string_view text);
bool read_smartir(std::string_view text, SignalFile& out, std::string& error);
bool write_smartir(const SignalRemote& remote, std::string& text, std::string& error);
std::vector<std::string> smartir_left_out(const SignalRemote& remote);

bool sniff_globalcache(std::string_view text);
bool read_globalcache(std::string_view text, SignalFile& out, std::string& error);
bool write_globalcache(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_c_arrays(std::string_view text);
bool read_c_arrays(std::string_view text, SignalFile& out, std::string& error);
bool write_c_arrays(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_esphome(std::string_view text);
bool read_esphome(std::string_view text, SignalFile& out, std::string& error);
bool write_esphome(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_tasmota(std::string_view text);
bool read_tasmota(std::string_view text, SignalFile& out, std::string& error);
bool write_tasmota(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_girr(std::string_view text);
bool read_girr(std::string_view text, SignalFile& out, std::string& error);
bool write_girr(const SignalRemote& remote, std::string& text, std::string& error);

bool sniff_irdb(std::string_view text);
bool read_irdb(std::string_view text, SignalFile& out, std::string& error);
bool write_irdb(const SignalRemote& remote, std::string& text, std::string& error);
std::vector<std::string> irdb_left_out(const SignalRemote& remote);

// Sniffed in this order: the formats with a signature line come first.
inline constexpr FormatCodec kFormatCodecs[] = {
    {"lirc", "LIRC lircd.conf", ".conf", sniff_lirc, read_lirc, write_lirc},
    {"flipper", "Flipper", ".ir", sniff_flipper, read_flipper, write_flipper},
    {"pronto", "Pronto Hex", ".txt", sniff_pronto, read_pronto, write_pronto},
    {"mode2", "mode2", ".mode2", sniff_mode2, read_mode2_text, write_mode2_text},
    {"broadlink", "Broadlink", ".txt", sniff_broadlink, read_broadlink, write_broadlink},
    {"broadlink-hex", "Broadlink (hexadecimal)", ".txt", sniff_broadlink_hex, read_broadlink, write_broadlink_hex},
    {"smartir", "SmartIR", ".json", sniff_smartir, read_smartir, write_smartir, smartir_left_out},
    {"globalcache", "Global Cache sendir", ".txt", sniff_globalcache, read_globalcache, write_globalcache},
    {"carray", "C arrays", ".h", sniff_c_arrays, read_c_arrays, write_c_arrays},
    {"esphome", "ESPHome", ".yaml", sniff_esphome, read_esphome, write_esphome},
    {"tasmota", "Tasmota IRsend", ".txt", sniff_tasmota, read_tasmota, write_tasmota},
    {"girr", "Girr XML", ".girr", sniff_girr, read_girr, write_girr},
    {"irdb", "IRDB CSV", ".csv", sniff_irdb, read_irdb, write_irdb, irdb_left_out},
};

// The codec called name, null when none is.
const FormatCodec* find_codec(std::string_view name);
// The codec whose sniff accepts text, null when none does.
const FormatCodec* sniff_codec(std::string_view text);

// Files bigger than this are refused before they are read: the largest
// published lircd.conf files are a few hundred kilobytes.
inline constexpr std::size_t kMaxInterchangeFileBytes = 4 * 1024 * 1024;

// The whole file's text, or an Error "cannot open ...", "larger than ..." or
// "cannot read it" (the path left to the caller).
Result<std::string> read_whole_file(const char* path);

// Writes text to path whole or not at all (a temporary file renamed over it).
Status write_whole_file(const char* path, std::string_view text);
