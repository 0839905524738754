/*
 * Runs programs for the benchmarks with fork and execve. The argument and environment arrays are
 * built before the fork, and the child only redirects, changes folder and execs, exiting with 127
 * when that fails. ChildProcess owns one long-lived child, whose whole process group it signals
 * and reaps when destroyed. run_to_end reuses the same start-up with a pipe and a few inherited
 * variables, polling in turns to drain the pipe and to see whether the child has ended, until its
 * timeout.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace pexo::bench {
namespace {

using namespace std::chrono_literals;

// Everything execve needs, built before fork: the child only calls
// async-signal-safe functions.
struct ExecArguments {
  // The pointers point into the buffers of texts. Texts is never changed after construction, so
  // they stay valid. The trailing nullptr ends the array as execve requires.
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  explicit ExecArguments(std::vector<std::string> values) : texts(std::move(values)) {
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
  }
  char** get() { return pointers.data(); }
};

// Polls every 5 ms until the deadline, trying at least once even with a zero timeout. ECHILD
// counts as reaped: the pid is no longer a child to wait for.
bool reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, const std::string& folder, int out_fd) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  ExecArguments exec_args(std::move(argv));
  ExecArguments exec_env(environment);
  const pid_t pid = ::fork();
  // The parent returns here with the child's pid, or -1 when fork failed.
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  // Should the benchmark die, its programs go too.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The child never reads the benchmark's terminal; when /dev/null cannot be opened, standard
  // input stays inherited.
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
  if (out_fd >= 0) {
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(out_fd, STDERR_FILENO);
  }
  // A folder that cannot be entered ends the child with 127, the same as a failed exec.
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
  ::execve(program.c_str(), exec_args.get(), exec_env.get());
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& environment,
                           const std::string& folder, const std::string& log) {
  std::vector<std::string> env;
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  // O_CLOEXEC keeps this descriptor out of the program; dup2 in the child gives it copies without
  // the flag on stdout and stderr. When the log cannot be opened, the child keeps the benchmark's
  // own output.
  const int out_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = spawn(program, args, env, folder, out_fd);
  // The parent's copy is closed once the child has its own.
  if (out_fd >= 0) ::close(out_fd);
  if (pid_ > 0) ::setpgid(pid_, pid_);  // also from here, so that it holds before any kill
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  ::killpg(pid_, SIGTERM);
  // A child already reaped by ended() is not waited for again; its group still gets the signals.
  if (!reaped_ && !reap(pid_, 3000ms)) {
    ::killpg(pid_, SIGKILL);
    reap(pid_, 3000ms);
  }
  // Helpers of the child (the web and network processes) may outlive it by a moment.
  ::killpg(pid_, SIGKILL);
}

// Once reaped, the answer is cached, because the pid cannot be waited for twice.
bool ChildProcess::ended() {
  if (pid_ <= 0 || reaped_) return true;
  const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
  if (done == pid_ || (done < 0 && errno == ECHILD)) reaped_ = true;
  return reaped_;
}

// Returns -1 when the pipe or fork fails, when the child is ended by a signal, or when it runs
// past the timeout and is killed.
int run_to_end(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout, std::string* output) {
  std::array<int, 2> pipe_fds{-1, -1};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return -1;
  std::vector<std::string> env;
  // Only these variables are passed on, enough for X clients such as xdotool to find the display.
  for (const char* name : {"DISPLAY", "PATH", "HOME", "XAUTHORITY"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  const pid_t pid = spawn(program, args, env, {}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<char, 4096> buffer{};
  for (;;) {
    // Reads until the non-blocking pipe is empty, so a chatty child never blocks on a full pipe
    // while it is being waited for.
    for (ssize_t got = 0; (got = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0;) {
      if (output != nullptr) output->append(buffer.data(), static_cast<std::size_t>(got));
    }
    int raw = 0;
    // A failed fork gives -1 here, which leaves the loop at once below.
    const pid_t done = pid > 0 ? ::waitpid(pid, &raw, WNOHANG) : -1;
    if (done == pid) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      break;
    }
    // On timeout or a wait error, the whole group is killed and briefly reaped.
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      if (pid > 0) {
        ::killpg(pid, SIGKILL);
        reap(pid, 1000ms);
      }
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // Drains what the child wrote just before it ended.
  for (ssize_t got = 0; (got = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0;) {
    if (output != nullptr) output->append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  return status;
}

}  // namespace pexo::bench
