/*
 * Runs the container runtime as a child process and hands its output to the consumer as a stream
 * of decoded text chunks. Both ways of streaming share one StreamOutput between the output
 * callback and the exit callback, and tie the process to the sink once it has started. stream()
 * passes on both pipes and turns a non-zero exit code into a failure of the stream. streamLogs()
 * passes on standard output alone and ends normally whatever the exit code, with errors shown as
 * text.
 */
#include "app/container/ContainerCLI.h"

#include "app/log/Logger.h"
#include "app/process/CommandLineExecution.h"
#include "app/process/ShellWords.h"
#include "app/process/StreamingProcess.h"
#include "app/process/Utf8ChunkDecoder.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace pallinor::ContainerCLI {

namespace {

constexpr std::chrono::milliseconds logHandOverInterval(100);

using Output = StreamingProcess::Output;

// The decoders of both pipes and the standard error read so far. The reader thread is the only writer; the
// lock keeps that true should the process ever hand output over from a second thread.
class StreamOutput {
public:
    std::string decode(Output stream, std::string_view bytes) {
        std::lock_guard lock(mutex_);
        std::string text = decoder(stream).decode(bytes);
        if (stream == Output::standardError) {
            standardError_ += text;
        }
        return text;
    }

    // Flushes what the decoder of one pipe still holds once its input has ended. For standard
    // error this must run before standardError() is read, or the tail of the message is missing.
    std::string finish(Output stream) {
        std::lock_guard lock(mutex_);
        std::string text = decoder(stream).finish();
        if (stream == Output::standardError) {
            standardError_ += text;
        }
        return text;
    }

    std::string standardError() {
        std::lock_guard lock(mutex_);
        return standardError_;
    }

private:
    Utf8ChunkDecoder& decoder(Output stream) { return stream == Output::standardOutput ? stdout_ : stderr_; }

    std::mutex mutex_;
    // One decoder per pipe, so that bytes of one pipe cannot land inside a character split over
    // two chunks of the other.
    Utf8ChunkDecoder stdout_;
    Utf8ChunkDecoder stderr_;
    std::string standardError_;
};

// The process a cancel action reaches: none before the start, and none after the exit.
class StartedProcess {
public:
    void set(const std::shared_ptr<StreamingProcess>& process) {
        std::lock_guard lock(mutex_);
        process_ = process;
    }
    void terminate() {
        std::shared_ptr<StreamingProcess> running;
        {
            std::lock_guard lock(mutex_);
            // The process is called outside the lock, and the local shared pointer keeps it alive
            // during that call.
            running = process_.lock();
        }
        if (running) {
            running->terminate();
        }
    }

private:
    std::mutex mutex_;
    // Weak, so a cancel action that the caller keeps for long does not keep the process alive.
    std::weak_ptr<StreamingProcess> process_;
};

void yieldText(const ChunkSink& sink, std::string text) {
    if (!text.empty()) {
        sink.yield(std::move(text));
    }
}

// The sink owns the process through its termination action, so the process lives until the stream ends and
// is terminated when the consumer goes first.
void bindToStream(const ChunkSink& sink, std::shared_ptr<StreamingProcess> process) {
    sink.setOnTermination([process = std::move(process)] { process->terminate(); });
}

} // namespace

ChunkStream stream(const std::vector<std::string>& arguments,
                   const std::function<void(CancelAction)>& registerCancellation) {
    const std::string path = containerRuntimePath();
    // Goes into the error text, hence the redacted arguments; the process itself gets the full
    // ones.
    const std::string displayCommand = path + " " + joinShellWordsForDisplay(redactedArguments(arguments));
    auto [chunks, sink] = ChunkStream::make();
    auto output = std::make_shared<StreamOutput>();
    // Handed out before the start, as the caller may keep it whatever happens; it reaches the process once
    // there is one and does nothing after the exit.
    auto started = std::make_shared<StartedProcess>();
    if (registerCancellation) {
        registerCancellation([started] { started->terminate(); });
    }
    std::shared_ptr<StreamingProcess> process;
    try {
        process = StreamingProcess::start(
            {path, arguments},
            [sink = sink, output](Output from, std::string_view bytes) {
                yieldText(sink, output->decode(from, bytes));
            },
            [sink = sink, output, displayCommand](std::int32_t exitCode) {
                // Both decoders are flushed before the stream ends, so the last text still reaches
                // the consumer and the error below carries the complete standard error.
                yieldText(sink, output->finish(Output::standardOutput));
                yieldText(sink, output->finish(Output::standardError));
                if (exitCode != 0) {
                    sink.fail(std::make_exception_ptr(
                        CommandExecutionError(displayCommand, exitCode, output->standardError())));
                } else {
                    sink.finish();
                }
            });
    } catch (...) {
        // A failed start reaches the consumer through the stream, not as an exception from this
        // function. The cancel action handed out earlier then finds no process and does nothing.
        sink.fail(std::current_exception());
        return std::move(chunks);
    }
    // Must come before the next line, which moves the pointer away.
    started->set(process);
    bindToStream(sink, std::move(process));
    return std::move(chunks);
}

ChunkStream streamLogs(const std::vector<std::string>& arguments) {
    StreamingProcess::Command command{containerRuntimePath(), arguments};
    command.coalesceInterval = logHandOverInterval;
    // A bare name is looked up by env on the PATH: {"system", "logs"} then runs as /usr/bin/env
    // container system logs.
    if (command.executablePath == "container") {
        command.executablePath = "/usr/bin/env";
        command.arguments.insert(command.arguments.begin(), "container");
    }
    auto [chunks, sink] = ChunkStream::make();
    auto output = std::make_shared<StreamOutput>();
    Logger::shared().log("[ContainerCLI] Streaming: " + commandLineText("container", redactedArguments(arguments)));
    try {
        auto process = StreamingProcess::start(
            std::move(command),
            [sink = sink, output](Output from, std::string_view bytes) {
                std::string text = output->decode(from, bytes);
                // Standard error is decoded and collected here but held back until the exit, where
                // it follows as one "Error: " chunk.
                if (from == Output::standardOutput) {
                    yieldText(sink, std::move(text));
                }
            },
            [sink = sink, output](std::int32_t) {
                yieldText(sink, output->finish(Output::standardOutput));
                // Called only to add the remaining text to the collected standard error.
                output->finish(Output::standardError);
                if (std::string errors = output->standardError(); !errors.empty()) {
                    sink.yield("Error: " + errors);
                }
                sink.finish();
            });
        bindToStream(sink, std::move(process));
    } catch (const std::exception& error) {
        // Unlike in stream(), the failure becomes ordinary text and the stream finishes without an
        // error.
        sink.yield(std::string("Failed to start process: ") + error.what());
        sink.finish();
    }
    return std::move(chunks);
}

ChunkStream streamSystemLogs(bool follow) {
    std::vector<std::string> arguments{"system", "logs"};
    if (follow) {
        arguments.emplace_back("--follow");
    }
    return streamLogs(arguments);
}

} // namespace pallinor::ContainerCLI
