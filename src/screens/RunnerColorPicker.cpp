/*
 * Lets a tap step through the unlocked colours and redraws every picture under the object in the
 * chosen one. OnCreate records the images and their bare file names, and OnStart then checks the
 * stored choice and shows it. A tap goes through choose, which stores the index, and then show,
 * which swaps the sprites and the caption.
 */
#include "screens/RunnerColorPicker.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "screens/ScreenSound.h"
#include "system/GameSettings.h"

void RunnerColorPicker::Describe(miro::FieldReader& f) {
  f.Field("colors", colors);
  f.Field("missions", missions);
  f.Field("button", button);
  f.Field("caption", caption);
}

namespace {

// Goes depth first through all levels below the object; an image on the starting object itself is
// not collected.
void CollectImages(miro::Object& o, std::vector<miro::Image*>& out) {
  for (miro::Object* child : o.Children()) {
    if (miro::Image* image = child->GetComponent<miro::Image>()) out.push_back(image);
    CollectImages(*child, out);
  }
}

}  // namespace

void RunnerColorPicker::OnCreate() {
  std::vector<miro::Image*> images;
  CollectImages(GetObject(), images);
  for (miro::Image* image : images) {
    // Only what follows the last slash is kept: "a/b.png" gives "b.png".
    const size_t slash = image->sprite.rfind('/');
    parts.push_back({miro::Handle<miro::Image>(image),
                     slash == std::string::npos ? image->sprite : image->sprite.substr(slash + 1)});
  }
  if (miro::Button* b = button.Get()) {
    b->onClick.AddListener([this] {
      ScreenSound::PlayOneShot("SE_Transition");
      // Wraps within the unlocked colours: with 3 unlocked, 2 goes to 0.
      const int next = (current + 1) % std::max(1, unlocked());
      choose(next);
      show(next);
    });
  }
}

void RunnerColorPicker::OnStart() {
  // A colour chosen that is locked now (a new record, a changed table, a hand-edited file)
  // goes back to the first, for the runs too.
  const int chosen = GameSettings::RunnerColor.Get();
  if (chosen >= unlocked()) choose(0);
  show(GameSettings::RunnerColor.Get());
}

void RunnerColorPicker::choose(int index) {
  GameSettings::RunnerColor.Set(index);
  try {
    miro::SettingsStore::Player().Save();
  } catch (const std::runtime_error& e) {
    miro::Log::Warning(e.what());  // chosen for this session all the same
  }
}

int RunnerColorPicker::unlocked() const {
  if (!colors) return 1;
  const int finished =
      missions ? static_cast<int>(MissionBook::Load(*missions.Get()).finished.size()) : 0;
  // Never below 1, so index 0 stays open to choose.
  return std::max(1, colors->Unlocked(finished));
}

void RunnerColorPicker::show(int index) {
  current = index;
  if (!colors || colors->colors.empty()) return;
  // The empty check must come first: without colours the upper bound would be -1, which std::clamp
  // does not allow below 0.
  const RunnerColorTable::RunnerColor& c = colors->colors[static_cast<size_t>(
      std::clamp(index, 0, static_cast<int>(colors->colors.size()) - 1))];
  for (const Part& p : parts) {
    // Joined with no separator, so the colour's folder has to end in its own slash.
    if (miro::Image* image = p.image.Get()) image->sprite = c.pictures + p.file;
  }
  if (miro::Text* t = caption.Get()) {
    t->SetText(c.name + "  " + std::to_string(unlocked()) + "/" +
               std::to_string(colors->colors.size()));
  }
}
