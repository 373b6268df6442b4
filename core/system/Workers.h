// Threads kept for work handed out again and again: a long command splits its load, its checks and
// its output into pieces on the cores several times over, and on a virtual machine starting and
// joining eight threads took 0.75 to 1.2 ms each time; a kept thread takes its next task in a
// few microseconds.
#pragma once

#include <cstddef>

namespace keldora {

// A task for a kept thread: run(context). What it throws must be caught inside: a kept thread
// has no caller to hand it to.
struct WorkerTask {
    void (*run)(void* context) noexcept = nullptr;
    void* context = nullptr;
};

// Runs task on a thread of its own: one that waits for work, else a new one, which waits for work
// afterwards. False when there was none and no new thread could be started; the task then is not
// run. A thread that finished a task looks for its next one for a moment (work often comes in
// quick turns) before it sleeps; kept threads end with the process.
bool StartOnWorker(WorkerTask task);

} // namespace keldora
