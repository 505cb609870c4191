// The run's part when an interrupt ends the process, after the database
// layer has removed the save's new file: the output's lock file removed
// and the notice said (interrupt_notice.h).
#pragma once

// Makes the run's part run on an interrupt; called by whatever arms a part
// of it.
void take_part_in_interrupts();
