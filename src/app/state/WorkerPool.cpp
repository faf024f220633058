#include "app/state/WorkerPool.h"

#include <utility>

namespace pallinor {

WorkerPool::WorkerPool(int maximumThreadCount) {
    pool_.setMaxThreadCount(maximumThreadCount);
}

WorkerPool::~WorkerPool() {
    pool_.waitForDone();
}

void WorkerPool::start(std::function<void()> job) {
    pool_.start(std::move(job));
}

void WorkerPool::waitForDone() {
    pool_.waitForDone();
}

} // namespace pallinor
