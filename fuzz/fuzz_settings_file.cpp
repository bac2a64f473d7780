// Loading any bytes as vantrel.ini: every field within its range, every
// HotButtons name within its slot, and what is saved loads back the same.
#include <cstring>

#include "fuzz_support.h"
#include "model/settings.h"
#include "storage/settings_file.h"

namespace {

void check_loaded() {
  const HotButtonList& hot = settings.HotButtons;
  FUZZ_CHECK(hot.count >= 0 && hot.count <= kHotButtonCapacity);
  for (int i = 0; i < hot.count; ++i) {
    const char* name = hot.names[i];
    FUZZ_CHECK(fuzz::terminated_within(name, kHotButtonSize));
    FUZZ_CHECK(name[0] != '\0' && name[0] != '[');
    FUZZ_CHECK(std::strpbrk(name, "\r\n") == nullptr);
  }
  FUZZ_CHECK(fuzz::terminated_within(settings.Language, kLanguageSize));
  FUZZ_CHECK(settings.Mode >= MODE_COM && settings.Mode <= MODE_LIRC);
  FUZZ_CHECK(fuzz::terminated_within(settings.Device, kDevicePathSize));
  FUZZ_CHECK(std::strpbrk(settings.Device, "\r\n") == nullptr);
  FUZZ_CHECK(settings.RX >= 0 && settings.RX <= 3);
  for (std::int32_t mode : {settings.TD, settings.DTR, settings.RTS}) FUZZ_CHECK(mode >= 0 && mode <= 3);
  for (std::uint8_t flag : {settings.TxInverted, settings.NoFill, settings.DisableInterrupts, settings.RC5,
                            settings.FinalZeroes, settings.Shortcut, settings.RLE, settings.RLE_Shortcut,
                            settings.PrefixSuffix})
    FUZZ_CHECK(flag <= 1);
}

bool same_settings(const Settings& a, const Settings& b) {
  if (a.HotButtons.count != b.HotButtons.count) return false;
  for (int i = 0; i < a.HotButtons.count; ++i)
    if (std::strcmp(a.HotButtons.names[i], b.HotButtons.names[i]) != 0) return false;
  return a.Mode == b.Mode && std::strcmp(a.Device, b.Device) == 0 && a.Address == b.Address && a.RX == b.RX && a.TD == b.TD && a.DTR == b.DTR && a.RTS == b.RTS &&
         a.TxInverted == b.TxInverted && a.NoFill == b.NoFill && a.DisableInterrupts == b.DisableInterrupts &&
         a.CPUspeed == b.CPUspeed && a.FillerFreqMin == b.FillerFreqMin && a.FillerFreqMax == b.FillerFreqMax &&
         a.BaudMin == b.BaudMin && a.BaudMax == b.BaudMax && a.PauseMin == b.PauseMin && a.RC5 == b.RC5 &&
         a.FinalZeroes == b.FinalZeroes && a.Shortcut == b.Shortcut && a.RLE == b.RLE &&
         a.RLE_Shortcut == b.RLE_Shortcut && a.PrefixSuffix == b.PrefixSuffix &&
         std::strcmp(a.Language, b.Language) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_settings_directory(fuzz::scratch_folder().c_str()), true);
  (void)ready;
  fuzz::write_file(settings_path(), data, size);

  reset_settings();
  load_settings();
  check_loaded();

  static Settings loaded;
  loaded = settings;
  save_settings();
  reset_settings();
  load_settings();
  FUZZ_CHECK(same_settings(settings, loaded));
  return 0;
}
