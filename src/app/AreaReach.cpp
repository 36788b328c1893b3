#include "app/AreaReach.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/content/TiledBuild.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Runtime.h"

namespace {

// Climbs and drops worked out, in cells, and their resolution.
constexpr float kLowest = -24;
constexpr float kHighest = 24;
constexpr float kRiseStep = 0.25f;
// The longest a jump is followed (seconds of fixed steps).
constexpr int kMaxSteps = 300;

size_t RiseIndex(float rise) {
  return static_cast<size_t>(
      std::clamp((rise - kLowest) / kRiseStep, 0.0f, (kHighest - kLowest) / kRiseStep));
}

/// Follows the character through the physics' fixed steps for one schedule of taps (steps from
/// the first), keeping for each rise the farthest it got while at least that high.
void Follow(const JumpNumbers& n, const std::vector<int>& taps, std::vector<float>& farthest,
            float& highest) {
  const float dt = miro::Runtime::kFixedDeltaTime;
  const float gravity = miro::PhysicsWorld::kGravity * n.gravityScale;
  float x = 0, y = 0, v = 0;
  size_t next = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    float push = 0;
    if (next < taps.size() && taps[next] == step) {
      v = 0;  // a tap sets the vertical speed to 0, then pushes for one step
      push = (next == 0 && n.throwPower > 0 ? n.throwPower : n.jumpPower) / n.mass;
      ++next;
    }
    v += dt * (gravity + push);
    y += dt * v;
    x += dt * n.stageSpeed;
    if (y < kLowest) break;
    highest = std::max(highest, y);
    float& best = farthest[RiseIndex(std::min(y, kHighest))];
    best = std::max(best, x);
  }
}

void Schedules(const JumpNumbers& n, std::vector<int>& taps, std::vector<float>& farthest,
               float& highest) {
  Follow(n, taps, farthest, highest);
  if (static_cast<int>(taps.size()) >= n.jumpCount) return;
  // Every later step for a second tap; a coarser grid past that (forms with many jumps).
  const int stride = taps.size() < 2 ? 1 : 4;
  for (int at = taps.back() + 1; at < kMaxSteps / 2; at += stride) {
    taps.push_back(at);
    Schedules(n, taps, farthest, highest);
    taps.pop_back();
  }
}

std::string Cells(float value) {
  std::ostringstream s;
  s << std::round(value * 10) / 10;
  return s.str();
}

/// A stretch of floor top the character can stand on: from x0 to x1 (cells from the area's
/// left edge), `height` cells above the area's bottom; `throws`: what a spring's throw reaches
/// from it (else the runner's own jumps).
struct Ground {
  float x0, x1, height;
  const JumpReach* throws = nullptr;
};

std::vector<Ground> GroundOf(const miro::TiledMap& map, const miro::MapFrame& frame) {
  std::vector<miro::FloorBox> boxes;  // in the frame's cells, rows up from its bottom
  for (const miro::TiledTileLayer& layer : map.tileLayers) {
    if (!miro::IsFloorLayer(layer)) continue;
    const float left = static_cast<float>(layer.x - frame.column) +
                       layer.offsetX / static_cast<float>(map.tileWidth);
    const float top = static_cast<float>(frame.rows - (layer.y - frame.row)) -
                      layer.offsetY / static_cast<float>(map.tileHeight);
    for (const miro::FloorBox& b :
         miro::FloorBoxes(map, layer, miro::TiledLayerLabel(layer.group, layer.name))) {
      boxes.push_back({left + b.x, top - b.y, b.width, b.height});  // y: the box's top
    }
  }
  std::vector<Ground> ground;
  for (const miro::FloorBox& b : boxes) {
    // The top of a box, less where another box stands on it.
    std::vector<std::pair<float, float>> open{{b.x, b.x + b.width}};
    for (const miro::FloorBox& o : boxes) {
      if (std::fabs((o.y - o.height) - b.y) > 1e-3f) continue;
      std::vector<std::pair<float, float>> left;
      for (auto [a, z] : open) {
        if (o.x >= z || o.x + o.width <= a) {
          left.push_back({a, z});
          continue;
        }
        if (o.x > a) left.push_back({a, o.x});
        if (o.x + o.width < z) left.push_back({o.x + o.width, z});
      }
      open = std::move(left);
    }
    for (auto [a, z] : open) ground.push_back({a, z, b.y});
  }
  std::sort(ground.begin(), ground.end(), [](const Ground& a, const Ground& b) {
    return a.x0 != b.x0 ? a.x0 < b.x0 : a.height < b.height;
  });
  return ground;
}

}  // namespace

JumpReach::JumpReach(const JumpNumbers& n) {
  std::vector<float> farthest(RiseIndex(kHighest) + 1, -1);
  std::vector<int> taps{0};
  if (n.jumpCount >= 1 && n.mass > 0) Schedules(n, taps, farthest, highest);
  // Farthest while at least this high: what reaches a rise reaches every lower one.
  for (size_t i = farthest.size() - 1; i > 0; --i)
    farthest[i - 1] = std::max(farthest[i - 1], farthest[i]);
  gaps.resize(farthest.size());
  // The character leaves an edge with its back still over it and lands with its front over the
  // next: its width is gained on the way.
  for (size_t i = 0; i < farthest.size(); ++i)
    gaps[i] = farthest[i] < 0 ? -1 : farthest[i] + n.width;
}

float JumpReach::Gap(float rise) const {
  if (rise > highest) return -1;
  // Rises between the steps count as the next one up.
  return gaps[std::min(
      gaps.size() - 1,
      static_cast<size_t>(std::ceil((std::clamp(rise, kLowest, kHighest) - kLowest) / kRiseStep)))];
}

std::vector<AreaWarning> CheckArea(const miro::TiledMap& map, const JumpReach& reach,
                                   const std::vector<AreaRide>& rides) {
  std::vector<AreaWarning> warnings;
  const miro::MapFrame frame = miro::FrameOf(map);
  const float tw = static_cast<float>(map.tileWidth), th = static_cast<float>(map.tileHeight);
  std::vector<Ground> ground = GroundOf(map, frame);
  const float width = static_cast<float>(frame.columns);

  // In at the left edge, out at the right one, where the next area's ground is taken to stand as
  // high as this area's first ground.
  std::optional<float> entry;
  for (const Ground& g : ground) {
    if (g.x0 <= 0.5f && (!entry || g.height < *entry)) entry = g.height;
  }
  if (!entry && !ground.empty()) entry = ground.front().height;
  const bool hasFloor =
      std::any_of(map.tileLayers.begin(), map.tileLayers.end(),
                  [](const miro::TiledTileLayer& l) { return miro::IsFloorLayer(l); });
  if (!hasFloor) {
    std::string layers;
    for (const miro::TiledTileLayer& l : map.tileLayers) {
      layers += (layers.empty() ? "" : ", ") + l.group + l.name;
    }
    warnings.push_back({"the map",
                        "has no floor layer, so the area would have no ground (its tile layers: " +
                            (layers.empty() ? std::string("none") : layers) +
                            "): name the floor layer \"Floor\" in Tiled (double-click its name in "
                            "the Layers panel)",
                        true});
  } else if (!entry) {
    warnings.push_back({"layer \"Floor\"", "has no cells: the area has no ground"});
  } else {
    // A platform's top at both ends of its travel; a spring's top, thrown from.
    for (const AreaRide& r : rides) {
      ground.push_back({r.x0, r.x1, r.height, r.throws.get()});
      if (r.travelX != 0 || r.travelY != 0) {
        ground.push_back({r.x0 + r.travelX, r.x1 + r.travelX, r.height + r.travelY});
      }
    }
    const size_t in = ground.size();
    ground.push_back({-1, 0, *entry});
    ground.push_back({width, width + 1, *entry});
    const size_t out = ground.size() - 1;
    std::vector<bool> reached(ground.size(), false);
    std::vector<size_t> todo;
    for (size_t i = 0; i < in; ++i) {
      if (ground[i].x0 <= 0.5f) reached[i] = true, todo.push_back(i);
    }
    reached[in] = true;
    todo.push_back(in);
    while (!todo.empty()) {
      const Ground s = ground[todo.back()];
      todo.pop_back();
      for (size_t t = 0; t < ground.size(); ++t) {
        const Ground& g = ground[t];
        if (reached[t]) continue;
        // Only on to the right: a stretch that starts further on, or lower ground that goes on
        // past this one's end (walked off onto).
        const bool onward = g.x0 > s.x0 || (g.height < s.height && g.x1 > s.x1);
        if (!onward) continue;
        const float gap = std::max(0.0f, g.x0 - s.x1);
        const JumpReach& jumps = s.throws ? *s.throws : reach;
        if (gap <= jumps.Gap(g.height - s.height) + 1e-3f) {
          reached[t] = true;
          todo.push_back(t);
        }
      }
    }
    if (!reached[out]) {
      // Where the runner gets stuck: the farthest ground it reaches, and the next beyond it.
      float end = 0, from = *entry;
      for (size_t i = 0; i < ground.size(); ++i) {
        if (reached[i] && ground[i].x1 > end) end = ground[i].x1, from = ground[i].height;
      }
      const Ground* next = &ground[out];
      for (size_t i = 0; i < ground.size(); ++i) {
        const Ground& g = ground[i];
        if (!reached[i] && g.x0 >= end - 1e-3f && g.x0 < next->x0) next = &g;
      }
      const float rise = next->height - from;
      std::string what = "the runner cannot get past column " + Cells(end) + ": ";
      what += next == &ground[out] ? "the next area's ground" : "the next ground";
      what += " starts " + Cells(next->x0 - end) + " cells further on";
      if (std::fabs(rise) > 1e-3f) {
        what += ", " + Cells(std::fabs(rise)) + (rise > 0 ? " higher" : " lower");
      }
      what += ", but its jumps climb at most " + Cells(reach.Highest()) + " cells and clear " +
              Cells(std::max(0.0f, reach.Gap(rise))) + " cells of gap for that climb (" +
              Cells(reach.Gap(0)) +
              " on the level): close the gap, lower the step or put ground "
              "in between";
      warnings.push_back({"layer \"Floor\", column " + Cells(end), what});
    }
  }

  for (const miro::TiledObjectLayer& layer : map.objectLayers) {
    if (!layer.visible) continue;
    const std::string label = miro::TiledLayerLabel(layer.group, layer.name);
    for (const miro::TiledObject& o : layer.objects) {
      if (!o.visible) continue;
      const float x = (layer.offsetX + o.x + o.width / 2) / tw - static_cast<float>(frame.column);
      const float y =
          (layer.offsetY + (o.gid != 0 ? o.y - o.height / 2 : o.y + o.height / 2)) / th -
          static_cast<float>(frame.row);
      if (x >= 0 && x <= width && y >= 0 && y <= static_cast<float>(frame.rows)) continue;
      warnings.push_back({miro::TiledObjectLabel(label, o.id, o.name),
                          "stands outside the map (at column " + Cells(x) + ", row " + Cells(y) +
                              " of " + std::to_string(frame.columns) + " by " +
                              std::to_string(frame.rows) +
                              "): it would show over the next area or off the view; move it "
                              "into the map, or make the map wider"});
    }
  }
  return warnings;
}
