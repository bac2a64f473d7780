// The remote being worked on as a value: its header texts and its buttons.
// The remote file, the command line, the other tools' formats and the window
// all meet the header through one field table, kRemoteFields.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a remote holds at most, as the window's button table keeps it.
inline constexpr int kButtonCapacity = 256;
inline constexpr std::size_t kNameSize = 64;    // 63 characters and the terminator
inline constexpr std::size_t kCodeSize = 1024;  // 1023 characters and the terminator

struct RemoteButton {
  std::string name;  // code page 1251
  std::string code;  // code text
};

struct Remote {
  std::string filler;        // carrier frequency, Hz
  std::string data_clock;    // bit rate, bit/s
  std::string packet_count;  // copies that playback sends ("Repeat")
  std::string prefix;        // code text before every button's code
  std::string suffix;        // code text after it
  std::string repeat_code;   // code text sent while a button is held
  std::string device_class;
  std::string manufacturer;
  std::string model;
  std::string comment;
  std::vector<RemoteButton> buttons;
};

enum class RemoteSection { General, Device };

// One header value: where the remote file keeps it, and how much of it counts.
struct RemoteField {
  RemoteSection section;
  const char* key;  // the remote file's key, and the label the command line shows
  std::string Remote::*value;
  std::size_t size;  // the room the remote file keeps it in: 1024 for code texts, 256 for the others
};

inline constexpr std::size_t kRemoteCodeFieldSize = 1024;  // 1023 characters, as the codes depend on them
inline constexpr std::size_t kRemoteTextFieldSize = 256;   // 255 characters

inline constexpr int kRemoteFieldCount = 10;

// The header values in the order the remote file holds them.
enum RemoteFieldIndex {
  kFieldFiller, kFieldDataClock, kFieldPacketCount, kFieldPrefix, kFieldSuffix,
  kFieldRepeatCode, kFieldClass, kFieldManufacturer, kFieldModel, kFieldComment,
};

inline constexpr RemoteField kRemoteFields[kRemoteFieldCount] = {
    {RemoteSection::General, "Filler", &Remote::filler, kRemoteTextFieldSize},
    {RemoteSection::General, "DataClock", &Remote::data_clock, kRemoteTextFieldSize},
    {RemoteSection::General, "Repeat", &Remote::packet_count, kRemoteTextFieldSize},
    {RemoteSection::General, "Prefix", &Remote::prefix, kRemoteCodeFieldSize},
    {RemoteSection::General, "Suffix", &Remote::suffix, kRemoteCodeFieldSize},
    {RemoteSection::General, "RepeatCode", &Remote::repeat_code, kRemoteCodeFieldSize},
    {RemoteSection::Device, "Class", &Remote::device_class, kRemoteTextFieldSize},
    {RemoteSection::Device, "Manufacturer", &Remote::manufacturer, kRemoteTextFieldSize},
    {RemoteSection::Device, "Model", &Remote::model, kRemoteTextFieldSize},
    {RemoteSection::Device, "Comment", &Remote::comment, kRemoteTextFieldSize},
};

// The index of the button called name, or -1.
int find_remote_button(const Remote& remote, const std::string& name);
