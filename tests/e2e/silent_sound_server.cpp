// A stand-in sound server for the end-to-end tests: it listens on the unix
// socket given, takes every connection and never answers, as a sound
// server that hangs would.
//
//   silent_sound_server <socket path>
//
// It runs until it is killed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: silent_sound_server <socket path>\n");
    return 2;
  }
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
  unlink(argv[1]);
  if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(server, 16) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<int> clients;  // kept open, never read or written
  for (;;) {
    const int client = accept(server, nullptr, nullptr);
    if (client >= 0) clients.push_back(client);
  }
}
