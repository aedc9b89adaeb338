#include "platform/standard_descriptors.h"

#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void KeepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as every lower one is open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened < 0) return;  // no /dev/null: nothing better to put there
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void WritesToAGoneReaderFail() {
  struct sigaction caught {};
  caught.sa_handler = [](int) {};
  sigemptyset(&caught.sa_mask);
  caught.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &caught, nullptr);
}

}  // namespace platform
