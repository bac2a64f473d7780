// The adapter's receive line sampled without end, through whichever machine
// operations are installed (the UART's registers, a serial port's driver, the
// simulated adapter), a chunk at a time, the carrier removed as it goes.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "service/service_adapter.h"

// Samples the line the settings name (RX, Address) and sends through the
// control lines they name (DTR, RTS); describe names it.
std::unique_ptr<ServiceAdapter> open_line_sampler(std::string describe);
