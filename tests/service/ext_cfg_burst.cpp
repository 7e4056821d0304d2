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
// The races, run N: "both:N" connects twice at once, then writes AN-1 on the
// first connection, AN-2 on the second, AN-3 on the first; "again:N" writes
// AN-1, leaves and connects again at once, and writes AN-2; "stay:N" does the
// same without reading AN-1's answer, and then waits for the answer to AN-2
// ("R:" and the message; the answer to AN-1 may come first) before it ends;
// "answered:N" writes AN-1, waits for its answer, leaves, connects again at
// once and writes AN-2; "long:N" writes AN-1, a message of 5000 bytes
// beginning with AN-2, and AN-3. "overlap:N:ORDER:GAP:END" connects again
// before it leaves: AN-1 on the first connection, GAP ms, a second
// connection, then (ORDER "close") the first closed and AN-2 on the second,
// or (ORDER "send") AN-2 on the second and the first closed; END "end" ends
// at once, "stay" waits for the answer to AN-2 first. Each writes to the file
// TD_BURST_REPORT names, one line per message in the order written: 1 when
// its connect and its send succeeded, else 0.
//
// "waits:HOW" plays a configurator that keeps its first connection while it
// makes a second: the return to work mode on the first, a second
// connection, "/01502B!7C" CR LF on it, and a wait for the answer on the
// second. HOW a number: it gives up after that many ms and ends; "stop": it
// waits until it is killed; "end": it ends at once, its answer awaited. Its
// report: "sent" once its command is written, then how the wait ended:
// "answered", "ended" (the connection ended under it) or "gave up".
//
//   ext_cfg_burst SOCKET COUNT:PAUSE
//   ext_cfg_burst SOCKET two
//   ext_cfg_burst SOCKET both|again|stay|answered|long:N
//   ext_cfg_burst SOCKET overlap:N:close|send:GAP:end|stay
//   ext_cfg_burst SOCKET waits:MS|stop|end
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

void Report(const std::string& Text) {
  if (const char* file = std::getenv("TD_BURST_REPORT")) {
    if (FILE* out = std::fopen(file, "w")) {
      std::fputs(Text.c_str(), out);
      std::fclose(out);
    }
  }
}

// The second connection's command while the first is kept, and the wait for
// its answer (How: "stop", "end" or the ms it waits).
int Waits(const char* Path, const std::string& How) {
  const int first = Connect(Path);
  if (first < 0 || !Say(first, "/01500A!5B\r\n")) return 3;
  const int second = Connect(Path);
  if (second < 0 || !Say(second, "/01502B!7C\r\n")) return 4;
  Report("sent\n");
  if (How == "end") _exit(0);
  pollfd answer{second, POLLIN, 0};
  const int ready = poll(&answer, 1, How == "stop" ? -1 : std::atoi(How.c_str()));
  char buffer[256];
  const ssize_t n = ready > 0 ? recv(second, buffer, sizeof buffer, 0) : 0;
  Report(std::string("sent\n") + (ready <= 0 ? "gave up" : n > 0 ? "answered" : "ended") + "\n");
  // Stopped only from outside; the first connection stays open meanwhile.
  while (How == "stop") pause();
  _exit(0);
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
  if (std::strncmp(argv[2], "waits:", 6) == 0) return Waits(argv[1], argv[2] + 6);
  char mode[16] = {}, order[16] = {}, end[16] = {};
  int run = 0, gap = 0;
  const int fields = std::sscanf(argv[2], "%15[a-z]:%d:%15[a-z]:%d:%15[a-z]", mode, &run, order, &gap, end);
  if (fields == 2 || (fields == 5 && std::strcmp(mode, "overlap") == 0)) {
    const std::string tag = "A" + std::to_string(run) + "-";
    std::string report;
    const auto said = [&report](bool Ok) { report += Ok ? "1\n" : "0\n"; };
    if (std::strcmp(mode, "both") == 0) {
      const int first = Connect(argv[1]);
      const int second = Connect(argv[1]);
      said(first >= 0 && Say(first, tag + "1"));
      said(second >= 0 && Say(second, tag + "2"));
      said(first >= 0 && Say(first, tag + "3"));
    } else if (std::strcmp(mode, "again") == 0 || std::strcmp(mode, "stay") == 0 ||
               std::strcmp(mode, "answered") == 0) {
      const int first = Connect(argv[1]);
      said(first >= 0 && Say(first, tag + "1"));
      char answer[256];
      if (first >= 0 && std::strcmp(mode, "answered") == 0) recv(first, answer, sizeof answer, 0);
      if (first >= 0) close(first);
      const int second = Connect(argv[1]);
      const bool sent = second >= 0 && Say(second, tag + "2");
      said(sent);
      // Until its own answer, or the connection's end.
      for (ssize_t n = 0; sent && std::strcmp(mode, "stay") == 0;) {
        n = recv(second, answer, sizeof answer, 0);
        if (n <= 0 || std::string(answer, static_cast<size_t>(n)) == "R:" + tag + "2") break;
      }
    } else if (std::strcmp(mode, "overlap") == 0) {
      const int first = Connect(argv[1]);
      said(first >= 0 && Say(first, tag + "1"));
      if (gap > 0) usleep(static_cast<useconds_t>(gap) * 1000);
      const int second = Connect(argv[1]);
      const bool closeFirst = std::strcmp(order, "close") == 0;
      if (closeFirst && first >= 0) close(first);
      const bool sent = second >= 0 && Say(second, tag + "2");
      said(sent);
      if (!closeFirst && first >= 0) close(first);
      char answer[256];
      for (ssize_t n = 0; sent && std::strcmp(end, "stay") == 0;) {
        n = recv(second, answer, sizeof answer, 0);
        if (n <= 0 || std::string(answer, static_cast<size_t>(n)) == "R:" + tag + "2") break;
      }
    } else if (std::strcmp(mode, "long") == 0) {
      const int fd = Connect(argv[1]);
      std::string big = tag + "2";
      big.resize(5000, 'x');
      said(fd >= 0 && Say(fd, tag + "1"));
      said(fd >= 0 && Say(fd, big));
      said(fd >= 0 && Say(fd, tag + "3"));
    } else {
      return 2;
    }
    if (const char* file = std::getenv("TD_BURST_REPORT")) {
      if (FILE* out = std::fopen(file, "w")) {
        std::fputs(report.c_str(), out);
        std::fclose(out);
      }
    }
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
