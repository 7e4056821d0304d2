// A stand-in external configurator that says its piece and ends at once, as
// one that ends with the return to work mode: it connects to the socket it is
// given and sends COUNT messages, waits PAUSE ms and leaves with _exit(0),
// closing nothing itself. One message is that command ("/01500A!5B" CR LF);
// more are 4000 bytes each, message k filled with the letter 'a' + k.
//
// "two" plays a configurator that opens a second connection while keeping
// the first: the return to work mode, its answer awaited, a second
// connection with "/01502B!7C" CR LF (when it is taken), the return to work
// mode again on the first connection, and the end.
//
//   ext_cfg_burst SOCKET COUNT:PAUSE
//   ext_cfg_burst SOCKET two
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Connect(const char* Path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Say(int Fd, const std::string& Message) {
  return send(Fd, Message.data(), Message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Message.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string workMode = "/01500A!5B\r\n";
  if (std::strcmp(argv[2], "two") == 0) {
    const int first = Connect(argv[1]);
    if (first < 0 || !Say(first, workMode)) return 3;
    char answer[256];
    if (recv(first, answer, sizeof answer, 0) <= 0) return 4;
    if (const int second = Connect(argv[1]); second >= 0) Say(second, "/01502B!7C\r\n");
    if (!Say(first, workMode)) return 5;
    _exit(0);
  }
  int count = 0, pause = 0;
  if (std::sscanf(argv[2], "%d:%d", &count, &pause) != 2) return 2;
  const int fd = Connect(argv[1]);
  if (fd < 0) return 3;
  for (int k = 0; k < count; ++k) {
    const std::string message = count == 1 ? workMode : std::string(4000, static_cast<char>('a' + k));
    if (!Say(fd, message)) _exit(4);
  }
  if (pause > 0) usleep(static_cast<useconds_t>(pause) * 1000);
  _exit(0);
}
