// A LIRC device (/dev/lircN) as the service's adapter: mode2 words read as
// they come, a send written as pulses at the signal's carrier.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "service/service_adapter.h"

Result<std::unique_ptr<ServiceAdapter>> open_lirc_service_device(const std::string& path);
