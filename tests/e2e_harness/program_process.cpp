#include "program_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pexo::e2e {
namespace {

ExitStatus decode(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.exited = true;
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signaled = true;
    status.signal = WTERMSIG(raw);
  }
  return status;
}

}  // namespace

std::string ExitStatus::describe() const {
  if (exited) return "exit code " + std::to_string(code);
  if (signaled) return std::string("signal ") + ::strsignal(signal);
  return "no status";
}

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& environment,
                               const std::string& working_folder) {
  int pipe_fds[2] = {-1, -1};
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The child calls only async-signal-safe functions: the test has threads.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Its own process group, so that the webview's helper processes go with
    // it; and it dies with the test, so that a crashed test leaves no
    // program behind holding a port or a display.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    if (!working_folder.empty() && ::chdir(working_folder.c_str()) != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (child > 0) ::setpgid(child, child);  // also from here, so that it holds before any kill
  const int spawned = child > 0 ? 0 : errno;
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return;
  }
  pid_ = child;
  output_fd_ = pipe_fds[0];
  reader_ = std::thread([this] {
    char buffer[4096];
    while (!stop_reading_.load()) {
      pollfd ready{output_fd_, POLLIN, 0};
      const int r = ::poll(&ready, 1, 100);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) break;
      if (r == 0) continue;
      const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  });
}

ProgramProcess::~ProgramProcess() {
  if (pid_ > 0 && !status_) {
    kill_group();
    (void)wait_exit(std::chrono::seconds(10));
  } else if (pid_ > 0) {
    // The helper processes may outlive the program briefly; they are ours to end.
    ::kill(-pid_, SIGKILL);
  }
  // The webview's helper processes hold the pipe's write end too and may not
  // be in the group; the reader stops by itself at the end of the output, or
  // here after a moment to catch the last lines.
  if (reader_.joinable()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop_reading_ = true;
    reader_.join();
  }
  if (output_fd_ >= 0) ::close(output_fd_);
}

void ProgramProcess::kill_group() {
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

std::optional<ExitStatus> ProgramProcess::poll_exit() {
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
  if (r == pid_) status_ = decode(raw);
  return status_;
}

std::optional<ExitStatus> ProgramProcess::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!poll_exit()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string ProgramProcess::output() const {
  const std::lock_guard lock(mutex_);
  return output_;
}

bool ProgramProcess::wait_output(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (output().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace pexo::e2e
