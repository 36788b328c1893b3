#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "system/Missions.h"

namespace miro {
class Button;
class Image;
class Text;
}  // namespace miro

/// The runner on the title, drawn in the colour the runs will have: a tap on it goes on to the
/// next colour the finished missions have unlocked, kept as "RunnerColor" in the settings store.
/// Its caption names the colour and how many of them are unlocked. The runner's pictures are the
/// images under this object; each colour takes them from its own folder.
class RunnerColorPicker final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// The colour shown now.
  int Current() const { return current; }

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  int unlocked() const;
  void show(int index);
  void choose(int index);

  miro::DataRef<RunnerColorTable> colors;
  miro::DataRef<MissionTable> missions;
  miro::Handle<miro::Button> button;
  miro::Handle<miro::Text> caption;
  struct Part {
    miro::Handle<miro::Image> image;
    std::string file;  // the picture's file name, the same in every colour's folder
  };
  std::vector<Part> parts;
  int current = 0;
};
