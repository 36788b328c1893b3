#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace miro {
class Image;
class Text;
struct RankingEntry;
}  // namespace miro

/// One line of the ranking board: rank, name and score over a band whose colour marks the
/// player's own entry and its neighbours.
class RankingRow final : public miro::Component {
 public:
  enum class Mark { None, Own, Near };

  void Describe(miro::FieldReader& f) override;
  /// Shows an entry; `index` alternates the band's colour.
  void Show(const miro::RankingEntry& entry, Mark mark, int index);
  /// Shows the gap between the top of the board and the player's own window.
  void ShowGap();

 private:
  miro::Handle<miro::Image> band;
  miro::Handle<miro::Text> rankText;
  miro::Handle<miro::Text> nameText;
  miro::Handle<miro::Text> scoreText;
  miro::Color evenColor{1, 1, 1, 0.9f};
  miro::Color oddColor{0.98f, 0.94f, 0.86f, 0.9f};
  miro::Color ownColor{1, 0.82f, 0.25f, 1};
  miro::Color nearColor{1, 0.93f, 0.7f, 1};
  miro::Color textColor{0.35f, 0.17f, 0.05f, 1};
  miro::Color ownTextColor{0.45f, 0.1f, 0.05f, 1};
};
