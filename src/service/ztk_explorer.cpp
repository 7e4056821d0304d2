// The explorer's model: reading it from the routes of the image, the paths
// and their hex texts.
#include "service/ztk_explorer.h"

#include "common/hex_text.h"
#include "controller/routes.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "editions/transit_port.h"
#include "service/okv33049.h"

namespace {

// Collapses each doubled 0x1B into one, since the frame's fields are then read at fixed offsets
// that a doubled byte would shift. Pairs are taken from the left: 1B 1B 1B gives 1B 1B, and a lone
// 1B stays.
std::string Unescape(const std::string& Frame) {
  std::string bytes;
  bytes.reserve(Frame.size());
  for (size_t i = 0; i < Frame.size(); ++i) {
    bytes += Frame[i];
    if (Frame[i] == '\x1B' && i + 1 < Frame.size() && Frame[i + 1] == '\x1B') ++i;
  }
  return bytes;
}

// The cast keeps bytes from 0x80 up positive, so they compare equal to constants such as 0xE3 and
// combine into 16-bit numbers without sign bits.
uint8_t At(const std::string& Bytes, size_t I) { return static_cast<uint8_t>(Bytes[I]); }

}  // namespace

TZTKExplorer::TZTKExplorer(TOkv33042LKX* Device) : device_(Device) {}

TZTKExplorer::~TZTKExplorer() = default;

// Walks up the parents and inserts at the front, so the root comes first. A node without a number
// gives -1; a null node gives an empty path.
std::vector<int> TZTKExplorer::NodePath(const TZTKNode* Node) const {
  std::vector<int> path;
  for (const TZTKNode* p = Node; p != nullptr; p = p->Parent()) path.insert(path.begin(), p->Number().value_or(-1));
  return path;
}

// The text depends on the current ModemType, so it must be set before paths are built.
std::string TZTKExplorer::PathHex(const TZTKNode* Node) const { return ZTKPathHex(NodePath(Node), ModemType); }

void TZTKExplorer::SetNodeImage(TZTKNode* Node, int Image) {
  if (Node == nullptr) return;
  Node->ImageIndex = Image;
  Node->SelectedIndex = Image;
  Changed(Node);
}

void TZTKExplorer::Changed(TZTKNode* Node) {
  if (OnNodeChanged) OnNodeChanged(Node);
}

void TZTKExplorer::ForgetOpenedRoot() {
  openedRoot_ = -1;
  openedAt_ = 0;
}

// ------------------------------------------------------------ from routes

void TZTKExplorer::LoadFromRoutes() {
  imageText_.clear();
  Routes.Clear();
  Roots.Clear();
  // FindOrAddRoot only ever sets this to true, so it has to be reset here.
  OpenRootMode = false;
  Tree.Clear();
  ModemTypeEnabled = true;

  const TOkv33042LKXEprom* eprom = device_ != nullptr ? device_->Eprom() : nullptr;
  if (eprom != nullptr && eprom->HasRoutes()) {
    const TOkvRoutes& routes = *eprom->Routes;
    for (int r = 0; r < routes.Count(); ++r) {
      const auto& variants = routes.Routes[static_cast<size_t>(r)].Variants;
      for (int v = 0; v < static_cast<int>(variants.size()); ++v) {
        const TIntArray& connect = variants[static_cast<size_t>(v)].Connect;
        // Index of the latest 0xE3 frame seen in this variant, -1 before one.
        int openIndex = -1;
        for (int i = 0; i < static_cast<int>(connect.size()); ++i) {
          const TFrameStore* frame = routes.Frames.GetFrame(connect[static_cast<size_t>(i)]);
          if (frame == nullptr || frame->Deleted) continue;
          const std::string bytes = HexToBytes(frame->Request);
          if (bytes.size() < 6) continue;
          bool done = false;
          switch (At(bytes, 0)) {
            case '/':
              done = bytes.size() >= 24 && bytes.compare(5, 2, "8A") == 0 &&
                     ParsePathFrame(mtZTK, bytes, r, v, i, openIndex);
              break;
            case 0x1B: {
              const std::string plain = Unescape(bytes);
              // Checked again because unescaping may have shortened the frame below the offsets
              // read next. This break leaves only the switch; the scan goes on.
              if (plain.size() < 6) break;
              if (At(plain, 4) == 0x00)
                done = ParsePathFrame(mtZTKv3, plain, r, v, i, openIndex);
              else if (At(plain, 4) == 0x12 && At(plain, 5) == 0x03)
                done = ParsePathFrame(mtKWPD, plain, r, v, i, openIndex);
              else if (At(plain, 4) == 0xE3)
                openIndex = i;
              break;
            }
            case 0x02:
              ParsePathFrame(mtZTK4, bytes, r, v, i, openIndex);
              break;
            default:
              break;
          }
          // The first path that parses ends the variant; a frame that does not fit lets the scan
          // go on.
          if (done) break;
        }
      }
    }
  }

  ModemTypeEnabled = Routes.Count() == 0;
  // Gives the relay modems that got no data from a frame a path of their own, without an image
  // route. After a ZTKv3 path 1-5-7 only 7 has data, so 5 is registered here as 1-5.
  for (TZTKNode* node = Tree.GetFirst(); node != nullptr; node = Tree.GetNext(node)) {
    if (node->Level() < 1 || node->Data) continue;
    const std::string path = PathHex(node);
    if (path.empty()) continue;
    node->Data = NewNodeData(-1, -1, 0);
    Routes.AddVariant(node->Text, path, *node->Data);
  }
  // Topology cells hold route-list indexes, which the rebuild made stale, so they are placed again
  // before the listeners run.
  if (Topology.Loaded) PlaceTopologyNames();
  if (OnTreeChanged) OnTreeChanged();
}

TZTKNode* TZTKExplorer::FindOrAddRoot(int Root, int R, int V, int I, int OpenIndex) {
  const std::string name = std::to_string(Root);
  if (Roots.IndexOf(name) < 0) {
    Roots.Add(name, TZTKRootRecord{R, V, OpenIndex >= 0 ? OpenIndex : I});
    // True when frames precede the one recorded for the root: a path frame at 2 without an open
    // frame, or an open frame at 1. An open frame at 0 with the path at 1 leaves it unset.
    if ((I > 0 && OpenIndex == -1) || OpenIndex > 0) OpenRootMode = true;
  }
  if (TZTKNode* node = Tree.FindRoot(name)) return node;
  TZTKNode* node = Tree.AddRoot(name);
  node->Data = NewNodeData(-1, -1, 0);
  node->ImageIndex = node->SelectedIndex = kZTKImageRead;
  return node;
}

// The returns of false all come before the model is touched, so a rejected frame leaves no root,
// node or route behind.
bool TZTKExplorer::ParsePathFrame(int Kind, const std::string& Frame, int R, int V, int I, int OpenIndex) {
  // The modems of the path, root first, and the path's hex text.
  std::vector<int> path;
  std::string pathHex;
  if (Kind == mtZTK) {
    // Searching from 17 leaves room for at least one hex pair from 15. With "!" at 21 there are
    // six digits, hence three modems.
    const size_t bang = Frame.find('!', 17);
    if (bang == std::string::npos) return false;
    const std::string pairs = Frame.substr(15, bang - 15);
    if (pairs.size() < 2 || pairs.size() % 2 != 0 || !hex::IsHex(pairs)) return false;
    for (size_t k = 0; k < pairs.size() / 2; ++k) path.push_back(*hex::ByteAt(pairs, k));
    pathHex = hex::FromBytes(HexToBytes(pairs));
  } else if (Kind == mtKWPD) {
    // The count byte leaves out two of the modems: a 1 means three numbers at bytes 11 to 13, so
    // the frame needs 14 bytes.
    const size_t n = static_cast<size_t>(At(Frame, 10)) + 2;
    if (Frame.size() < 11 + n) return false;
    for (size_t k = 0; k < n; ++k) path.push_back(At(Frame, 11 + k));
    pathHex = hex::FromBytes(Frame.substr(11, n));
  } else {
    // ZTKv3: the count at byte 8, the numbers from byte 9; ZTK4 one byte later.
    const size_t count = Kind == mtZTKv3 ? 8 : 9;
    if (Frame.size() <= count) return false;
    const size_t n = At(Frame, count);
    // At least one modem is required because path.front() is taken as the root below. Each number
    // is two bytes, low byte first: 2C 01 is 300.
    if (n < 1 || Frame.size() < count + 1 + 2 * n) return false;
    for (size_t k = 0; k < n; ++k)
      path.push_back(At(Frame, count + 1 + 2 * k) | At(Frame, count + 2 + 2 * k) << 8);
    pathHex = hex::FromBytes(Frame.substr(count + 1, 2 * n));
  }

  TZTKNode* node = FindOrAddRoot(path.front(), R, V, I, OpenIndex);
  // While the tree's count is 1, the frame sets the model's modem type. A later frame of another
  // kind raises the message but is still added.
  if (Tree.Count() == 1) {
    ModemType = Kind;
    ModemResetVisible = Kind == mtKWPD;
  } else if (Kind != ModemType) {
    Message("Разные типы модемов");
  }
  const int entry = TwoByteNumbers(Kind) ? Routes.AddPath16(pathHex, R) : Routes.AddPath8(pathHex, R);

  for (size_t k = 1; k < path.size(); ++k) {
    const bool last = k + 1 == path.size();
    const std::string text = std::to_string(path[k]);
    // Paths with a common beginning share its nodes: 1-5-7 and 1-5-9 meet in one node 5.
    TZTKNode* child = Tree.FindChildNode(node, text);
    const bool added = child == nullptr;
    if (added) child = Tree.AddChild(*node, text);
    // A ZTK path gives its data to every node it adds; the other kinds give it only to the last
    // modem. With two-byte numbers an existing last node is filled too if it has none, as when
    // 1-5-7 was read before 1-5.
    if (Kind == mtZTK) {
      if (added) child->Data = NewNodeData(entry, V, 0);
    } else if (last && (added || (TwoByteNumbers(Kind) && !child->Data))) {
      child->Data = NewNodeData(entry, V, 0);
    }
    node = child;
  }
  Tree.FindRoot(std::to_string(path.front()))->Expanded = true;
  return true;
}
