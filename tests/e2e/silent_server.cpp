// A display server that accepts every connection and never answers: listens
// on the Unix socket at the path given, keeps each connection open and
// reads nothing from it, until it is ended. Writes a line to standard output
// for each connection it accepts, so that a test can tell whether the
// program connected at all.
//
// Usage: silent_server <socket path>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
    std::fprintf(stderr, "usage: silent_server <socket path>\n");
    return 2;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, argv[1]);
  if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    std::perror("silent_server");
    return 1;
  }
  for (;;) {
    if (accept(listener, nullptr, nullptr) < 0) continue;
    std::printf("accepted\n");
    std::fflush(stdout);
  }
}
