// A stand-in external configurator for the bridge tests: connects to the
// socket it is given, first sends "0123456789", then the list of its open
// descriptors ("FD 0 1 2 3") and its arguments' protocol ("PROTO BIN"), and
// answers every message with "GOT " and the message; "Q" ends it.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
  auto say = [fd](const std::string& text) { return send(fd, text.data(), text.size(), MSG_NOSIGNAL); };
  say("0123456789");
  std::string fds = "FD";
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != own) fds += std::string(" ") + e->d_name;
    closedir(dir);
  }
  say(fds);
  say(std::string("PROTO ") + argv[2]);
  char buffer[8192];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    const std::string message(buffer, static_cast<size_t>(n));
    if (message == "Q") return 0;
    say("GOT " + message);
  }
}
