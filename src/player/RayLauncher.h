#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/core/Math.h"
#include "platform/physics/Physics.h"

/// The physics probes the player rules use: the first collider along a ray or under a moving
/// circle, the colliders under a moving circle (five at most), and whether the pointer is on a
/// button. Stateless; any instance serves. Casts report trigger colliders and colliders that
/// already overlap the start; callers leave layers out with their masks.
class RayLauncher final {
 public:
  static constexpr int kMaxHits = 5;

  /// The colliders of one five-record cast, in the order of its records. The cast is made once;
  /// the sequence may be walked as often as wanted, reading the same records.
  class Hits {
   public:
    class Iterator {
     public:
      Iterator(const Hits* h, int i) : hits(h), index(i) { skip(); }
      miro::Collider* operator*() const {
        return hits->records[static_cast<size_t>(index)].collider;
      }
      Iterator& operator++() {
        ++index;
        skip();
        return *this;
      }
      bool operator==(const Iterator& o) const { return index == o.index; }

     private:
      void skip() {
        while (index < kMaxHits && !hits->records[static_cast<size_t>(index)].collider) ++index;
      }
      const Hits* hits;
      int index;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, kMaxHits); }
    bool empty() const { return begin() == end(); }

   private:
    friend class RayLauncher;
    std::array<miro::RaycastHit, kMaxHits>
        records{};  // a fresh set per cast; unfilled: no collider
  };

  /// The collider of the first hit of a ray, or nullptr. The colour is for debug drawing only.
  miro::Collider* RayShot(miro::Vec2 startPos, miro::Vec2 dir, float distance, uint32_t layerMask,
                          miro::Color color) const;
  miro::Collider* CircleCast(miro::Vec2 startPos, float radius, miro::Vec2 dir, float distance,
                             uint32_t layerMask) const;
  Hits CircleCastAll(miro::Vec2 startPos, float radius, miro::Vec2 dir, float distance,
                     uint32_t layerMask) const;
  /// A mask admitting every layer but the named ones, as the probes' callers build them.
  static uint32_t MaskWithout(std::initializer_list<const char*> layers);

  /// Whether this frame's press is on a control: a picture of a canvas, under the press, whose
  /// object is on the "UIButton" layer. Asks what the UI's press cast found (no cast of its own).
  bool IsUiTouch() const;
};
