/*
 * Turns a recorded run into a small block of bytes and back. The encoder lays the fields one after
 * another in a Writer, with most numbers in variable length, names by number and positions as
 * differences, then compresses that body behind a plain head of magic, format version and body
 * size. The decoder checks the head, unpacks the body and reads it through a Reader in the same
 * order, holding counts against limits before it makes lists. Nothing in the body labels its
 * fields, so both functions must change together.
 */
#include "replay/Replay.h"

#include <zlib.h>

#include <cmath>
#include <map>

#include "platform/core/BitCast.h"
#include "replay/DailyRun.h"

namespace {

constexpr std::string_view kMagic = "MRREPLAY";

// Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) {
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

class Writer {
 public:
  void Byte(uint8_t b) { out.push_back(static_cast<char>(b)); }
  // Seven bits a byte, lowest first, the top bit saying that more follow: 300 is written as 0xAC
  // 0x02.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<uint8_t>(v));
  }
  void Signed(int64_t v) { Varint(ZigZag(v)); }
  void Fixed(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Text(std::string_view s) {
    Varint(s.size());
    out.append(s);
  }
  /// A pixel: a whole number in a short form, any other float exactly by its bits.
  void Coordinate(float v) {
    // The two lowest bits tell the form: 0 a whole number, 2 a negative whole one, 1 the raw bits.
    // So 960 becomes 3840, two bytes, and -3 becomes 14. Up to 16777216 a float holds every whole
    // number exactly. Minus zero fails both whole-number tests and goes by its bits, which keeps
    // its sign.
    if (v == std::floor(v) && std::fabs(v) <= 16777216.0f && !std::signbit(v)) {
      Varint(static_cast<uint64_t>(v) << 2);
    } else if (v == std::floor(v) && std::fabs(v) <= 16777216.0f && v != 0.0f) {
      Varint((static_cast<uint64_t>(-v) << 2) | 2);
    } else {
      Varint((static_cast<uint64_t>(miro::BitCast<uint32_t>(v)) << 2) | 1);
    }
  }
  std::string out;
};

class Reader {
 public:
  Reader(std::string_view bytes, const char* part) : in(bytes), part(part) {}
  // The byte number counts within this reader's own bytes: after the magic for the head, in the
  // unpacked body for the rest.
  [[noreturn]] void Fail(const std::string& what) const {
    throw ReplayError(std::string("the replay's ") + part + " at byte " + std::to_string(at) +
                      ": " + what);
  }
  uint8_t Byte() {
    if (at >= in.size()) Fail("ends too soon");
    return static_cast<uint8_t>(in[at++]);
  }
  // Ten bytes at most: a tenth that still announces another is refused, which also ends the loop
  // on endless input.
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = Byte();
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    Fail("a number longer than 64 bits");
  }
  /// A number from 0 to max, or the error names what.
  uint64_t Count(uint64_t max, const char* what) {
    const uint64_t v = Varint();
    if (v > max)
      Fail(std::string(what) + " " + std::to_string(v) + " is over " + std::to_string(max));
    return v;
  }
  int64_t Signed(int64_t min, int64_t max, const char* what) {
    const int64_t v = UnZigZag(Varint());
    if (v < min || v > max) Fail(std::string(what) + " " + std::to_string(v) + " is out of range");
    return v;
  }
  uint64_t Fixed(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
    return v;
  }
  std::string Text(size_t max, const char* what) {
    const auto size = static_cast<size_t>(Count(max, what));
    // Compared with what is left and not as at + size. The subtraction cannot wrap, since at moves
    // only after a check and never passes the end.
    if (in.size() - at < size) Fail(std::string(what) + " ends too soon");
    std::string s(in.substr(at, size));
    at += size;
    return s;
  }
  float Coordinate(const char* what) {
    const uint64_t v = Varint();
    float f = 0;
    if ((v & 3) == 0) {
      f = static_cast<float>(v >> 2);
    } else if ((v & 3) == 2) {
      f = -static_cast<float>(v >> 2);
    } else if ((v & 3) == 1 && (v >> 2) <= 0xFFFFFFFFu) {
      f = miro::BitCast<float>(static_cast<uint32_t>(v >> 2));
    } else {
      Fail(std::string(what) + ": not a coordinate");
    }
    // Written as a negated comparison so that a NaN, which the raw form can carry, is refused as
    // well.
    if (!(std::fabs(f) <= 16777216.0f)) Fail(std::string(what) + ": off any screen");
    return f;
  }
  bool AtEnd() const { return at == in.size(); }
  size_t At() const { return at; }
  /// Fails unless `count` parts of at least `bytes` bytes each can still follow: a count in a
  /// small file never makes a large list.
  void Fits(uint64_t count, size_t bytes, const char* what) {
    // Divides the bytes left instead of multiplying the count, which could overflow. With 10 bytes
    // left and parts of 4, a count of 2 passes and 3 fails.
    if (count > (in.size() - at) / bytes)
      Fail(std::string(what) + " " + std::to_string(count) + " is more than the file holds");
  }

 private:
  std::string_view in;
  const char* part;
  size_t at = 0;
};

// The input of a frame: which of its parts are there.
enum : uint8_t {
  kDown = 1,
  kUp = 2,
  kHeld = 4,
  kRight = 8,
  kFocusLost = 16,
  kFocused = 32,
  kMoved = 64,  // the pointer is not where it was (or, at a press, where it went down)
  kMore = 128,  // a second byte follows
};
// These make up the second byte, written only when kMore is set. All five together are 31, the
// highest value the reader accepts.
enum : uint8_t { kKeys = 1, kText = 2, kPressed = 4, kClicked = 8, kScreen = 16 };
// The run's marks: how it ended and what it was handed.
enum : uint8_t { kFinished = 1, kFirstRun = 2 };
constexpr uint64_t kLastOrientation =
    static_cast<uint64_t>(miro::ScreenOrientation::LandscapeRight);

}  // namespace

// This is also the order in the file: EncodeReplay writes the array as it stands, and DecodeReplay
// fills the fields from a list of its own that must match it.
std::array<int32_t, 6> ResultValues(const ResultToTakeOverData& r) {
  return {r.finishStageNum, r.finishScore,    r.craftNum,
          r.enemyKillNum,   r.getTyoBlockNum, r.getScoreNum};
}

// Takes the replay as it is and checks none of it: inputs must be in rising frame order, each
// frame's keys sorted, and hashes and places in the numbers that r.frames calls for. DecodeReplay
// relies on all of these.
std::string EncodeReplay(const Replay& r) {
  Writer w;
  w.Text(r.gameVersion);
  for (uint8_t b : r.contentHash) w.Byte(b);
  w.Fixed(r.seed, 8);
  w.Varint(r.draws);
  w.Varint(r.dailyDate);
  w.Varint(r.frameRate);
  w.Varint(static_cast<uint64_t>(r.width));
  w.Varint(static_cast<uint64_t>(r.height));
  w.Varint(static_cast<uint64_t>(r.orientation));
  for (float v : {r.safeArea.left, r.safeArea.top, r.safeArea.right, r.safeArea.bottom})
    w.Coordinate(v);
  w.Byte((r.finished ? kFinished : 0) | (r.firstRun ? kFirstRun : 0));
  w.Varint(r.frames);
  for (int32_t v : ResultValues(r.result)) w.Signed(v);
  for (uint32_t h : r.hashes) w.Fixed(h, 4);
  w.Fixed(r.finalHash, 4);

  // Button paths and key names once each; frames refer to them by number.
  std::map<std::string, uint64_t> names;
  // Pointers to the map's keys stay valid while it grows, so this can list them in order of first
  // use, which is the order of their numbers.
  std::vector<const std::string*> order;
  auto name = [&](const std::string& s) {
    // The size is taken before the insertion, so the first name gets 0, the next new one 1, and a
    // repeated name keeps the number it has.
    auto [it, added] = names.emplace(s, names.size());
    if (added) order.push_back(&it->first);
  };
  for (const Replay::Frame& f : r.inputs) {
    for (const std::string& k : f.input.keys) name(k);
    if (!f.pressed.empty()) name(f.pressed);
    for (const std::string& c : f.clicked) name(c);
  }
  w.Varint(order.size());
  for (const std::string* s : order) w.Text(*s);

  w.Varint(r.inputs.size());
  uint32_t lastFrame = 0;
  miro::Vec2 lastPointer;
  for (const Replay::Frame& f : r.inputs) {
    const miro::InputFrame& in = f.input;
    // The reader makes the same guess from the same start, so a pointer that rests, or is still
    // where the press went down, costs no bytes beyond the flags.
    const miro::Vec2 expected = in.pointerDown ? in.downAt : lastPointer;
    uint8_t more = (in.keys.empty() ? 0 : kKeys) | (in.text.empty() ? 0 : kText) |
                   (f.pressed.empty() ? 0 : kPressed) | (f.clicked.empty() ? 0 : kClicked) |
                   (f.screen ? kScreen : 0);
    const uint8_t flags = (in.pointerDown ? kDown : 0) | (in.pointerUp ? kUp : 0) |
                          (in.pointerHeld ? kHeld : 0) | (in.rightDown ? kRight : 0) |
                          (in.focusLost ? kFocusLost : 0) | (in.focused ? kFocused : 0) |
                          (in.pointer != expected ? kMoved : 0) | (more ? kMore : 0);
    // Steps between frames, not frame numbers: inputs at frames 10 and 13 write 10 and 3. The
    // reader refuses a step of 0.
    w.Varint(f.frame - lastFrame);
    lastFrame = f.frame;
    w.Byte(flags);
    if (in.pointerDown) w.Coordinate(in.downAt.x), w.Coordinate(in.downAt.y);
    if (flags & kMoved) w.Coordinate(in.pointer.x), w.Coordinate(in.pointer.y);
    lastPointer = in.pointer;
    if (!more) continue;
    w.Byte(more);
    if (more & kKeys) {
      w.Varint(in.keys.size());
      // The first pass must have met every name used here, as the map's [] would quietly add an
      // absent one with number 0.
      for (const std::string& k : in.keys) w.Varint(names[k]);
    }
    if (more & kText) w.Text(in.text);
    if (more & kPressed) w.Varint(names[f.pressed]);
    if (more & kClicked) {
      w.Varint(f.clicked.size());
      for (const std::string& c : f.clicked) w.Varint(names[c]);
    }
    if (more & kScreen) {
      w.Varint(static_cast<uint64_t>(f.screen->width));
      w.Varint(static_cast<uint64_t>(f.screen->height));
      w.Varint(static_cast<uint64_t>(f.screen->orientation));
    }
  }

  // The runner's path: each place as its step from the one before, which is mostly nothing.
  w.Varint(r.track.size());
  Replay::Place last;
  std::vector<std::pair<size_t, GameDefine::CharacterType>> forms;
  for (size_t i = 0; i < r.track.size(); ++i) {
    const Replay::Place& p = r.track[i];
    // Widened first, because the difference of two 32-bit places may not fit in 32 bits.
    w.Signed(static_cast<int64_t>(p.x) - last.x);
    w.Signed(static_cast<int64_t>(p.y) - last.y);
    // Only changes of form are kept, counted from the form a default Place has. The reader starts
    // from the same form, so a run that never changes it writes none.
    if (p.form != last.form) forms.emplace_back(i, p.form);
    last = p;
  }
  w.Varint(forms.size());
  size_t lastIndex = 0;
  for (const auto& [index, form] : forms) {
    // Also steps: changes at places 3 and 10 write 3 and 7.
    w.Varint(index - lastIndex);
    lastIndex = index;
    w.Varint(static_cast<uint64_t>(form));
  }

  // Compressed, with zlib's own check of every byte.
  uLongf packedSize = compressBound(static_cast<uLong>(w.out.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(w.out.data()), static_cast<uLong>(w.out.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw ReplayError("the replay could not be compressed");
  // compressBound gave the worst case; compress2 has since set packedSize to the bytes really
  // written.
  packed.resize(packedSize);
  Writer head;
  head.out = kMagic;
  head.Varint(Replay::kFormatVersion);
  // The size before compression, which the reader needs to make its buffer.
  head.Varint(w.out.size());
  return head.out + packed;
}

Replay DecodeReplay(std::string_view bytes) {
  if (bytes.size() > Replay::kMaxFileBytes)
    throw ReplayError("the replay is " + std::to_string(bytes.size()) + " bytes, over " +
                      std::to_string(Replay::kMaxFileBytes));
  // On input shorter than the magic, substr gives what there is and the comparison fails, so the
  // later substr calls start within the input.
  if (bytes.substr(0, kMagic.size()) != kMagic) throw ReplayError("not a replay of this game");
  Reader head(bytes.substr(kMagic.size()), "head");
  const uint64_t version = head.Varint();
  if (version != Replay::kFormatVersion)
    throw ReplayError("a replay of format " + std::to_string(version) + "; this game reads " +
                      std::to_string(Replay::kFormatVersion));
  // Bounded before the buffer is made, so the head alone cannot ask for more than kMaxBodyBytes.
  const auto bodySize = static_cast<size_t>(head.Count(Replay::kMaxBodyBytes, "its size"));
  // The compressed body follows the head; zlib checks every byte of it.
  const std::string_view packed = bytes.substr(kMagic.size() + head.At());
  std::string body(bodySize, '\0');
  uLongf size = static_cast<uLongf>(bodySize);
  uLong used = static_cast<uLong>(packed.size());
  // Besides zlib's verdict, the body must have exactly the size the head gave and use up all the
  // packed bytes, so nothing can trail the compressed part.
  if (uncompress2(reinterpret_cast<Bytef*>(body.data()), &size,
                  reinterpret_cast<const Bytef*>(packed.data()), &used) != Z_OK ||
      size != bodySize || used != packed.size())
    throw ReplayError("the replay is damaged (its compressed body does not check out)");

  // The reader only views body, which therefore has to outlive it; what goes into r is copied.
  Reader in(body, "body");
  Replay r;
  r.gameVersion = in.Text(64, "the game version");
  for (uint8_t& b : r.contentHash) b = in.Byte();
  r.seed = in.Fixed(8);
  r.draws = in.Count(Replay::kMaxDraws, "the random numbers drawn before it");
  r.dailyDate = static_cast<uint32_t>(in.Count(99991231, "the daily run's date"));
  if (r.dailyDate != 0 && !DailyRun::IsDate(r.dailyDate))
    in.Fail("the daily run's date " + std::to_string(r.dailyDate) + " is no date");
  r.frameRate = static_cast<uint32_t>(in.Count(240, "the frame rate"));
  if (r.frameRate < 30) in.Fail("the frame rate " + std::to_string(r.frameRate) + " is under 30");
  r.width = static_cast<int>(in.Count(Replay::kMaxScreenSide, "the screen width"));
  r.height = static_cast<int>(in.Count(Replay::kMaxScreenSide, "the screen height"));
  if (r.width < 1 || r.height < 1) in.Fail("the screen has no size");
  r.orientation =
      static_cast<miro::ScreenOrientation>(in.Count(kLastOrientation, "the orientation"));
  float* insets[] = {&r.safeArea.left, &r.safeArea.top, &r.safeArea.right, &r.safeArea.bottom};
  for (float* v : insets) {
    *v = in.Coordinate("the safe area");
    if (!(*v >= 0 && *v <= static_cast<float>(std::max(r.width, r.height))))
      in.Fail("a safe-area margin of " + std::to_string(*v) + " pixels");
  }
  const uint8_t marks = in.Byte();
  if (marks & ~(kFinished | kFirstRun)) in.Fail("the run's marks are " + std::to_string(marks));
  r.finished = (marks & kFinished) != 0;
  r.firstRun = (marks & kFirstRun) != 0;
  r.frames = static_cast<uint32_t>(in.Count(Replay::kMaxFrames, "the frame count"));
  int32_t* values[] = {&r.result.finishStageNum, &r.result.finishScore,    &r.result.craftNum,
                       &r.result.enemyKillNum,   &r.result.getTyoBlockNum, &r.result.getScoreNum};
  for (int32_t* v : values) *v = static_cast<int32_t>(in.Signed(0, INT32_MAX, "a result value"));
  // One hash of four bytes for every 60 frames: 150 frames need 2, so 8 bytes must be left. Tested
  // before the resize.
  in.Fits(r.frames / Replay::kHashEvery, 4, "the count of state hashes");
  r.hashes.resize(r.frames / Replay::kHashEvery);
  for (uint32_t& h : r.hashes) h = static_cast<uint32_t>(in.Fixed(4));
  r.finalHash = static_cast<uint32_t>(in.Fixed(4));

  const uint64_t nameCount = in.Count(Replay::kMaxNames, "the count of names");
  in.Fits(nameCount, 1, "the count of names");
  std::vector<std::string> names(nameCount);
  for (std::string& s : names) s = in.Text(Replay::kMaxNameBytes, "a name");
  auto name = [&]() -> const std::string& {
    // Must come before the next line, where size() - 1 would wrap round on an empty list and admit
    // any number.
    if (names.empty()) in.Fail("a name, where the file names none");
    return names[static_cast<size_t>(in.Count(names.size() - 1, "a name"))];
  };

  const uint64_t inputCount = in.Count(r.frames, "the count of frames with input");
  // A frame with input takes two bytes at least, its step and its flags.
  in.Fits(inputCount, 2, "the count of frames with input");
  r.inputs.resize(inputCount);
  uint32_t lastFrame = 0;
  miro::Vec2 lastPointer;
  for (Replay::Frame& f : r.inputs) {
    const uint64_t step = in.Varint();
    if (step == 0) in.Fail("two inputs for frame " + std::to_string(lastFrame));
    // lastFrame never passes r.frames, so the subtraction cannot wrap. With 100 frames and the
    // last input at 90, a step of 10 is the largest taken.
    if (step > r.frames - lastFrame) in.Fail("a frame with input past the run's end");
    f.frame = lastFrame + static_cast<uint32_t>(step);
    lastFrame = f.frame;
    const uint8_t flags = in.Byte();
    miro::InputFrame& input = f.input;
    input.pointerDown = flags & kDown;
    input.pointerUp = flags & kUp;
    input.pointerHeld = flags & kHeld;
    input.rightDown = flags & kRight;
    input.focusLost = flags & kFocusLost;
    input.focused = flags & kFocused;
    // Values in braces are evaluated from left to right, so x is read before y; the arguments of a
    // function call would not promise that.
    if (input.pointerDown) input.downAt = {in.Coordinate("a press"), in.Coordinate("a press")};
    input.pointer = input.pointerDown ? input.downAt : lastPointer;
    if (flags & kMoved)
      input.pointer = {in.Coordinate("the pointer"), in.Coordinate("the pointer")};
    lastPointer = input.pointer;
    if (!(flags & kMore)) continue;
    const uint8_t more = in.Byte();
    if (more == 0 || more > 31) in.Fail("unknown parts of a frame's input");
    if (more & kKeys) {
      input.keys.resize(in.Count(Replay::kMaxKeysAFrame, "the keys of a frame"));
      for (std::string& k : input.keys) k = name();
      for (size_t i = 1; i < input.keys.size(); ++i) {
        // Strictly rising, so a key named twice is refused too.
        if (!(input.keys[i - 1] < input.keys[i])) in.Fail("a frame's keys out of order");
      }
    }
    if (more & kText) input.text = in.Text(Replay::kMaxTextAFrame, "typed text");
    if (more & kPressed) f.pressed = name();
    if (more & kClicked) {
      f.clicked.resize(in.Count(Replay::kMaxKeysAFrame, "the clicks of a frame"));
      for (std::string& c : f.clicked) c = name();
    }
    if (more & kScreen) {
      ReplayScreen& screen = f.screen.emplace();
      screen.width = static_cast<int>(in.Count(Replay::kMaxScreenSide, "the screen width"));
      screen.height = static_cast<int>(in.Count(Replay::kMaxScreenSide, "the screen height"));
      if (screen.width < 1 || screen.height < 1) in.Fail("the screen has no size");
      screen.orientation =
          static_cast<miro::ScreenOrientation>(in.Count(kLastOrientation, "the orientation"));
    }
  }

  const uint64_t places = in.Varint();
  // Frame 0 has a place of its own: 60 frames give 11, at 0, 6 and so on to 60. The track is thus
  // never empty, which the form changes below count on.
  if (places != r.frames / Replay::kTrackEvery + 1)
    in.Fail("the runner's path has " + std::to_string(places) + " places for " +
            std::to_string(r.frames) + " frames");
  in.Fits(places, 2, "the count of the runner's places");
  r.track.resize(static_cast<size_t>(places));
  Replay::Place last;
  for (Replay::Place& p : r.track) {
    // The limits shift with the last place so that the sum stays within 32 bits: from 100, the
    // largest step is INT32_MAX - 100.
    p.x = static_cast<int32_t>(
        last.x + in.Signed(INT32_MIN - int64_t{last.x}, INT32_MAX - int64_t{last.x}, "a place"));
    p.y = static_cast<int32_t>(
        last.y + in.Signed(INT32_MIN - int64_t{last.y}, INT32_MAX - int64_t{last.y}, "a place"));
    last = p;
  }
  const uint64_t forms = in.Count(r.track.size(), "the count of form changes");
  size_t index = 0;
  std::vector<std::pair<size_t, GameDefine::CharacterType>> changes;
  for (uint64_t i = 0; i < forms; ++i) {
    const uint64_t step = in.Varint();
    // Only the first change may have step 0, for a run that began in another form. index stays
    // below the track's size, so the subtraction cannot wrap.
    if ((i > 0 && step == 0) || step >= r.track.size() - index)
      in.Fail("a form change off the path");
    index += static_cast<size_t>(step);
    const uint64_t form =
        in.Count(static_cast<uint64_t>(GameDefine::CharacterType::Robot), "a form");
    changes.emplace_back(index, static_cast<GameDefine::CharacterType>(form));
  }
  auto change = changes.begin();
  GameDefine::CharacterType form = GameDefine::CharacterType::MiroRun;
  for (size_t i = 0; i < r.track.size(); ++i) {
    // The changes rise strictly, so one walk meets them all. With changes at 3 and 10, places 0 to
    // 2 keep the starting form, 3 to 9 get the first and the rest the second.
    if (change != changes.end() && change->first == i) form = (change++)->second;
    r.track[i].form = form;
  }
  if (!in.AtEnd()) in.Fail("bytes after its end");
  return r;
}
