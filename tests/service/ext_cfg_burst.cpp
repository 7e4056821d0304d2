// A stand-in external configurator that says its piece and ends at once, as
// one that ends with the return to work mode: it connects to the socket it is
// given and sends COUNT messages, waits PAUSE ms and leaves with _exit(0),
// closing nothing itself. One message is that command ("/01500A!5B" CR LF);
// more are 4000 bytes each, message k filled with the letter 'a' + k.
//
//   ext_cfg_burst SOCKET COUNT:PAUSE
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  int count = 0, pause = 0;
  if (argc != 3 || std::sscanf(argv[2], "%d:%d", &count, &pause) != 2) return 2;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
  for (int k = 0; k < count; ++k) {
    const std::string message = count == 1 ? std::string("/01500A!5B\r\n") : std::string(4000, static_cast<char>('a' + k));
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) _exit(4);
  }
  if (pause > 0) usleep(static_cast<useconds_t>(pause) * 1000);
  _exit(0);
}
