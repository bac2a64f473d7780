#include "app/learn_apply.h"

#include "capture/learn_result.h"
#include "model/settings.h"
#include "storage/settings_file.h"

void apply_learn_result(const LearnResult& result) {
  if (!result.cpu_speed_stale) return;
  settings.CPUspeed = result.cpu_speed;
  save_settings();
}
