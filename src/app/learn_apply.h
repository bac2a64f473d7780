// What the program keeps of a capture's result beyond the window: the rate,
// as CPUspeed, when it has drifted.
#pragma once

struct LearnResult;

// CPUspeed := the capture's rate and the settings saved, when the result says
// CPUspeed is stale. Called on the user-interface thread.
void apply_learn_result(const LearnResult& result);
