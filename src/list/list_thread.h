// Starting the list's helper thread, one file per platform
// (list_thread_posix.cpp, list_thread_win32.cpp).
#pragma once

#include <thread>

// Starts `work(argument)` on a new thread. The thread takes no interrupt:
// an interrupt is the main thread's to handle, whose handler ends the run.
// false when no thread can be started.
bool start_helper_thread(std::thread *thread, void (*work)(void *), void *argument);
