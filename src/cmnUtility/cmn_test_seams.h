// Hooks for the module's own tests. The program never calls them: its
// switches keep their initial values for the whole run.
#pragma once

// Sets the module's private switch that makes debugprint put "[nickname]"
// in front of every message (0 at program start).
void cmn_set_prepend_exe_name(int value);
