#include "frame/Batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "frame/BatchInputs.h"
#include "frame/BatchJoin.h"
#include "frame/ProgressLine.h"
#include "frame/RunDocument.h"
#include "frame/SwitchWarnings.h"
#include "platform/Ascii.h"

namespace wad {

namespace {

// What a part holds in memory at most before it goes on in a temporary
// file, and what the parts in flight hold together per worker; the files
// in flight per worker (read, or read and waiting for the files before
// them to be written) and those a worker takes at once.  A wide window
// keeps the workers from waiting for the writer, whose wakes cost more
// than a small file.
constexpr size_t kPartMemory = 256 * 1024;
constexpr size_t kMemoryPerWorker = 2 * 1024 * 1024;
constexpr size_t kFilesPerWorker = 64;
constexpr size_t kFilesPerClaim = 16;
// More workers than this gain nothing but memory.
constexpr size_t kMostWorkers = 256;
constexpr size_t kReadBack = 64 * 1024;

// The memory that the parts in flight share: a part that finds none left
// goes on in its temporary file.
class PartMemory {
public:
    explicit PartMemory(size_t limit) : limit_(limit) {}

    // Takes n bytes, if that many are left.
    bool take(size_t n) {
        size_t used = used_.load(std::memory_order_relaxed);
        do {
            if (n > limit_ - used) return false;
        } while (!used_.compare_exchange_weak(used, used + n, std::memory_order_relaxed));
        return true;
    }
    void give(size_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }

private:
    std::atomic<size_t> used_{0};
    const size_t limit_;
};

// A file's standard output: memory up to kPartMemory while the shared
// memory lasts, then a temporary file.  A failure of the temporary file is
// kept: the part is not to be trusted, and the batch fails when it reaches
// it.
class PartOutput final : public OutputFile {
public:
    PartOutput(FileSystem& fileSystem, PartMemory& shared) : fileSystem_(fileSystem), shared_(shared) {}
    ~PartOutput() override {
        shared_.give(memory_.size());
        if (spill_) spill_->close();
    }

    long long write(const uint8_t* source, size_t n) override {
        if (error_ != 0) return -error_;
        if (!spill_ && n <= kPartMemory - memory_.size() && shared_.take(n)) {
            memory_.append(reinterpret_cast<const char*>(source), n);
            return static_cast<long long>(n);
        }
        if (!spill_)
            if (const int error = fileSystem_.createTemporary(spill_); error != 0) return fail(error);
        const long long put = spill_->write(source, n);
        if (put < 0) return fail(static_cast<int>(-put));
        if (put == 0) return fail(EIO);
        return put;
    }
    int close() override { return 0; }
    bool isTerminal() const override { return false; }

    int error() const { return error_; }
    bool empty() const { return memory_.empty() && !spill_; }

    // Hands over what was written, in pieces, in order.
    void readBack(const std::function<void(std::string_view piece)>& piece) {
        if (!memory_.empty()) piece(memory_);
        if (!spill_) return;
        if (const int error = spill_->rewind(); error != 0) throw RuntimeError(error, Site::PartSpill);
        const auto buffer = std::make_unique_for_overwrite<char[]>(kReadBack);
        for (;;) {
            const long long got = spill_->read(reinterpret_cast<uint8_t*>(buffer.get()), kReadBack);
            if (got < 0) throw RuntimeError(static_cast<int>(-got), Site::PartSpill);
            if (got == 0) break;
            piece(std::string_view(buffer.get(), static_cast<size_t>(got)));
        }
    }

private:
    long long fail(int error) {
        error_ = error;
        return -error;
    }

    FileSystem& fileSystem_;
    PartMemory& shared_;
    std::string memory_;
    std::unique_ptr<TemporaryFile> spill_;
    int error_ = 0;
};

// A file's standard error: its few message lines.
class PartErrors final : public OutputFile {
public:
    long long write(const uint8_t* source, size_t n) override {
        text.append(reinterpret_cast<const char*>(source), n);
        return static_cast<long long>(n);
    }
    int close() override { return 0; }
    bool isTerminal() const override { return false; }

    std::string text;
};

// The platform's files, with the part's outputs as standard output and
// standard error.
class PartFileSystem final : public ForwardingFileSystem {
public:
    PartFileSystem(FileSystem& files, OutputFile& output, OutputFile& errors)
        : ForwardingFileSystem(files), output_(output), errors_(errors) {}
    OutputFile& standardOutput() override { return output_; }
    OutputFile& standardError() override { return errors_; }

private:
    OutputFile& output_;
    OutputFile& errors_;
};

// Each line of text, split at CR LF, without it.
void splitLines(std::string_view text, const std::function<void(std::string_view line)>& line) {
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        if (end == std::string_view::npos) {
            line(text);
            return;
        }
        line(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
}

class FilePart final : public BatchPart {
public:
    FilePart(FileSystem& fileSystem, PartMemory& memory) : output(fileSystem, memory) {}

    bool empty() const override { return output.empty(); }
    void copyTo(ReportOutput& out) override {
        output.readBack([&](std::string_view piece) { out.write(piece); });
    }
    void forEachLine(const std::function<void(std::string_view line)>& line) override {
        std::string pending;
        output.readBack([&](std::string_view piece) {
            pending.append(piece);
            size_t start = 0;
            for (size_t end; (end = pending.find("\r\n", start)) != std::string::npos; start = end + 2)
                line(std::string_view(pending).substr(start, end - start));
            pending.erase(0, start);
        });
        if (!pending.empty()) line(pending);
    }

    PartOutput output;
    PartErrors errors;
};

// The single run of one input, into its part.
std::unique_ptr<FilePart> runFile(const ProgramDescription& program, const BatchInput& input, size_t index,
                                  std::vector<std::string> switches, bool structured, FileSystem& fileSystem,
                                  PartMemory& memory) {
    auto part = std::make_unique<FilePart>(fileSystem, memory);
    part->path = input.path;
    part->index = index;
    if (input.error != 0) {
        // A folder that cannot be listed is met as a file that is not found.
        part->failed = true;
        part->message = "Folder " + input.path + " cannot be listed.";
        part->reason = "the folder cannot be listed";
        const std::string line = part->message + "\r\n";
        OutputFile& target = structured ? static_cast<OutputFile&>(part->errors) : part->output;
        target.write(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        part->status = structured ? kStatusNotFound : 0;
        return part;
    }
    PartFileSystem files(fileSystem, part->output, part->errors);
    RunOutcome outcome;
    const SingleRun run =
        runSingleFile(program, RunArguments{{input.path}, std::move(switches), false, &outcome}, structured, files);
    part->status = run.status;
    part->maps = outcome.maps;
    part->failed = run.status != 0 || run.notFound || run.failure || outcome.notWad;
    if (run.failure) {
        char text[kFailureLineSize];
        part->message.assign(text, failureLine(*run.failure, text));
        part->reason = failureReason(*run.failure, program.failureReasons);
    } else if (part->failed) {
        // The message that the run wrote last on standard error.
        splitLines(part->errors.text, [&](std::string_view line) { part->message.assign(line); });
        if (run.notFound) part->reason = "there is no such file";
        if (outcome.notWad) part->reason = "it is neither a WAD file nor a PK3";
    }
    return part;
}

// The files of the batch handed out to the workers in order, at most
// `window` of them in flight, and taken back in order.  A worker takes a
// few files at once while many are left (kFilesPerClaim) and hands them
// back together; the taker takes every file that is back in order at once:
// a file of a small batch costs less than waking a thread, so the lock and
// the wakes are shared by several files.
class Dispatch {
public:
    Dispatch(const ProgramDescription& program, const std::vector<BatchInput>& inputs,
             const std::vector<std::string>& switches, bool structured, FileSystem& fileSystem, PartMemory& memory,
             BatchJoiner& joiner, size_t workers)
        : program_(program),
          inputs_(inputs),
          switches_(switches),
          structured_(structured),
          fileSystem_(fileSystem),
          memory_(memory),
          joiner_(joiner),
          workers_(workers),
          slots_(workers * kFilesPerWorker) {}

    // A worker: reads files until none is left, or the batch stops.
    void work() {
        try {
            std::vector<std::vector<std::string>> switches;
            std::vector<std::unique_ptr<FilePart>> parts;
            for (;;) {
                size_t first = 0;
                switches.clear();
                {
                    std::unique_lock lock(mutex_);
                    ++sleepers_;
                    room_.wait(lock,
                               [&] { return stop_ || next_ == inputs_.size() || next_ < taken_ + slots_.size(); });
                    --sleepers_;
                    if (stop_ || next_ == inputs_.size()) return;
                    first = next_;
                    // Never more than an even share of what is left, so that
                    // a few large files still go to as many workers.
                    const size_t count = std::min({kFilesPerClaim, (inputs_.size() - next_ + workers_ - 1) / workers_,
                                                   taken_ + slots_.size() - next_});
                    next_ += count;
                    for (size_t index = first; index < next_; ++index)
                        switches.push_back(joiner_.fileSwitches(index, inputs_[index].path, switches_));
                }
                parts.clear();
                for (size_t i = 0; i < switches.size(); ++i)
                    parts.push_back(runFile(program_, inputs_[first + i], first + i, std::move(switches[i]),
                                            structured_, fileSystem_, memory_));
                bool awaited = false;
                {
                    const std::lock_guard lock(mutex_);
                    for (size_t i = 0; i < parts.size(); ++i) slots_[(first + i) % slots_.size()] = std::move(parts[i]);
                    awaited = first <= taken_ && taken_ < first + parts.size();
                }
                if (awaited) ready_.notify_one();
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                stop_ = true;
            }
            room_.notify_all();
            ready_.notify_one();
        }
    }

    // Appends the files that are back in order, at least one; beforeWaiting
    // is called first when the next is not back yet.  Their places go to
    // the files to hand out next.
    void take(std::vector<std::unique_ptr<FilePart>>& parts, const std::function<void()>& beforeWaiting) {
        std::unique_lock lock(mutex_);
        const auto ready = [&] { return failure_ || slots_[taken_ % slots_.size()]; };
        if (!ready()) {
            lock.unlock();
            beforeWaiting();
            lock.lock();
            ready_.wait(lock, ready);
        }
        if (failure_) std::rethrow_exception(failure_);
        const size_t before = parts.size();
        while (taken_ < inputs_.size() && slots_[taken_ % slots_.size()])
            parts.push_back(std::move(slots_[taken_++ % slots_.size()]));
        // A worker for each claim the places freed make, of those that wait.
        const size_t wakes = std::min(sleepers_, (parts.size() - before + kFilesPerClaim - 1) / kFilesPerClaim);
        lock.unlock();
        for (size_t i = 0; i < wakes; ++i) room_.notify_one();
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
    }

private:
    const ProgramDescription& program_;
    const std::vector<BatchInput>& inputs_;
    const std::vector<std::string>& switches_;
    bool structured_;
    FileSystem& fileSystem_;
    PartMemory& memory_;
    BatchJoiner& joiner_;
    size_t workers_;
    std::mutex mutex_;
    std::condition_variable room_;                  // a worker waits for a place in the window
    std::condition_variable ready_;                 // the taker waits for the next file
    std::vector<std::unique_ptr<FilePart>> slots_;  // by index modulo the window
    size_t next_ = 0;                               // the next file to hand out
    size_t taken_ = 0;                              // the files taken back
    size_t sleepers_ = 0;                           // workers that wait for a place
    bool stop_ = false;
    std::exception_ptr failure_;
};

// The workers, stopped and joined however the batch ends.
class Workers {
public:
    Workers(Dispatch& dispatch, size_t count) : dispatch_(dispatch) {
        try {
            for (size_t i = 0; i < count; ++i) threads_.emplace_back([&dispatch] { dispatch.work(); });
        } catch (...) {
            finish();
            throw;
        }
    }
    ~Workers() { finish(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

private:
    void finish() {
        dispatch_.stop();
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

    Dispatch& dispatch_;
    std::vector<std::thread> threads_;
};

// /B and /Jn, the batch's own switches, which its files' runs do not see.
bool batchOwnSwitch(const std::string& argument) {
    return isBatchSwitch(argument) || (argument.size() >= 2 && argument[0] == '/' && asciiUpper(argument[1]) == 'J');
}

// The number of workers that /Jn asks for (the last valid one); 0 without
// one, for the number of cores.
size_t requestedWorkers(const std::vector<std::string>& switches) {
    size_t workers = 0;
    for (const std::string& argument : switches) {
        if (argument.size() < 2 || argument[0] != '/' || asciiUpper(argument[1]) != 'J') continue;
        // Past kMostWorkers, every count is as many.
        if (const std::optional<int32_t> count = fileCount(std::string_view(argument).substr(2)))
            workers = std::min(static_cast<size_t>(*count), kMostWorkers);
    }
    return workers;
}

}  // namespace

int runBatch(const ProgramDescription& program, const RunArguments& arguments, bool structured, FileSystem& fileSystem,
             ReportOutput& out) {
    size_t workers = requestedWorkers(arguments.switches);
    if (workers == 0) workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
    std::vector<BatchInput> inputs;
    for (const std::string& argument : arguments.files) collectBatchInputs(fileSystem, argument, inputs, workers);
    RunArguments named{{}, arguments.switches, true, nullptr};
    for (const BatchInput& input : inputs) named.files.push_back(input.path);
    int status = 0;
    const std::unique_ptr<BatchJoiner> joiner = program.batch(named, fileSystem, out, status);
    if (!joiner) return status;
    named.files.clear();

    std::vector<std::string> switches = arguments.switches;
    std::erase_if(switches, batchOwnSwitch);
    workers = std::clamp<size_t>(std::min(workers, inputs.size()), 1, kMostWorkers);

    ProgressLine progress(fileSystem.standardError(), inputs.size());
    const bool consoleShared = fileSystem.standardOutput().isTerminal();
    BatchSummary summary;
    summary.files = inputs.size();
    bool failedYet = false;
    // One file at a time reads on this thread; more, on workers of their own.
    PartMemory memory(workers * kMemoryPerWorker);
    Dispatch dispatch(program, inputs, switches, structured, fileSystem, memory, *joiner, workers);
    std::optional<Workers> threads;
    if (workers > 1) threads.emplace(dispatch, workers);
    joiner->begin();
    std::vector<std::unique_ptr<FilePart>> parts;
    for (size_t index = 0; index < inputs.size();) {
        // What the files before gave is shown before the next is waited for.
        parts.clear();
        if (threads) {
            dispatch.take(parts, [&] { out.flushConsole(); });
        } else {
            out.flushConsole();
            parts.push_back(runFile(program, inputs[index], index,
                                    joiner->fileSwitches(index, inputs[index].path, switches), structured, fileSystem,
                                    memory));
        }
        for (const std::unique_ptr<FilePart>& part : parts) {
            if (part->output.error() != 0) throw RuntimeError(part->output.error(), Site::PartSpill);
            if (consoleShared) progress.erase();
            joiner->file(*part);
            if (!part->errors.text.empty()) {
                progress.erase();
                splitLines(part->errors.text, [&](std::string_view line) { out.errorLine(line); });
            }
            summary.maps += part->maps;
            if (part->failed) {
                ++summary.failed;
                if (!failedYet) status = part->status;
                failedYet = true;
            }
            ++index;
            progress.update(index, index < inputs.size() ? std::string_view(inputs[index].path) : "");
        }
    }
    threads.reset();
    progress.erase();
    joiner->end(summary);
    return status;
}

}  // namespace wad
