#include "logging/init.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "logging/filter.hpp"
#include "logging/format.hpp"
#include "logging/line_queue.hpp"
#include "logging/sink.hpp"
#include "proto/paths.hpp"

namespace tarn::logging {
namespace {

// Buffers larger than this are given back once used.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;

// What the writer thread shares with the guard; the thread keeps it alive should the guard stop
// waiting for it.
struct WriterState {
  LineQueue queue{kQueuedLinesMax};
  std::mutex mutex;
  std::condition_variable finished_changed;
  bool finished = false;  // guarded by mutex
};

class QueueSink final : public Sink {
 public:
  explicit QueueSink(std::shared_ptr<WriterState> state) : state_(std::move(state)) {}

  void consume(const Record& record) noexcept override {
    // Each thread formats into its own buffer, which keeps its storage from record to record.
    thread_local std::string line;
    try {
      line.clear();
      append_line(line, record);
      state_->queue.try_push(line);
    } catch (...) {
      // Out of memory: the record is dropped, as when the queue is full.
    }
    if (line.capacity() > kKeptBufferBytes) std::string().swap(line);
  }

 private:
  std::shared_ptr<WriterState> state_;
};

class StreamSink final : public Sink {
 public:
  void use(std::FILE* stream) { stream_.store(stream); }

  void consume(const Record& record) noexcept override {
    try {
      const std::string line = format_line(record);
      std::FILE* stream = stream_.load();
      std::fwrite(line.data(), 1, line.size(), stream);
      std::fflush(stream);
    } catch (...) {
    }
  }

 private:
  std::atomic<std::FILE*> stream_{stdout};
};

// Never destroyed: threads cut off at process end may still be logging through it.
StreamSink& fallback_sink() {
  static auto* sink = new StreamSink;
  return *sink;
}

void write_lines(const std::shared_ptr<WriterState>& state, RollingFile file) {
  std::string lines;
  while (state->queue.take_all(lines)) {
    try {
      file.write(lines);
    } catch (...) {
      // Out of memory while pruning or reporting: this block is lost, logging goes on.
    }
    // After a burst, give the memory back rather than keep it for the next one.
    if (lines.capacity() > kKeptBufferBytes * 16) std::string().swap(lines);
  }
  {
    std::lock_guard lock(state->mutex);
    state->finished = true;
  }
  state->finished_changed.notify_all();
}

}  // namespace

struct LogGuard::Writer {
  explicit Writer(std::chrono::milliseconds wait)
      : state(std::make_shared<WriterState>()), sink(state), finish_wait(wait) {}

  std::shared_ptr<WriterState> state;
  QueueSink sink;
  std::chrono::milliseconds finish_wait;
  std::thread thread;
};

LogGuard::LogGuard(std::unique_ptr<Writer> writer) noexcept : writer_(std::move(writer)) {}

LogGuard::LogGuard(LogGuard&& other) noexcept = default;

LogGuard& LogGuard::operator=(LogGuard&& other) noexcept {
  if (this != &other) {
    release();
    writer_ = std::move(other.writer_);
  }
  return *this;
}

LogGuard::~LogGuard() {
  release();
}

void LogGuard::release() noexcept {
  if (!writer_) return;
  uninstall(writer_->sink);  // from here on no record reaches the queue
  WriterState& state = *writer_->state;
  state.queue.close();
  bool finished = false;
  {
    std::unique_lock lock(state.mutex);
    finished = state.finished_changed.wait_for(lock, writer_->finish_wait, [&] { return state.finished; });
  }
  if (finished) {
    writer_->thread.join();
  } else {
    // A stuck disk must not hold up the process's end; the thread owns what it still uses.
    writer_->thread.detach();
  }
  writer_.reset();
}

std::optional<LogGuard> init_logging_in(std::optional<std::filesystem::path> data_dir, LogSettings settings) {
  Filter filter = Filter::from_env();
  if (data_dir) {
    std::filesystem::path folder = *data_dir / "logs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::optional<RollingFile> file;
    if (!ec) file = RollingFile::open(std::move(folder), std::move(settings.clock), settings.diagnostics);
    if (file) {
      auto writer = std::make_unique<LogGuard::Writer>(settings.finish_wait);
      try {
        writer->thread = std::thread(write_lines, writer->state, *std::move(file));
      } catch (const std::system_error&) {
        writer.reset();
      }
      if (writer) {
        install(&writer->sink, std::move(filter));
        return LogGuard(std::move(writer));
      }
    }
  }
  // The failure itself is not reported: a windowed launcher has nowhere to show it.
  fallback_sink().use(settings.fallback);
  install(&fallback_sink(), std::move(filter));
  return std::nullopt;
}

std::optional<LogGuard> init_logging() {
  auto data_dir = launcher_proto::data_dir();
  return init_logging_in(data_dir ? std::optional(*std::move(data_dir)) : std::nullopt);
}

}  // namespace tarn::logging
