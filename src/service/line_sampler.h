// The adapter's receive line sampled without end, through whichever machine
// operations are installed (the UART's registers, a serial port's driver, the
// simulated adapter), a chunk at a time, the carrier removed as it goes.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "service/service_adapter.h"

// Samples the line the settings name (RX, Address); describe names it.
// Sending through the lines is not done by the service: a send is refused.
std::unique_ptr<ServiceAdapter> open_line_sampler(std::string describe);
