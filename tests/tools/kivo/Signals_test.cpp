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
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KivoTool.h"

extern char** environ;

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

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

// When a signal is sent to a run that writes OUT.
struct Moment {
  const char* name;
  int signal_number;
  // The part of the complete output that the temporary file holds when the signal is sent; below
  // 0, the signal is sent that many milliseconds (negated) after the start, before the file exists.
  double written;
};

// What became of one interrupted run.
enum class Outcome { kInterrupted, kFinishedFirst };

// The name of OUT's temporary file: ".<OUT>.XXXXXX" beside it.
bool IsTemporaryOf(const std::string& name, const std::string& out) {
  return name.rfind("." + out + ".", 0) == 0;
}

class Signals : public KivoTool {
 protected:
  // Runs `args`, whose output OUT is `out` in the test's folder and is `full_size` bytes long
  // when complete, and sends the signal of `moment` at that moment; then checks that the run
  // ended by the signal, that OUT is as it was and that no temporary file is left. Returns
  // kFinishedFirst when the run ended before the moment came (no signal was sent, or it came too
  // late): the moment then went untested.
  Outcome Interrupt(const std::vector<std::string>& args, const std::string& out, int64_t full_size,
                    const Moment& moment) {
    WriteFile(out, "old contents");
    const std::vector<std::string> before = Files();
    const pid_t pid = Start(args);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return Outcome::kFinishedFirst;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(120);
    bool sent = false, ended = false;
    int status = 0;
    while (!sent && !ended && std::chrono::steady_clock::now() < deadline) {
      if (moment.written < 0) {
        sent = std::chrono::steady_clock::now() - start >=
               std::chrono::milliseconds(static_cast<int>(-moment.written));
      } else {
        for (const auto& entry : fs::directory_iterator(dir_)) {
          std::error_code ec;
          const auto size = static_cast<int64_t>(fs::file_size(entry.path(), ec));
          if (!ec && IsTemporaryOf(entry.path().filename().string(), out) &&
              size >= static_cast<int64_t>(moment.written * static_cast<double>(full_size))) {
            sent = true;
            break;
          }
        }
      }
      if (sent) {
        EXPECT_EQ(::kill(pid, moment.signal_number), 0);
      } else {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    if (!ended) {
      EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    }
    if (!WIFSIGNALED(status)) {
      // Too late: the run must then have succeeded.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      return Outcome::kFinishedFirst;
    }
    EXPECT_EQ(WTERMSIG(status), moment.signal_number);
    EXPECT_EQ(ReadFile(out), "old contents");
    EXPECT_EQ(Files(), before);
    return Outcome::kInterrupted;
  }

  // Interrupts the command that `make_input(scale)` sets up (it returns the command's arguments,
  // writing OUT `out`) at each of `moments`. A moment that a run outpaced is tried again with an
  // input twice as large, up to four times; one that never came is reported as untested, not
  // passed.
  void InterruptAtEachMoment(const std::function<std::vector<std::string>(int)>& make_input,
                             const std::string& out, const std::vector<Moment>& moments) {
    std::vector<std::string> untested;
    int made = 0;  // the scale of the input made last
    std::vector<std::string> args;
    int64_t full_size = 0;
    for (const Moment& moment : moments) {
      SCOPED_TRACE(moment.name);
      Outcome outcome = Outcome::kFinishedFirst;
      for (int scale = 1; scale <= 8 && outcome == Outcome::kFinishedFirst; scale *= 2) {
        if (scale > made) {
          args = make_input(scale);
          made = scale;
          // The size of the complete output, from a run that is not interrupted.
          ASSERT_EQ(WaitFor(args), 0);
          full_size = static_cast<int64_t>(fs::file_size(Path(out)));
        }
        outcome = Interrupt(args, out, full_size, moment);
        if (HasFailure()) return;
      }
      if (outcome == Outcome::kFinishedFirst) untested.push_back(moment.name);
    }
    if (!untested.empty()) {
      std::string list;
      for (const std::string& name : untested) list += (list.empty() ? "" : ", ") + name;
      GTEST_SKIP() << "the runs ended before the signal could be sent, untested: " << list;
    }
  }

 private:
  // The exit status of a run of `args` that is not interrupted, or -1.
  static int WaitFor(const std::vector<std::string>& args) {
    const pid_t pid = Start(args);
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(Signals, AnInterruptedConvertLeavesNoTemporaryFile) {
  const auto make_input = [this](int scale) {
    std::ofstream file(Path("big.ktc"), std::ios::binary);
    file << "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
    const std::string value(80, 'x');
    for (int i = 0; i < 600000 * scale; ++i)
      file << "\"Key" << i << "\",\"936\",,\"" << value << "\",\r\n";
    return std::vector<std::string>{KIVO_PROGRAM, "convert", Path("big.ktc"), Path("out.kbf")};
  };
  InterruptAtEachMoment(make_input, "out.kbf",
                        {
                            {"SIGINT as the file appears", SIGINT, 0.0},
                            {"SIGINT half-way", SIGINT, 0.5},
                            {"SIGINT while the written file is read back", SIGINT, 1.0},
                            {"SIGTERM", SIGTERM, 0.5},
                            {"SIGHUP", SIGHUP, 0.5},
                        });
}

TEST_F(Signals, AnInterruptedTranslateLeavesNoTemporaryFile) {
  // A form of many labels, each translated by the dictionary; fewer in the sanitizer build, whose
  // program is slower (a run that outpaces a moment is retried with more).
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kLabels = 5000;
#else
  constexpr int kLabels = 40000;
#endif
  const auto make_input = [this](int scale) {
    std::ofstream form(Path("big.dfm"), std::ios::binary);
    std::ofstream dictionary(Path("big.ktc"), std::ios::binary);
    form << "object BigForm: TForm\n  Caption = 'Big'\n";
    dictionary << "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
    for (int i = 0; i < kLabels * scale; ++i) {
      form << "  object Label" << i << ": TLabel\n    Caption = 'Text number " << i
           << "'\n    Hint = 'Hint number " << i << "'\n  end\n";
      dictionary << "\"Text number " << i << "\",,,\"Texte numéro " << i << "\",\r\n";
    }
    form << "end\n";
    return std::vector<std::string>{KIVO_PROGRAM, "translate",     Path("big.dfm"),
                                    "--dict",     Path("big.ktc"), "--quiet",
                                    "-o",         Path("out.dfm")};
  };
  InterruptAtEachMoment(make_input, "out.dfm",
                        {
                            {"SIGINT while the form is translated", SIGINT, -150},
                            {"SIGINT as the file appears", SIGINT, 0.0},
                            {"SIGINT once the file is written", SIGINT, 1.0},
                            {"SIGTERM as the file appears", SIGTERM, 0.0},
                        });
}

}  // namespace
}  // namespace kivo::tool
