// JobStop: the stop token of the job the calling thread works for, so that the blocking calls deep in the core
// (the command runner, the Docker Engine's HTTP requests, a stream read to its end) end when the job's owner
// ends it, without a token in the signature of every client between them. The worker that runs a job installs
// the job's token for as long as the job runs (JobStopScope); a thread without one gets a token that never
// stops, so nothing changes for code run outside such a worker. JobStoppedError is how a call reports that it
// ended because its job was stopped; it is no failure of the call's own and is never shown as one.
//   JobStopScope scope(source.get_token());          // the worker, around the job
//   if (currentJobStopToken().stop_requested()) throw JobStoppedError();
#pragma once

#include <stdexcept>
#include <stop_token>

namespace pallinor {

// The token of the job running on this thread; a token that never stops when none runs.
std::stop_token currentJobStopToken();

// Installs `token` as this thread's job token until the scope ends, then puts the previous one back.
class JobStopScope {
public:
    explicit JobStopScope(std::stop_token token);
    ~JobStopScope();
    JobStopScope(const JobStopScope&) = delete;
    JobStopScope& operator=(const JobStopScope&) = delete;

private:
    std::stop_token previous_;
};

// what(): "The operation was stopped."
class JobStoppedError : public std::runtime_error {
public:
    JobStoppedError();
};

} // namespace pallinor
