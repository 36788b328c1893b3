#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "screens/GroupAlpha.h"

namespace miro {
class Object;
class Text;
}  // namespace miro

/// The hints of a first run, a data asset ("Hints/FirstRunHints"): each a name (what shows it:
/// a hint trigger in a first run's area, or the HUD for "blocks" and "craft"), its text and how
/// long it stays.
struct HintTable {
  struct Hint {
    std::string name;
    std::string text;
    float seconds = 2.5f;
    bool pointAtCraft = false;  // an arrow points at the craft button while it shows
    void Describe(miro::FieldReader& f);
  };
  std::vector<Hint> hints;
  void Describe(miro::FieldReader& f);

  const Hint* Find(std::string_view name) const;
  /// The settings store's key that remembers a hint was shown ("hint.jump").
  static std::string ShownKey(std::string_view name);
  /// Whether some hint of the table has not been shown yet: the next run is a first run.
  bool AnyPending() const;
  /// Forgets that the hints were shown (the title's "how to play"): they show again.
  void ForgetShown() const;
};

/// Shows a first run's hints on the HUD, each once, when it is needed: a short line in a bubble
/// at the top of the view (and an arrow at the craft button for the craft), which fades in and
/// out by itself, or as soon as it is followed; one that comes while another shows waits for it
/// (which then goes sooner). A
/// hint never takes a tap and never stops the run. Each hint shown is remembered
/// in the settings store at once and is the event {"type":"hint","name":...}. Off unless the run
/// is a first run.
class FirstRunHints final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

  /// The run's hints (the HUD's), or nullptr.
  static FirstRunHints* Current();
  /// Hints on or off; `remembers` false (a run played back) shows them without keeping any as
  /// shown or learnt in the player's settings: watching a replay teaches the player nothing.
  void SetOn(bool on, bool remembers = true) {
    this->on = on;
    this->remembers = remembers;
  }
  bool IsOn() const { return on; }
  /// Shows the hint of that name unless hints are off or it was shown before.
  void Show(std::string_view name);
  /// Shows a line that is no hint (a mission finished), in any run, in its turn.
  void Announce(std::string text);
  /// The hint of that name has been followed (the blocks are there): it goes now if it shows,
  /// does not show if it was waiting for its turn, and is remembered as learnt. The jumps, the
  /// trample and the craft follow theirs by themselves.
  void Followed(std::string_view name);
  /// The hint of that name is no longer true (the craft no longer possible): it goes now if it
  /// shows, and one waiting for its turn shows at its next moment instead.
  void Withdraw(std::string_view name);
  /// The hint showing now ("" for none, or for an announcement).
  const std::string& Showing() const { return showing; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  miro::DataRef<HintTable> table;
  miro::Handle<miro::Object> bubble;
  miro::Handle<miro::Text> label;
  miro::Handle<miro::Object> craftPointer;
  float fadeTime = 0.25f;
  float minShowTime = 0.6f;  // a hint showing when the next one comes stays at least this long
  float pointerBob = 12;     // canvas units the craft arrow bobs up and down
  miro::Vec2 pointerRest;
  float announceTime = 2.5f;  // seconds an announcement stays
  bool on = false;
  bool remembers = true;

  /// What the bubble shows: a hint of the table (named) or an announcement.
  struct Line {
    std::string name;
    std::string text;
    float seconds = 0;
    bool pointAtCraft = false;
  };
  void queue(Line line);
  void start(const Line& line);
  void startNext();
  /// Remembers in the settings store that the hint was shown (or learnt without it).
  void remember(std::string_view name) const;
  /// Follows the hints of the jumps and the trample once the player has made them.
  void watchPlayer();

  bool up = false;            // the bubble is showing a line
  std::string showing;        // its hint's name
  std::vector<Line> waiting;  // come while another showed, in order
  float shownFor = 0;         // seconds the line showing now has been up
  float showFor = 0;          // seconds it stays, fades included
  GroupAlpha bubbleAlpha;
  int seen[4] = {};  // the player's jumps, jumps in the air, tramples and crafts at the last update
};

/// A point in a first run's area that shows a hint when the character reaches it (its x passes
/// the character's). Placed in the Tiled map as the template "Gimmick/HintTrigger" with the
/// property "HintTrigger.hint".
class HintTrigger final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

 protected:
  void OnUpdate() override;

 private:
  std::string hint;
  bool done = false;
};
