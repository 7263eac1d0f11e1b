// A file written beside its target and renamed over it once complete, so that a failed command
// leaves the target as it was.
//
//   kivo::tool::TTempFile temp("out.kbf");
//   {
//     kivo::TFileStream dest(temp.Name(), kivo::fmCreate);
//     … write …
//     dest.Close();  // a write that fails only at close is an error too
//   }
//   temp.Commit();   // out.kbf is replaced; without Commit the temporary file is removed
#pragma once

#include <sys/types.h>

#include <string>

namespace kivo::tool {

// The system's text for the error number `error`: "No such file or directory".
std::string SystemMessage(int error);

// A new file beside a target file, which replaces the target on Commit and is removed otherwise.
//
// The file is named ".<target name>.XXXXXX" (a unique suffix) in the target's folder, so that
// the rename stays within one file system. While it is written only its owner may use it; on
// Commit it gets the target's permission bits, or those of a new file when there is no target.
// A target that is a symbolic link is replaced through it. Every error names the target, never
// the temporary file.
//
// Signals. SIGINT, SIGTERM and SIGHUP (unless ignored) remove every temporary file that exists,
// then end the process as their former action would; the handler is installed when the first
// file is created and stays. A process killed with SIGKILL leaves the file behind.
class TTempFile {
 public:
  // Creates the file, empty.
  // Throws: EFCreateError "Cannot create file "<target>". <reason>", also when the target exists
  // and may not be written ("Permission denied").
  explicit TTempFile(const std::string& target);
  // Removes the file unless it has replaced the target.
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const std::string& Name() const { return name_; }

  // Gives the file its permission bits, flushes it to the disk, renames it over the target and
  // flushes the target's folder, so that the new target survives a crash.
  // Throws: EFCreateError "Cannot create file "<target>". <reason>". When the rename has not
  // happened the target is unchanged.
  // REQUIRES: no stream holds the file open for writing.
  void Commit();

 private:
  std::string target_;       // as given, for messages
  std::string destination_;  // the file that is replaced (a link's target)
  std::string folder_;       // the destination's folder
  std::string name_;         // the temporary file
  mode_t mode_ = 0;          // the permission bits the file gets on Commit
  int slot_ = -1;            // where the file is listed for removal on a signal, or -1
  bool committed_ = false;
};

}  // namespace kivo::tool
