// The kivo program interrupted by a signal while it writes: the output stays as it was and no
// temporary file is left.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "KivoTool.h"

extern char** environ;

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

using Signals = KivoTool;

// Starts `args` as a child process with the default action for every signal and its output
// thrown away; returns its process id, or -1.
pid_t Start(const std::vector<std::string>& args) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

TEST_F(Signals, AnInterruptedConvertLeavesNoTemporaryFile) {
  {
    std::ofstream file(Path("big.ktc"), std::ios::binary);
    file << "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
    const std::string value(80, 'x');
    for (int i = 0; i < 600000; ++i) file << "\"Key" << i << "\",\"936\",,\"" << value << "\",\r\n";
  }
  // The size of the complete output, from a run that is not interrupted.
  ASSERT_EQ(Run({"convert", "{dir}/big.ktc", "{dir}/full.kbf"}).status, 0);
  const auto full_size = static_cast<int64_t>(fs::file_size(Path("full.kbf")));
  fs::remove(Path("full.kbf"));

  struct Case {
    const char* name;
    int signal_number;
    double written;  // the part of the output in the temporary file when the signal is sent
  };
  const std::vector<Case> cases = {
      {"SIGINT as the file appears", SIGINT, 0.0},
      {"SIGINT half-way", SIGINT, 0.5},
      {"SIGINT while the written file is read back", SIGINT, 1.0},
      {"SIGTERM", SIGTERM, 0.5},
      {"SIGHUP", SIGHUP, 0.5},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    WriteFile("out.kbf", "old contents");
    const std::vector<std::string> before = Files();
    const pid_t pid = Start({KIVO_PROGRAM, "convert", Path("big.ktc"), Path("out.kbf")});
    ASSERT_GT(pid, 0);
    // Wait for the temporary file to hold its share of the output, then interrupt.
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!sent && std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        std::error_code ec;
        const auto size = static_cast<int64_t>(fs::file_size(entry.path(), ec));
        if (name.rfind(".out.kbf.", 0) == 0 && !ec &&
            size >= static_cast<int64_t>(row.written * static_cast<double>(full_size))) {
          ASSERT_EQ(::kill(pid, row.signal_number), 0);
          sent = true;
          break;
        }
      }
      if (!sent) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(sent) << "the temporary file never had the size looked for";
    if (!WIFSIGNALED(status)) {
      // The program ended before the signal came; a rare race, but then it must have succeeded.
      EXPECT_EQ(WEXITSTATUS(status), 0);
      continue;
    }
    EXPECT_EQ(WTERMSIG(status), row.signal_number);
    EXPECT_EQ(ReadFile("out.kbf"), "old contents");
    EXPECT_EQ(Files(), before);
  }
}

}  // namespace
}  // namespace kivo::tool
